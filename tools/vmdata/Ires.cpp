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
#include <vector>

#include "Commands.h"
#include "base/PackedFile.h"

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

void PutInt(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 0; s < 32; s += 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

int RunIres(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return Fail("usage: vmdata ires <list file> <icon theme folder> <out>");
    std::vector<ListRow> rows;
    if (!ReadList(args[0], 2, rows))
        return 1;
    // Content: index length, data length, count, the index (zero-terminated
    // name, int32 offset, int32 size per entry), then the PNG files.
    std::vector<uint8_t> index, data;
    for (const ListRow& row : rows) {
        const std::string& name = row.fields[0];
        if (name.empty())
            return Fail(row.where + ": empty name");
        const std::string source = args[1] + "/" + row.fields[1];
        const std::vector<uint8_t> png = ReencodePng(source);
        if (png.empty())
            return Fail(row.where + ": cannot read " + source + " (is the package oxygen-icon-theme installed?)");
        index.insert(index.end(), name.begin(), name.end());
        index.push_back(0);
        PutInt(index, static_cast<uint32_t>(data.size()));
        PutInt(index, static_cast<uint32_t>(png.size()));
        data.insert(data.end(), png.begin(), png.end());
    }
    std::vector<uint8_t> content;
    PutInt(content, static_cast<uint32_t>(index.size()));
    PutInt(content, static_cast<uint32_t>(data.size()));
    PutInt(content, static_cast<uint32_t>(rows.size()));
    content.insert(content.end(), index.begin(), index.end());
    content.insert(content.end(), data.begin(), data.end());
    const std::vector<uint8_t> packed = PackContainer(kMagicInterfaceImages, content, kStepInterfaceImages);
    if (packed.empty())
        return Fail("cannot pack " + args[2]);
    return WriteOutput(args[2], packed) ? 0 : 1;
}
