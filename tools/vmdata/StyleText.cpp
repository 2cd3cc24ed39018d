/*
 * Turns the readable style text of the style and template sources into style values and applies
 * them to shapes. ReadStyleSources collects named styles with their ordered key/value pairs.
 * ApplyStyleSetting parses each value through ParseStyleValue, which hands "grad " text to
 * ParseGradient. It then writes the value to the shape's glitter, reflect or "styles." path and
 * reads it back to reject unknown keys and values of the wrong kind.
 */
#include "StyleText.h"

#include <cstdio>
#include <sstream>

#include "Commands.h"
#include "effects/GlossPresets.h"
#include "scene/NdShape.h"

namespace {

// Adjacent separators give an empty part ("a,,b" gives "a", "", "b"), while an empty text gives no
// parts at all.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

// Appends to `out` without clearing it. The result is true only if reading stopped at the end of
// the text, so "1 2x" fails, while "" succeeds with no numbers.
bool Numbers(const std::string& text, std::vector<double>& out)
{
    std::istringstream in(text);
    double v;
    while (in >> v)
        out.push_back(v);
    return in.eof();
}

}  // namespace

// Each stop is written P H S L O, but AddPair takes position and opacity before the colour. For
// example, "0 0 0 240 1, 1 160 240 120 1" gives two stops. An empty text adds none and fails
// IsUsable.
bool ParseGradient(const std::string& text, Gradient& gd, std::string& problem)
{
    gd.ClearStops();
    for (const std::string& stop : Split(text, ',')) {
        std::vector<double> v;
        if (!Numbers(stop, v) || v.size() != 5) {
            problem = "a gradient stop needs position hue saturation lightness opacity: '" + stop + "'";
            return false;
        }
        gd.AddPair(static_cast<float>(v[0]), static_cast<float>(v[4]),
                   HslColor{static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])});
    }
    if (!gd.IsUsable()) {
        problem = "a gradient needs two stops at least";
        return false;
    }
    gd.smooth = 0;
    return true;
}

// A text with neither prefix must be exactly one number. It is truncated to int, so "75.9" stores
// 75.
bool ParseStyleValue(const std::string& text, StyleValue& value, std::string& problem)
{
    if (text.rfind("grad ", 0) == 0) {
        Gradient gd;
        if (!ParseGradient(text.substr(5), gd, problem))
            return false;
        value = gd;
        return true;
    }
    if (text.rfind("hsl ", 0) == 0) {
        std::vector<double> v;
        if (!Numbers(text.substr(4), v) || v.size() != 3) {
            problem = "a colour is 'hsl H S L': '" + text + "'";
            return false;
        }
        value = HslColor{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
        return true;
    }
    std::vector<double> v;
    if (!Numbers(text, v) || v.size() != 1) {
        problem = "not a number: '" + text + "'";
        return false;
    }
    value = static_cast<int>(v[0]);
    return true;
}

bool ApplyStyleSetting(NdShape& shape, const std::string& key, const std::string& value, std::string& problem)
{
    const size_t dot = key.find('.');
    if (dot == std::string::npos) {
        problem = "a key is block.field: '" + key + "'";
        return false;
    }
    const std::string block = key.substr(0, dot), field = key.substr(dot + 1);
    if (key == "gloss.preset") {
        // atoi reads a non-numeric preset as 0. Preset paths lose their "styles.glitter." prefix
        // because glitter's own SetValue takes bare field names.
        const auto values = GlossPresetValues(std::atoi(value.c_str()));
        if (values.empty()) {
            problem = "no gloss preset " + value;
            return false;
        }
        for (const auto& [path, v] : values)
            shape.glitter.SetValue(path.substr(std::string("styles.glitter.").size()), v);
        shape.glitter.enable = 1;
        return true;
    }
    StyleValue v;
    if (!ParseStyleValue(value, v, problem))
        return false;
    // Read back what was written: an unknown field yields no value and a
    // value of the wrong kind is not taken. (GetValue answers the block's
    // enable flag, not whether the field exists.)
    StyleValue after;
    // The shape's selection is forced to 1 for the write and read-back. It is restored before any
    // error return, so callers see it unchanged.
    const int selectedBefore = shape.selected;
    shape.selected = 1;
    bool known = false;
    // glitter and reflect are addressed by field alone on their own members, and every other block
    // goes through the shape's "styles.block.field" path.
    if (block == "glitter" || block == "reflect") {
        auto get = [&](StyleValue& out) {
            return block == "glitter" ? shape.glitter.GetValue(field, out) : shape.reflect.GetValue(field, out);
        };
        if (block == "glitter")
            shape.glitter.SetValue(field, v);
        else
            shape.reflect.SetValue(field, v);
        (void)get(after);
        known = !std::holds_alternative<std::monostate>(after);
    } else {
        const std::string path = "styles." + key;
        shape.SetValue(path, v);
        (void)shape.GetValue(path, after);
        known = !std::holds_alternative<std::monostate>(after);
    }
    shape.selected = selectedBefore;
    if (!known) {
        problem = "unknown style key '" + key + "'";
        return false;
    }
    // A readable field whose kind differs from the parsed one keeps its old value, so the indices
    // differ. This happens, for example, when "75" is given for a colour.
    if (after.index() != v.index()) {
        problem = "wrong kind of value for '" + key + "'";
        return false;
    }
    return true;
}

// Appends to `styles` without clearing it. A category row's heading carries forward to each
// following style. Duplicate names are found by a linear scan over everything already collected,
// including entries passed in.
bool ReadStyleSources(const std::string& path, std::vector<StyleSource>& styles)
{
    std::vector<ListRow> rows;
    if (!ReadList(path, 3, rows))
        return false;
    std::string category;
    for (const ListRow& row : rows) {
        const std::string& kind = row.fields[0];
        if (kind == "category") {
            category = row.fields[1];
        } else if (kind == "style") {
            if (row.fields[2].empty() || row.fields[2] == "-") {
                Fail(row.where + ": \"" + row.fields[1] + "\" names no source and licence");
                return false;
            }
            for (const StyleSource& s : styles)
                if (s.name == row.fields[1]) {
                    Fail(row.where + ": \"" + row.fields[1] + "\" is listed twice");
                    return false;
                }
            // Before any category row, a style is filed under its own name. Its settings start
            // empty and are filled by later "set" rows.
            styles.push_back({row.fields[1], row.fields[2], category.empty() ? row.fields[1] : category, {},
                              row.where});
        } else if (kind == "set") {
            if (styles.empty()) {
                Fail(row.where + ": 'set' before the first style");
                return false;
            }
            styles.back().settings.emplace_back(row.fields[1], row.fields[2]);
        } else {
            Fail(row.where + ": unknown record '" + kind + "'");
            return false;
        }
    }
    return true;
}
