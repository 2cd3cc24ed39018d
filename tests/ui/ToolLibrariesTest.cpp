// The objects and styles libraries driven by scripted input: categories,
// scrolling, a click that adds a shape or gives the selection its outline,
// a click that applies a style or offers a new object, Delete, saving a
// style, and the cached pictures.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "ToolTestSupport.h"
#include "base/Messages.h"
#include "scene/NdText.h"
#include "ui/main/WindowMessages.h"
#include "ui/tools/ToolObjects.h"
#include "ui/tools/ToolStyles.h"

namespace {

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes bigger than `bytes` fail (EFBIG) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ is ignored so a write past the limit returns an error instead of ending the
        // process. Only the soft limit is lowered; the hard limit is kept.
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit and handler are restored in reverse order of setting.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }

private:
    struct rlimit saved_ {};
    void (*handler_)(int) = nullptr;
};

// --- objects library ----------------------------------------------------------------

class ToolObjectsTest : public ToolTest {
protected:
    ShapeLib lib;
    NdScene scene;
    Recorder owner;

    void SetUp() override
    {
        ToolTest::SetUp();
        // From the tests below, category 1 holds 100 shapes and category 0 too few to scroll.
        MakeShapeLibrary(lib, {3, 100, 7});
    }
    // 255 wide at scale 1: a 215-pixel grid of 5 columns of 43.
    std::unique_ptr<ui::ToolObjects> Make(int height = 600)
    {
        auto w = std::make_unique<ui::ToolObjects>(lib);
        // EXPECT, not ASSERT, because ASSERT cannot return from a function with a value.
        EXPECT_TRUE(w->Create(&owner, QRect(0, 0, 255, height)));
        return w;
    }
};

TEST_F(ToolObjectsTest, StoredCategoryIsUsedWhenItExists)
{
    // Each Make reads the stored category anew. With three categories, a stored 3 is out of range
    // and falls back to 0.
    EXPECT_EQ(Make()->Grid().Category(), 1);  // nothing stored: 1
    AppSettings().SetInt("Objs", "cat", 2);
    EXPECT_EQ(Make()->Grid().Category(), 2);
    AppSettings().SetInt("Objs", "cat", 3);  // past the list
    EXPECT_EQ(Make()->Grid().Category(), 0);
    auto w = Make();
    // Stepping the combo to 1 both switches the grid and stores 1 once the posted message is
    // delivered.
    w->Combo().Next();
    Deliver();
    EXPECT_EQ(w->Grid().Category(), 1);
    EXPECT_EQ(AppSettings().GetInt("Objs", "cat", -1), 1);
}

TEST_F(ToolObjectsTest, ScrollRangeFollowsTheCategoryAndResizingReturnsToTheTop)
{
    auto w = Make();
    const int c = ui::ObjLibCtrl::CellSize();
    EXPECT_EQ(c, 43);
    EXPECT_EQ(w->Grid().Columns(), 5);
    // 100 shapes in 5 columns: 20 rows of 43 against a 540-pixel grid.
    EXPECT_EQ(w->Scroll().Min(), -(20 * 43 - w->Grid().height()));
    EXPECT_EQ(w->Scroll().Max(), 0);
    // One wheel notch down (-120) scrolls 30 pixels.
    w->OnMouseWheel({}, -120, 10, 10);
    EXPECT_EQ(w->Scroll().Pos(), -30);
    EXPECT_EQ(w->Grid().Offset(), -30);
    // One more cell of width gives a sixth column, and the relayout puts the scroll back at 0.
    w->resize(255 + 43, 600);
    EXPECT_EQ(w->Grid().Columns(), 6);
    EXPECT_EQ(w->Scroll().Pos(), 0);
    EXPECT_EQ(w->Grid().Offset(), 0);
    // Fewer shapes than fit: nothing to scroll.
    w->Combo().SetCurrent(0);
    w->SendMessage(ui::WM_SELECTOR_CHANGED);
    EXPECT_EQ(w->Scroll().Min(), 0);
    EXPECT_EQ(w->Scroll().Max(), 0);
}

TEST_F(ToolObjectsTest, ClickSendsShapeAndCategoryToTheMainWindow)
{
    auto w = Make();
    // The view starts one row down, so view row 1 is library row 2.
    w->Grid().SetOffset(-43);  // one row scrolled away
    // Cell (col 2, row 1) of the view is shape 2 + 5 * 2 = 12.
    Mouse(w->Grid(), QEvent::MouseButtonPress, 2 * 43 + 20, 43 + 20);
    Mouse(w->Grid(), QEvent::MouseButtonRelease, 2 * 43 + 20, 43 + 20);
    // The press and the double click post two shape messages in total. The first carries lParam 0
    // and the second lParam 1, and both pack the shape above the category.
    Mouse(w->Grid(), QEvent::MouseButtonDblClick, 2 * 43 + 20, 43 + 20);
    Deliver();
    std::vector<Posted> shapes;
    for (const Posted& p : owner.got)
        if (p.msg == ui::WM_LIBRARY_SHAPE)
            shapes.push_back(p);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].wParam, (12 << 16) | 1);
    EXPECT_EQ(shapes[0].lParam, 0);
    EXPECT_EQ(shapes[1].lParam, 1);
    // Outside every cell: nothing.
    owner.got.clear();
    // Five columns of 43 end at 215, so x 217 is past the last cell.
    Mouse(w->Grid(), QEvent::MouseButtonPress, 5 * 43 + 2, 10);
    Deliver();
    EXPECT_EQ(owner.Count(ui::WM_LIBRARY_SHAPE), 0);
}

TEST_F(ToolObjectsTest, LibraryShapeIsAddedScaledAndColouredAsOneStep)
{
    const std::vector<uint8_t> before = ArchiveOf(scene);
    ASSERT_TRUE(ui::LibControl(scene, lib, 1, 3));
    ASSERT_EQ(scene.objs.size(), 1u);
    const NdObj& added = *scene.objs[0];
    EXPECT_TRUE(added.selected);
    // Library items count as one unit across: the fixture's are two pixels.
    const Matrix4 expected = lib.GetShape(1, 3)->transform * Matrix4::Scale(50.0f);
    EXPECT_EQ(added.transform, expected);
    StyleValue colour;
    ASSERT_TRUE(added.GetValue("styles.gradient.color", colour));
    const HslColor four[4] = {{19, 240, 120}, {141, 240, 106}, {79, 240, 94}, {31, 240, 120}};
    // The fill colour is one of these four, so the test accepts any of them.
    EXPECT_TRUE(std::find(std::begin(four), std::end(four), std::get<HslColor>(colour)) != std::end(four));
    EXPECT_EQ(scene.undoes.size(), 1u);
    scene.Undo();
    // The add, scale and colour form one undo step, and undoing it restores the archived bytes
    // exactly.
    EXPECT_EQ(ArchiveOf(scene), before);
    // Bad indices are reported, not followed.
    {
        CapturedReports caught;
        // Category 1 has 100 shapes (0 to 99) and category 3 lies past the list; each bad index is
        // reported once and returns false.
        EXPECT_FALSE(ui::LibControl(scene, lib, 1, 100));
        EXPECT_FALSE(ui::LibControl(scene, lib, 3, 0));
        EXPECT_EQ(caught.reports.size(), 2u);
    }
}

TEST_F(ToolObjectsTest, SelectedShapeTakesTheOutlineAndKeepsItsStyle)
{
    auto old = RectShape(100, 50, 300, 250, {150, 200, 100});
    old->stroke.enable = 1;
    old->stroke.size = 3;
    old->Select(1);
    scene.Add(std::move(old));
    scene.selected = 1;
    // The scene must update cleanly before its archive is taken as the undo baseline.
    ASSERT_EQ(scene.Update(), 0);
    const std::vector<uint8_t> before = ArchiveOf(scene);
    ASSERT_TRUE(ui::LibControl(scene, lib, 1, 1));  // a circle
    ASSERT_EQ(scene.objs.size(), 1u);
    auto& now = static_cast<NdShape&>(*scene.objs[0]);
    EXPECT_TRUE(now.ol.Equals(static_cast<NdShape*>(lib.GetShape(1, 1))->ol));
    EXPECT_EQ(now.grad.color, (HslColor{150, 200, 100}));
    EXPECT_EQ(now.stroke.enable, 1);
    ASSERT_EQ(scene.Update(), 0);
    const IRect b = now.GetBounds(false);
    // The new outline stays centred on the old rectangle, (100 + 300) / 2 and (50 + 250) / 2,
    // within a pixel.
    EXPECT_NEAR((b.left + b.right) / 2, 200, 1);
    EXPECT_NEAR((b.top + b.bottom) / 2, 150, 1);
    EXPECT_EQ(scene.undoes.size(), 1u);
    scene.Undo();
    EXPECT_EQ(ArchiveOf(scene), before);
}

TEST_F(ToolObjectsTest, ThumbnailsAreRenderedOnceAndThenComposedFromTheCache)
{
    auto w = Make();
    ui::ObjLibCtrl& grid = w->Grid();
    (void)grid.grab();
    const int visible = static_cast<int>(grid.Cells().size());
    // The rows shown round up, so a partly shown bottom row counts: (height + 42) / 43.
    EXPECT_EQ(visible, 5 * ((grid.height() + 42) / 43));
    EXPECT_EQ(grid.RenderedThumbnails(), visible);
    const QImage first = grid.grab().toImage();
    // A second paint reuses the cache and renders nothing new.
    EXPECT_EQ(grid.RenderedThumbnails(), visible);
    // The cell under the pointer gets its own look once.
    Mouse(grid, QEvent::MouseButtonPress, 10, 10);
    Mouse(grid, QEvent::MouseButtonRelease, 10, 10);
    (void)grid.grab();
    EXPECT_EQ(grid.Hovered(), 0);
    // The hovered cell costs one extra render, and later paints reuse it.
    EXPECT_EQ(grid.RenderedThumbnails(), visible + 1);
    (void)grid.grab();
    EXPECT_EQ(grid.RenderedThumbnails(), visible + 1);
    // A thumbnail shows its shape in the plain colour around the cell's centre.
    const QColor centre = first.pixelColor(43 + 21, 21);
    // The centre of cell 1 (x 43 + 21) differs from its corner, so the shape is drawn there.
    EXPECT_NE(centre, first.pixelColor(43 + 1, 1));
}

// --- styles library -----------------------------------------------------------------

class ToolStylesTest : public ToolTest {
protected:
    ShapeLib shapes;
    NdStyleLib styles;
    NdScene scene;
    Recorder owner;
    std::string path;
    std::unique_ptr<ui::ToolStyles> window;
    // asked counts how often confirm ran, and answer is what confirm returns.
    int asked = 0;
    bool answer = true;

    void SetUp() override
    {
        ToolTest::SetUp();
        // A skipped base setup leaves the window unmade, so the rest of the setup is not run.
        if (IsSkipped())
            return;
        MakeShapeLibrary(shapes, {3, 4});
        MakeStyleLibrary(styles);
        // The file is named per test so tests never share one.
        path = ::testing::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_style.dat";
        // The library is saved first so the window starts from a real file and later writes
        // replace it.
        ASSERT_TRUE(styles.Save(path));
        // 256 x 300 at scale 1: a 236 x 255 grid, 5 x 6 cells of 47.2 x 42.5.
        window = std::make_unique<ui::ToolStyles>(scene, styles, shapes, path);
        // confirm stands in for the question dialog, checks its text and counts each call.
        window->confirm = [this](const std::string& q) {
            ++asked;
            EXPECT_EQ(q, "Are you sure you wish to remove this style?");
            return answer;
        };
        ASSERT_TRUE(window->Create(&owner, QRect(0, 0, 256, 300)));
    }
    void TearDown() override
    {
        window.reset();
        std::filesystem::remove(path);
        ToolTest::TearDown();
    }
    void ClickCell(int j, int i)
    {
        ui::StyleLibCtrl& grid = window->Grid();
        // The grid is laid out first so Columns and Rows match its current size. For cell (2, 1)
        // in a 236 x 255 grid of 5 x 6, this clicks x = 2.5 * 236 / 5 = 118 and y = 1.5 * 255 / 6
        // = 63.
        grid.LayoutGrid(grid.width(), grid.height());
        const int x = static_cast<int>((j + 0.5f) * grid.width() / grid.Columns());
        const int y = static_cast<int>((i + 0.5f) * grid.height() / grid.Rows());
        Mouse(grid, QEvent::MouseButtonPress, x, y);
        Mouse(grid, QEvent::MouseButtonRelease, x, y);
        Deliver();
    }
};

TEST_F(ToolStylesTest, ClickAppliesTheCellsStyleToTheSelectionAsOneStep)
{
    auto s = RectShape(0, 0, 50, 50);
    s->Select(1);
    scene.Add(std::move(s));
    scene.selected = 1;
    window->Combo().Next();
    Deliver();
    ASSERT_EQ(window->Grid().Category(), 1);
    const std::vector<uint8_t> before = ArchiveOf(scene);
    ClickCell(2, 1);
    const ui::StyleLibCtrl& grid = window->Grid();
    ASSERT_EQ(grid.Columns(), 5);
    ASSERT_EQ(grid.Rows(), 6);
    // The expected style is a preview built from the same category, cell, grid size and recent
    // styles as the click.
    auto expected = styles.MakePreview(1, 2, 1, 5, 6, &scene.recentStyles);
    ASSERT_NE(expected, nullptr);
    EXPECT_TRUE(scene.objs[0]->StyleEquals(*expected));
    EXPECT_EQ(static_cast<NdShape&>(*scene.objs[0]).stroke.enable, 1);
    EXPECT_EQ(owner.Count(ui::WM_REFRESH), 1);
    EXPECT_EQ(scene.undoes.size(), 1u);
    scene.Undo();
    EXPECT_EQ(ArchiveOf(scene), before);
}

TEST_F(ToolStylesTest, NothingSelectedOffersANewObjectWithTheStyle)
{
    window->Combo().Next();
    Deliver();
    ClickCell(0, 0);
    ui::SMenu* menu = window->Grid().Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsOpen());
    // With no selection the click opens a menu led by a heading, and nothing is added yet.
    EXPECT_EQ(menu->ItemAt(0)->Text(), "No Shapes Selected");
    EXPECT_EQ(menu->ItemAt(0)->State(), ui::MenuButton::kHeading);
    EXPECT_TRUE(scene.objs.empty());

    const std::vector<uint8_t> before = ArchiveOf(scene);
    // Item 2 makes a selected text object in the cell's style, as one undo step with one refresh.
    ClickItem(*menu, 2);
    ASSERT_EQ(scene.objs.size(), 1u);
    auto* text = dynamic_cast<NdText*>(scene.objs[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "New Text");
    EXPECT_TRUE(text->selected);
    auto expected = styles.MakePreview(1, 0, 0, 5, 6, &scene.recentStyles);
    EXPECT_EQ(text->grad.color, expected->grad.color);
    EXPECT_EQ(text->stroke.enable, 1);
    EXPECT_EQ(scene.undoes.size(), 1u);
    EXPECT_EQ(owner.Count(ui::WM_REFRESH), 1);
    scene.Undo();
    EXPECT_EQ(ArchiveOf(scene), before);

    // A new shape takes shape 1 of category 0 at scale 100; Cancel does nothing.
    scene.ClearUndo();
    ClickCell(1, 0);
    ClickItem(*window->Grid().Menu(), 1);
    ASSERT_EQ(scene.objs.size(), 1u);
    EXPECT_TRUE(static_cast<NdShape&>(*scene.objs[0]).ol.Equals(static_cast<NdShape*>(shapes.GetShape(0, 1))->ol));
    EXPECT_EQ(scene.objs[0]->transform, Matrix4::Scale(100.0f));
    // The objects are cleared directly, with no undo step, so the Cancel check starts from an
    // empty scene.
    scene.objs.clear();
    ClickCell(1, 0);
    ClickItem(*window->Grid().Menu(), 3);
    EXPECT_TRUE(scene.objs.empty());
}

TEST_F(ToolStylesTest, DeleteRemovesOnlyUserStylesAfterAsking)
{
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &del);
    // A Delete in category 0 asks nothing and removes nothing.
    EXPECT_EQ(asked, 0);  // the first category is not a user style
    EXPECT_EQ(styles.objs.size(), 3u);

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &right);
    Deliver();
    ASSERT_EQ(window->Combo().Current(), 1);
    answer = false;
    // A declined question keeps all three styles.
    QCoreApplication::sendEvent(window.get(), &del);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(styles.objs.size(), 3u);

    answer = true;
    QCoreApplication::sendEvent(window.get(), &del);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(styles.objs.size(), 2u);
    EXPECT_EQ(styles.objs[1]->name, "Red Brick");
    // After a removal the list is rebuilt and the combo returns to 0.
    EXPECT_EQ(window->Combo().Current(), 0);  // refreshed
    NdStyleLib reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.objs.size(), 2u);
}

TEST_F(ToolStylesTest, LibraryFileSurvivesFailedWrites)
{
    const std::vector<char> good = FileBytes(path);
    {
        CapturedMessages shown;
        // The 16-byte limit makes both the delete's write and the save's write fail.
        FileSizeLimit limit(16);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &right);
        Deliver();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &del);
        auto s = RectShape(0, 0, 10, 10);
        s->Select(1);
        scene.Add(std::move(s));
        scene.selected = 1;
        EXPECT_FALSE(ui::SaveStyleTemplate(scene, styles, path, "Mine"));
        // Two messages are shown, and the second is the save's failure.
        ASSERT_EQ(shown.messages.size(), 2u);
        EXPECT_EQ(shown.messages[1], "File could not be saved: " + path);
    }
    // Both failed writes leave the file unchanged and the in-memory list as it was, so the list
    // still matches the file.
    EXPECT_EQ(FileBytes(path), good);
    EXPECT_EQ(styles.objs.size(), 3u);  // what the list shows is what the file holds
    EXPECT_EQ(styles.objs[1]->name, "Blue Glass");

    // Without the limit the same style is saved, and nothing else is.
    ASSERT_TRUE(ui::SaveStyleTemplate(scene, styles, path, "Mine"));
    // An empty name is refused, and the reread below holds only the one added style.
    EXPECT_FALSE(ui::SaveStyleTemplate(scene, styles, path, ""));
    NdStyleLib reread;
    ASSERT_TRUE(reread.Load(path));
    ASSERT_EQ(reread.objs.size(), 4u);
    EXPECT_EQ(reread.objs[3]->name, "Mine");
}

TEST_F(ToolStylesTest, PreviewsAreDrawnOnceUntilDroppedAndCategoriesStep)
{
    ui::StyleLibCtrl& grid = window->Grid();
    (void)grid.grab();
    (void)grid.grab();
    // Two paints draw the preview once; after DropPicture the next paint draws it again.
    EXPECT_EQ(grid.PictureDraws(), 1);
    window->DropPicture();
    (void)grid.grab();
    EXPECT_EQ(grid.PictureDraws(), 2);
    // Wheel turns are summed up to a notch.
    window->OnMouseWheel({}, 60, 5, 5);
    Deliver();
    EXPECT_EQ(window->Combo().Current(), 0);
    window->OnMouseWheel({}, 60, 5, 5);
    Deliver();
    EXPECT_EQ(window->Combo().Current(), 1);
    EXPECT_EQ(grid.Category(), 1);
    (void)grid.grab();
    EXPECT_EQ(grid.PictureDraws(), 3);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &up);
    Deliver();
    EXPECT_EQ(grid.Category(), 0);
    // Ctrl or Alt keys are not the window's.
    QKeyEvent ctrlRight(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QCoreApplication::sendEvent(window.get(), &ctrlRight);
    Deliver();
    EXPECT_EQ(grid.Category(), 0);
}

}  // namespace
