// NdText: a shape whose outline is a line of text, laid out anew from its
// string, font and text parameters on every Update: glyphs with kerning and
// letter spacing, the italic slant, one of six warps, then placed like a
// shape. Fill, stroke, effects, opacity, blur and embolden ("bold") are the
// shape's. The text fields (text, font, spacing, italic, warp1, warp2, warp0)
// come from StyleText.
//
// Sources: NdText.cpp (record, key paths, archive, default font),
// NdTextUpdate.cpp (layout, slant, warp and placement).
#pragma once

#include <string>

#include "effects/StyleRecord.h"
#include "scene/NdShape.h"

// Alignment bits of `flags`.
enum NdTextAlign : int32_t {
    NDT_CENTER = 0,
    NDT_LEFT = 1,       // the line starts at x = 0
    NDT_RIGHT = 2,      // the line ends at x = 0 (trailing spacing not counted)
    NDT_TOP = 4,        // the face's top at y = 0
    NDT_BOTTOM = 8,     // the face's bottom at y = 0
    NDT_VCENTER = 16,   // centred vertically on the outline's own box
};

class NdText : public NdShape, public StyleText {
public:
    static constexpr int32_t kTextVersion = 1;
    static constexpr int kDefaultFonts = 17;

    int32_t flags = NDT_VCENTER;
    int32_t caret = 0;             // character index while the text is edited
    Point3 caretPoints[2];         // canvas pixels: the caret's bottom and top ends

    NdText();

    void CopyTo(NdObj& dst) const override;
    bool Equals(const NdObj& other) const override;
    bool GetValue(std::string_view path, StyleValue& out) const override;
    void SetValue(std::string_view path, const StyleValue& value) override;
    NdObj* FindSelected(const NdObj* obj) override;
    int Update(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo) override;
    [[nodiscard]] bool Read(Archive& ar) override;
    void Write(Archive& ar) override;

    // The caret moves to the end of the text (counted in characters).
    void SetCaretToEnd();
    // Width and height of the bounds, reflection included, after an Update
    // with identity matrices; 0, 0 for an empty text. 0, or Update's failure.
    int GetExtent(float& width, float& height);
    // Scales the object uniformly so that its extent fits `width` x `height`.
    void Fit(float width, float height);

    // The default face for random value r in 0..32767: one of 17 names, each
    // mapped to a face the font library ships (ShippedFaceName).
    static std::string DefaultFontName(int r);
    // The face that stands in for a display name the shipped library lacks
    // (the classic default faces); any other name is returned as it is.
    static std::string ShippedFaceName(const std::string& name);

protected:
    bool FrameYDown() const override { return true; }
    // The face's outline line through slant, warp and placement into wol.
    void Layout(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo);
};
