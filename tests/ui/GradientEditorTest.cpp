// The gradient editor: stop bars driven by input (add, move, remove by
// dragging off, merging at the same whole percent), the hue shift, the
// delete-stop rule, Cancel, and the presets file (save, replace after asking,
// delete, each re-read from the file).
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <filesystem>

#include "UiTestSupport.h"
#include "base/Messages.h"
#include "library/GradientPresets.h"
#include "ui/dialogs/ColorBtn2.h"
#include "ui/dialogs/GradientBar.h"
#include "ui/main/WindowMessages.h"

namespace fs = std::filesystem;
using namespace ui;

namespace {

class GradientEditorTest : public UiTest {
protected:
    fs::path file;
    Recorder owner;
    Gradient gd;
    std::vector<std::string> asked;
    bool replaceAnswer = true;
    std::string nextName;

    void SetUp() override
    {
        UiTest::SetUp();
        file = fs::temp_directory_path() / ("grad_presets_" + std::to_string(::getpid()) + ".dat");
        GradientPresets none;
        ASSERT_TRUE(none.Save(file.string()));
        GradientBar::PresetsPath() = file.string();
        GradientBar::NameAsker() = [this](QWidget*, std::string& name) {
            name = nextName;
            return true;
        };
        GradientBar::ReplaceAsker() = [this](QWidget*, const std::string& name) {
            asked.push_back(name);
            return replaceAnswer;
        };
        owner.SetId(5);
        owner.resize(300, 300);
    }
    void TearDown() override
    {
        fs::remove(file);
        GradientBar::PresetsPath().clear();
        UiTest::TearDown();
    }

    GradientPresets Reread()
    {
        GradientPresets p;
        EXPECT_TRUE(p.Load(file.string()));
        return p;
    }
};

}  // namespace

TEST(GradientStops, EditingRules)
{
    Gradient g;
    EXPECT_EQ(AddStop(g.colors, 0.5f, true), 2);
    EXPECT_EQ(SelectedStop(g.colors), 2);
    EXPECT_EQ(g.colors[2].lightness, 0);
    EXPECT_EQ(AddStop(g.opacs, 1.7f, false), 2);
    EXPECT_EQ(g.opacs[2].position, 1.0f);
    EXPECT_EQ(g.opacs[2].opacity, 1.0f);
    EXPECT_TRUE(RemoveStop(g.colors, 2));
    EXPECT_EQ(SelectedStop(g.colors), 0);
    EXPECT_FALSE(RemoveStop(g.colors, 0));  // two are the least
    // Hue shift wraps: +50 % on hue 200 gives 200 + 119.5 - 239.
    std::vector<GradStop> c(1);
    c[0].hue = 200;
    ShiftHues(c, 50);
    EXPECT_FLOAT_EQ(c[0].hue, 80.5f);
    ShiftHues(c, -50);
    EXPECT_FLOAT_EQ(c[0].hue, 200.0f);
    // The merge rule: stops at the same whole percent (rounded half away
    // from zero) merge; the other one goes, the given one stays selected.
    const struct {
        float a, b;
        bool merge;
    } rows[] = {{0.496f, 0.504f, true}, {0.494f, 0.505f, false}, {0.0f, 0.004f, true}, {0.995f, 1.0f, true}};
    for (const auto& r : rows) {
        Gradient m;
        AddStop(m.colors, r.a, true);
        AddStop(m.colors, r.b, true);
        m.colors[3].lightness = 77;
        EXPECT_EQ(StopAtSamePercent(m.colors, 3) >= 0, r.merge) << r.a << " " << r.b;
        const int kept = MergeStop(m.colors, 3);
        EXPECT_EQ(m.colors.size(), r.merge ? 3u : 4u) << r.a;
        if (r.merge) {
            EXPECT_EQ(SelectedStop(m.colors), kept);
            EXPECT_EQ(m.colors[static_cast<size_t>(kept)].lightness, 77);
        }
    }
    // Never below two stops.
    Gradient two;
    two.colors[1].position = 0.0f;
    EXPECT_EQ(MergeStop(two.colors, 1), -1);
    EXPECT_EQ(two.colors.size(), 2u);
}

TEST_F(GradientEditorTest, StopBarsByInput)
{
    auto* bar = new GradientBar(&gd, &owner);
    bar->show();
    GradSlider& colors = bar->ColorBar();
    // A click on free space adds a colour stop there and selects it.
    const int x = colors.StopX(0.5f);
    Mouse(colors, QEvent::MouseButtonPress, x, 8);
    Deliver();
    ASSERT_EQ(gd.colors.size(), 3u);
    EXPECT_NEAR(gd.colors[2].position, 0.5f, 0.01f);
    EXPECT_TRUE(bar->ColorMode());
    EXPECT_TRUE(bar->DeleteStopButton()->isEnabled());
    // Dragging moves it.
    Mouse(colors, QEvent::MouseMove, colors.StopX(0.25f), 8);
    Mouse(colors, QEvent::MouseButtonRelease, colors.StopX(0.25f), 8);
    Deliver();
    EXPECT_NEAR(gd.colors[2].position, 0.25f, 0.01f);
    EXPECT_GT(owner.Count(WM_COLOR_CHANGED), 0);
    // Dropped at the whole percent of another stop: the two merge, the
    // dropped one (black) stays and stays selected, as vector output would
    // show them.
    AddStop(gd.colors, 0.75f, true);
    SelectStop(gd.colors, 2);
    Mouse(colors, QEvent::MouseButtonPress, colors.StopX(0.25f), 8);
    Mouse(colors, QEvent::MouseMove, colors.StopX(0.0f), 8);
    Mouse(colors, QEvent::MouseButtonRelease, colors.StopX(0.0f), 8);
    Deliver();
    ASSERT_EQ(gd.colors.size(), 3u);
    int sel = SelectedStop(gd.colors);
    ASSERT_GE(sel, 0);
    EXPECT_EQ(gd.colors[static_cast<size_t>(sel)].position, 0.0f);
    EXPECT_EQ(gd.colors[static_cast<size_t>(sel)].lightness, 0.0f);
    EXPECT_EQ(StopAtSamePercent(gd.colors, sel), -1);
    std::vector<MergedStop> merged;
    gd.MergedStops(merged);
    EXPECT_EQ(merged.size(), 3u);
    // A press that only selects a stop sharing its percent with another (a
    // hard edge from a file) merges nothing.
    gd.colors[2].position = 1.0f;
    Mouse(colors, QEvent::MouseButtonPress, colors.StopX(1.0f), 8);
    Mouse(colors, QEvent::MouseButtonRelease, colors.StopX(1.0f), 8);
    Deliver();
    EXPECT_EQ(gd.colors.size(), 3u);
    gd.colors[2].position = 0.75f;
    // Dragged far off the bar: removed at the release.
    Mouse(colors, QEvent::MouseButtonPress, colors.StopX(0.75f), 8);
    Mouse(colors, QEvent::MouseMove, colors.StopX(0.75f), 80);
    Mouse(colors, QEvent::MouseButtonRelease, colors.StopX(0.75f), 80);
    Deliver();
    EXPECT_EQ(gd.colors.size(), 2u);
    EXPECT_FALSE(bar->DeleteStopButton()->isEnabled());
    // With two left, dragging off does not remove, and dropping one on the
    // other merges nothing (a hard edge).
    Mouse(colors, QEvent::MouseButtonPress, colors.StopX(1.0f), 8);
    Mouse(colors, QEvent::MouseMove, colors.StopX(1.0f), 80);
    Mouse(colors, QEvent::MouseButtonRelease, colors.StopX(1.0f), 80);
    Deliver();
    EXPECT_EQ(gd.colors.size(), 2u);
    Mouse(colors, QEvent::MouseButtonPress, colors.StopX(1.0f), 8);
    Mouse(colors, QEvent::MouseMove, colors.StopX(0.0f), 8);
    Mouse(colors, QEvent::MouseButtonRelease, colors.StopX(0.0f), 8);
    Deliver();
    ASSERT_EQ(gd.colors.size(), 2u);
    EXPECT_EQ(gd.colors[0].position, gd.colors[1].position);

    // The opacity bar switches to opacity mode; the slider writes the stop.
    GradSlider& opacs = bar->OpacityBar();
    Mouse(opacs, QEvent::MouseButtonPress, opacs.StopX(1.0f), 8);
    Mouse(opacs, QEvent::MouseButtonRelease, opacs.StopX(1.0f), 8);
    Deliver();
    EXPECT_FALSE(bar->ColorMode());
    EXPECT_TRUE(bar->OpacitySlider().isEnabled());
    Slider2& op = bar->OpacitySlider();
    Mouse(op, QEvent::MouseButtonPress, 5, 5);
    Mouse(op, QEvent::MouseMove, 5 + (op.width() - 10) * 40 / 100, 5);
    Mouse(op, QEvent::MouseButtonRelease, 5 + (op.width() - 10) * 40 / 100, 5);
    Deliver();
    EXPECT_NEAR(gd.opacs[1].opacity, 0.4f, 1e-6);
    bar->Ok();
}

TEST_F(GradientEditorTest, CancelRestoresEverythingIncludingTheSmoothFlag)
{
    gd.smooth = 1;
    const Gradient original = gd;
    auto* bar = new GradientBar(&gd, &owner);
    bar->show();
    ASSERT_TRUE(bar->StyleList()->isEnabled());
    bar->StyleList()->setCurrentIndex(0);
    EXPECT_EQ(gd.smooth, 0);
    AddStop(gd.colors, 0.3f, true);
    bar->ShiftHue(20);
    EXPECT_FALSE(gd == original);
    Deliver();
    const int before = owner.Count(WM_COLOR_CHANGED);
    QPointer<GradientBar> guard(bar);
    bar->Cancel();
    Deliver();
    EXPECT_TRUE(gd == original);
    EXPECT_EQ(gd.smooth, 1);
    EXPECT_EQ(owner.Count(WM_COLOR_CHANGED), before + 1);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(GradientEditorTest, PresetsSaveReplaceDeleteThroughTheFile)
{
    auto* bar = new GradientBar(&gd, &owner);
    EXPECT_EQ(bar->PresetList()->count(), 1);  // "Custom"
    nextName = "Sunset";
    gd.colors[0].hue = 20;
    gd.colors[0].saturation = 240;
    gd.colors[0].lightness = 120;
    gd.smooth = 1;
    ASSERT_TRUE(bar->SavePreset());
    GradientPresets p = Reread();
    ASSERT_EQ(p.presets.size(), 1u);
    EXPECT_EQ(p.presets[0]->name, "Sunset");
    EXPECT_EQ(p.presets[0]->gd.colors[0].hue, 20);
    EXPECT_EQ(p.presets[0]->gd.smooth, 0);  // comes back with straight transitions
    EXPECT_EQ(bar->PresetList()->count(), 2);

    // The same name: asked first; No keeps the file as it was.
    gd.colors[0].hue = 100;
    replaceAnswer = false;
    EXPECT_FALSE(bar->SavePreset());
    EXPECT_EQ(asked, std::vector<std::string>{"Sunset"});
    EXPECT_EQ(Reread().presets[0]->gd.colors[0].hue, 20);
    replaceAnswer = true;
    ASSERT_TRUE(bar->SavePreset());
    p = Reread();
    ASSERT_EQ(p.presets.size(), 1u);
    EXPECT_EQ(p.presets[0]->gd.colors[0].hue, 100);

    // A blank name saves nothing; spaces around a name are dropped.
    nextName = "   ";
    EXPECT_FALSE(bar->SavePreset());
    EXPECT_EQ(Reread().presets.size(), 1u);
    nextName = " Second ";
    ASSERT_TRUE(bar->SavePreset());
    EXPECT_EQ(Reread().presets.size(), 2u);
    EXPECT_EQ(Reread().presets[1]->name, "Second");

    // Choosing a preset copies it in; "Custom" shows again after an edit.
    // The list: the presets in file order, then "Custom".
    EXPECT_EQ(bar->PresetList()->itemText(2), "Custom");
    EXPECT_EQ(bar->PresetList()->currentIndex(), 2);
    gd.colors[0].hue = 5;
    bar->PresetList()->setCurrentIndex(0);
    EXPECT_EQ(gd.colors[0].hue, 100);
    EXPECT_EQ(bar->PresetList()->currentIndex(), 0);
    bar->ShiftHue(10);
    EXPECT_EQ(bar->PresetList()->currentIndex(), 2);

    // Delete with the Delete key on the list.
    bar->PresetList()->setCurrentIndex(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->PresetList(), &del);
    p = Reread();
    ASSERT_EQ(p.presets.size(), 1u);
    EXPECT_EQ(p.presets[0]->name, "Second");
    EXPECT_EQ(bar->PresetList()->count(), 2);
    bar->PresetList()->setCurrentIndex(0);
    EXPECT_TRUE(bar->DeletePreset());
    EXPECT_EQ(Reread().presets.size(), 0u);
    // "Custom" cannot be deleted.
    EXPECT_FALSE(bar->DeletePreset());
    bar->Ok();
    Deliver();
}

TEST_F(GradientEditorTest, GradientButtonOpensOnlyUsableGradients)
{
    ColorBtn2 btn;
    btn.mode = ColorBtn2::Mode::Gradient;
    btn.gd.colors.resize(1);
    btn.OpenEditor();
    EXPECT_EQ(btn.Editor(), nullptr);
    btn.gd = Gradient();
    btn.OpenEditor();
    ASSERT_NE(btn.Editor(), nullptr);
    btn.Editor()->Ok();
    Deliver();
    EXPECT_EQ(btn.Editor(), nullptr);
}
