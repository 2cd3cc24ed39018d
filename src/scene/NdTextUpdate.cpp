// NdText::Update: the line of glyphs, the slant, the warp and the placement,
// then the shape's own finish (embolden, bounds, effect geometry).
#include <cmath>
#include <numbers>

#include "base/Check.h"
#include "fonts/FtLib.h"
#include "scene/NdText.h"
#include "scene/TextLayout.h"

namespace {

// The report names the conversion by the call it stands for.
constexpr const char* kConvertStep =
    "MultiByteToWideChar((charset==-1)?(::GetACP()):charset,0,text,slen,wtext,slen*2)";

// A classic default face the library lacks is drawn with its stand-in; any
// other unknown name gets the library's first face.
FT_Face LookupFace(const std::string& name, int* charset)
{
    if (FtLib::HasFont(name))
        return FtLib::GetFont(name, charset);
    return FtLib::GetFont(NdText::ShippedFaceName(name), charset);
}

}  // namespace

int NdText::Update(const Matrix4& m0, const Matrix4& ms, const Matrix4& mo)
{
    if (valid)
        return 0;
    Layout(m0, ms, mo);
    // The outline is placed on the canvas already: the shape finishes it with
    // an identity placement (its source outline stays empty). An empty text
    // leaves no canvas outline, and the shape clears its bounds.
    return NdShape::Update(m0, ms, mo);
}

void NdText::Layout(const Matrix4& m0, const Matrix4&, const Matrix4& mo)
{
    wol.Free();
    ol.Free();
    empty = 0;
    caretPoints[0] = caretPoints[1] = Point3{};

    int charset = -1;
    FT_Face face = LookupFace(font, &charset);
    if (text.empty() || !face) {
        empty = 1;
        return;
    }
    const std::u32string codes = TextCodePoints(text, charset);
    (void)VM_CHECK_NAMED(kConvertStep, !codes.empty());

    TextLine line;
    if (!LayoutTextLine(face, codes, spacing, caret, line) || line.outline.IsEmpty()) {
        empty = 1;
        return;
    }

    FT_Vector caretEnds[2] = {{line.caretX, line.faceYMin}, {line.caretX, line.faceYMax}};
    if (italic != 0)
        line.outline.Shear(static_cast<double>(italic) * 0.5);
    if (warp0 > 0)
        line.outline.Warp(warp1, warp2, warp0, line.hf, caretEnds, 2);

    // Placement, in font units / 64 (the outline's 26.6 reading): the face
    // height becomes one unit of the text's own space, y flipped to point down.
    const FT_BBox box = line.outline.ControlBox();
    const double xMin = box.xMin / 64.0;
    const double xMax = box.xMax / 64.0;
    const double yMin = box.yMin / 64.0;
    const double yMax = box.yMax / 64.0;
    const double fyMin = static_cast<double>(line.faceYMin) / 64.0;
    const double fyMax = static_cast<double>(line.faceYMax) / 64.0;
    const double v = (xMax - xMin) / 2;
    const double w = (fyMax - fyMin) / 2;

    double D;
    if (flags & NDT_RIGHT)
        // The line's end, not its last glyph's ink: the trailing spacing is not counted.
        D = static_cast<double>(line.spacingAdvance - line.pen) / 64.0;
    else if (flags & NDT_LEFT)
        D = 0;
    else
        D = -xMin - v;
    double B = (flags & NDT_VCENTER) ? -yMin - (yMax - yMin) / 2 : -fyMin - w;
    if (flags & NDT_TOP)
        B = -fyMax;
    if (flags & NDT_BOTTOM)
        B = -fyMin;
    const double G = 64.0 / static_cast<double>(line.hf);

    const Matrix4 N = Matrix4::Translate(static_cast<float>(D), static_cast<float>(B)) *
                      Matrix4::Scale(static_cast<float>(G)) * Matrix4::RotateX(std::numbers::pi_v<float>);
    const Matrix4 W = N * transform * (selected ? mo : m0);
    hx = static_cast<float>(G * v);
    hy = static_cast<float>((flags & NDT_VCENTER) ? G * (yMax - yMin) / 2 : G * w);

    for (int i = 0; i < 2; ++i)
        caretPoints[i] = W.MapPoint(static_cast<float>(caretEnds[i].x / 64.0), static_cast<float>(caretEnds[i].y / 64.0));

    wol = std::move(line.outline);
    wol.Transform(W);
}
