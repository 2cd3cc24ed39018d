// NdShape: a vector shape with the full effect stack. Its source outline `ol`
// is in any units; `transform` places the normalised outline in the document
// and the view matrices of Update bring it onto the canvas (`wol`).
//
// The seven style blocks come from ShapeStyle (grad, stroke, outshad, outglow,
// inshad, inglow, emboss), so the names are the ones the style record uses.
//
// Sources: NdShape.cpp (record, key paths, archive, JSON), NdShapeRender.cpp
// (Update, Render, Export), NdShapeEdit.cpp (Combine, SplitContours).
#pragma once

#include "effects/StyleRecord.h"
#include "imaging/AlphaMask.h"
#include "scene/NdObj.h"

class NdShape : public NdObj, public ShapeStyle {
public:
    NdOutline ol;
    float blur = 0;       // coverage blur radius, whole pixels
    float embolden = 0;   // outline growth, fraction
    IRect rclip;          // part of the coverage mask in use
    IRect ebox;           // pixel bounds of wol with the blur margin
    float hx = 1;         // half extents of the normalised outline
    float hy = 1;
    AlphaMask ai;         // coverage of wol over rclip
    NdOutline wol;        // ol on the canvas

    NdShape() : NdObj(ND_SHAPE) {}

    void CopyStyle(const NdObj& source) override;
    NdShape* AsShape() override { return this; }
    void CopyTo(NdObj& dst) const override;
    bool Equals(const NdObj& other) const override;
    bool StyleEquals(const NdObj& other) const override;
    void RememberStyle(NdGroup& list) override;
    void CollectColors(std::vector<ColorRef>& colors, bool selectedOnly) override;
    void CollectUsedColors(std::vector<HslColor>& colors) const override;
    bool GetValue(std::string_view path, StyleValue& out) const override;
    void SetValue(std::string_view path, const StyleValue& value) override;
    int Update(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo) override;
    int Render(SImage& img, IPoint zpos) override;
    [[nodiscard]] bool Read(Archive& ar) override;
    void Write(Archive& ar) override;
    [[nodiscard]] bool ReadJson(const Json::Value& value) override;
    void Describe(std::string& text, bool detailed) const override;
    int Export(cairo_t* cr, SvgWriter* svg) override;
    std::unique_ptr<NdOutline> GetClipOutline() const override;

    // This shape becomes the union of itself and `other`, in place; its style
    // stays. 0, or -1 when the merged outline would be too big (nothing changes).
    [[nodiscard]] int Combine(const NdShape& other);
    // One shape per contour of this one, each in place (holes with the fill
    // off), inserted into `list` at `position`. Returns how many were made.
    int SplitContours(std::vector<std::unique_ptr<NdObj>>& list, size_t position) const;

protected:
    // The effect stack (without the reflection) into gimg over grect.
    int RenderStack();

    explicit NdShape(int32_t typeCode) : NdObj(typeCode) {}

    // The shape record after the NdObj part (texts read theirs after it).
    [[nodiscard]] bool ReadShapePart(Archive& ar);
    void WriteShapePart(Archive& ar) const;
    // The fill is visible when its opacity is above 0.
    bool FillVisible() const { return grad.opacity > 0; }
    // True when the frame the placement maps from has y pointing down (a
    // text's laid-out line); a library outline's normalised frame has y up.
    virtual bool FrameYDown() const { return false; }
};
