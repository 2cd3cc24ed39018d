/*
 * Draws interface labels as text objects. The constructor sets the label face, the size and a
 * solid black fill. Color and Shadow restyle the label and invalidate it. Render stores the
 * alignment as flags, updates with default matrices and draws at a point of the rectangle chosen
 * by the alignment.
 */
#include "scene/UiText.h"

#include "base/Check.h"
#include "effects/FiGradient.h"

std::string UiText::LabelFaceName() { return ShippedFaceName("Blue Highway Regular"); }

UiText::UiText(const std::string& label, float s, float a)
{
    text = label;
    font = LabelFaceName();
    // With an interface scale of 1.5: s = 1.2 keeps 1.2, s = 0 or s = 2 gives 1.5, and s = -1
    // gives 1. The transform then scales by (a + 16) times that value.
    float scale = interfaceScale;
    if (s < 0)
        scale = 1;
    else if (s > 0 && s < interfaceScale)
        scale = s;
    transform = Matrix4::Scale((a + 16) * scale);
    grad.fill = FILL_SOLID;
    grad.color = HslColor{0, 0, 0};
    grad.opacity = 1;
}

void UiText::Color(float op, uint32_t rgb)
{
    grad.fill = FILL_SOLID;
    // The channels are taken from 0xRRGGBB: 0x3366CC gives 0x33, 0x66 and 0xCC.
    grad.color = RgbToHsl((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    grad.opacity = op;
    Invalidate();
}

void UiText::Shadow(float op)
{
    outshad.enable = 1;
    outshad.color = grad.color;
    outshad.opacity = op;
    outshad.size = 1;
    outshad.distance = 1;
    outshad.angle = 0.5235988f;
    Invalidate();
}

int UiText::Render(SImage& img, const IRect& rc, int32_t alignment)
{
    // A changed alignment invalidates the text, so the next Update lays it out again with the new
    // flags.
    if (flags != alignment) {
        flags = alignment;
        Invalidate();
    }
    const Matrix4 m0;
    (void)VM_CHECK_CODE_NAMED("NdText::Update(m0,m0,m0)", Update(m0, m0, m0));
    IPoint anchor;
    // NDT_RIGHT is tested before NDT_LEFT, so the right edge wins when both bits are set. With
    // neither bit, the anchor is the integer midpoint.
    if (alignment & NDT_RIGHT)
        anchor.x = rc.right;
    else if (alignment & NDT_LEFT)
        anchor.x = rc.left;
    else
        anchor.x = (rc.left + rc.right) / 2;
    // NDT_BOTTOM likewise wins over NDT_TOP.
    if (alignment & NDT_BOTTOM)
        anchor.y = rc.bottom;
    else if (alignment & NDT_TOP)
        anchor.y = rc.top;
    else
        anchor.y = (rc.top + rc.bottom) / 2;
    return static_cast<int>(VM_CHECK_CODE_NAMED("NdText::Render(img,zpos)", NdShape::Render(img, anchor)));
}
