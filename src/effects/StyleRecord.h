// The style record of an object as a whole: the seven blocks of a shape or
// text together (ShapeStyle), the general fields (StyleGeneral) and the text
// fields of text objects (StyleText), each with its key-path access.
//
// Key paths are "styles.<block>.<field>" (and "text.<field>" for texts);
// SplitKeyPath (StyleValue.h) splits them. The selection test and the
// re-update after a write belong to the scene objects that hold these records.
//
// What the block readers repair, so that no later step meets a value it cannot
// use: `fill` of fill and stroke clamped to 0..2, stroke `style` to 0..2, inner
// glow `style` to 0..1, emboss `contour` to 0..7; a non-finite float (colour
// components and gloss points included) takes the field's default. Gradient
// records with fewer than two stops of a kind are refused by their reader.
// SetValue keeps the same ranges for the int fields (and `blend` 0..4,
// `warp0` 0..6).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "effects/FiEmboss.h"
#include "effects/FiGlitter.h"
#include "effects/FiGradient.h"
#include "effects/FiInGlow.h"
#include "effects/FiInShad.h"
#include "effects/FiOutGlow.h"
#include "effects/FiOutShad.h"
#include "effects/FiReflect.h"
#include "effects/FiStroke.h"
#include "effects/StyleValue.h"

class Archive;

// The combo labels of the composition modes (`blend`, 0..4).
inline constexpr int kBlendModes = 5;
inline constexpr const char* kBlendLabels[kBlendModes] = {"Overlay (Default)", "Knockout Mask", "Clipping Mask",
                                                         "Intersection", "Addition"};

// The seven blocks of shapes and texts, named as the objects name them.
struct ShapeStyle {
    FiGradient grad;
    FiStroke stroke;
    FiOutShad outshad;
    FiOutGlow outglow;
    FiInShad inshad;
    FiInGlow inglow;
    FiEmboss emboss;

    // `block` is the key ("gradient", "stroke", "outshad", ...). The result is
    // the block's enable state (always true for the fill); false and `out`
    // untouched for a block of another name.
    bool GetValue(std::string_view block, std::string_view field, StyleValue& out) const;
    // False when no block has that name (nothing changed).
    bool SetValue(std::string_view block, std::string_view field, const StyleValue& value);
    // Settings of all seven blocks; derived values stay.
    void CopyStyle(const ShapeStyle& source);
    // Block by block, each ignoring what cannot show.
    bool StyleEquals(const ShapeStyle& other) const;

    // The blocks in the order of shape and text records: fill, emboss, drop
    // shadow, inner shadow, stroke, outer glow, inner glow.
    void Write(Archive& ar) const;
    // False as soon as one block has a version this program does not know.
    [[nodiscard]] bool Read(Archive& ar);
};

// The general block, kept by the object itself. Every object has `blend` and
// the name; shapes and texts also the other three.
struct StyleGeneral {
    float opacity = 1;     // fraction, shown x 100
    int32_t blend = 0;     // composition mode 0..4
    float embolden = 0;    // fraction, shown x 100
    float blur = 0;        // pixels, shown as is (no form control)
    std::string objname;

    // Fields "opacity", "blend", "embolden", "blur", "objname". True for a
    // recognised field; false and `out` untouched otherwise.
    bool GetValue(std::string_view field, StyleValue& out) const;
    // True for a recognised field whose value had the right kind.
    bool SetValue(std::string_view field, const StyleValue& value);
};

// The text fields of a text object ("text.<field>").
struct StyleText {
    std::string text;
    std::string font;
    float spacing = 0;    // fraction of the face height, shown x 100
    float italic = 0;     // slant, shown x 100
    float warp1 = 0.75f;  // warp size, shown x 100
    float warp2 = 0;      // warp origin, shown x 100
    int32_t warp0 = 0;    // warp style 0..kWarpStyles-1

    static constexpr int kWarpStyles = 7;

    // True when the first part of a key path selects the text fields
    // (compared without regard to case).
    static bool IsTextKey(std::string_view first);

    // Fields "text", "font" (strings), "bold" (the shape's `embolden`, passed
    // in), "italic", "spacing", "warp1", "warp2", "warp0". True for a
    // recognised field; false and `out` untouched otherwise.
    bool GetValue(std::string_view field, StyleValue& out, float embolden) const;
    bool SetValue(std::string_view field, const StyleValue& value, float& embolden);
};
