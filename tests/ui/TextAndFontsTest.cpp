// Typing into the active text on the canvas, and the font list of the Text
// menu. Both need faces: DejaVu and Roboto from the test machine (the font
// library's builder needs them anyway); the tests skip where they are missing.
#include <QKeyEvent>
#include <filesystem>
#include <memory>

#include "UiTestSupport.h"
#include "../scene/SceneFixture.h"
#include "base/TextCodec.h"
#include "fonts/FtLib.h"
#include "scene/NdScene.h"
#include "scene/NdText.h"
#include "scene/UiText.h"
#include "ui/controls/FontList.h"
#include "ui/canvas/MainView.h"
#include "ui/controls/SMenu.h"
#include "ui/canvas/TextKeys.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/main/WindowMessages.h"

namespace fs = std::filesystem;

namespace {

// The suite runs only if every one of these ten files exists and loads, and the font list test
// expects exactly one list row per entry, so the size of this array is also the row count it
// scrolls against.
const char* const kFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Italic.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Light.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf",
};

// Loads the faces once for the whole suite and skips each test on its own when the load failed,
// since the result is kept in suite-wide state.
class FacesTest : public UiTest {
protected:
    // False once any file is missing or fails to load; the `&&` short-circuits, so no further
    // faces are added after the first failure.
    static inline bool loaded = false;
    static void SetUpTestSuite()
    {
        // Starts from an empty font library so that faces left over from an earlier suite do not
        // add rows or shift the indices that `FontName` and `Names` return.
        FtLib::FreeFt();
        loaded = true;
        for (const char* path : kFaces)
            loaded = loaded && fs::exists(path) && FtLib::AddFont(path, false, -1);
    }
    // Frees the faces so the next suite starts from an empty library, as this one does.
    static void TearDownTestSuite() { FtLib::FreeFt(); }
    void SetUp() override
    {
        UiTest::SetUp();
        if (!loaded)
            GTEST_SKIP() << "DejaVu or Roboto faces are not installed";
    }
};

// --- typing into the active text --------------------------------------------------

class TypingTest : public FacesTest {
protected:
    NdScene scene;
    Recorder owner;
    // Bars 0 and 1 are handed to the view by `SetBars`, so they are declared before the view and
    // outlive it. `TearDown` also resets the view first.
    std::unique_ptr<ui::ViewScroll> hscr, vscr;
    std::unique_ptr<ui::MainView> view;
    NdText* upper = nullptr;
    NdText* lower = nullptr;

    void SetUp() override
    {
        FacesTest::SetUp();
        if (IsSkipped())
            return;
        hscr = std::make_unique<ui::ViewScroll>(0, &owner);
        vscr = std::make_unique<ui::ViewScroll>(1, &owner);
        view = std::make_unique<ui::MainView>(scene);
        // The 400 x 300 window matches the buffer size that `DrawToBuf` is asked for in the
        // drawing test.
        view->Create(&owner, QRect(0, 0, 400, 300));
        view->SetBars(hscr.get(), vscr.get(), nullptr, nullptr);
        // The two texts differ only in the y offset, -60 and 60. The Enter, Tab and arrow key test
        // depends on `upper` being the one above `lower`.
        upper = AddText("ab", -60);
        lower = AddText("xyz", 60);
        // Selecting both makes the first added text the active one, as the assertion checks; each
        // test starts with `upper` active.
        scene.SelectAll(1);
        ASSERT_EQ(scene.activeText, upper);
        // With the caret at the end of "ab" (caret 2), a typed character is appended rather than
        // inserted.
        upper->SetCaretToEnd();
    }
    void TearDown() override
    {
        view.reset();
        FacesTest::TearDown();
    }
    NdText* AddText(const std::string& s, float y)
    {
        auto t = std::make_unique<NdText>();
        t->text = s;
        // Uses the first face the suite loaded, so the text has glyphs to lay out and draw.
        t->font = FtLib::FontName(0);
        t->transform = Matrix4::Scale(50, 50) * Matrix4::Translate(0, y);
        return static_cast<NdText*>(scene.Add(std::move(t)));
    }
    // Sends a key press the way the window system does; true when it was used.
    bool Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Qt constructs events as accepted, so the flag is cleared before sending; afterwards
        // `isAccepted` reports only whether the view took the key.
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        e.ignore();
        QCoreApplication::sendEvent(view.get(), &e);
        return e.isAccepted();
    }
};

TEST_F(TypingTest, CharactersGoInAtTheCaret)
{
    // The typed text, not the key code, decides what goes in: "c" is appended and the caret moves
    // from 2 to 3.
    Key(Qt::Key_C, "c");
    EXPECT_EQ(upper->text, "abc");
    EXPECT_EQ(upper->caret, 3);
    // Home then Right puts the caret after "a" (caret 1). The two-byte character then goes in
    // there and the caret advances by one character to 2, not by two bytes.
    Key(Qt::Key_Home);
    Key(Qt::Key_Right);
    Key(Qt::Key_unknown, QString::fromUtf8("\xC3\xA9"));  // é, two bytes, one character
    EXPECT_EQ(upper->text, "a\xC3\xA9" "bc");
    EXPECT_EQ(upper->caret, 2);
    // Control characters are not text; Ctrl combinations are shortcuts.
    Key(Qt::Key_Escape, "\x1b");
    Key(Qt::Key_A, "a", Qt::ControlModifier);
    EXPECT_EQ(upper->text, "a\xC3\xA9" "bc");
    EXPECT_EQ(lower->text, "xyz");
    // The caret shows again at once: phase 5, scene stale.
    EXPECT_EQ(scene.framePhase, 5);
    EXPECT_EQ(scene.valid, 0);
}

// The caret values count characters rather than bytes. The keys are sent in order, and `text` is
// the expected UTF-8 byte string afterwards.
struct EditCase {
    const char* name;
    int caret;
    std::vector<int> keys;
    const char* text;
    int caretAfter;
};

class TypingEdits : public TypingTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(TypingEdits, CaretKeysBackspaceAndDelete)
{
    const EditCase& c = GetParam();
    upper->text = "h\xC3\xA9llo";  // five characters, six bytes
    upper->caret = c.caret;
    // Every key must be reported as used, even where it changes nothing, such as Backspace at the
    // start.
    for (int key : c.keys)
        EXPECT_TRUE(Key(key)) << key;
    EXPECT_EQ(upper->text, c.text);
    EXPECT_EQ(upper->caret, c.caretAfter);
    EXPECT_EQ(scene.activeText, upper);
}

// For "home_end": End sets caret 5, Backspace removes the "o" (caret 4), Home sets caret 0 and
// Delete removes the "h". For "empty_all": the sixth Backspace finds the caret at 0 and does
// nothing. For "caret_past_end_is_taken_back": caret 40 is brought back to 5 before the Backspace
// removes the "o".
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingEdits,
    ::testing::Values(EditCase{"backspace_middle", 2, {Qt::Key_Backspace}, "hllo", 1},
                      EditCase{"backspace_at_start", 0, {Qt::Key_Backspace}, "h\xC3\xA9llo", 0},
                      EditCase{"delete_middle", 1, {Qt::Key_Delete}, "hllo", 1},
                      EditCase{"delete_at_end", 5, {Qt::Key_Delete}, "h\xC3\xA9llo", 5},
                      EditCase{"left_stops_at_start", 1, {Qt::Key_Left, Qt::Key_Left}, "h\xC3\xA9llo", 0},
                      EditCase{"right_stops_at_end", 4, {Qt::Key_Right, Qt::Key_Right}, "h\xC3\xA9llo", 5},
                      EditCase{"home_end", 2, {Qt::Key_End, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_Delete},
                               "\xC3\xA9ll", 0},
                      EditCase{"caret_past_end_is_taken_back", 40, {Qt::Key_Backspace}, "h\xC3\xA9ll", 4},
                      EditCase{"empty_all", 5,
                               {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace,
                                Qt::Key_Backspace, Qt::Key_Backspace},
                               "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TypingTest, EnterTabAndVerticalKeysMoveBetweenTheSelectedTexts)
{
    // Return makes `lower` active without typing a line break into `upper`.
    EXPECT_TRUE(Key(Qt::Key_Return));
    EXPECT_EQ(scene.activeText, lower);
    EXPECT_EQ(scene.framePhase, 5);
    EXPECT_TRUE(Key(Qt::Key_Tab));  // none below: the highest one
    EXPECT_EQ(scene.activeText, upper);
    EXPECT_TRUE(Key(Qt::Key_Down));
    EXPECT_EQ(scene.activeText, lower);
    // PageUp moves to the text above, just as Up does.
    EXPECT_TRUE(Key(Qt::Key_PageUp));
    EXPECT_EQ(scene.activeText, upper);
    EXPECT_TRUE(Key(Qt::Key_Up));  // none above: the lowest one
    EXPECT_EQ(scene.activeText, lower);
    // Nothing was typed by any of them.
    EXPECT_EQ(upper->text, "ab");
    EXPECT_EQ(lower->text, "xyz");
    // A key neither the text nor the canvas uses goes on.
    EXPECT_FALSE(Key(Qt::Key_F5));
    // Ctrl+Delete is the main window's (delete objects), not a character.
    EXPECT_FALSE(Key(Qt::Key_Delete, {}, Qt::ControlModifier));
    EXPECT_EQ(lower->text, "xyz");
}

TEST_F(TypingTest, WithoutAnActiveTextKeysDoNothing)
{
    // Clearing the selection also clears the active text. Keys are then refused, so they go on to
    // whatever else handles them.
    scene.SelectAll(0);
    ASSERT_EQ(scene.activeText, nullptr);
    EXPECT_FALSE(Key(Qt::Key_A, "a"));
    EXPECT_FALSE(Key(Qt::Key_Backspace));
    EXPECT_EQ(upper->text, "ab");
}

TEST_F(TypingTest, TypedTextIsDrawnAndTheCaretFollowsIt)
{
    // The caret points and bounds are read only after a draw, and again after the second draw, so
    // both readings come from a laid-out frame.
    ASSERT_TRUE(view->DrawToBuf(400, 300));
    const float before = upper->caretPoints[0].x;
    const IRect boundsBefore = upper->GetBounds(false);
    Key(Qt::Key_W, "W");
    ASSERT_TRUE(view->DrawToBuf(400, 300));
    // The line grew to the right of its centre and left of it alike (centred
    // text), and the caret moved to the new end.
    EXPECT_GT(upper->GetBounds(false).Width(), boundsBefore.Width());
    EXPECT_GT(upper->caretPoints[0].x, before);
    // The new glyph is in the frame: ink just left of the caret.
    const SImage& f = view->Frame();
    // Caret points are in view coordinates; adding the view's origin gives pixel positions in the
    // frame.
    const IPoint origin = view->Origin();
    const int cx = static_cast<int>(upper->caretPoints[0].x) + origin.x;
    // The vertical centre of the caret is the midpoint of its two end points.
    const int cy = static_cast<int>((upper->caretPoints[0].y + upper->caretPoints[1].y) / 2) + origin.y;
    int ink = 0;
    // Scans a box 28 pixels wide and 30 tall that ends 2 pixels left of the caret. A pixel counts
    // as ink when its colour differs from pixel (5, 5), taken as the background, and the channel
    // in bits 16 to 23 is below 200.
    for (int x = cx - 30; x < cx - 2; ++x)
        for (int y = cy - 15; y < cy + 15; ++y)
            ink += (f.Row(y)[x] & 0xFFFFFFu) != (f.Row(5)[5] & 0xFFFFFFu) && (f.Row(y)[x] >> 16 & 255) < 200;
    EXPECT_GT(ink, 20);
}

struct CodePageCase {
    const char* name;
    int page;
    std::u32string codes;
    std::string bytes;
};

// A plain parameterised test: encoding needs no window or faces, so it does not inherit from
// `FacesTest`.
class CodePages : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePages, EditedCharactersGoBackInTheFontsEncoding)
{
    const CodePageCase& c = GetParam();
    EXPECT_EQ(EncodeForCodePage(c.codes, c.page), c.bytes);
}

// Page -1 and page 65001 both give UTF-8. A character the page cannot hold becomes "?". An unknown
// page is treated as Latin-1, so é fits in one byte while the Cyrillic letter becomes "?".
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePages,
    ::testing::Values(CodePageCase{"utf8", -1, U"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
                      CodePageCase{"utf8_65001", 65001, U"\u0416", "\xD0\x96"},
                      CodePageCase{"cyrillic", 1251, U"\u0416a", "\xC6" "a"},
                      CodePageCase{"unrepresentable", 1251, U"\u00E9", "?"},
                      CodePageCase{"central_european", 1250, U"\u0159", "\xF8"},
                      CodePageCase{"unknown_page_is_latin1", 77777, U"\u00E9\u0416", "\xE9?"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the font list ------------------------------------------------------------------

class FontListTest : public FacesTest {};

TEST_F(FontListTest, NamesAreDrawnEachInItsOwnFace)
{
    // The list has no parent and takes its rows from the loaded faces, one per face.
    ui::FontListItem list(nullptr);
    ASSERT_EQ(list.Names().size(), std::size(kFaces));
    list.resize(275, 210);
    SImage si;
    ASSERT_TRUE(si.Create(275, 210, 0));
    list.Paint(si, 275, 210);
    const IRect area = list.ListRect();
    const int rowH = list.RowHeight();
    // Each of the first rows matches its name drawn in its own face, and not
    // the same name drawn in another face.
    for (int row = 0; row < 3; ++row) {
        const std::string& name = list.Names()[static_cast<size_t>(row)];
        // Draws the row's name in the given face on a white strip laid out like a list row,
        // starting 5 pixels in. It returns the percentage of the strip's non-white pixels that
        // equal the list's pixel at the same place, skipping a one-pixel border.
        auto inkOf = [&](const std::string& face) {
            SImage ref;
            EXPECT_TRUE(ref.Create(area.Width(), rowH, 0xFFFFFFFFu));
            UiText ut(name, 0, 2);
            ut.font = face;
            EXPECT_EQ(ut.Render(ref, IRect{5, 0, area.Width() - 2, rowH}, NDT_LEFT), 0);
            int same = 0, inked = 0;
            for (int y = 1; y < rowH - 1; ++y)
                for (int x = 1; x < area.Width() - 1; ++x) {
                    const uint32_t want = ref.Row(y)[x];
                    if (want == 0xFFFFFFFFu)
                        continue;
                    ++inked;
                    same += si.Row(area.top + row * rowH + y)[area.left + x] == want;
                }
            // A face that drew nothing scores 0, which also avoids dividing by zero.
            return inked > 0 ? same * 100 / inked : 0;
        };
        EXPECT_GT(inkOf(name), 95) << name;
        // Compares against the face three rows further on, wrapping round the list, so each name
        // is checked against a face other than its own.
        EXPECT_LT(inkOf(list.Names()[static_cast<size_t>((row + 3) % list.Names().size())]), 60) << name;
    }
}

TEST_F(FontListTest, ScrollsWithItsBarAndTheWheelAndClicksSetTheFont)
{
    NdScene scene;
    auto t = std::make_unique<NdText>();
    t->text = "Logo";
    NdText* text = static_cast<NdText*>(scene.Add(std::move(t)));
    // The text starts out in the first face, so choosing a row can be seen in `text->font`.
    text->font = FtLib::FontName(0);
    scene.SelectAll(1);

    Recorder owner;
    // The owner is large enough for the menu to open at (10, 10) at its full size.
    owner.resize(800, 600);
    ui::SMenu menu;
    menu.AddText(1, "Styles...");
    menu.AddFontList(275, 200, &scene);
    menu.AddText(3, "Add Fonts...");
    EXPECT_GE(menu.ContentSize().width(), 275);
    ASSERT_TRUE(menu.Create(&owner, QPoint(10, 10)));
    auto* list = static_cast<ui::FontListItem*>(menu.ItemAt(1));
    ASSERT_EQ(list->ItemKind(), ui::MenuButton::kFontList);
    // The item is 210 high for a list area of 200. The click arithmetic below takes the rows to
    // start 5 pixels down.
    ASSERT_EQ(list->height(), 210);
    const int rowH = list->RowHeight();
    // All rows stacked, less the visible 200; with a row height of 25 this is 10 x 25 - 200 = 50.
    const int maxOffset = static_cast<int>(std::size(kFaces)) * rowH - 200;
    ASSERT_GT(maxOffset, 0);
    EXPECT_EQ(list->MaxOffset(), maxOffset);
    EXPECT_TRUE(list->ScrollBar().PartsEnabled());

    // The down arrow of its bar scrolls one row; the wheel three, clamped.
    auto arrows = list->ScrollBar().findChildren<ui::ArrBtn*>();
    ASSERT_EQ(arrows.size(), 2);
    // The arrow whose kind is 2 is taken to be the down arrow.
    ui::ArrBtn* down = arrows[0]->Kind() == 2 ? arrows[0] : arrows[1];
    Mouse(*down, QEvent::MouseButtonPress, 5, 5);
    Mouse(*down, QEvent::MouseButtonRelease, 5, 5);
    Deliver();
    EXPECT_EQ(list->Offset(), std::min(rowH, maxOffset));
    // One wheel notch down (-120) scrolls three rows, on top of the one row from the arrow, so the
    // offset is 4 rows, clamped to the maximum.
    QWheelEvent wheel(QPointF(50, 50), list->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list, &wheel);
    EXPECT_EQ(list->Offset(), std::min(4 * rowH, maxOffset));
    // The bar position is the negated offset.
    EXPECT_EQ(list->ScrollBar().Pos(), -list->Offset());

    // A click on the row under the pointer after scrolling: that face's name.
    const int offset = list->Offset();
    // `y` is the middle of the third visible row. With a row height of 25 and an offset of 50: y =
    // 5 + 50 + 12 = 67, and row = (67 - 5 + 50) / 25 = 4.
    const int y = 5 + 2 * rowH + rowH / 2;
    const int row = (y - 5 + offset) / rowH;
    Mouse(*list, QEvent::MouseButtonPress, 40, y);
    Mouse(*list, QEvent::MouseButtonRelease, 40, y);
    Deliver();
    EXPECT_EQ(text->font, list->Names()[static_cast<size_t>(row)]);
    EXPECT_EQ(scene.valid, 0);
    // The menu stays open and its owner hears of item 2.
    EXPECT_TRUE(menu.IsOpen());
    std::vector<intptr_t> items;
    for (const Posted& p : owner.got)
        if (p.msg == ui::WM_MENU_ITEM)
            items.push_back(p.wParam);
    // The list is the menu's second item, between items 1 and 3, so exactly one `WM_MENU_ITEM`
    // with 2 is expected.
    EXPECT_EQ(items, (std::vector<intptr_t>{2}));
    // Below the last name nothing is chosen.
    list->ScrollTo(0);
    EXPECT_EQ(list->RowAt(40, 5 + 199), 7);
    EXPECT_EQ(list->RowAt(list->width() - 20, y), -1);  // over the scroll bar
    menu.Close();
}

}  // namespace
