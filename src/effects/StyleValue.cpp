#include "effects/StyleValue.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/Archive.h"
#include "base/Types.h"

std::vector<std::string_view> SplitKeyPath(std::string_view path)
{
    constexpr size_t kMaxParts = 10;
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < kMaxParts) {
        const size_t dot = path.find('.');
        if (dot == std::string_view::npos)
            break;
        parts.push_back(path.substr(0, dot));
        path.remove_prefix(dot + 1);
    }
    parts.push_back(path);
    return parts;
}

int ShownFromStored(float stored, ShownScale scale)
{
    const double shown = static_cast<double>(stored) * scale.mul / scale.div;
    // NaN cannot reach here from a file (readers repair it), but a value set in
    // memory could; it shows as 0 rather than being undefined.
    if (!(shown == shown))
        return 0;
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    if (shown >= kMax)
        return std::numeric_limits<int>::max();
    if (shown <= kMin)
        return std::numeric_limits<int>::min();
    return RoundHalfAway(shown);
}

float StoredFromShown(int shown, ShownScale scale)
{
    return static_cast<float>(static_cast<double>(shown) * scale.div / scale.mul);
}

void WriteGlossShape(Archive& ar, const GlossShape& shape)
{
    for (const Point3f& p : shape) {
        ar.WriteFloat(p.x);
        ar.WriteFloat(p.y);
        ar.WriteFloat(p.z);
    }
}

GlossShape ReadGlossShape(Archive& ar)
{
    GlossShape shape;
    for (Point3f& p : shape) {
        p.x = ar.ReadFloat();
        p.y = ar.ReadFloat();
        p.z = ar.ReadFloat();
    }
    return shape;
}

Gradient DefaultGradient(bool reversed)
{
    const HslColor white{0, 0, 240};
    const HslColor black{0, 0, 0};
    return reversed ? Gradient(black, 1, white, 1) : Gradient(white, 1, black, 1);
}

void WriteGradientRecord(Archive& ar, const Gradient& gd) { gd.Write(ar); }

// The gradient reader itself refuses records no painter could use (fewer than
// two stops of a kind, counts beyond the bytes) and clamps stop values.
void ReadGradientRecord(Archive& ar, Gradient& gd) { gd.Read(ar); }

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

HslColor FiniteOr(const HslColor& value, const HslColor& fallback)
{
    return {FiniteOr(value.h, fallback.h), FiniteOr(value.s, fallback.s), FiniteOr(value.l, fallback.l)};
}

void AppendFixed2(std::string& text, double value)
{
    // Room for the largest double in fixed notation (309 digits) and the fraction.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    text.append(buffer, result.ec == std::errc() ? result.ptr : buffer);
}
