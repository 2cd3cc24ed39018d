// The entries of legacy project files (scene archive versions 0 to 9) and
// their import into shapes and texts.
#pragma once

#include <string>

#include "geometry/NdOutline.h"
#include "imaging/HslColor.h"

class Archive;
class NdObj;

struct LegacyEntry {
    int32_t version = 0;        // entry version, 0 or 1
    int32_t styleVersion = 0;   // style record version, 0..3
    int32_t kind = 0;           // 1 and 2 mirror; 4096: an outline follows
    std::string name;           // object name, or the text of a text
    float aspect = 1;           // text width factor
    float height = 1;
    float width = 1;
    int32_t spacing = 0;        // letter spacing numerator (texts)
    float rotation = 0;         // fraction of a full turn
    int32_t mirror = 0;         // 1 horizontal, 2 vertical
    int32_t rotationEnabled = 0;
    HslColor fillColor{};
    int32_t strokeEnabled = 0;
    int32_t shadowEnabled = 0;
    int32_t shadowSize = 0;     // twice the current size
    float strokeOpacity = 1;
    float strokeWidth = 0;      // a twentieth of the current size
    HslColor strokeColor{};
    int32_t shadowAngle = 0;    // degrees
    int32_t shadowDistance = 0;
    float shadowOpacity = 0;
    HslColor shadowColor{};
    int32_t gradientEnabled = 0;
    int32_t gradientAngle = 0;  // degrees
    HslColor gradientStart{};
    HslColor gradientEnd{};
    float startValue = 1;       // the stops' opacities
    float endValue = 1;
    std::string font;
    NdOutline ol;               // empty unless kind is 4096
    float x = 0;
    float y = 0;
    int32_t type = 0;           // type code of the object to make

    static constexpr int32_t kOutlineKind = 4096;
};

// One entry. False for a newer entry or style record version, or an outline
// that cannot be used; throws ArchiveError when the bytes run out.
[[nodiscard]] bool ReadLegacyEntry(Archive& ar, LegacyEntry& entry);

// Gives a new shape or text the entry's placement, outline, name, fill,
// stroke and drop shadow (and a text its string, font and spacing).
void ImportLegacyEntry(NdObj& obj, const LegacyEntry& entry);
