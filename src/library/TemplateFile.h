// TemplateFile: one category file of the template library (tmpf/<code>.dat),
// an ordered list of template scenes with their markers.
//
// Container: the packed block with magic 0xF039A2B4 and the templates' own
// key-stream step. Archive inside: int32 magic, int32 version 2 (0..2 read),
// int32 count, then per template its scene record and, from version 2 on,
// its int32 marker (older files read as marker 1).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/TmpScene.h"

class NdScene;

struct TemplateCategory {
    const char* name;
    const char* code;
};

inline constexpr int kTemplateCategories = 11;
extern const TemplateCategory kTemplateCategoryList[kTemplateCategories];
// The file code of the file that receives deleted templates.
inline constexpr const char* kDeletedTemplatesCode = "del";

class TemplateFile {
public:
    static constexpr int32_t kVersion = 2;

    // Reorder operations.
    enum : int {
        kToFront = 1,
        kToEnd = 2,
        kUp = 3,
        kDown = 4,
        kTenUp = 5,
        kTenDown = 6,
    };

    std::string path;
    std::vector<std::unique_ptr<TmpScene>> tmps;

    // Remembers the path, drops the current templates and reads the file.
    // On failure shows "File could not be opened: " + path and the list
    // stays empty.
    [[nodiscard]] bool Load(const std::string& filePath);
    // Writes all templates to the remembered path (checked "path.IsEmpty()==0").
    // On failure shows "File could not be saved: " + path.
    [[nodiscard]] bool Save();

    // The same over bytes, without messages; the list is replaced only on success.
    [[nodiscard]] bool ReadFromMemory(const uint8_t* bytes, size_t size);
    [[nodiscard]] std::vector<uint8_t> Pack();

    // Moves template `index` (operations above) and saves. False for an
    // unknown operation or index, or a failed save.
    bool Reorder(int index, int operation);
    // Moves template `index` into the file of category `code` in the same
    // folder (appended at its end); an empty code just removes it.
    bool MoveTo(int index, const std::string& code);

    // Replaces the scene's content with a copy of template `index`, scaled by
    // (interfaceScale + 1) / 2 and centred on the origin.
    bool OpenTemplate(int index, NdScene& scene, float interfaceScale);

    int Count() const { return static_cast<int>(tmps.size()); }

    // exe_path + "/tmpf/" + code + ".dat".
    static std::string CategoryPath(const std::string& code);
};
