// NdSceneHolder: a group of type -2 that also carries the document settings.
// The scene is one; alone it serves as an undo snapshot, the saved copy of
// the modified test and a template scene.
//
// Its archive form is the scene archive of a project file: magic, format
// version, the settings, the picture section and the root group record.
// Versions 0 to 9 are the legacy form, read through ImportLegacyEntry.
#pragma once

#include <string>
#include <vector>

#include "imaging/HslColor.h"
#include "scene/NdGroup.h"

class NdSceneHolder : public NdGroup {
public:
    static constexpr int32_t kMagic = 14815;
    static constexpr int32_t kFormatVersion = 10;

    int32_t fixedCanvas = 0;
    int32_t canvasWidth = 800;
    int32_t canvasHeight = 600;
    int32_t unitChoice = 0;  // 0 pixels, 1 inches, 2 centimetres
    int32_t resolution = 72;
    HslColor bgColor{0, 0, 240};
    int32_t transparent = 0;

    NdSceneHolder() : NdGroup(ND_HOLDER) {}

    void CopyTo(NdObj& dst) const override;
    bool Equals(const NdObj& other) const override;
    // The holder must be empty (checked "objs.size()==0"). False on a wrong
    // magic, a newer version or a record that cannot be used; throws
    // ArchiveError when the bytes run out.
    [[nodiscard]] bool Read(Archive& ar) override;
    void Write(Archive& ar) override;
    // The JSON variant: "obj", the descriptions bottom first.
    [[nodiscard]] bool ReadJson(const Json::Value& value) override;

    // With the fixed canvas, the canvas centred on the origin at scale s;
    // else the bounds with reflection (after an Update).
    IRect DocumentRect(float s) const;
    // The document rectangle after an Update at a uniform scale; the caches
    // are invalid before and after.
    IRect GetExportRect(float scale);

    // The settings alone (children untouched).
    void CopySettingsTo(NdSceneHolder& dst) const;

    // The picture identifiers the tree uses, each once, in tree order.
    void CollectBitmapIds(std::vector<std::string>& ids) const;
    static void CollectBitmapIds(const NdObj& obj, std::vector<std::string>& ids);

private:
    [[nodiscard]] bool ReadLegacy(Archive& ar, int32_t version);
};
