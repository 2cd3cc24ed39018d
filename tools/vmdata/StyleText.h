// The readable style settings of data-src/styles and data-src/templates:
// "block.field = value" pairs in the units the style dialog shows.
//
//   ints              75
//   colours           hsl H S L            (0..239, 0..240, 0..240)
//   gradients         grad P H S L O, P H S L O, ...  (position and opacity 0..1)
//   gloss preset      gloss.preset = N     (the gloss presets of the style dialog)
//
// block is general, gradient, stroke, outshad, outglow, inshad, inglow,
// emboss, glitter or reflect.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "effects/StyleValue.h"

class NdShape;

// Parses one value; false with `problem` set when it cannot be read.
bool ParseStyleValue(const std::string& text, StyleValue& value, std::string& problem);
// Parses a gradient stop list ("P H S L O, ..."); false when malformed.
bool ParseGradient(const std::string& text, Gradient& gd, std::string& problem);
// Applies "key" = "value" to a shape; false with `problem` when the key or
// value is unknown.
bool ApplyStyleSetting(NdShape& shape, const std::string& key, const std::string& value, std::string& problem);

// A named style: its settings in order.
struct StyleSource {
    std::string name;
    std::string licence;
    std::string category;  // the heading it is listed under (sheets only)
    std::vector<std::pair<std::string, std::string>> settings;
    std::string where;
};

// Reads data-src/styles/styles.txt (records: category | heading | -, then
// style | name | licence, then set | key | value lines belonging to it).
// False with a message printed.
bool ReadStyleSources(const std::string& path, std::vector<StyleSource>& styles);
