// NdGroup: an ordered list of children composed by their modes (over,
// knockout, clipping mask, intersection, addition), drawn into its parent
// with its own mode. For vector export the modes become clip outlines.
//
// Sources: NdGroup.cpp (record, selection, key paths, archive),
// NdGroupRender.cpp (Update, Render, UpdateClips, Export),
// NdGroupCommands.cpp (grouping, ungrouping, simplify, combine).
#pragma once

#include "scene/NdObj.h"

class NdGroup : public NdObj {
public:
    // Nesting depth a reader accepts; deeper archives are refused so that no
    // file can drive the recursive readers into the stack limit.
    static constexpr int kMaxReadDepth = 64;

    std::vector<std::unique_ptr<NdObj>> objs;  // z-order, index 0 at the bottom

    NdGroup() : NdObj(ND_GROUP) {}

    void CopyStyle(const NdObj& source) override;
    NdShape* AsShape() override;
    void CopyTo(NdObj& dst) const override;
    bool Equals(const NdObj& other) const override;
    void RememberStyle(NdGroup& list) override;
    void CollectColors(std::vector<ColorRef>& colors, bool selectedOnly) override;
    void CollectUsedColors(std::vector<HslColor>& colors) const override;
    bool GetValue(std::string_view path, StyleValue& out) const override;
    void SetValue(std::string_view path, const StyleValue& value) override;
    void Reserved(int a, int b) override;
    IRect GetSelectionBounds() const override;
    void Select(int flag) override;
    void SelectOnly(const NdObj* obj) override;
    NdObj* FindSelected(const NdObj* obj) override;
    int IsSelectedOfType(int code) const override;
    int Update(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo) override;
    int Render(SImage& img, IPoint zpos) override;
    void TransformSelected(const Matrix4& M) override;
    void Transform(const Matrix4& M) override;
    void Invalidate() override;
    void InvalidateSelected() override;
    bool IsValid() const override;
    bool IsMaskGroup(int* index) const override;
    [[nodiscard]] bool Read(Archive& ar) override;
    void Write(Archive& ar) override;
    void Describe(std::string& text, bool detailed) const override;
    int Export(cairo_t* cr, SvgWriter* svg) override;
    std::unique_ptr<NdOutline> GetClipOutline() const override;
    void ResetClips() override;

    // Adds the clip outlines that express the children's modes (before a
    // vector export; ResetClips removes them again).
    void UpdateClips();

    // Appends a child and returns it.
    NdObj* Add(std::unique_ptr<NdObj> obj);

    // --- scene commands --------------------------------------------------
    // Moves the selected children (more than one) into a new selected group;
    // the view zoom places the group's own transform. False when fewer than
    // two children are selected.
    bool GroupSelected(float zoom);
    // Replaces every selected child group by its children; when no selected
    // child is a group, splits every selected multi-contour shape into one
    // shape per contour. False when nothing changed.
    bool UngroupSelected();
    // A group with exactly one child becomes a copy of that child, through
    // nested groups. Returns the object to keep in place of `obj` (or null
    // when it stays as it is).
    static std::unique_ptr<NdObj> Simplify(const NdObj& obj);
    // A new shape: the first shape child with every further shape child merged
    // into it; null when there is no shape child.
    std::unique_ptr<NdShape> CombineShapes() const;

    // The accumulation of child rectangles by composition mode: knockout and
    // intersection leave r alone, a clipping mask intersects, the rest unite.
    static void AccumulateBounds(IRect& r, int mode, const IRect& child);

    // Frees the images the last render kept (the group image, the layer
    // images, the reflection), here and in every child, and marks the caches
    // invalid: an export band's pixels are of no use to the next band.
    void FreeRenderImages();
    static void FreeRenderImages(NdObj& obj);

protected:
    explicit NdGroup(int32_t typeCode) : NdObj(typeCode) {}

    [[nodiscard]] bool ReadGroup(Archive& ar, int depth);
    void ExportReflect(cairo_t* cr, SvgWriter* svg, NdObj& child);
    void ExportGlitter(cairo_t* cr, SvgWriter* svg, NdObj& child);

private:
    // A layer image of RenderOnTarget: the children that must be composed
    // apart before they land on the target.
    struct SubLayer {
        IRect rect;    // canvas rectangle of the image
        int top = -1;  // index of its topmost child: the layer lands after it
        SImage image;
    };

    // Render's two forms: every child through the group image, or the
    // children straight onto the target, and only those that act on what
    // lies below them (with whatever they overlap) through layer images.
    int RenderComposed(SImage& img, IPoint zpos);
    int RenderOnTarget(SImage& img, IPoint zpos);
    // Fills layerOf_ and layers_ (rectangles and top indices) for the
    // children as they are now; needs grect.
    void PlanLayers();

    // RenderOnTarget's state, kept between frames so that the layer images
    // are recycled while they keep their sizes.
    std::vector<IRect> childRects_;
    std::vector<int> layerOf_;  // per child: its layer, or -1 for the target
    std::vector<SubLayer> layers_;
};
