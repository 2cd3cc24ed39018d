// The template library dialog and its gallery, driven by scripted input over
// small category files in a temporary program folder: categories, sizes,
// hover, the thumbnail cache, picking a template, and the context commands
// with the category files read back from disk.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <QTimer>
#include <functional>

#include "UiTestSupport.h"
#include "base/Settings.h"
#include "scene/NdScene.h"
#include "scene/StBase.h"
#include "support/Shapes.h"
#include "ui/canvas/ViewScroll.h"
#include "ui/dialogs/RoTmpLib.h"
#include "ui/main/MainWnd.h"
#include "ui/main/WindowMessages.h"
#include "ui/platform/Reporter.h"
#include "ui/platform/ResManager.h"

namespace {

namespace fs = std::filesystem;
using ui::RoTmpLib;

// Template i of a fixture category is one rectangle centred on the origin,
// (100 + 20 i) x 60 pixels: its width names it when a file is read back.
int WidthOf(int i) { return 100 + 20 * i; }

std::unique_ptr<TmpScene> Template(int i)
{
    auto t = std::make_unique<TmpScene>();
    const double half = WidthOf(i) / 2.0;
    t->Add(RectShape(-half, -30, half, 30, HslColor{static_cast<float>(20 * i), 200, 120}));
    return t;
}

class TemplateLibraryTest : public UiTest {
protected:
    fs::path folder;
    std::string previousExe;
    std::unique_ptr<CapturedMessages> messages;
    NdScene scene;

    static void SetUpTestSuite()
    {
        // The buttons' icons come from the interface images built beside
        // this program.
        const fs::path ires = fs::read_symlink("/proc/self/exe").parent_path() / "data" / "ires.dat";
        std::ifstream in(ires, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!bytes.empty())
            (void)AppResources().LoadFromMemory(bytes.data(), bytes.size());
    }

    void SetUp() override
    {
        UiTest::SetUp();
        if (!AppResources().IsLoaded())
            GTEST_SKIP() << "data/ires.dat not built";
        folder = fs::path(::testing::TempDir()) /
                 ("tmplib_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "tmpf");
        WriteCategory("bst", 8);
        WriteCategory("bsa", 2);
        previousExe = StBase::exe_path;
        StBase::exe_path = folder.string();
        SetAppSettings(std::make_unique<MemorySettings>());
        messages = std::make_unique<CapturedMessages>();
    }

    void TearDown() override
    {
        messages.reset();
        if (!folder.empty())
            StBase::exe_path = previousExe;
        UiTest::TearDown();
    }

    void WriteCategory(const std::string& code, int count)
    {
        TemplateFile f;
        f.path = (folder / "tmpf" / (code + ".dat")).string();
        for (int i = 0; i < count; ++i)
            f.tmps.push_back(Template(i));
        ASSERT_TRUE(f.Save());
    }

    // The templates of a category file on disk, by the widths that name them.
    std::vector<int> Widths(const std::string& code)
    {
        TemplateFile f;
        if (!f.Load((folder / "tmpf" / (code + ".dat")).string()))
            return {-1};
        std::vector<int> widths;
        for (auto& t : f.tmps)
            widths.push_back(t->GetExportRect(1).Width());
        return widths;
    }

    static std::vector<int> Named(std::initializer_list<int> order)
    {
        std::vector<int> widths;
        for (int i : order)
            widths.push_back(Template(i)->GetExportRect(1).Width());
        return widths;
    }

    static QPoint Centre(ui::RoTmpView& view, int tile)
    {
        const IRect r = view.TileRect(tile);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    static void Click(QWidget& w, QPoint at = {5, 5}, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(w, QEvent::MouseButtonPress, at.x(), at.y(), Qt::NoModifier, button);
        Mouse(w, QEvent::MouseButtonRelease, at.x(), at.y(), Qt::NoModifier, button);
        Deliver();
    }
};

TEST_F(TemplateLibraryTest, OpensOnTheRememberedCategoryAndSwitchesOnAClick)
{
    struct Row {
        int stored;
        int shown;
        int count;
    };
    // An index past the categories (or below them) reads as the first.
    for (const Row& row : {Row{1, 1, 2}, Row{11, 0, 8}, Row{-3, 0, 8}}) {
        SCOPED_TRACE(row.stored);
        AppSettings().SetInt("Tmp", "cat", row.stored);
        AppSettings().SetInt("Tmp", "cols", 2);
        RoTmpLib dlg(scene);
        EXPECT_EQ(dlg.Category(), row.shown);
        EXPECT_EQ(dlg.View().tmp.Count(), row.count);
        EXPECT_TRUE(dlg.CategoryButton(row.shown).selected);
        // The gallery size starts at 4 whatever was stored.
        EXPECT_EQ(dlg.View().Cols(), 4);
        EXPECT_EQ(AppSettings().GetInt("Tmp", "cols", 0), 4);
    }

    RoTmpLib dlg(scene);
    Click(dlg.CategoryButton(0));
    EXPECT_EQ(dlg.Category(), 0);
    EXPECT_EQ(dlg.View().tmp.Count(), 8);
    EXPECT_EQ(AppSettings().GetInt("Tmp", "cat", -1), 0);
    EXPECT_TRUE(dlg.CategoryButton(0).selected);
    EXPECT_FALSE(dlg.CategoryButton(1).selected);
    EXPECT_TRUE(messages->messages.empty());

    // A category without its file says so and shows nothing.
    Click(dlg.CategoryButton(4));
    EXPECT_EQ(dlg.View().tmp.Count(), 0);
    EXPECT_EQ(dlg.View().TileCount(), 0);
    ASSERT_EQ(messages->messages.size(), 1u);
    EXPECT_EQ(messages->messages[0], "File could not be opened: " + (folder / "tmpf" / "3d.dat").string());
}

TEST_F(TemplateLibraryTest, SizeButtonsChooseTheGridAndScrollRange)
{
    RoTmpLib dlg(scene);
    dlg.resize(900, 560);
    dlg.show();
    ui::RoTmpView& view = dlg.View();
    struct Row {
        int button;
        int cols;
        int columns;
        bool compact;
    };
    for (const Row& row : {Row{2, 2, 9, false}, Row{1, 3, 9, true}, Row{0, 4, 10, false}}) {
        SCOPED_TRACE(row.cols);
        Click(dlg.SizeButton(row.button));
        EXPECT_EQ(view.Cols(), row.cols);
        EXPECT_EQ(AppSettings().GetInt("Tmp", "cols", 0), row.cols);
        EXPECT_TRUE(dlg.SizeButton(row.button).selected);

        // The same mosaic as the layout unit makes, scaled to the gallery's width.
        RectFit fit;
        ASSERT_TRUE(fit.Start(row.columns, 8, row.compact));
        for (auto& t : view.tmp.tmps)
            fit.AddTile(t->ratio);
        fit.PlaceTiles();
        fit.ExpandTiles();
        const float s = static_cast<float>(view.width() - 20) / static_cast<float>(row.columns);
        EXPECT_FLOAT_EQ(view.CellSize(), s);
        ASSERT_EQ(view.TileCount(), 8);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(view.Cells(i).x, fit.pitm[i].x);
            EXPECT_EQ(view.Cells(i).w, fit.pitm[i].w);
            EXPECT_EQ(view.Cells(i).h, fit.pitm[i].h);
            EXPECT_FLOAT_EQ(view.Angle(i), 3 * 3.14159265f / 4 + static_cast<float>(i) * 3.14159265f / 2);
        }
        const int content = 10 + static_cast<int>(std::ceil(static_cast<float>(fit.height) * s));
        EXPECT_EQ(view.ContentHeight(), content);
        EXPECT_EQ(dlg.ScrollBar().Min(), -std::max(0, content - view.height()));
        EXPECT_EQ(dlg.ScrollBar().Max(), 0);
    }
}

TEST_F(TemplateLibraryTest, HoverFramesTheTileUnderThePointer)
{
    RoTmpLib dlg(scene);
    ui::RoTmpView& view = dlg.View();
    ASSERT_TRUE(view.DrawToBuf(view.width(), view.height()));
    const IRect r = view.TileRect(2);
    const uint32_t plainEdge = view.Frame().Row((r.top + r.bottom) / 2)[r.left + 1];

    const QPoint c = Centre(view, 2);
    Mouse(view, QEvent::MouseMove, c.x(), c.y(), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(view.HoverTile(), 2);
    ASSERT_TRUE(view.DrawToBuf(view.width(), view.height()));
    // The second ring of the double bevel lightens what the single one left alone.
    EXPECT_GT(view.Frame().Row((r.top + r.bottom) / 2)[r.left + 1] & 0xFF, plainEdge & 0xFF);

    // Between tiles (the 5-pixel gap) and after leaving there is none.
    Mouse(view, QEvent::MouseMove, r.left - 3, c.y(), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(view.HoverTile(), -1);
    Mouse(view, QEvent::MouseMove, c.x(), c.y(), Qt::NoModifier, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.HoverTile(), -1);
}

TEST_F(TemplateLibraryTest, ThumbnailsAreRenderedOnceAndCachedPaintsMatchFreshOnes)
{
    RoTmpLib dlg(scene);
    dlg.resize(900, 480);
    dlg.show();
    Click(dlg.SizeButton(2));
    ui::RoTmpView& view = dlg.View();
    ASSERT_GT(view.MaxScroll(), 40);

    ASSERT_TRUE(view.DrawToBuf(view.width(), view.height()));
    const int firstPaint = view.ThumbnailRenders();
    EXPECT_GT(firstPaint, 0);
    EXPECT_LT(firstPaint, 8);  // only what shows
    while (view.RenderPending()) {
    }
    EXPECT_EQ(view.ThumbnailRenders(), 8);

    // Scrolling by the wheel and the bar, hovering: nothing is rendered again.
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
    EXPECT_EQ(view.ScrollOffset(), -ui::RoTmpView::kWheelStep);
    const QPoint c = Centre(view, 1);
    Mouse(view, QEvent::MouseMove, c.x(), c.y(), Qt::NoModifier, Qt::NoButton);
    ASSERT_TRUE(view.DrawToBuf(view.width(), view.height()));
    dlg.ScrollBar().SetPos(-view.MaxScroll());
    view.SendMessage(ui::WM_SCROLL_CHANGED, ui::RoTmpLib::IDC_TMP_VSCR, 0);
    EXPECT_EQ(view.ScrollOffset(), -view.MaxScroll());
    ASSERT_TRUE(view.DrawToBuf(view.width(), view.height()));
    EXPECT_EQ(view.ThumbnailRenders(), 8);

    // The cached picture is the one a gallery without a cache paints.
    RoTmpLib fresh(scene);
    fresh.resize(900, 480);
    fresh.show();
    Click(fresh.SizeButton(2));
    fresh.View().ScrollTo(-view.MaxScroll());
    Mouse(fresh.View(), QEvent::MouseMove, c.x(), c.y(), Qt::NoModifier, Qt::NoButton);
    ASSERT_EQ(fresh.View().HoverTile(), view.HoverTile());
    ASSERT_TRUE(fresh.View().DrawToBuf(view.width(), view.height()));
    const SImage& a = view.Frame();
    const SImage& b = fresh.View().Frame();
    ASSERT_EQ(a.w, b.w);
    ASSERT_EQ(a.h, b.h);
    EXPECT_TRUE(std::equal(a.buf, a.buf + static_cast<size_t>(a.w) * a.h, b.buf));

    // A new layout renders again.
    Click(dlg.SizeButton(0));
    ASSERT_TRUE(view.DrawToBuf(view.width(), view.height()));
    EXPECT_GT(view.ThumbnailRenders(), 8);
}

TEST_F(TemplateLibraryTest, ClickingATemplateReplacesTheSceneWithItsCopy)
{
    scene.Add(CircleShape(0, 0, 40));
    ASSERT_TRUE(scene.SaveUndo());
    scene.objs[0]->Transform(Matrix4::Translate(5, 5));
    RoTmpLib dlg(scene);
    ui::RoTmpView& view = dlg.View();

    // A press between tiles picks nothing.
    const IRect r = view.TileRect(0);
    Click(view, {r.right + 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(scene.objs.size(), 1u);

    Click(view, Centre(view, 3));
    EXPECT_EQ(dlg.GetResult(), RoTmpLib::Result::Opened);
    const auto expected = Template(3);
    ASSERT_EQ(scene.objs.size(), expected->objs.size());
    EXPECT_TRUE(scene.objs[0]->Equals(*expected->objs[0]));
    // A new start: nothing to undo into the replaced drawing, no selection.
    EXPECT_FALSE(scene.CanUndo());
    EXPECT_EQ(scene.selected, 0);
    // The category file is as it was.
    EXPECT_EQ(Widths("bst"), Named({0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TemplateLibraryTest, ModalRunEndsWithThePickedTemplate)
{
    QWidget owner;
    owner.setGeometry(0, 0, 1000, 800);
    owner.show();
    owner.setEnabled(false);  // as the main window is while the library runs
    RoTmpLib dlg(scene);
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(dlg.IsRunning());
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.isEnabled());
        Click(dlg.View(), Centre(dlg.View(), 1));
    });
    EXPECT_EQ(dlg.DoModal(&owner), RoTmpLib::Result::Opened);
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_FALSE(dlg.isVisible());
    ASSERT_EQ(scene.objs.size(), 1u);
    EXPECT_TRUE(scene.objs[0]->Equals(*Template(1)->objs[0]));
}

TEST_F(TemplateLibraryTest, ProjectButtonsAndEscapeEndWithTheirResult)
{
    scene.Add(CircleShape(0, 0, 40));
    struct Row {
        const char* name;
        RoTmpLib::Result result;
    };
    for (const Row& row : {Row{"new", RoTmpLib::Result::NewBlank}, Row{"load", RoTmpLib::Result::LoadSaved},
                           Row{"escape", RoTmpLib::Result::Cancel}}) {
        SCOPED_TRACE(row.name);
        RoTmpLib dlg(scene);
        dlg.show();
        dlg.EndDialog(RoTmpLib::Result::Opened);  // a result the row must replace
        dlg.show();
        if (std::string(row.name) == "new")
            Click(dlg.NewButton());
        else if (std::string(row.name) == "load")
            Click(dlg.LoadButton());
        else {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dlg, &key);
        }
        EXPECT_EQ(dlg.GetResult(), row.result);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(scene.objs.size(), 1u);
    }
}

TEST_F(TemplateLibraryTest, ContextReorderRewritesTheCategoryFile)
{
    struct Row {
        int op;
        int index;
        std::vector<int> order;
    };
    const Row rows[] = {
        {1, 3, Named({3, 0, 1, 2, 4, 5, 6, 7})},
        {2, 3, Named({0, 1, 2, 4, 5, 6, 7, 3})},
        {3, 3, Named({0, 1, 3, 2, 4, 5, 6, 7})},
        {4, 3, Named({0, 1, 2, 4, 3, 5, 6, 7})},
        {5, 3, Named({3, 0, 1, 2, 4, 5, 6, 7})},  // ten up stops at the front
        {6, 3, Named({0, 1, 2, 4, 5, 6, 7, 3})},  // ten down stops at the end
        {1, 0, Named({0, 1, 2, 3, 4, 5, 6, 7})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "op " << row.op << " on " << row.index);
        WriteCategory("bst", 8);
        RoTmpLib dlg(scene);
        dlg.ChooseCategory(0);
        ui::RoTmpView& view = dlg.View();
        Click(view, Centre(view, row.index), Qt::RightButton);
        EXPECT_EQ(view.ContextTile(), row.index);
        ASSERT_NE(dlg.ContextMenu(), nullptr);
        ASSERT_TRUE(dlg.ContextMenu()->IsOpen());
        Click(*dlg.ContextMenu()->GetItem(row.op));
        EXPECT_EQ(Widths("bst"), row.order);
        // The gallery shows the new order.
        std::vector<int> shown;
        for (auto& t : view.tmp.tmps)
            shown.push_back(t->GetExportRect(1).Width());
        EXPECT_EQ(shown, row.order);
        EXPECT_EQ(view.TileCount(), 8);
    }
}

TEST_F(TemplateLibraryTest, DeleteAsksFirstAndMoveGoesToTheOtherCategory)
{
    RoTmpLib dlg(scene);
    dlg.ChooseCategory(0);
    std::vector<std::string> asked;
    bool answer = false;
    dlg.confirm = [&](const std::string& q) {
        asked.push_back(q);
        return answer;
    };
    ui::RoTmpView& view = dlg.View();
    const auto command = [&](int tile, int number) {
        Click(view, Centre(view, tile), Qt::RightButton);
        ASSERT_NE(dlg.ContextMenu(), nullptr);
        ASSERT_NE(dlg.ContextMenu()->GetItem(number), nullptr);
        Click(*dlg.ContextMenu()->GetItem(number));
    };

    // Cancel keeps everything.
    command(2, RoTmpLib::kCmdDelete);
    EXPECT_EQ(asked, std::vector<std::string>{"Are You Sure?"});
    EXPECT_EQ(Widths("bst"), Named({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(fs::exists(folder / "tmpf" / "del.dat"));

    // OK moves it into del.dat.
    answer = true;
    command(2, RoTmpLib::kCmdDelete);
    EXPECT_EQ(Widths("bst"), Named({0, 1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Widths("del"), Named({2}));
    EXPECT_EQ(view.TileCount(), 7);

    // Moving needs no question; the template joins the end of the other file.
    asked.clear();
    command(0, RoTmpLib::kCmdMoveTo0 + 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Widths("bst"), Named({1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Widths("bsa"), Named({0, 1, 0}));
    // The current category is not offered as a target.
    Click(view, Centre(view, 0), Qt::RightButton);
    EXPECT_EQ(dlg.ContextMenu()->GetItem(RoTmpLib::kCmdMoveTo0 + 0), nullptr);
    EXPECT_TRUE(messages->messages.empty());
}

// The main window reaches the library through File > Template Library and
// the startup message; its answers stand in for the file dialog and prompt.
class TestMainWnd : public ui::MainWnd {
public:
    using MainWnd::MainWnd;
    std::string openPath;
    std::vector<std::string> asked;
    ui::Answer answer = ui::Answer::No;
    ui::Answer AskYesNoCancel(const std::string& text) override
    {
        asked.push_back(text);
        return answer;
    }
    bool enabledWhenAsked = false;
    std::string AskOpenPath(const std::string&, const QStringList&) override
    {
        enabledWhenAsked = isEnabled();
        return openPath;
    }
};

// Runs `act` on the library once it is up.
void WhenLibraryOpens(std::function<void(RoTmpLib&)> act)
{
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<RoTmpLib*>(w); dlg && dlg->IsRunning()) {
                act(*dlg);
                return;
            }
        ADD_FAILURE() << "no template library running";
    });
}

TEST_F(TemplateLibraryTest, StartupMessageOpensTheLibraryAndThePickReplacesTheScene)
{
    TestMainWnd mwnd(scene);
    WhenLibraryOpens([](RoTmpLib& dlg) {
        EXPECT_FALSE(dlg.isHidden());
        Click(dlg.View(), Centre(dlg.View(), 2));
    });
    mwnd.SendMessage(ui::WM_FILE_COMMAND, ui::FILE_TEMPLATES, 1);
    ASSERT_EQ(scene.objs.size(), 1u);
    EXPECT_TRUE(scene.objs[0]->Equals(*Template(2)->objs[0]));
    EXPECT_TRUE(mwnd.isEnabled());
    EXPECT_TRUE(mwnd.asked.empty());
}

TEST_F(TemplateLibraryTest, LoadSavedOpensTheProjectAfterASinglePrompt)
{
    const std::string project = (folder / "saved.vm4").string();
    {
        NdScene saved;
        saved.Add(CircleShape(0, 0, 25));
        saved.SaveProject(project);
    }
    scene.Add(RectShape(0, 0, 10, 10));  // unsaved work: the prompt comes once
    TestMainWnd mwnd(scene);
    mwnd.openPath = project;
    WhenLibraryOpens([](RoTmpLib& dlg) { Click(dlg.LoadButton()); });
    mwnd.MenuFile(ui::FILE_TEMPLATES);
    EXPECT_EQ(mwnd.asked.size(), 1u);
    // The file dialog hangs from the main window: it must be usable again.
    EXPECT_TRUE(mwnd.enabledWhenAsked);
    ASSERT_EQ(scene.objs.size(), 1u);
    EXPECT_EQ(scene.objs[0]->type, ND_SHAPE);
    EXPECT_EQ(mwnd.View().projectPath, project);
    EXPECT_FALSE(scene.IsModified());

    // Leaving the library changes nothing.
    WhenLibraryOpens([](RoTmpLib& dlg) { dlg.close(); });
    mwnd.MenuFile(ui::FILE_TEMPLATES);
    EXPECT_EQ(scene.objs.size(), 1u);
    EXPECT_EQ(mwnd.View().projectPath, project);
}

TEST_F(TemplateLibraryTest, MessagesNeverHangFromADisabledWindow)
{
    // While the library runs the main window is disabled; a message shown
    // then (a category file that cannot be read) must stay answerable.
    QWidget main;
    main.show();
    main.activateWindow();
    QApplication::processEvents();
    if (QApplication::activeWindow() != &main)
        GTEST_SKIP() << "the platform does not activate windows";
    EXPECT_EQ(ui::MessageParent(), &main);
    main.setEnabled(false);
    EXPECT_EQ(ui::MessageParent(), nullptr);

    RoTmpLib dlg(scene);
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(ui::MessageParent(), &dlg);
        dlg.EndDialog(RoTmpLib::Result::Cancel);
    });
    EXPECT_EQ(dlg.DoModal(&main), RoTmpLib::Result::Cancel);
}

}  // namespace
