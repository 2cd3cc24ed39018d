// The value carried by a style key path ("styles.outshad.enable") and the
// shared stored <-> shown conversions of the style blocks.
//
// A StyleValue holds what a property control shows or sets:
//   int         every numeric field, in its shown unit (slider position,
//               combo index, check state);
//   HslColor    a `color` field;
//   Gradient    a `gd` field (a copy of the whole record);
//   GlossShape  the gloss `shape` (its 4 points, 12 floats);
//   std::string the object name and the text fields "text.text", "text.font".
// GetValue writes a copy of the stored value (never a pointer into the block,
// so a value outlives the object it came from); SetValue copies from it. A
// value of the wrong alternative for a field is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "imaging/Gradient.h"
#include "imaging/HslColor.h"

class Archive;

// A gloss curve point: x, y and a third value that is always 0.
struct Point3f {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Point3f&, const Point3f&) = default;
};

// The gloss curve P0..P3 in gloss units (the object's box spans -1000..1000).
using GlossShape = std::array<Point3f, 4>;

using StyleValue = std::variant<std::monostate, int, HslColor, Gradient, GlossShape, std::string>;

// `fill` of the fill and stroke blocks.
enum FillType : int32_t { FILL_SOLID = 0, FILL_LINEAR = 1, FILL_RADIAL = 2 };

// Splits a key path at its dots into at most ten parts (the tenth keeps the
// rest of the path, dots included).
std::vector<std::string_view> SplitKeyPath(std::string_view path);

// Pi as the single-precision value the angle conversions are defined with.
inline constexpr double kStylePi = 3.1415927f;

// How a float field's shown integer relates to its stored value:
// shown = stored x mul / div, rounded half away from zero.
struct ShownScale {
    double mul = 1;
    double div = 1;
};

inline constexpr ShownScale kShownSame{1, 1};
inline constexpr ShownScale kShownPercent{100, 1};
inline constexpr ShownScale kShownQuarterPixels{4, 1};  // blur sizes: shown 8 = 2 px
inline constexpr ShownScale kShownDegrees{180, kStylePi};
inline constexpr ShownScale kShownDepth{1, 2.55};       // emboss depth, 255 = 100 %
inline constexpr ShownScale kShownGloss240{1, 2.4};     // gloss opacity, 240 = 100 %
inline constexpr ShownScale kShownReflectPos{400, 1};   // reflection gap, shown -100 = -0.25

// Stored to shown. Saturates to the int range so that no stored value (a huge
// float read from a file included) can overflow the conversion.
int ShownFromStored(float stored, ShownScale scale);
float StoredFromShown(int shown, ShownScale scale);

// Degrees to the stored radians, as the constructors set their default angles.
constexpr float RadiansFromDegrees(double degrees) { return static_cast<float>(degrees * kStylePi / 180.0); }

// The archive form of the gloss curve: 12 float32, P0..P3 each (x, y, z).
void WriteGlossShape(Archive& ar, const GlossShape& shape);
GlossShape ReadGlossShape(Archive& ar);

// The usual new gradient: opaque white at 0 and opaque black at 1, or the
// other way round.
Gradient DefaultGradient(bool reversed = false);

// The archive form of a `gd` field. Reading repairs a record that no renderer
// could use (see the source).
void WriteGradientRecord(Archive& ar, const Gradient& gd);
void ReadGradientRecord(Archive& ar, Gradient& gd);

// A float read from a file: a non-finite value (NaN, infinity) is replaced by
// the field's default, because no later step can use it (conversions to
// pixels and integers would be undefined).
float FiniteOr(float value, float fallback);
HslColor FiniteOr(const HslColor& value, const HslColor& fallback);

// Appends `value` as "%.2f" would in the C locale. The application may switch
// LC_NUMERIC to the user's; these texts always use a decimal point.
void AppendFixed2(std::string& text, double value);
