// The style dialog driven as a user drives it: every control of every page
// set by synthetic input, the selection's style compared with the same value
// written through SetValue; Cancel, OK and the undo history; the pages that
// apply; the dialog following the selection; the number box; placement.
#include <QCheckBox>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <filesystem>
#include <memory>

#include "UiTestSupport.h"
#include "base/Archive.h"
#include "base/Messages.h"
#include "base/Settings.h"
#include "effects/GlossPresets.h"
#include "fonts/FtLib.h"
#include "library/GradientPresets.h"
#include "scene/NdBitmap.h"
#include "scene/NdScene.h"
#include "scene/NdText.h"
#include "support/Shapes.h"
#include "ui/controls/Slider2.h"
#include "ui/dialogs/ColorBtn2.h"
#include "ui/dialogs/ColorPick.h"
#include "ui/dialogs/GradientBar.h"
#include "ui/forms/FoPages.h"
#include "ui/forms/GlossBtn.h"
#include "ui/forms/StyleDlg.h"
#include "ui/main/WindowMessages.h"

namespace fs = std::filesystem;
using namespace ui;

namespace {

std::vector<uint8_t> Bytes(NdSceneHolder& holder)
{
    Archive ar;
    holder.Write(ar);
    return ar.Data();
}

void Key(QWidget& w, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&w, &release);
}

void Click(QWidget& w, int x, int y)
{
    Mouse(w, QEvent::MouseButtonPress, x, y);
    Mouse(w, QEvent::MouseButtonRelease, x, y);
}

class StyleDialogTest : public UiTest {
protected:
    static inline bool haveFont = false;
    static void SetUpTestSuite()
    {
        FtLib::FreeFt();
        haveFont = true;
        // Two faces, so that the font list has a second entry to choose.
        for (const char* face : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"})
            haveFont = haveFont && fs::exists(face) && FtLib::AddFont(face, false, -1);
    }
    static void TearDownTestSuite() { FtLib::FreeFt(); }

    NdScene scene;
    Recorder main;
    NdShape* shape = nullptr;
    NdShape* other = nullptr;
    NdText* text = nullptr;
    fs::path presets;
    MessageHook previousHook;
    std::vector<std::string> messages;

    void SetUp() override
    {
        UiTest::SetUp();
        SetAppSettings(std::make_unique<MemorySettings>());
        previousHook = SetMessageHook([this](const std::string& m) { messages.push_back(m); });
        presets = fs::temp_directory_path() / ("style_presets_" + std::to_string(::getpid()) + ".dat");
        ASSERT_TRUE(GradientPresets().Save(presets.string()));
        GradientBar::PresetsPath() = presets.string();
        StyleDlg::RememberedPage() = 0;
        shape = static_cast<NdShape*>(scene.Add(RectShape(-60, -40, 60, 40)));
        other = static_cast<NdShape*>(scene.Add(CircleShape(150, 0, 30)));
        if (haveFont) {
            auto t = std::make_unique<NdText>();
            t->font = FtLib::FontName(0);
            t->text = "Logo";
            text = static_cast<NdText*>(scene.Add(std::move(t)));
        }
        main.resize(800, 600);
    }
    void TearDown() override
    {
        SetMessageHook(previousHook);
        fs::remove(presets);
        GradientBar::PresetsPath().clear();
        UiTest::TearDown();
    }

    void SelectOnly(std::initializer_list<NdObj*> objs)
    {
        scene.SelectAll(0);
        for (NdObj* o : objs)
            o->selected = 1;
        scene.selected = 1;
    }

    // A dialog that deletes itself on closing, watched by a guard.
    QPointer<StyleDlg> OpenDialog(int page)
    {
        QPointer<StyleDlg> dlg = new StyleDlg(scene, &main);
        dlg->Open(page);
        Deliver();
        return dlg;
    }
};

// Drives one control to a value other than the one shown. False when the
// control is disabled (the page's dependency rule), so nothing was done.
bool DriveControl(PnForm& form, FcCtrl& c)
{
    if (!c.Enabled())
        return false;
    if (auto* check = dynamic_cast<FcCheckBox*>(&c)) {
        QCheckBox* box = check->Box();
        Click(*box, 6, box->height() / 2);
    } else if (auto* combo = dynamic_cast<FcComboBox*>(&c)) {
        QComboBox* cb = combo->Combo();
        Key(*cb, cb->currentIndex() + 1 < cb->count() ? Qt::Key_Down : Qt::Key_Up);
    } else if (auto* edit = dynamic_cast<FcEditLine*>(&c)) {
        Key(*edit->Edit(), Qt::Key_Z, "z");
    } else if (auto* lines = dynamic_cast<FcTextLines*>(&c)) {
        Key(*lines->Edit(), Qt::Key_Z, "z");
    } else if (auto* slider = dynamic_cast<FcSlider*>(&c)) {
        Slider2& s = slider->Slider();
        const int before = std::get<int>(c.GetValue());
        int x = s.width() * 3 / 4;
        if (s.Minimum() + (s.Maximum() - s.Minimum()) * (x - 5) / (s.width() - 10) == before)
            x = s.width() / 4;
        Mouse(s, QEvent::MouseButtonPress, 5, 5);
        Mouse(s, QEvent::MouseMove, x, 5);
        Mouse(s, QEvent::MouseButtonRelease, x, 5);
    } else if (auto* color = dynamic_cast<FcColorSel*>(&c)) {
        ColorBtn2& b = color->Button();
        Click(b, 5, 5);
        if (b.mode == ColorBtn2::Mode::Color) {
            ColorPick* pick = b.Picker();
            EXPECT_NE(pick, nullptr);
            ColorGrid& grid = pick->Palette();
            const IRect cell = grid.CellRect(5 * 17 + 3);
            Click(grid, cell.left + 1, cell.top + 1);
            Deliver();
            pick->Ok();
        } else {
            GradientBar* bar = b.Editor();
            EXPECT_NE(bar, nullptr);
            GradSlider& stops = bar->ColorBar();
            Click(stops, stops.width() / 3, 8);
            Deliver();
            bar->Ok();
        }
    } else if (auto* gloss = dynamic_cast<FcGloss*>(&c)) {
        GlossBtn& g = gloss->Button();
        const QPoint p = g.ScreenPoint(1);
        Mouse(g, QEvent::MouseButtonPress, p.x(), p.y());
        Mouse(g, QEvent::MouseMove, p.x() + 12, p.y() + 9);
        Mouse(g, QEvent::MouseButtonRelease, p.x() + 12, p.y() + 9);
    }
    Deliver();
    (void)form;
    return true;
}

}  // namespace

TEST_F(StyleDialogTest, EveryControlOfEveryPageWritesWhatSetValueWrites)
{
    SelectOnly({shape, text ? static_cast<NdObj*>(text) : shape});
    // Effects on, so that every page is listed.
    QPointer<StyleDlg> dlg = OpenDialog(1);
    std::vector<int> listed = dlg->ListedPages();
    const std::vector<int> expected =
        text ? std::vector<int>{1, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10} : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(listed, expected);
    int driven = 0;
    for (int page : listed) {
        dlg->ShowPage(page);
        PnForm* form = dlg->CurrentForm();
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->Page(), page);
        for (const auto& control : form->Controls()) {
            NdSceneHolder before;
            scene.CopyTo(before);
            const StyleValue shownBefore = control->GetValue();
            if (!DriveControl(*form, *control))
                continue;
            ++driven;
            const StyleValue now = control->GetValue();
            EXPECT_NE(now, shownBefore) << "page " << page << " " << control->key;
            // The same change written straight through the key path.
            if (control->key == "presets") {
                for (const auto& [path, v] : GlossPresetValues(std::get<int>(now)))
                    before.SetValue(path, v);
            } else {
                before.SetValue(control->key, now);
            }
            EXPECT_EQ(Bytes(before), Bytes(scene)) << "page " << page << " " << control->key;
            // What the control shows is what the selection now holds.
            if (control->key != "presets") {
                StyleValue held;
                (void)scene.GetValue(control->key, held);
                EXPECT_EQ(held, now) << "page " << page << " " << control->key;
            }
        }
    }
    EXPECT_GT(driven, 60);
    EXPECT_GT(main.Count(WM_REFRESH), 0);
    dlg->CloseOk();
}

TEST_F(StyleDialogTest, CancelGivesBackTheArchiveAndOkKeepsOneUndoStep)
{
    SelectOnly({shape});
    const std::vector<uint8_t> original = Bytes(scene);
    for (bool cancel : {true, false}) {
        QPointer<StyleDlg> dlg = OpenDialog(3);
        PnForm* form = dlg->CurrentForm();
        ASSERT_EQ(form->Page(), 3);
        for (const auto& control : form->Controls())
            DriveControl(*form, *control);
        dlg->ShowPage(9);
        for (const auto& control : dlg->CurrentForm()->Controls())
            DriveControl(*dlg->CurrentForm(), *control);
        ASSERT_NE(Bytes(scene), original);
        const int afterStyleBefore = main.Count(WM_AFTER_STYLE);
        const int undoDepth = scene.pundo;
        if (cancel) {
            dlg->CancelDlg();
            EXPECT_EQ(Bytes(scene), original);
            EXPECT_EQ(main.Count(WM_AFTER_STYLE), afterStyleBefore);
        } else {
            const std::vector<uint8_t> edited = Bytes(scene);
            dlg->CloseOk();
            Deliver();
            EXPECT_EQ(Bytes(scene), edited);
            EXPECT_EQ(main.Count(WM_AFTER_STYLE), afterStyleBefore + 1);
            EXPECT_EQ(scene.pundo, undoDepth);
            scene.Undo();
            EXPECT_EQ(Bytes(scene), original);
            scene.Redo();
            EXPECT_EQ(Bytes(scene), edited);
        }
        Deliver();
        EXPECT_TRUE(dlg.isNull());
    }
}

TEST_F(StyleDialogTest, ClosingWithoutAChangeLeavesTheHistoryAsItWas)
{
    SelectOnly({shape});
    // An earlier edit, so that there is a step to go back to.
    ASSERT_TRUE(scene.SaveUndo());
    shape->opacity = 0.5f;
    const std::vector<uint8_t> edited = Bytes(scene);
    enum class Way { Ok, Cancel, Escape };
    for (Way way : {Way::Ok, Way::Cancel, Way::Escape}) {
        const size_t steps = scene.undoes.size();
        const int position = scene.pundo;
        QPointer<StyleDlg> dlg = OpenDialog(1);
        // Looking at pages is no change.
        dlg->ShowPage(3);
        dlg->ShowPage(1);
        if (way == Way::Ok)
            dlg->CloseOk();
        else if (way == Way::Cancel)
            dlg->CancelDlg();
        else  // the key pressed in one of the page's controls
            Key(*dynamic_cast<FcEditLine&>(*dlg->CurrentForm()->Find("objname")).Edit(), Qt::Key_Escape);
        Deliver();
        EXPECT_EQ(scene.undoes.size(), steps) << static_cast<int>(way);
        EXPECT_EQ(scene.pundo, position) << static_cast<int>(way);
        EXPECT_EQ(Bytes(scene), edited) << static_cast<int>(way);
        EXPECT_TRUE(dlg.isNull()) << static_cast<int>(way);
    }
    EXPECT_EQ(main.Count(WM_AFTER_STYLE), 1);  // OK only
    // A slider moved and moved back is no change either.
    {
        QPointer<StyleDlg> dlg = OpenDialog(1);
        const size_t steps = scene.undoes.size() - 1;
        dlg->CurrentForm()->SetField("opacity", 80);
        dlg->CurrentForm()->SetField("opacity", 50);
        dlg->CloseOk();
        EXPECT_EQ(scene.undoes.size(), steps);
    }
    // The one Undo still takes back the earlier edit.
    scene.Undo();
    EXPECT_FLOAT_EQ(static_cast<NdShape*>(scene.objs[0].get())->opacity, 1.0f);

    // The newest step already is this state (nothing recorded on opening):
    // Cancel without a change does not step back through the history.
    NdScene fresh;
    fresh.Add(RectShape(0, 0, 10, 10))->selected = 1;
    fresh.selected = 1;
    ASSERT_TRUE(fresh.SaveUndo());
    const int position = fresh.pundo;
    auto* dlg = new StyleDlg(fresh, &main);
    dlg->Open(1);
    dlg->CancelDlg();
    Deliver();
    EXPECT_EQ(fresh.pundo, position);
    EXPECT_EQ(fresh.undoes.size(), 1u);
}

TEST_F(StyleDialogTest, TextLinesHoldOneLinePerSelectedTextTopToBottom)
{
    if (text == nullptr)
        GTEST_SKIP() << "no font";
    // A second text above the first one, added after it: the lines follow
    // the canvas from top to bottom, not the stacking order.
    auto t = std::make_unique<NdText>();
    t->font = FtLib::FontName(0);
    t->text = "Since\n1990";  // a line break from a file: shown as a space
    t->transform = t->transform * Matrix4::Translate(0, -200);
    NdText* upper = static_cast<NdText*>(scene.Add(std::move(t)));
    ASSERT_EQ(scene.Update(), 0);
    SelectOnly({shape, text, upper});
    QPointer<StyleDlg> dlg = OpenDialog(11);
    auto* lines = dynamic_cast<FcTextLines*>(dlg->CurrentForm()->Find("text"));
    ASSERT_NE(lines, nullptr);
    QPlainTextEdit& box = *lines->Edit();
    EXPECT_EQ(box.toPlainText(), "Since 1990\nLogo");
    auto cursorAt = [&](int block, bool atEnd) {
        QTextCursor c(box.document()->findBlockByNumber(block));
        if (atEnd)
            c.movePosition(QTextCursor::EndOfBlock);
        box.setTextCursor(c);
    };
    // Typing on a line writes that line's object only, live.
    cursorAt(1, true);
    Key(box, Qt::Key_S, "s");
    EXPECT_EQ(text->text, "Logos");
    EXPECT_EQ(upper->text, "Since\n1990");
    Deliver();
    EXPECT_GT(main.Count(WM_REFRESH), 0);
    // Enter goes on to the next line; Backspace at a line's start and Delete
    // at its end join nothing; a selection across lines is not typed over.
    cursorAt(0, true);
    Key(box, Qt::Key_Return);
    Key(box, Qt::Key_Exclam, "!");
    EXPECT_EQ(text->text, "Logos!");
    cursorAt(1, false);
    Key(box, Qt::Key_Backspace);
    cursorAt(0, true);
    Key(box, Qt::Key_Delete);
    box.selectAll();
    Key(box, Qt::Key_X, "x");
    Key(box, Qt::Key_Backspace);
    EXPECT_EQ(box.document()->blockCount(), 2);
    EXPECT_EQ(upper->text, "Since\n1990");
    EXPECT_EQ(text->text, "Logos!");
    // Pasted line breaks become spaces.
    QGuiApplication::clipboard()->setText("Est.\n1990");
    cursorAt(0, false);
    box.paste();
    EXPECT_EQ(upper->text, "Est. 1990Since 1990");
    EXPECT_EQ(box.document()->blockCount(), 2);

    // One text selected: its line is the ordinary change through the key
    // path, as SetValue writes it.
    SelectOnly({text});
    dlg->FollowSelection();
    EXPECT_EQ(box.toPlainText(), "Logos!");
    NdSceneHolder before;
    scene.CopyTo(before);
    cursorAt(0, true);
    Key(box, Qt::Key_Backspace);
    before.SetValue("text.text", std::string("Logos"));
    EXPECT_EQ(Bytes(before), Bytes(scene));
    // Cancel gives every line back.
    dlg->CancelDlg();
    EXPECT_EQ(static_cast<NdText*>(scene.objs[2].get())->text, "Logo");
    EXPECT_EQ(static_cast<NdText*>(scene.objs[3].get())->text, "Since\n1990");
    QGuiApplication::clipboard()->clear();
}

TEST_F(StyleDialogTest, PagesFollowWhatIsSelected)
{
    SelectOnly({shape});
    // The Text page does not apply: the first page is shown and remembered.
    QPointer<StyleDlg> dlg = OpenDialog(11);
    EXPECT_EQ(dlg->CurrentPage(), 1);
    EXPECT_EQ(StyleDlg::RememberedPage(), 1);
    const std::vector<int> shapeOnly{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(dlg->ListedPages(), shapeOnly);
    if (text) {
        SelectOnly({shape, text});
        dlg->FollowSelection();
        EXPECT_EQ(dlg->ListedPages().at(1), 11);
    }
    dlg->EscapeClose();
    Deliver();
    EXPECT_EQ(main.Count(WM_AFTER_STYLE), 0);

    // Only a picture: General, Gloss and Reflection; asked for Emboss, the
    // dialog shows General and remembers it.
    NdObj* picture = scene.Add(std::make_unique<NdBitmap>());
    SelectOnly({picture});
    dlg = OpenDialog(7);
    EXPECT_EQ(dlg->ListedPages(), (std::vector<int>{1, 9, 10}));
    EXPECT_EQ(dlg->CurrentPage(), 1);
    EXPECT_EQ(StyleDlg::RememberedPage(), 1);
    dlg->EscapeClose();
    Deliver();
}

TEST_F(StyleDialogTest, TheOpenDialogShowsTheNewSelectionsValues)
{
    shape->outshad.enable = 1;
    shape->outshad.opacity = 0.2f;
    other->outshad.enable = 1;
    other->outshad.opacity = 0.7f;
    SelectOnly({shape});
    QPointer<StyleDlg> dlg = OpenDialog(3);
    auto* opacity = dynamic_cast<FcSlider*>(dlg->CurrentForm()->Find("opacity"));
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(std::get<int>(opacity->GetValue()), 20);
    SelectOnly({other});
    dlg->FollowSelection();
    EXPECT_EQ(dlg->CurrentPage(), 3);
    EXPECT_EQ(std::get<int>(opacity->GetValue()), 70);
    EXPECT_EQ(opacity->Slider().Value(), 70);
    // Two selected, the shadow on in the second only: that one speaks.
    if (text != nullptr) {
        other->outshad.enable = 0;
        text->outshad.enable = 1;
        text->outshad.opacity = 0.6f;
        SelectOnly({other, text});
        dlg->FollowSelection();
        EXPECT_EQ(dlg->ListedPages().at(1), 11);
        EXPECT_EQ(std::get<int>(opacity->GetValue()), 60);
    }
    dlg->CloseOk();
}

TEST_F(StyleDialogTest, NumberBoxAppliesOnlyValuesInRange)
{
    SelectOnly({shape});
    QPointer<StyleDlg> dlg = OpenDialog(1);
    auto* opacity = dynamic_cast<FcSlider*>(dlg->CurrentForm()->Find("opacity"));
    ASSERT_NE(opacity, nullptr);
    QLineEdit* box = opacity->NumberBox();
    box->selectAll();
    Key(*box, Qt::Key_Backspace);
    const struct {
        int key;
        const char* text;
        int applied;
    } typed[] = {{Qt::Key_2, "2", 2}, {Qt::Key_0, "0", 20}, {Qt::Key_0, "0", 20}};
    for (const auto& t : typed) {
        Key(*box, t.key, t.text);
        EXPECT_NEAR(shape->opacity, t.applied / 100.0f, 1e-6) << box->text().toStdString();
    }
    EXPECT_EQ(box->text(), "200");
    EXPECT_EQ(std::get<int>(opacity->GetValue()), 20);
    // Enter (or leaving the box) shows the value applied.
    Key(*box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "20");
    // Not a number: kept in the box and marked, not applied.
    box->setText("abc");
    EXPECT_NEAR(shape->opacity, 0.2f, 1e-6);
    EXPECT_FALSE(box->toolTip().isEmpty());
    Key(*box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "20");
    EXPECT_TRUE(box->toolTip().isEmpty());
    // The spin button goes through the box.
    box->setText("20");
    ArrBtn* up = nullptr;
    for (auto* b : dlg->CurrentForm()->findChildren<ArrBtn*>())
        if (b->Id() == opacity->id + FcSlider::kSpinUpPart)
            up = b;
    ASSERT_NE(up, nullptr);
    Click(*up, 2, 2);
    Deliver();
    EXPECT_NEAR(shape->opacity, 0.21f, 1e-6);
    EXPECT_EQ(box->text(), "21");
    // The slider's arrow keys count as a change too.
    Key(opacity->Slider(), Qt::Key_Left);
    EXPECT_NEAR(shape->opacity, 0.20f, 1e-6);
    EXPECT_EQ(box->text(), "20");
    dlg->CloseOk();
}

TEST_F(StyleDialogTest, DependencyRulesSwitchControlsAndKeepValues)
{
    shape->stroke.size = 7;
    SelectOnly({shape});
    QPointer<StyleDlg> dlg = OpenDialog(8);
    PnForm* form = dlg->CurrentForm();
    auto enabled = [&](const char* f) { return form->Find(f)->Enabled(); };
    EXPECT_FALSE(enabled("size"));
    EXPECT_FALSE(enabled("color"));
    form->SetField("enable", 1);
    form->Refresh();
    EXPECT_TRUE(enabled("size"));
    EXPECT_TRUE(enabled("color"));
    EXPECT_FALSE(enabled("gd"));
    EXPECT_FALSE(enabled("gangle"));
    form->SetField("fill", 2);
    form->Refresh();
    EXPECT_FALSE(enabled("color"));
    EXPECT_TRUE(enabled("gd"));
    EXPECT_TRUE(enabled("gscale"));
    EXPECT_FALSE(enabled("gangle"));
    form->SetField("enable", 0);
    form->Refresh();
    EXPECT_FALSE(enabled("size"));
    EXPECT_EQ(form->GetInt("size"), 7);
    EXPECT_EQ(shape->stroke.size, 7);
    dlg->ShowPage(2);
    form = dlg->CurrentForm();
    form->SetField("fill", 1);
    form->Refresh();
    EXPECT_TRUE(form->Find("angle")->Enabled());
    EXPECT_FALSE(form->Find("color")->Enabled());
    dlg->CloseOk();
}

TEST_F(StyleDialogTest, GlossEndPointsMoveTogetherAndCrossedLegsSwap)
{
    SelectOnly({shape});
    shape->glitter.enable = 1;
    QPointer<StyleDlg> dlg = OpenDialog(9);
    auto* gloss = dynamic_cast<FcGloss*>(dlg->CurrentForm()->Find("shape"));
    ASSERT_NE(gloss, nullptr);
    GlossBtn& g = gloss->Button();
    const QPoint p0 = g.ScreenPoint(0);
    Mouse(g, QEvent::MouseButtonPress, p0.x(), p0.y());
    Mouse(g, QEvent::MouseMove, p0.x() + 20, p0.y() - 10);
    Mouse(g, QEvent::MouseButtonRelease, p0.x() + 20, p0.y() - 10);
    Deliver();
    EXPECT_EQ(g.ScreenPoint(0), QPoint(4, p0.y() - 10));
    EXPECT_EQ(g.ScreenPoint(3), QPoint(g.width() - 5, p0.y() - 10));
    EXPECT_FLOAT_EQ(shape->glitter.pts[0].y, shape->glitter.pts[3].y);
    EXPECT_FLOAT_EQ(shape->glitter.pts[0].x, -1000.0f);
    EXPECT_FLOAT_EQ(shape->glitter.pts[3].x, 1000.0f);

    // P1 dragged far right past P2: the legs cross, the stored curve has
    // P1 and P2 exchanged.
    const QPoint p1 = g.ScreenPoint(1);
    Mouse(g, QEvent::MouseButtonPress, p1.x(), p1.y());
    Mouse(g, QEvent::MouseMove, g.width() - 10, p1.y());
    Mouse(g, QEvent::MouseButtonRelease, g.width() - 10, p1.y());
    Deliver();
    EXPECT_TRUE(g.Swapped());
    EXPECT_LT(shape->glitter.pts[1].x, shape->glitter.pts[2].x);
    EXPECT_FALSE(GlossLegsCross(shape->glitter.pts));
    dlg->CloseOk();
}

TEST_F(StyleDialogTest, PlacementUsesTheStoredCentreOnlyWellInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect owner(100, 100, 800, 600);
    const QSize size(256, 300);
    const struct {
        QPoint centre;
        QPoint topLeft;
    } rows[] = {
        {{500, 400}, {372, 250}},
        {{10, 10}, {1920 * 3 / 4 - 128, 1080 / 3 - 150}},  // too near the corner
        {{0, 0}, {1920 * 3 / 4 - 128, 1080 / 3 - 150}},    // nothing stored
        {{1900, 500}, owner.center() - QPoint(128, 150)},  // stored, but off the screen's edge
    };
    for (const auto& r : rows)
        EXPECT_EQ(StyleDlg::Placement(r.centre, size, screen, owner), r.topLeft) << r.centre.x();
    // A screen too small for the fallback: centred on the owner.
    EXPECT_EQ(StyleDlg::Placement({0, 0}, QSize(400, 500), QRect(0, 0, 500, 400), owner),
              owner.center() - QPoint(200, 250));
}

TEST_F(StyleDialogTest, ClosingStoresTheCentreAndTheNextOneOpensOnTheLastPage)
{
    SelectOnly({shape});
    QPointer<StyleDlg> dlg = OpenDialog(1);
    dlg->move(400, 300);
    const QPoint centre = dlg->frameGeometry().center();
    // The page chosen in the combo, as the user chooses it.
    QComboBox* pages = dlg->PageCombo();
    pages->setCurrentIndex(pages->findText("Stroke"));
    EXPECT_EQ(dlg->CurrentPage(), 8);
    dlg->CloseOk();
    Deliver();
    EXPECT_EQ(AppSettings().GetInt("StyleDlg", "Cx", -1), centre.x());
    EXPECT_EQ(AppSettings().GetInt("StyleDlg", "Cy", -1), centre.y());
    dlg = OpenDialog(0);
    EXPECT_EQ(dlg->CurrentPage(), 8);
    EXPECT_EQ(dlg->frameGeometry().center(), centre);
    dlg->CloseOk();
}

TEST_F(StyleDialogTest, AnotherWindowOfTheProgramClosesItButItsPopupsDoNot)
{
    shape->outshad.enable = 1;
    SelectOnly({shape});
    QPointer<StyleDlg> dlg = OpenDialog(3);
    auto* color = dynamic_cast<FcColorSel*>(dlg->CurrentForm()->Find("color"));
    ASSERT_NE(color, nullptr);
    color->Button().OpenEditor();
    dlg->OnDeactivated(color->Button().Picker());
    Deliver();
    ASSERT_FALSE(dlg.isNull());
    ASSERT_NE(color->Button().Picker(), nullptr);
    color->Button().Picker()->Ok();
    dlg->OnDeactivated(&main);
    Deliver();
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(main.Count(WM_AFTER_STYLE), 1);
}

TEST_F(StyleDialogTest, ColourAndGradientButtonsHandTheInputToWhatTheyOpen)
{
    shape->outshad.enable = 1;
    shape->grad.fill = FILL_LINEAR;
    SelectOnly({shape});
    QPointer<StyleDlg> dlg = OpenDialog(3);
    for (const auto& [page, field] : {std::pair{3, "color"}, std::pair{2, "gd"}}) {
        dlg->ShowPage(page);
        auto* sel = dynamic_cast<FcColorSel*>(dlg->CurrentForm()->Find(field));
        ASSERT_NE(sel, nullptr);
        ColorBtn2& button = sel->Button();
        ASSERT_TRUE(button.isVisible());
        // Pressed and still held: the picker or the editor is open, and the
        // button keeps no mouse grab (the modal editor would block the
        // release that ends it, and every click with it).
        Mouse(button, QEvent::MouseButtonPress, 5, 5);
        Deliver();
        EXPECT_TRUE(button.Picker() != nullptr || button.Editor() != nullptr) << field;
        EXPECT_NE(QWidget::mouseGrabber(), &button) << field;
        EXPECT_FALSE(button.Pressed()) << field;
        if (button.Editor() != nullptr)
            button.Editor()->Ok();
        else
            button.Picker()->Ok();
        Deliver();
    }
    dlg->CloseOk();
}

// Pictures of every page for a person to look at: run with VM_SHOT_DIR set
// (under Xvfb for the real platform); otherwise skipped.
TEST_F(StyleDialogTest, PagePictures)
{
    const char* dir = std::getenv("VM_SHOT_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "VM_SHOT_DIR not set";
    shape->outshad.enable = 1;
    shape->outglow.enable = 1;
    shape->emboss.enable = 1;
    shape->stroke.enable = 1;
    shape->glitter.enable = 1;
    shape->reflect.enable = 1;
    shape->grad.fill = FILL_LINEAR;
    SelectOnly({shape, text ? static_cast<NdObj*>(text) : shape});
    if (text != nullptr) {
        // A second line of the logo, so that the text page shows two.
        auto t = std::make_unique<NdText>();
        t->font = FtLib::FontName(0);
        t->text = "Since 1990";
        t->transform = t->transform * Matrix4::Translate(0, 200);
        scene.Add(std::move(t))->selected = 1;
        (void)scene.Update();
    }
    QPointer<StyleDlg> dlg = OpenDialog(1);
    for (int page : dlg->ListedPages()) {
        dlg->ShowPage(page);
        Deliver();
        QCoreApplication::processEvents();
        dlg->grab().save(QString("%1/page%2.png").arg(dir).arg(page, 2, 10, QChar('0')));
        // The whole form, also the part below the host's scrolled view.
        dlg->CurrentForm()->grab().save(QString("%1/form%2.png").arg(dir).arg(page, 2, 10, QChar('0')));
    }
    dlg->ShowPage(11);
    if (auto* fonts = dynamic_cast<FcComboBox*>(dlg->CurrentForm()->Find("font"))) {
        fonts->Combo()->showPopup();
        QCoreApplication::processEvents();
        if (QWidget* popup = fonts->Combo()->view()->window())
            popup->grab().save(QString("%1/fonts.png").arg(dir));
        fonts->Combo()->hidePopup();
    }
    dlg->ShowPage(3);
    auto* color = dynamic_cast<FcColorSel*>(dlg->CurrentForm()->Find("color"));
    color->Button().OpenEditor();
    QCoreApplication::processEvents();
    color->Button().Picker()->grab().save(QString("%1/picker.png").arg(dir));
    color->Button().Picker()->Ok();
    dlg->ShowPage(2);
    auto* gd = dynamic_cast<FcColorSel*>(dlg->CurrentForm()->Find("gd"));
    gd->Button().OpenEditor();
    QCoreApplication::processEvents();
    gd->Button().Editor()->grab().save(QString("%1/gradient.png").arg(dir));
    gd->Button().Editor()->Ok();
    dlg->CloseOk();
}
