// vmdata ires: the interface images (data/ires.dat) from the readable list
// data-src/ires/ires.txt and the icon theme's PNG files.
//
// Every picture is decoded and written again as an 8-bit RGBA PNG, so the
// file holds one PNG form whatever the theme's files use (many are palette
// images).
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "ui/platform/ResManager.h"

namespace {

// The PNG bytes of `path` as 8-bit RGBA; empty when it cannot be read.
std::vector<uint8_t> ReencodePng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

}  // namespace

int RunIres(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return Fail("usage: vmdata ires <list file> <icon theme folder> <out>");
    std::vector<ListRow> rows;
    if (!ReadList(args[0], 2, rows))
        return 1;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const ListRow& row : rows) {
        const std::string& name = row.fields[0];
        if (name.empty())
            return Fail(row.where + ": empty name");
        const std::string source = args[1] + "/" + row.fields[1];
        std::vector<uint8_t> png = ReencodePng(source);
        if (png.empty())
            return Fail(row.where + ": cannot read " + source + " (is the package oxygen-icon-theme installed?)");
        files.emplace_back(name, std::move(png));
    }
    const std::vector<uint8_t> packed = ResManager::Pack(files);
    if (packed.empty())
        return Fail("cannot pack " + args[2]);
    return WriteOutput(args[2], packed) ? 0 : 1;
}
