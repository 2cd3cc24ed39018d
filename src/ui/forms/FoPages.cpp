/*
 * Fills each style-dialog page with its controls and keeps their enabled states in line with the
 * values shown. Build adds controls in display order, each bound to a key path whose last part
 * (Field) is how Depend, GetInt, EnableFields and Find name it later. Depend reads the current
 * values and switches dependent controls; FoEmboss and FoGlitter run FoEnabled's rule and then
 * also update a contour graph or a gloss preview. FoGlitter's preset combo has the key "presets",
 * which OnControlChanged handles itself by writing several scene values instead of passing the
 * change to PnForm.
 */
#include "ui/forms/FoPages.h"

#include <QPixmap>

#include "effects/EmbossCommon.h"
#include "effects/GlossPresets.h"
#include "fonts/FtLib.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "ui/dialogs/Graph.h"
#include "ui/forms/GlossBtn.h"
#include "ui/platform/Window.h"

namespace ui {

namespace {

// Index order matters: each Depend below reads fill 0 as solid, 1 as linear (the only fill with an
// angle) and any value above 0 as a gradient.
const std::vector<std::string> kFillTypes = {"Solid Color", "Linear Gradient", "Radial Gradient"};

// Each font's name drawn in its own face, for the font list.
QIcon FontPreview(const std::string& name)
{
    // If the image cannot be created the font gets an empty icon, and the list still shows its
    // name.
    const int w = 150, h = 20;
    SImage si;
    if (!si.Create(w, h, 0))
        return QIcon();
    UiText ut(name, -1, 0);
    ut.font = name;
    ut.Color(1.0f, 0x000000);
    (void)ut.Render(si, IRect{2, 0, w, h}, NDT_LEFT);
    // The icon is built from a copy of the image, taken while si still exists.
    return QIcon(QPixmap::fromImage(ImageView(si).copy()));
}

}  // namespace

void FoGeneral::Build()
{
    // Not in text mode, so the change carries the index 0..4 of the chosen composition.
    Add<FcComboBox>(0, "styles.general.blend", "Composition:",
                    std::vector<std::string>{"Overlay (Default)", "Knockout Mask", "Clipping Mask", "Intersection",
                                             "Addition"});
    Add<FcSlider>(0, "styles.general.opacity", "Opacity, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.general.embolden", "Shape Spread, (%d%%)", -100, 100);
    Add<FcEditLine>(0, "styles.general.objname", "Object ID:");
}

void FoText::Build()
{
    // Added first so it heads the page; it takes three line units.
    Add<FcTextLines>(0, "text.text", "Text:");
    std::vector<std::string> names;
    // The whole table rather than the count: an empty font library (a test,
    // a damaged install) is not a program error here, just an empty list.
    for (int i = 0; i < FtLib::TMP_FONT; ++i) {
        // Listed by name; each face opens as its preview icon is drawn.
        if (FtLib::Listed(i))
            names.push_back(FtLib::FontName(i));
    }
    // Text mode makes the change carry the font name. Because unlisted fonts are skipped, a combo
    // index would not match the table index i.
    auto fonts = std::make_unique<FcComboBox>("Font:", names, true);
    // Icons go in the same order as names, one per item, as FcComboBox expects.
    for (const std::string& n : names)
        fonts->icons.push_back(FontPreview(n));
    NewLine(1);
    // Built by hand so its icons can be filled in first, then handed over with its key path.
    AddControl(std::move(fonts), 0, "text.font");
    Add<FcSlider>(0, "text.bold", "Bold, (%d%%)", -100, 100);
    Add<FcSlider>(0, "text.italic", "Italic, (%d%%)", -100, 100);
    Add<FcSlider>(0, "text.spacing", "Spacing, (%d%%)", -50, 100);
    Add<FcComboBox>(0, "text.warp0", "Warp:",
                    std::vector<std::string>{"None", "Circle Inside", "Circle Outside", "Arc Lower", "Arc Upper",
                                             "Bulge", "Arch"});
    Add<FcSlider>(0, "text.warp1", "Warp Size, (%d%%)", 0, 100);
    Add<FcSlider>(0, "text.warp2", "Warp Origin, (%d%%)", -100, 100);
}

// Warp0 index 0 is "None"; any other shape, for example "Bulge" (5), enables size and origin.
void FoText::Depend() { EnableFields("warp1,warp2", GetInt("warp0") > 0); }

void FoGradient::Build()
{
    Add<FcComboBox>(0, "styles.gradient.fill", "Fill Type:", kFillTypes);
    Add<FcColorSel>(80, "styles.gradient.color", "Solid Color:", false);
    Add<FcSlider>(0, "styles.gradient.opacity", "Opacity, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.gradient.angle", "Angle, (%d')", 0, 360);
    Add<FcColorSel>(0, "styles.gradient.gd", "Gradient:", true);
    Add<FcSlider>(0, "styles.gradient.scale", "Scale, (%d%%)", 50, 150);
    Add<FcSlider>(0, "styles.gradient.horg", "Origin (H), (%d%%)", -100, 100);
    Add<FcSlider>(0, "styles.gradient.vorg", "Origin (V), (%d%%)", -100, 100);
}

// Example: fill 2 (radial) enables scale, horg, vorg and gd and disables angle and color; fill 0
// disables all of these except color.
void FoGradient::Depend()
{
    const int fill = GetInt("fill");
    EnableFields("scale,horg,vorg,gd", fill > 0);
    EnableFields("angle", fill == 1);
    EnableFields("color", fill == 0);
}

void FoEnabled::Depend()
{
    // A page with no controls has nothing to switch.
    if (Controls().empty())
        return;
    const bool on = GetInt("enable") != 0;
    // The enable box itself is skipped, so the user can always turn the block back on.
    for (const auto& c : Controls())
        if (c->Field() != "enable")
            c->Enable(on);
}

void FoOutShad::Build()
{
    // The enable box comes first on every FoEnabled page.
    Add<FcCheckBox>(0, "styles.outshad.enable", "Enable Shadow");
    Add<FcColorSel>(60, "styles.outshad.color", "Color:", false);
    Add<FcSlider>(0, "styles.outshad.opacity", "Opacity, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.outshad.size", "Size, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.outshad.spread", "Spread, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.outshad.distance", "Distance, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.outshad.angle", "Angle, (%d')", 0, 360);
}

void FoOutGlow::Build()
{
    Add<FcCheckBox>(0, "styles.outglow.enable", "Enable Glow");
    Add<FcColorSel>(60, "styles.outglow.color", "Color:", false);
    Add<FcSlider>(0, "styles.outglow.opacity", "Opacity, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.outglow.size", "Size, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.outglow.spread", "Spread, (%d%%)", 0, 100);
}

void FoInShad::Build()
{
    Add<FcCheckBox>(0, "styles.inshad.enable", "Enable Inner Shadow");
    Add<FcSlider>(0, "styles.inshad.opacity", "Opacity, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.inshad.size", "Size, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.inshad.choke", "Choke, (%d%%)", 0, 100);
    // On this page the colour line comes after the choke slider and the other sliders, in display
    // order.
    Add<FcColorSel>(60, "styles.inshad.color", "Color:", false);
    Add<FcSlider>(0, "styles.inshad.distance", "Distance, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.inshad.angle", "Angle, (%d')", 0, 360);
}

void FoInGlow::Build()
{
    Add<FcCheckBox>(0, "styles.inglow.enable", "Enable Inner Glow");
    Add<FcSlider>(0, "styles.inglow.opacity", "Opacity, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.inglow.size", "Size, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.inglow.choke", "Choke, (%d%%)", 0, 100);
    Add<FcComboBox>(70, "styles.inglow.style", "Style:", std::vector<std::string>{"Edge", "Center"});
    Add<FcColorSel>(70, "styles.inglow.color", "Color:", false);
}

void FoEmboss::Build()
{
    Add<FcCheckBox>(0, "styles.emboss.enable", "Enable Emboss");
    Add<FcSlider>(0, "styles.emboss.depth", "Depth, (%d%%)", 0, 150);
    Add<FcSlider>(0, "styles.emboss.size", "Size, (%d)", 1, 10);
    Add<FcSlider>(0, "styles.emboss.soften", "Soften, (%d)", 1, 10);
    Add<FcSlider>(0, "styles.emboss.angle", "Angle, (%d')", 0, 360);
    Add<FcComboBox>(100, "styles.emboss.contour", "Contour:",
                    std::vector<std::string>{"Linear", "Exponent", "Logarithm", "U-shape", "W-shape", "Sine",
                                             "Stairs", "Gaussian"});
    // The chosen contour's curve in the rest of the line.
    const RelRect line = LineRect(100);
    // Its placement uses the same line's rectangle, so the graph sits to the right of the contour
    // combo.
    graph_ = new Graph(this);
    // A right edge of -Margin() counts from the form's right edge, so the graph keeps that gap and
    // follows the form's width.
    PlaceExtra(graph_, {line.right + Margin(), line.top, -Margin(), line.bottom});
    graph_->show();
}

void FoEmboss::Depend()
{
    // The base switches the controls first; the graph is not one of them, so it is handled here.
    FoEnabled::Depend();
    // graph_ stays null until Build has run.
    if (graph_ != nullptr) {
        // The combo index picks the contour curve the graph draws.
        graph_->SetCurve(&EmbossContour(GetInt("contour")));
        // The graph is greyed out together with the controls when emboss is off.
        graph_->setEnabled(GetInt("enable") != 0);
    }
}

void FoStroke::Build()
{
    // Derives from PnForm rather than FoEnabled because colour and gradient lines also depend on
    // the fill type.
    Add<FcCheckBox>(0, "styles.stroke.enable", "Enable Stroke");
    Add<FcComboBox>(80, "styles.stroke.style", "Style:", std::vector<std::string>{"Center", "Outside", "Inside"});
    Add<FcSlider>(0, "styles.stroke.opacity", "Opacity, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.stroke.size", "Size, (%d%%)", 1, 100);
    Add<FcComboBox>(0, "styles.stroke.fill", "Fill Type:", kFillTypes);
    Add<FcColorSel>(80, "styles.stroke.color", "Color:", false);
    Add<FcColorSel>(0, "styles.stroke.gd", "Gradient:", true);
    Add<FcSlider>(0, "styles.stroke.gangle", "Gradient Angle, (%d')", 0, 360);
    Add<FcSlider>(0, "styles.stroke.gscale", "Gradient Scale, (%d%%)", 50, 150);
}

// Example: enabled with fill 1 enables all lines except color; with fill 2, gangle is also
// disabled; when disabled, every line except the enable box is off.
void FoStroke::Depend()
{
    const bool on = GetInt("enable") != 0;
    const int fill = GetInt("fill");
    EnableFields("style,opacity,size,fill", on);
    EnableFields("color", on && fill == 0);
    EnableFields("gangle", on && fill == 1);
    EnableFields("gd,gscale", on && fill != 0);
}

void FoGlitter::Build()
{
    Add<FcCheckBox>(0, "styles.glitter.enable", "Enable Gloss");
    Add<FcSlider>(0, "styles.glitter.opacity", "Opacity, (%d%%)", 0, 100);
    std::vector<std::string> presets;
    // Labels follow the kGlossPresets order, so the combo index is the preset index.
    for (const GlossPreset& p : kGlossPresets)
        presets.push_back(p.label);
    // "presets" is not a style path; its change is caught in OnControlChanged.
    Add<FcComboBox>(0, "presets", "Shape Presets:", presets);
    Add<FcSlider>(0, "styles.glitter.rotate", "Angle, (%d')", -180, 180);
    Add<FcGloss>(0, "styles.glitter.shape");
    Add<FcSlider>(0, "styles.glitter.grad", "Gradient, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.glitter.grada", "Gradient Angle, (%d')", 0, 360);
}

void FoGlitter::Depend()
{
    FoEnabled::Depend();
    // Find returns whatever control has the field "shape", and the cast gives null if that is not
    // a gloss control.
    if (auto* gloss = dynamic_cast<FcGloss*>(Find("shape")))
        gloss->Button().SetPreview(GetInt("opacity"), GetInt("grad"), GetInt("grada"));
}

void FoGlitter::OnControlChanged(FcCtrl& control, const StyleValue& value)
{
    if (control.Field() == "presets") {
        // A value that is not an int falls back to preset 0.
        const int* index = std::get_if<int>(&value);
        const auto values = GlossPresetValues(index != nullptr ? *index : 0);
        for (const auto& [path, v] : values)
            Scene().SetValue(path, v);
        // Only a preset that set values triggers a redraw and a refresh of the page.
        if (!values.empty()) {
            RequestRedraw();
            Refresh();
        }
        // Returns without calling the base, so the preset index itself is never written to the
        // scene.
        return;
    }
    // Every other control goes through the normal change path.
    PnForm::OnControlChanged(control, value);
}

void FoReflect::Build()
{
    Add<FcCheckBox>(0, "styles.reflect.enable", "Enable Reflections");
    Add<FcSlider>(0, "styles.reflect.opacity", "Opacity, (%d%%)", 0, 100);
    Add<FcSlider>(0, "styles.reflect.pos", "Distance, (%d%%)", -100, 100);
    Add<FcSlider>(0, "styles.reflect.size", "Size, (%d%%)", 0, 100);
}

}  // namespace ui
