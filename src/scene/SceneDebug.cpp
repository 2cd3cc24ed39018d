/*
 * Renders an object tree into a fresh image and writes images as PNG files. RenderToImage creates
 * the cleared target, updates the tree with one view matrix and renders it. StraightRgba exports
 * each row as straight R, G, B, A bytes. WritePng streams those bytes row by row into a file.
 */
#include "scene/SceneDebug.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "imaging/ImageWriters.h"
#include "scene/NdObj.h"

int RenderToImage(NdObj& root, SImage& out, int w, int h, const Matrix4& view, IPoint zpos)
{
    // A failed Create returns 1; a nonzero code from Update is returned before any rendering.
    if (!out.Create(w, h, 0, 1))
        return 1;
    if (const int e = root.Update(view, view, view))
        return e;
    return root.Render(out, zpos);
}

std::vector<uint8_t> StraightRgba(const SImage& img)
{
    std::vector<uint8_t> bytes;
    SImage copy;
    // An image without a buffer, or one that cannot be copied, gives an empty vector, which
    // WritePng treats as failure.
    if (!img.buf || !img.Copy(&copy))
        return bytes;
    // 4 bytes per pixel; the size_t cast keeps w * h * 4 from overflowing int.
    bytes.resize(static_cast<size_t>(img.w) * img.h * 4);
    for (int y = 0; y < copy.h; ++y)
        std::memcpy(bytes.data() + static_cast<size_t>(y) * img.w * 4, copy.ExportRow(y, 0, EXPORT_PNG_ALPHA),
                    static_cast<size_t>(img.w) * 4);
    return bytes;
}

bool WritePng(const SImage& img, const std::string& path)
{
    const std::vector<uint8_t> bytes = StraightRgba(img);
    if (bytes.empty())
        return false;
    // The unique_ptr closes the file on every early return.
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    PngRowWriter writer;
    if (!writer.Begin(file.get(), img.w, img.h, true, 96))
        return false;
    // The first failing row stops the write and returns false.
    for (int y = 0; y < img.h; ++y)
        if (!writer.WriteRow(bytes.data() + static_cast<size_t>(y) * img.w * 4))
            return false;
    return writer.End();
}
