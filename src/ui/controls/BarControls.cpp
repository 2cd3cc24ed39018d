/*
 * Draws the main-bar controls into the off-screen image that BaseButton passes to Paint. BarButton
 * uses its pressed and hovered state for a gradient, label and icon. SizeGrip draws a dotted
 * triangle. ImgLinkButton keeps the plain picture in img1 and a colour-shifted copy in img2, which
 * it shows while hovered. Its first paint starts the animation timer. Each Tick while hovered
 * rebuilds img2 from img1 with a sine-driven shift. A paint while not hovered clears the start
 * time, so the next hover begins at phase zero.
 */
#include "ui/controls/BarControls.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/Check.h"
#include "fonts/FtLib.h"
#include "scene/UiText.h"
#include "ui/platform/ResManager.h"

namespace ui {

namespace {

constexpr float kPi = 3.14159265f;

int64_t SteadyMs()
{
    // A steady clock, so the animation phase never jumps when the wall clock changes;
    // ImgLinkButton also falls back on it when its clock function is empty.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// --- BarButton ---------------------------------------------------------------------

void BarButton::Paint(SImage& si, int w, int h)
{
    si.Fill(0xFFFFFFFFu);
    // Pressed (its menu open) takes the menu's highlight, so the button and
    // the menu hanging from it read as one piece; hover is a lighter hint.
    if (Pressed())
        si.GradientRect(0, 0, w, h, 0xFFFFFFFFu, 0xFF86B4CAu, kPi / 2, 1.0f);
    else if (Hovered())
        si.GradientRect(0, 0, w, h, 0xFFFFFFFFu, 0xFFD6E6EDu, kPi / 2, 1.0f);
    // The label is drawn only when a default face is loaded; without one the button shows just its
    // background and icon.
    if (!label.empty() && FtLib::DefaultFace(false) != nullptr) {
        // The text starts at x 32 when an icon is present (the icon sits at 10 and is 16 wide),
        // otherwise at 10.
        UiText ut(label, 0, -1);
        if (Hovered() || Pressed())
            ut.Color(1.0f, 0x5093B3);
        (void)ut.Render(si, IRect{icon.IsValid() ? 32 : 10, 0, w, h}, NDT_LEFT);
    }
    if (icon.IsValid())
        si.Overlay(icon, IPoint{10, (h - 16) / 2}, BLEND_OVER);
}

// --- SizeGrip ----------------------------------------------------------------------

SizeGrip::SizeGrip(QWidget* parent) : BaseButton(parent) { setCursor(Qt::SizeFDiagCursor); }

void SizeGrip::Paint(SImage& si, int w, int h)
{
    si.GradientRect(0, 0, w, h, 0xFFC8C8C8u, 0xFF3F6C7Eu, kPi / 4, 1.0f);
    if (Hovered())
        si.GradientRect(0, 0, w, h, 0x50FFFFFFu, 0x50FFFFFFu, kPi / 4, 1.0f);
    // Dots on a 4-pixel grid filling the lower-right triangle.
    const int n = std::min(w, h) / 4;
    // For a 16x16 grip, n = 4: row 0 has only col 3, a dot at (13, 1); row 3 has cols 0..3 along y
    // = 13. That gives 1+2+3+4 = 10 dots of 2x2 pixels.
    for (int row = 0; row < n; ++row)
        for (int col = n - 1 - row; col < n; ++col) {
            const int x = w - 4 * (n - col) + 1, y = h - 4 * (n - row) + 1;
            si.FillRect(IRect{x, y, x + 2, y + 2}, 0xFFF0F0F0u);
        }
}

// --- ImgLinkButton -------------------------------------------------------------------

ImgLinkButton::ImgLinkButton(QWidget* parent) : BaseButton(parent), clock(SteadyMs) { setCursor(Qt::PointingHandCursor); }

bool ImgLinkButton::LoadPicture(const std::string& name)
{
    SImage picture;
    if (!VM_CHECK_NAMED("((ZoveDiz*)AfxGetApp())->resman.GetImage(s,img1)", AppResources().GetImage(name, picture)))
        return false;
    return SetPicture(picture);
}

bool ImgLinkButton::SetPicture(const SImage& picture)
{
    // The picture goes into img1, then img1 into img2; if either copy fails, false is returned.
    if (!picture.Copy(&img1) || !img1.Copy(&img2))
        return false;
    const float shift[3] = {119.5f, 60.0f, 120.0f};
    return img2.ColorShift(shift, 0.8f) != 0;
}

void ImgLinkButton::Paint(SImage& si, int w, int h)
{
    // The timer is started lazily and only once; it keeps firing while not hovered, but Tick then
    // returns at once.
    if (!HasTimer(kAnimTimer))
        SetTimer(kAnimTimer, 10);
    si.Fill(0);
    if (VM_CHECK_NAMED("bgi!=NULL", bgi_ != nullptr))
        (void)bgi_->Copy(si, IPoint{-x(), -y()});
    if (Hovered()) {
        si.Overlay(img2, IPoint{0, 0}, BLEND_OVER);
    } else {
        si.Overlay(img1, IPoint{0, 0}, BLEND_OVER);
        // Clearing the start here makes the next hover restart the sine at phase zero.
        started_ = false;
    }
}

void ImgLinkButton::Tick(int id)
{
    if (id != kAnimTimer || !Hovered())
        return;
    if (!VM_CHECK_NAMED("img1.IsValid()", img1.IsValid()))
        return;
    const int64_t now = clock ? clock() : SteadyMs();
    if (!started_) {
        started_ = true;
        start_ = now;
    }
    // Elapsed milliseconds times 10/1000 give radians, one full cycle every 628 ms; after 157 ms,
    // t ≈ 1.57 and s ≈ 1.
    const float t = static_cast<float>(now - start_) * 10.0f / 1000.0f;
    const float s = std::sin(t);
    // Each tick starts from a fresh copy of img1, so shifts never accumulate across ticks.
    if (!img1.Copy(&img2))
        return;
    // The wide logo pulses in lightness; any other picture in saturation.
    if (img1.w == 145) {
        const float shift[3] = {119.5f, 120.0f, 100.0f - 20.0f * s};
        (void)img2.ColorShift(shift, 1.0f);
    } else {
        // The second factor is min(1, 1 + 0.2s): 1 while s ≥ 0, dipping to 0.8 at s = -1.
        const float shift[3] = {119.5f, 120.0f + 60.0f * s, 120.0f};
        (void)img2.ColorShift(shift, std::min(1.0f, 1.0f + 0.2f * s));
    }
    update();
}

}  // namespace ui
