// NdObj: the node of the scene tree. Every object caches the raster of its
// visible part (gimg over grect) and composites it into its parent with its
// composition mode; the same objects replay themselves as vector paths.
//
// The 34 virtual operations keep one slot order across the whole class tree
// (NdShape, NdText, NdBitmap, UiShape, NdGroup and the scene holders).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Types.h"
#include "effects/FiGlitter.h"
#include "effects/FiReflect.h"
#include "effects/StyleValue.h"
#include "geometry/Matrix4.h"
#include "geometry/NdOutline.h"
#include "imaging/SImage.h"

class Archive;
class NdGroup;
class NdShape;
class SvgWriter;
struct LegacyEntry;
namespace Json {
class Value;
}

// Type codes of the `type` field.
enum NdType : int32_t {
    ND_TEXT = 0,
    ND_SHAPE = 1,
    ND_BITMAP = 2,
    ND_GROUP = -1,
    ND_HOLDER = -2,
};

// A colour found by CollectColors: three consecutive floats hue, saturation,
// lightness (an HslColor, a gradient stop's hue..lightness, a colour shift).
using ColorRef = float*;

class NdObj {
public:
    static constexpr int32_t kVersion = 1;

    int32_t type;
    Matrix4 transform;
    std::string name;
    int32_t selected = 0;
    int32_t blend = BLEND_OVER;
    float opacity = 1;
    FiReflect reflect;
    FiGlitter glitter;
    SImage gimg;
    IRect grect;
    int32_t valid = 0;
    // Set on the base shape of a mask group while it is written to SVG: its
    // clip stays open for the intersection members that follow.
    int32_t exportMark = 0;
    int32_t empty = 0;
    std::vector<std::unique_ptr<NdOutline>> clips;
    FT_BBox cbox{};
    IRect bounds;

    explicit NdObj(int32_t typeCode) : type(typeCode) {}
    NdObj(const NdObj&) = delete;
    NdObj& operator=(const NdObj&) = delete;

    // --- the virtual interface, in slot order ------------------------------
    virtual ~NdObj();                                                        // 1
    virtual void CopyStyle(const NdObj& source);                             // 2
    virtual NdShape* AsShape();                                              // 3
    virtual void CopyTo(NdObj& dst) const;                                   // 4
    virtual bool Equals(const NdObj& other) const;                           // 5
    virtual bool StyleEquals(const NdObj& other) const;                      // 6
    virtual void RememberStyle(NdGroup& list);                               // 7
    virtual void ImportLegacy(const LegacyEntry& entry);                     // 8
    virtual void CollectColors(std::vector<ColorRef>& colors, bool selectedOnly);  // 9
    virtual void CollectUsedColors(std::vector<HslColor>& colors) const;    // 10
    virtual bool GetValue(std::string_view path, StyleValue& out) const;     // 11
    virtual void SetValue(std::string_view path, const StyleValue& value);   // 12
    virtual void Reserved(int a, int b);                                     // 13
    virtual IRect GetSelectionBounds() const;                                // 14
    virtual void Select(int flag);                                           // 15
    virtual void SelectOnly(const NdObj* obj);                               // 16
    virtual NdObj* FindSelected(const NdObj* obj);                           // 17
    virtual int IsSelectedOfType(int code) const;                            // 18
    // 0 on success.
    virtual int Update(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo);  // 19
    // zpos: the target pixel where the canvas origin lies. 0 on success.
    virtual int Render(SImage& img, IPoint zpos);                            // 20
    virtual void TransformSelected(const Matrix4& M);                        // 21
    virtual void Transform(const Matrix4& M);                                // 22
    virtual void Invalidate();                                               // 23
    virtual void InvalidateSelected();                                       // 24
    virtual bool IsValid() const;                                            // 25
    virtual bool IsMaskGroup(int* index) const;                              // 26
    // False for a newer version or a record that cannot be used; throws
    // ArchiveError when the bytes run out (the top-level reader catches it).
    [[nodiscard]] virtual bool Read(Archive& ar);                            // 27
    virtual void Write(Archive& ar);                                         // 28
    [[nodiscard]] virtual bool ReadJson(const Json::Value& value);          // 29
    virtual void Describe(std::string& text, bool detailed) const;           // 30
    // Either target may be null. 0 on success.
    virtual int Export(cairo_t* cr, SvgWriter* svg);                         // 31
    // A new copy of the canvas outline, or null.
    virtual std::unique_ptr<NdOutline> GetClipOutline() const;               // 32
    virtual void AddClip(std::unique_ptr<NdOutline> clp);                    // 33
    virtual void ResetClips();                                               // 34

    // --- non-virtual --------------------------------------------------------
    // Opens one clip per clip outline (cairo: save, then clip; SVG: a clip group).
    void bClip(cairo_t* cr, SvgWriter* svg) const;
    void eClip(cairo_t* cr, SvgWriter* svg) const;
    IRect GetBounds(bool includeReflection) const;
    // "Shape unnamed", "Text <its text>", cut to 17 characters and "..." past 20.
    std::string Label() const;
    // Integer forms of GetValue/SetValue for the numeric fields.
    bool GetInt(std::string_view path, int& out) const;
    void SetInt(std::string_view path, int value) { SetValue(path, StyleValue(value)); }

    // The canvas rectangle a target shows: -zpos .. -zpos + its size.
    static IRect TargetRect(const SImage& img, IPoint zpos)
    {
        return {-zpos.x, -zpos.y, img.w - zpos.x, img.h - zpos.y};
    }

protected:
    // The part of a cached-layer object (shape, picture) that a render into
    // `img` shows: the target's canvas rectangle, grown by the mirrored rows the
    // reflection needs, cut to the bounds; a new visible part invalidates the
    // layer. False when nothing shows: the layer is dropped, and a clipping
    // mask clears the target, since nothing below it may stay visible.
    bool BeginLayerRender(SImage& img, IPoint zpos);
    // Makes the cached layer over grect with `build` (which draws the
    // object's own stack into gimg over grect; 0 on success) and the
    // reflection image from it. When the rows the reflection mirrors lie
    // apart from the part in view, they are drawn on their own first, so
    // that no layer spans the rows between (a band near the bottom of a tall
    // reflection would otherwise draw the whole object). `reflectOpacity`
    // is the factor the reflection takes on top of its own opacity.
    // grect (and mirrorRows_) for a render into `view` whose layer area,
    // the mirrored rows included, is `rc`.
    void PlanLayerRows(const IRect& view, const IRect& rc);
    [[nodiscard]] int BuildLayer(const std::function<int()>& build, float reflectOpacity);
    [[nodiscard]] int BuildLayerImage(const std::function<int()>& build, float reflectOpacity);
    // The reflection, then the cached layer, into `img` with the object's mode.
    void CompositeLayer(SImage& img, IPoint zpos) const;
    // The same for any layer image over `layerRect` (a group's image), of
    // which only `ink` (layer pixels, InkBounds) need be composited.
    void CompositeWithReflection(SImage& img, IPoint zpos, const SImage& layer, const IRect& layerRect,
                                 const IRect& ink) const;

    // The area (view and mirrored rows, within the bounds) the cached layer
    // was made for, and the mirrored rows when they are drawn apart.
    IRect layerArea_;
    IRect mirrorRows_;
    // The part of gimg that is not transparent, found once per build: most
    // of a layer with a wide glow or shadow is empty margin, and the layer
    // is composited on every frame while it stays cached.
    IRect inkRect_;

    // The shared first part of every object record (after the type code).
    [[nodiscard]] bool ReadBase(Archive& ar);
    void WriteBase(Archive& ar) const;
};

// The display word of a type code ("Text", "Shape", "Bitmap", "Group"), or "".
const char* TypeWord(int type);
