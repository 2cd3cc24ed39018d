// Shared helpers of the scene tests: shapes in canvas pixels (support/Shapes.h),
// pixel probes, and a reporter hook that collects checked-step reports (a test
// must leave none unless it takes them).
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Check.h"
#include "scene/NdGroup.h"
#include "scene/NdShape.h"
#include "scene/SceneDebug.h"
#include "support/Reports.h"
#include "support/Shapes.h"

// Straight RGBA (or RGB) bytes of a PNG file, empty when it cannot be read.
inline std::vector<uint8_t> ReadPng(const std::string& path, int& w, int& h, bool rgb = false)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> bytes;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return bytes;
    image.format = rgb ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return bytes;
}

// Compares a render exactly with the reference picture <folder><name>.png.
// VM_UPDATE_FIXTURES=1 rewrites the reference instead (and skips); on a
// mismatch the render is written to <actualPrefix><name>.png in the working
// directory.
inline void ExpectReferencePicture(const SImage& img, const std::string& folder, const std::string& name,
                                   const std::string& actualPrefix)
{
    const std::string path = folder + name + ".png";
    const char* update = std::getenv("VM_UPDATE_FIXTURES");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WritePng(img, path));
        GTEST_SKIP() << "rewrote " << path;
    }
    int w = 0, h = 0;
    const std::vector<uint8_t> expected = ReadPng(path, w, h);
    ASSERT_FALSE(expected.empty()) << "missing reference " << path << " (VM_UPDATE_FIXTURES=1 makes it)";
    const bool same = w == img.w && h == img.h && expected == StraightRgba(img);
    if (!same)
        (void)WritePng(img, actualPrefix + name + ".png");
    EXPECT_TRUE(same) << name << " differs from " << path;
}

inline uint32_t Pixel(const SImage& img, int x, int y) { return img.Row(y)[x]; }
inline int Alpha(const SImage& img, int x, int y) { return static_cast<int>(Pixel(img, x, y) >> 24); }

class SceneTest : public NoReportsTest {};
