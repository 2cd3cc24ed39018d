/*
 * Renders the font preview into a cached image the size of the control and copies it to the screen
 * on paint. Draw recreates the image only when the size has changed, clears it to white, and lays
 * out three labels in horizontal bands separated by grey lines, but only while the temporary face
 * is loaded.
 */
#include "ui/dialogs/FontPreviewWnd.h"

#include <QPainter>
#include <algorithm>

#include "fonts/FtLib.h"
#include "scene/UiText.h"

namespace ui {
namespace {

void DrawLabel(SImage& img, const std::string& text, float boxW, float boxH, const IRect& area, uint32_t rgb)
{
    // Empty text, or a band with no room, draws nothing.
    if (text.empty() || boxW <= 0 || boxH <= 0)
        return;
    UiText label(text, -1, 24);
    label.font = "TMP_FONT";
    label.Color(1, rgb);
    label.Fit(boxW, boxH);
    (void)label.Render(img, area, NDT_VCENTER);
}

}  // namespace

FontPreviewWnd::FontPreviewWnd(QWidget* parent) : Window(parent) { setMinimumSize(200, 120); }

const SImage& FontPreviewWnd::Draw()
{
    // At least 1 pixel each way, so an image can be created even for a collapsed control.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    if (!si.buf || si.w != w || si.h != h)
        (void)si.Create(w, h);
    si.Fill(0xFFFFFFFF);
    if (FtLib::HasFont("TMP_FONT")) {
        const float fw = static_cast<float>(w);
        const float fh = static_cast<float>(h);
        DrawLabel(si, text_, fw, fh / 2 - 10, IRect{0, 0, w, h / 2}, 0x000000);
        DrawLabel(si, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", fw - 20, fh / 4 - 10, IRect{0, h / 2, w, h * 3 / 4}, 0x646464);
        DrawLabel(si, "abcdefghijklmnopqrstuvwxyz-1234567890", fw - 20, fh / 4 - 10, IRect{0, h * 3 / 4, w, h},
                  0x646464);
        // Grey separators at the top of each lower quarter; for h = 200 they fall on rows 100 and
        // 150.
        for (const int y : {h / 2, h * 3 / 4})
            for (int x = 0; x < w; ++x)
                si.Row(y)[x] = 0xFFC0C0C0;
    }
    return si;
}

void FontPreviewWnd::OnPaint(QPainter& painter) { ToDevice(painter, Draw(), 0, 0); }

}  // namespace ui
