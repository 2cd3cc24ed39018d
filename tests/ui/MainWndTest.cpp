// The main window driven as a user would: bar menus and their commands, the
// unsaved-changes prompt, project files, Save As, import, the keyboard
// table, the zoom, the clipboard, dropped files, recent projects, autosave
// and the layout. Questions the window would ask a person are answered by
// the test through the window's own question methods.
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "UiTestSupport.h"
#include "support/HostileProjects.h"
#include "../scene/SceneFixture.h"
#include "base/Settings.h"
#include "export/ClipboardBlock.h"
#include "fonts/FtLib.h"
#include "scene/NdBitmap.h"
#include "scene/NdScene.h"
#include "scene/NdText.h"
#include "scene/StBase.h"
#include "scene/UiText.h"
#include "ui/dialogs/RoTmpLib.h"
#include "ui/forms/StyleDlg.h"
#include "ui/main/MainWnd.h"
#include "ui/main/WindowMessages.h"
#include "ui/platform/ResManager.h"

namespace fs = std::filesystem;
using ui::Answer;
using ui::MainWnd;

namespace {

// Answers the window's questions from scripts and records what it asked.
class ScriptedWnd : public MainWnd {
public:
    using MainWnd::MainWnd;

    // Each AskYesNoCancel call takes the front answer, so a test that expects two prompts (say,
    // two closes) loads two answers in the order they will be asked.
    std::deque<Answer> answers;  // prompt answers; Cancel when none is left
    // Counts every AskYesNoCancel call, including those answered by the empty-queue Cancel, so a
    // test can tell "the window never asked" apart from "it asked and was told Cancel".
    int prompts = 0;
    // Returned by every AskYesNo call, so all of the window's yes/no questions, including the
    // offer to recover autosaved work, get this one answer.
    bool recover = true;
    // AskOpenPath pops one entry per dialog; an empty queue also yields an empty string through
    // Next, so a test that sets nothing sees every open dialog cancelled.
    std::deque<std::string> openPaths;  // "" cancels
    // Consumed like openPaths, one per save dialog; an empty queue yields an empty path, which the
    // window treats as a cancelled Save As.
    std::deque<std::string> savePaths;
    int saveIndex = 0;  // the type the "user" picks; 0 keeps the one offered
    // The index the window offered on the last save dialog, recorded before saveIndex may replace
    // it; this is how a test sees which file type the window remembered.
    int offeredIndex = 0;
    // Titles of every open and save dialog, in call order, so a test can check which dialog a
    // command raised.
    std::vector<std::string> dialogTitles;
    // Every message that reaches OnMessage, recorded before the base class handles it, so Count
    // sees a message even when its handling has no visible effect.
    std::vector<Posted> messages;

    // Also checks the question's wording, so any other question routed through this method fails
    // the test instead of being answered silently.
    Answer AskYesNoCancel(const std::string& text) override
    {
        ++prompts;
        EXPECT_EQ(text, "Velmora Project file was not saved. Would you like to save changes?");
        if (answers.empty())
            return Answer::Cancel;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool AskYesNo(const std::string&) override { return recover; }
    std::string AskText(const std::string&, const std::string&) override { return "My Style"; }
    std::string AskOpenPath(const std::string& title, const QStringList&) override
    {
        dialogTitles.push_back(title);
        return Next(openPaths);
    }
    // The index is in/out: the offered value is stored first and is replaced only when saveIndex
    // is positive, so saveIndex 0 leaves the window's own choice in place.
    std::string AskSavePath(const std::string& title, const QStringList&, const std::string&, int& index) override
    {
        dialogTitles.push_back(title);
        offeredIndex = index;
        if (saveIndex > 0)
            index = saveIndex;
        return Next(savePaths);
    }
    // Counts the stubbed OpenStyleDialog calls, which never show a dialog.
    int styleDialogs = 0;
    bool useLibrary = false;
    // The image-option and JPEG-parameter questions are accepted at once, so exports run straight
    // through without a form.
    bool ShowImageOptions(bool) override { return true; }
    bool AskJpegParams() override { return true; }
    void OpenStyleDialog(int) override { ++styleDialogs; }
    // The base library runs only when useLibrary is set; with it false the && short-circuits and
    // the window sees the library as not opened, so most tests never enter its event loop.
    bool OpenTemplateLibrary(bool atStartup) override
    {
        return useLibrary && MainWnd::OpenTemplateLibrary(atStartup);
    }
    intptr_t OnMessage(int msg, intptr_t wParam, intptr_t lParam) override
    {
        messages.push_back({msg, wParam, lParam});
        return MainWnd::OnMessage(msg, wParam, lParam);
    }
    // Matches both msg and wParam and ignores lParam; each match adds the bool as 0 or 1.
    int Count(int msg, intptr_t wParam) const
    {
        int n = 0;
        for (const Posted& p : messages)
            n += p.msg == msg && p.wParam == wParam;
        return n;
    }

private:
    // Pops the front path, or returns an empty string when the queue is empty, which the dialogs
    // above pass on as a cancel.
    static std::string Next(std::deque<std::string>& list)
    {
        if (list.empty())
            return {};
        std::string s = list.front();
        list.pop_front();
        return s;
    }
};

// Each test gets its own temporary folder, in-memory settings, empty scene and 1000 x 700 window,
// built in SetUp and destroyed in TearDown.
class MainWndTest : public UiTest {
protected:
    fs::path dir;
    std::unique_ptr<NdScene> scene;
    std::unique_ptr<ScriptedWnd> wnd;

    void SetUp() override
    {
        UiTest::SetUp();
        // The folder name carries the process id and the test's name, so concurrent runs and
        // different tests never share files.
        dir = fs::temp_directory_path() /
              ("vm-mainwnd-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes leftovers from an earlier run that stopped before its TearDown.
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
        // The recovery file lives beside the settings: here, in the test's folder.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir / "config").string()));
        // Settings such as the remembered Save As type are kept in memory, so one test's choices
        // never reach another test.
        SetAppSettings(std::make_unique<MemorySettings>());
        // The shipped interface images, when built beside this program.
        const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
        // Static, so the image file is looked for and loaded once per process; every later test
        // reuses the result. Without the file, items carry no icons and the menu checks skip icon
        // comparisons.
        static const bool images = fs::exists(exeDir / "data" / "ires.dat") && AppResources().Load(exeDir.string());
        scene = std::make_unique<NdScene>();
        wnd = std::make_unique<ScriptedWnd>(*scene);
        if (!images)
            reports.clear();  // no icons to load
        // A fixed size keeps the layout rectangles in the layout test reproducible.
        wnd->resize(1000, 700);
    }
    void TearDown() override
    {
        // The window is destroyed before the scene it was built on, so it never outlives that
        // scene; the clipboard is cleared so copied data does not reach the next test.
        wnd.reset();
        scene.reset();
        QGuiApplication::clipboard()->clear();
        fs::remove_all(dir);
        UiTest::TearDown();
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Adds the rectangle through the test's scene. With select set, it marks both the shape and
    // scene->selected; without it, scene->selected is left as it was.
    NdShape* AddRect(double l, double t, double r, double b, bool select = false)
    {
        auto* s = static_cast<NdShape*>(scene->Add(RectShape(l, t, r, b)));
        s->selected = select ? 1 : 0;
        if (select)
            scene->selected = 1;
        return s;
    }
    // A saved project of two rectangles at `name`.
    std::string SavedProject(const std::string& name)
    {
        // Built in a separate scene, so writing the file leaves the window's scene and its
        // modified state untouched.
        NdScene other;
        other.Add(RectShape(-50, -50, 50, 50));
        other.Add(RectShape(0, 0, 80, 30));
        other.SaveProject(Path(name));
        return Path(name);
    }
    // Key events go to the canvas view, where the keyboard table is handled; Deliver then runs any
    // messages the key posted, so their effects can be checked right away.
    void Key(int key, Qt::KeyboardModifiers mods)
    {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(&wnd->View(), &e);
        Deliver();
    }
    // Returns whether the window accepted the close; an ignored event means a Cancel at the prompt
    // kept it open.
    bool CloseWindow()
    {
        QCloseEvent e;
        QCoreApplication::sendEvent(wnd.get(), &e);
        return e.isAccepted();
    }
};

// --- menus ------------------------------------------------------------------------------

struct MenuRow {
    int number;  // -1: separator
    const char* label;
    // Checked only when the interface images were loaded.
    bool icon;
};

// The ASSERT on the count returns early, so rows are never read past the menu's end. Separator
// rows check only the item kind; icons are compared only when the images exist.
void ExpectMenu(const ui::SMenu& menu, const std::vector<MenuRow>& rows, bool icons)
{
    ASSERT_EQ(menu.ItemCount(), static_cast<int>(rows.size()));
    for (int i = 0; i < menu.ItemCount(); ++i) {
        const ui::MenuButton& item = *menu.ItemAt(i);
        const MenuRow& row = rows[static_cast<size_t>(i)];
        if (row.number < 0) {
            EXPECT_EQ(item.ItemKind(), ui::MenuButton::kSeparator) << i;
            continue;
        }
        EXPECT_EQ(item.Number(), row.number) << row.label;
        EXPECT_EQ(item.Label(), row.label);
        if (icons) {
            EXPECT_EQ(item.HasIcon(), row.icon) << row.label;
        }
    }
}

TEST_F(MainWndTest, BarMenusHoldEveryItemAndSwitchOnHover)
{
    // The first bar button's icon stands in for whether any icons were loaded at all.
    const bool icons = wnd->BarBtn(0).HasIcon();
    // A click on bar button 0 opens menu 0; later hovers are relative to this open menu.
    wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_BARBTN0);
    ASSERT_EQ(wnd->OpenMenuNumber(), 0);
    ExpectMenu(*wnd->OpenMenu(),
               {{16, "Save As...", true}, {14, "Save for Web...", true}, {15, "Save for Print...", true},
                {17, "Export Brand Pack...", true}, {18, "Small-Size Preview...", false},
                {-1, "", false}, {3, "Template Library...", false}, {-1, "", false}, {2, "New...", true},
                {4, "Open Project...", true}, {5, "Save Project", true}, {6, "Save Project As...", false},
                {-1, "", false}, {9, "Import...", true}, {-1, "", false}, {12, "Print...", true},
                {11, "Print Setup...", false}, {-1, "", false}, {13, "Exit", false}},
               icons);

    // Hovering the Edit button while File is open switches menus.
    wnd->SendMessage(ui::WM_BTN_OVER, ui::IDC_BARBTN0 + 1);
    ASSERT_EQ(wnd->OpenMenuNumber(), 1);
    ExpectMenu(*wnd->OpenMenu(),
               {{1, "New Text...", true}, {2, "New Shape...", true}, {3, "Import Image...", true},
                {-1, "", false}, {4, "Undo#Ctrl+Z", true}, {5, "Redo#Ctrl+Y", true}, {-1, "", false},
                {6, "Copy", true}, {8, "Paste", true}, {-1, "", false}, {7, "Image Options...", false}},
               icons);
    wnd->SendMessage(ui::WM_BTN_OVER, ui::IDC_BARBTN0 + 2);
    ASSERT_EQ(wnd->OpenMenuNumber(), 2);
    ExpectMenu(*wnd->OpenMenu(),
               {{1, "Help...", true}, {-1, "", false}, {10, "Install Additional Fonts...", false},
                {-1, "", false}, {2, "Velmora Home Page...", true}, {4, "Check for Updates...", true},
                {-1, "", false}, {5, "About Velmora...", false}},
               icons);

    // Hovering the button whose menu is open keeps that menu; with none open hovering does nothing.
    ui::SMenu* help = wnd->OpenMenu();
    // Hovering the button of the menu already open keeps the same menu object instead of building
    // a new one.
    wnd->SendMessage(ui::WM_BTN_OVER, ui::IDC_BARBTN0 + 2);
    EXPECT_EQ(wnd->OpenMenu(), help);
    // The close is delivered before the hover, so the window sees no menu open when the hover
    // arrives.
    help->Close();
    Deliver();
    wnd->SendMessage(ui::WM_BTN_OVER, ui::IDC_BARBTN0);
    EXPECT_EQ(wnd->OpenMenuNumber(), -1);
}

TEST_F(MainWndTest, PointerOverAnotherBarButtonSwitchesTheOpenMenu)
{
    // Shown and laid out first, so mapToGlobal gives real screen positions for the simulated
    // pointer.
    wnd->show();
    QCoreApplication::processEvents();
    wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_BARBTN0);
    ui::SMenu* file = wnd->OpenMenu();
    ASSERT_TRUE(file && file->IsOpen());
    // The open popup has the pointer; it moves on to the Edit button.
    const QPoint edit = wnd->BarBtn(1).mapToGlobal(wnd->BarBtn(1).rect().center());
    // The event carries popup-local coordinates together with the Edit button's global centre, as
    // a real move over the popup would.
    const QPointF local = file->mapFromGlobal(edit);
    QMouseEvent move(QEvent::MouseMove, local, QPointF(edit), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(file, &move);
    Deliver();
    EXPECT_EQ(wnd->OpenMenuNumber(), 1);
    wnd->OpenMenu()->Close();
    Deliver();
}

TEST_F(MainWndTest, EditMenuStatesFollowTheSceneAndTheClipboard)
{
    // Opens the Edit menu, reads the states of Undo (4), Redo (5), Copy (6) and Paste (8) by their
    // numbers in the Edit listing above, then closes the menu so the next call starts fresh.
    auto states = [&] {
        wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_BARBTN0 + 1);
        ui::SMenu* m = wnd->OpenMenu();
        std::vector<int> s = {m->GetItem(4)->State(), m->GetItem(5)->State(), m->GetItem(6)->State(),
                              m->GetItem(8)->State()};
        m->Close();
        Deliver();
        return s;
    };
    QGuiApplication::clipboard()->clear();
    // With an empty scene, no undo history and an empty clipboard, all four items share one state
    // value.
    EXPECT_EQ(states(), (std::vector<int>{3, 3, 3, 3}));
    (void)scene->SaveUndo();
    AddRect(0, 0, 10, 10);
    // An image on the clipboard is enough for Paste to change state, since nothing has been copied
    // from the program itself.
    QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_EQ(states(), (std::vector<int>{0, 3, 0, 0}));
    // After Undo the rectangle is gone: Undo and Copy return to their first value, while Redo
    // becomes available.
    wnd->MenuEdit(ui::EDIT_UNDO);
    EXPECT_EQ(states(), (std::vector<int>{3, 0, 3, 0}));
}

TEST_F(MainWndTest, TheOpenStyleDialogFollowsTheSelection)
{
    NdShape* a = AddRect(0, 0, 40, 40, true);
    NdShape* b = AddRect(100, 0, 140, 40);
    a->outshad.enable = b->outshad.enable = 1;
    a->outshad.opacity = 0.2f;
    b->outshad.opacity = 0.7f;
    // Opened on page 3, the page the selection-change check below expects to stay on.
    QPointer<ui::StyleDlg> dlg = ui::StyleDlg::OpenFor(*scene, wnd.get(), 3);
    Deliver();
    ASSERT_FALSE(dlg.isNull());
    auto* opacity = dynamic_cast<ui::FcSlider*>(dlg->CurrentForm()->Find("opacity"));
    ASSERT_NE(opacity, nullptr);
    // The stored opacity 0.2 is shown on the slider as 20.
    EXPECT_EQ(std::get<int>(opacity->GetValue()), 20);
    // Another object selected while it is open: the window's selection
    // notice reaches the dialog, which shows that object's values.
    a->selected = 0;
    b->selected = 1;
    // The notice is posted and then delivered, as a real selection change would be, instead of
    // being called on the dialog directly.
    ui::Window::PostTo(wnd.get(), ui::WM_SELECTION_CHANGED);
    Deliver();
    EXPECT_EQ(dlg->CurrentPage(), 3);
    EXPECT_EQ(std::get<int>(opacity->GetValue()), 70);
    // Its edits now go to that object.
    opacity->NumberBox()->setText("40");
    EXPECT_FLOAT_EQ(b->outshad.opacity, 0.4f);
    EXPECT_FLOAT_EQ(a->outshad.opacity, 0.2f);
    dlg->EscapeClose();
    Deliver();
}

TEST_F(MainWndTest, ChoosingAMenuItemRunsItsCommand)
{
    wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_BARBTN0 + 1);
    ui::SMenu* edit = wnd->OpenMenu();
    ASSERT_NE(edit, nullptr);
    // A click on "New Shape..." comes back as 1035 with the item's number.
    edit->SendMessage(ui::WM_BTN_CLICK, ui::IDC_MENUITM0 + 1);
    Deliver();
    ASSERT_EQ(scene->objs.size(), 1u);
    EXPECT_EQ(scene->objs[0]->type, ND_SHAPE);
    EXPECT_TRUE(scene->objs[0]->selected);
    // The new shape's first transform entry is 100.
    EXPECT_EQ(scene->objs[0]->transform.m[0], 100.0f);
    // The new shape opens the style dialog with wParam 2, exactly once.
    EXPECT_EQ(wnd->Count(ui::WM_STYLE_DIALOG, 2), 1);
    EXPECT_TRUE(scene->CanUndo());

    // MenuEdit runs the command directly, skipping the menu.
    wnd->MenuEdit(ui::EDIT_NEW_TEXT);
    Deliver();
    ASSERT_EQ(scene->objs.size(), 2u);
    ASSERT_EQ(scene->objs[1]->type, ND_TEXT);
    EXPECT_EQ(static_cast<NdText&>(*scene->objs[1]).text, "New Text Line");
    EXPECT_EQ(scene->activeText, scene->objs[1].get());
    EXPECT_FALSE(scene->objs[0]->selected);
    // A new text asks for the style dialog with wParam 11, while the shape before it used 2.
    EXPECT_EQ(wnd->Count(ui::WM_STYLE_DIALOG, 11), 1);

    wnd->MenuEdit(ui::EDIT_UNDO);
    Deliver();
    EXPECT_EQ(scene->objs.size(), 1u);
    wnd->MenuEdit(ui::EDIT_REDO);
    Deliver();
    EXPECT_EQ(scene->objs.size(), 2u);
    // Redo with nothing to redo does nothing.
    wnd->MenuEdit(ui::EDIT_REDO);
    EXPECT_EQ(scene->objs.size(), 2u);
}

// --- zoom ---------------------------------------------------------------------------------

TEST_F(MainWndTest, ZoomStepsAndTheZoomMenu)
{
    // Direction 0 steps up and 1 steps down. For example 150 up gives 200 and 250 down gives 100;
    // the table also pins both ends, since 10000 up and 1 down stay where they are.
    struct Case {
        int from, direction, to;
    } cases[] = {{100, 0, 200}, {150, 0, 200}, {900, 0, 1000}, {1000, 0, 2000}, {1500, 0, 2000},
                 {9000, 0, 10000}, {10000, 0, 10000}, {100, 1, 90}, {150, 1, 90}, {250, 1, 100},
                 {10, 1, 9}, {1, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ui::ZoomStep(c.from, c.direction), c.to) << c.from << " " << c.direction;

    // The step buttons, then the menu.
    wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_SCALEBTN1);
    EXPECT_EQ(wnd->Zoom(), 200);
    EXPECT_EQ(scene->zoom, 2.0f);
    EXPECT_EQ(wnd->ZoomButton(0).label, "200%");
    wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_SCALEBTN2);
    EXPECT_EQ(wnd->Zoom(), 100);
    // The percentage button opens the zoom menu instead of stepping.
    wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_SCALEBTN0);
    ui::SMenu* menu = wnd->ZoomMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->ItemCount(), 10);
    EXPECT_EQ(menu->ItemAt(2)->Label(), "50%");
    EXPECT_EQ(menu->ItemAt(4)->HasIcon(), wnd->BarBtn(0).HasIcon());  // the check mark on 100%
    EXPECT_FALSE(menu->ItemAt(3)->HasIcon());
    // Choosing item 9 arrives as WM_MENU_ITEM with the item number as wParam and the menu as
    // lParam, and sets 1500%.
    wnd->SendMessage(ui::WM_MENU_ITEM, 9, reinterpret_cast<intptr_t>(menu));
    EXPECT_EQ(wnd->Zoom(), 1500);
    EXPECT_EQ(wnd->ZoomButton(0).label, "1500%");
}

// --- the prompt and project files ---------------------------------------------------------------

TEST_F(MainWndTest, UnsavedChangesPromptHasThreePaths)
{
    // Nothing drawn: no question.
    wnd->MenuFile(ui::FILE_NEW);
    // An empty, unchanged scene lets New go ahead without a prompt.
    EXPECT_EQ(wnd->prompts, 0);

    const std::string path = SavedProject("p.vm4");
    // Opens the file directly, with no dialog.
    ASSERT_TRUE(wnd->OpenProjectFile(path));
    // Opened and unchanged: New asks nothing either.
    EXPECT_EQ(wnd->SavePrompt(), Answer::No);
    EXPECT_EQ(wnd->prompts, 0);

    AddRect(100, 100, 120, 120);
    // Cancel keeps everything.
    wnd->answers = {Answer::Cancel};
    wnd->MenuFile(ui::FILE_NEW);
    // Three objects: the two from the file plus the added rectangle.
    EXPECT_EQ(scene->objs.size(), 3u);
    // No drops the changes.
    wnd->answers = {Answer::No};
    wnd->MenuFile(ui::FILE_NEW);
    EXPECT_TRUE(scene->objs.empty());
    EXPECT_EQ(wnd->View().projectPath, path);  // New keeps the path
    // Two prompts were counted: the Cancel and the No.
    EXPECT_EQ(wnd->prompts, 2);

    // Yes saves to the project's file first.
    AddRect(0, 0, 5, 5);
    wnd->answers = {Answer::Yes};
    wnd->MenuFile(ui::FILE_NEW);
    EXPECT_TRUE(scene->objs.empty());
    NdScene reread;
    ASSERT_TRUE(reread.OpenProject(path));
    // Only the rectangle added after New is written, since New had already emptied the scene.
    EXPECT_EQ(reread.objs.size(), 1u);
}

TEST_F(MainWndTest, YesWhoseSaveIsCancelledKeepsTheChanges)
{
    AddRect(0, 0, 10, 10);
    // With no project path, Yes leads to Save As; the empty savePaths queue cancels it, so New is
    // abandoned.
    wnd->answers = {Answer::Yes};  // and then no file name
    wnd->MenuFile(ui::FILE_NEW);
    EXPECT_EQ(scene->objs.size(), 1u);
    EXPECT_EQ(wnd->dialogTitles, std::vector<std::string>{"Save Project As"});
    EXPECT_TRUE(wnd->View().projectPath.empty());
}

TEST_F(MainWndTest, ClosingTheWindowAsksAndCancelKeepsIt)
{
    // Nothing drawn: the close is accepted without a prompt.
    EXPECT_TRUE(CloseWindow());  // nothing drawn
    AddRect(0, 0, 10, 10);
    // The first close takes Cancel and stays open; the second takes No and closes.
    wnd->answers = {Answer::Cancel, Answer::No};
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(wnd->prompts, 2);
    // Exit asks the same way.
    wnd->answers = {Answer::Cancel};
    // Shown first, so hiding the window on Exit can be observed through isVisible.
    wnd->show();
    wnd->MenuFile(ui::FILE_EXIT);
    EXPECT_TRUE(wnd->isVisible());
    wnd->answers = {Answer::No};
    wnd->MenuFile(ui::FILE_EXIT);
    EXPECT_FALSE(wnd->isVisible());
}

TEST_F(MainWndTest, OpenSetsPathTitleAndSavedCopy)
{
    const std::string path = SavedProject("Logo One.vm4");
    wnd->openPaths = {path};
    // Zoomed to 200 first, so the check below shows that opening resets the zoom to 100.
    wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_SCALEBTN1);
    wnd->MenuFile(ui::FILE_OPEN);
    Deliver();
    EXPECT_EQ(wnd->dialogTitles, std::vector<std::string>{"Open Velmora Project File"});
    EXPECT_EQ(scene->objs.size(), 2u);
    EXPECT_EQ(wnd->View().projectPath, path);
    EXPECT_EQ(wnd->View().projectTitle, "Logo One");
    EXPECT_EQ(wnd->windowTitle().toStdString(), "Velmora: Logo One");
    EXPECT_EQ(wnd->Zoom(), 100);
    EXPECT_FALSE(scene->IsModified());
    // The open posts exactly one WM_AFTER_STYLE with wParam 0 and one WM_REFRESH with wParam 1.
    EXPECT_EQ(wnd->Count(ui::WM_AFTER_STYLE, 0), 1);
    EXPECT_EQ(wnd->Count(ui::WM_REFRESH, 1), 1);
}

TEST_F(MainWndTest, FailedOpenKeepsThePreviousProjectAndSaysSo)
{
    const std::string good = SavedProject("good.vm4");
    ASSERT_TRUE(wnd->OpenProjectFile(good));
    (void)scene->SaveUndo();
    {
        std::ofstream(Path("bad.vm4")) << "not a project";
        std::ofstream(Path("bad.json")) << "{ \"obj\": [ ";
    }
    // Three failures: bytes that are no project, a JSON document cut short, and a file that does
    // not exist.
    for (const std::string name : {"bad.vm4", "bad.json", "missing.vm4"}) {
        // A fresh capture on each pass, so each file's message is checked on its own.
        CapturedMessages seen;
        EXPECT_FALSE(wnd->OpenProjectFile(Path(name)));
        EXPECT_EQ(seen.messages, std::vector<std::string>{"File could not be opened: " + Path(name)});
        EXPECT_EQ(scene->objs.size(), 2u);
        EXPECT_EQ(wnd->View().projectPath, good);
        EXPECT_FALSE(scene->IsModified());
        EXPECT_TRUE(scene->CanUndo());
    }
}

// Inputs that once crashed a reader or reached a critical-error report,
// through the editor's own open path: each opens or says it could not,
// keeping the open project; what opens can be saved, copied and drawn
// without a report (the fixture fails on any).
TEST_F(MainWndTest, HostileProjectsOpenOrFailWithoutAReport)
{
    const std::string good = SavedProject("good.vm4");
    for (const std::string& hostile : WriteHostileProjects(dir.string())) {
        // Reopened on every pass, because a hostile file that does open replaces the project.
        ASSERT_TRUE(wnd->OpenProjectFile(good));
        CapturedMessages seen;
        if (!wnd->OpenProjectFile(hostile)) {
            EXPECT_EQ(seen.messages, std::vector<std::string>{"File could not be opened: " + hostile});
            EXPECT_EQ(scene->objs.size(), 2u) << hostile;
            EXPECT_EQ(wnd->View().projectPath, good) << hostile;
            continue;
        }
        EXPECT_TRUE(seen.messages.empty()) << hostile;
        // What opened is written out, selected, copied and painted through grab, taking it through
        // the saver, the clipboard export and the drawing code.
        EXPECT_TRUE(wnd->SaveProjectTo(Path("resaved.vm4"))) << hostile;
        scene->Select(1);
        wnd->MenuEdit(ui::EDIT_COPY);
        (void)wnd->grab();
    }
}

TEST_F(MainWndTest, SaveProjectWithoutAPathSavesAsAndFailureKeepsThePath)
{
    AddRect(0, 0, 10, 10);
    // Cancelled Save As: the path stays empty.
    wnd->MenuFile(ui::FILE_SAVE);
    EXPECT_EQ(wnd->dialogTitles.back(), "Save Project As");
    EXPECT_TRUE(wnd->View().projectPath.empty());

    // Given without an extension; the saved path gains ".vm4", as the next check shows.
    wnd->savePaths = {Path("first")};
    wnd->MenuFile(ui::FILE_SAVE);
    EXPECT_EQ(wnd->View().projectPath, Path("first.vm4"));
    EXPECT_EQ(wnd->View().projectTitle, "first");
    EXPECT_FALSE(scene->IsModified());
    EXPECT_TRUE(fs::exists(Path("first.vm4")));

    // A save that cannot be written says why and keeps the path and the changes.
    AddRect(20, 20, 30, 30);
    const std::string blocked = Path("first.vm4") + "/inside.vm4";  // a file is not a folder
    wnd->savePaths = {blocked};
    CapturedMessages seen;
    wnd->MenuFile(ui::FILE_SAVE_AS_PROJECT);
    // Exactly one message, and it names the path that failed.
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_NE(seen.messages[0].find(blocked), std::string::npos);
    EXPECT_EQ(wnd->View().projectPath, Path("first.vm4"));
    EXPECT_TRUE(scene->IsModified());
}

TEST_F(MainWndTest, SaveAsWritesEveryFormatAndRemembersTheType)
{
    AddRect(-40, -20, 40, 20);
    // Each case holds the type index picked in the dialog, the name typed, the file actually
    // written, and the first bytes expected in it.
    struct Case {
        int index;
        const char* chosen;
        const char* written;
        std::string head;
    } cases[] = {{1, "a.png", "a.png", "\x89PNG"}, {2, "a.webp", "a.webp", "RIFF"}, {3, "a.svg", "a.svg", "<?xml"},
                 {4, "a.pdf", "a.pdf", "%PDF"},     {5, "a.eps", "a.eps", "%!PS"},   {6, "a.jpg", "a.jpg", "\xFF\xD8\xFF"},
                 // The type, not the name, decides raster or vector.
                 {6, "b.eps", "b.eps.jpg", "\xFF\xD8\xFF"}};
    for (const Case& c : cases) {
        wnd->saveIndex = c.index;
        wnd->savePaths = {Path(c.chosen)};
        wnd->MenuFile(ui::FILE_SAVE_AS);
        std::ifstream in(Path(c.written), std::ios::binary);
        // Reads exactly as many bytes as the expected header, so a short file leaves a mismatch
        // instead of an overread.
        std::string head(c.head.size(), '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, c.head) << c.chosen;
        // After each export the chosen index is stored under "files"/"ext2".
        EXPECT_EQ(AppSettings().GetInt("files", "ext2", 0), c.index);
    }
    // The next Save As offers the type chosen last.
    wnd->saveIndex = 0;
    // saveIndex 0 keeps whatever is offered, so offeredIndex shows the remembered index 6 from the
    // last case.
    wnd->MenuFile(ui::FILE_SAVE_AS);
    EXPECT_EQ(wnd->offeredIndex, 6);
    EXPECT_EQ(wnd->dialogTitles.back(), "Save As...");
}

TEST_F(MainWndTest, ImportAddsAPictureOrSaysTheFileCouldNotBeLoaded)
{
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(Path("red dot.png"))));
    std::ofstream(Path("broken.png")) << "no picture";

    wnd->openPaths = {Path("red dot.png")};
    wnd->MenuFile(ui::FILE_IMPORT);
    ASSERT_EQ(scene->objs.size(), 1u);
    EXPECT_EQ(scene->objs[0]->type, ND_BITMAP);
    // The object is named after the file name without its extension, space kept.
    EXPECT_EQ(scene->objs[0]->name, "red dot");
    EXPECT_FALSE(static_cast<NdBitmap&>(*scene->objs[0]).bmid.empty());

    CapturedMessages seen;
    wnd->openPaths = {Path("broken.png")};
    // The Edit menu's import reads from the same openPaths queue as File's Import.
    wnd->MenuEdit(ui::EDIT_IMPORT);
    EXPECT_EQ(seen.messages, std::vector<std::string>{"File couldn't be loaded: " + Path("broken.png")});
    EXPECT_EQ(scene->objs.size(), 1u);
    reports.clear();  // the picture reader's own step
}

// --- keyboard -------------------------------------------------------------------------------------

TEST_F(MainWndTest, KeyboardTable)
{
    NdShape* a = AddRect(0, 0, 10, 10, true);
    NdShape* b = AddRect(20, 0, 30, 10);
    // No active text, so letter keys with Ctrl act as commands instead of going into a text
    // object.
    scene->activeText = nullptr;

    // Ctrl+D duplicates the selected first object; the copy lands at index 1 and takes the
    // selection.
    Key(Qt::Key_D, Qt::ControlModifier);  // duplicate
    ASSERT_EQ(scene->objs.size(), 3u);
    EXPECT_TRUE(scene->objs[1]->selected);
    Key(Qt::Key_Z, Qt::ControlModifier);  // undo
    EXPECT_EQ(scene->objs.size(), 2u);
    Key(Qt::Key_Y, Qt::ControlModifier);  // redo
    EXPECT_EQ(scene->objs.size(), 3u);

    // SelectAll(0) clears the selection, so only the first object moves.
    scene->SelectAll(0);
    scene->SelectOnly(scene->objs[0].get());
    const NdObj* first = scene->objs[0].get();
    Key(Qt::Key_C, Qt::ControlModifier);  // one step towards the front
    EXPECT_EQ(scene->objs[1].get(), first);
    Key(Qt::Key_F, Qt::ControlModifier);  // and back
    EXPECT_EQ(scene->objs[0].get(), first);

    // Everything selected: Ctrl+G leaves a single group, and Ctrl+U restores the three objects.
    scene->SelectAll(1);
    Key(Qt::Key_G, Qt::ControlModifier);  // group
    ASSERT_EQ(scene->objs.size(), 1u);
    EXPECT_EQ(scene->objs[0]->type, ND_GROUP);
    Key(Qt::Key_U, Qt::ControlModifier);  // ungroup
    EXPECT_EQ(scene->objs.size(), 3u);

    scene->SelectAll(0);
    scene->SelectOnly(scene->objs[2].get());
    // Ctrl+Delete removes the selected object and sends a selection-change notice.
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(scene->objs.size(), 2u);
    EXPECT_GE(wnd->Count(ui::WM_SELECTION_CHANGED, 0), 1);
    scene->SelectOnly(scene->objs[1].get());
    Key(Qt::Key_Delete, Qt::NoModifier);  // plain Delete with no text being typed
    EXPECT_EQ(scene->objs.size(), 1u);

    // Ctrl+S asks for the style dialog with wParam -1.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(wnd->Count(ui::WM_STYLE_DIALOG, -1), 1);
    (void)a;
    (void)b;
}

TEST_F(MainWndTest, AltKeysAndKeysOfOtherWindows)
{
    AddRect(0, 0, 10, 10, true);
    // Alt+R, Alt+T and Alt+U are swallowed; Alt+S saves the selection's style.
    for (int key : {Qt::Key_R, Qt::Key_T, Qt::Key_U}) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::AltModifier);
        // ShortcutKey returns true when the window consumes the key.
        EXPECT_TRUE(wnd->ShortcutKey(key, ui::KeyState{false, false, true}));
    }
    // A key for a window that is not ours is left alone.
    Recorder stranger;
    QKeyEvent e(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    QCoreApplication::sendEvent(&stranger, &e);
    EXPECT_EQ(scene->objs.size(), 1u);
}

// --- clipboard --------------------------------------------------------------------------------

TEST_F(MainWndTest, CopyAndPasteWithinTheProgram)
{
    AddRect(-20, -10, 20, 10, true);
    AddRect(40, 0, 60, 20);
    wnd->MenuEdit(ui::EDIT_COPY);
    // The copy puts three forms on the clipboard: the program's private block, SVG and PNG.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kClipboardMimeType));
    EXPECT_TRUE(data->hasFormat("image/svg+xml"));
    EXPECT_TRUE(data->data("image/svg+xml").contains("<svg"));
    const QImage png = QImage::fromData(data->data("image/png"), "PNG");
    // The selection only (40 x 20 and an edge for smoothing), at scale 1.
    EXPECT_GE(png.width(), 40);
    EXPECT_LT(png.width(), 50);
    // Pixel (20, 10) lies inside the rectangle and is fully opaque.
    EXPECT_EQ(QColor(png.pixel(20, 10)).alpha(), 255);

    // Paste prefers the private block: the copy is appended last and selected, and the original
    // loses the selection.
    wnd->MenuEdit(ui::EDIT_PASTE);
    ASSERT_EQ(scene->objs.size(), 3u);
    EXPECT_TRUE(scene->objs[2]->selected);
    EXPECT_FALSE(scene->objs[0]->selected);
    EXPECT_TRUE(scene->objs[2]->Equals(*scene->objs[0]) || scene->objs[2]->type == scene->objs[0]->type);
    wnd->MenuEdit(ui::EDIT_UNDO);
    // The paste is a single undo step.
    EXPECT_EQ(scene->objs.size(), 2u);
}

TEST_F(MainWndTest, PastingAPlainPictureMakesABitmapObject)
{
    QImage picture(8, 5, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 255));
    // setMimeData below hands this object to the clipboard, which takes ownership, so it is not
    // deleted here.
    auto* data = new QMimeData;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    data->setData("image/png", png);
    QGuiApplication::clipboard()->setMimeData(data);
    // A plain PNG with no private block is enough for CanPaste.
    EXPECT_TRUE(wnd->CanPaste());
    wnd->MenuEdit(ui::EDIT_PASTE);
    ASSERT_EQ(scene->objs.size(), 1u);
    EXPECT_EQ(scene->objs[0]->type, ND_BITMAP);
    EXPECT_EQ(scene->objs[0]->name, "image from clipboard");
    float scale = 0;
    // The pasted picture is kept in the shared bitmap store under the object's bmid; the stored
    // size matches the 8 x 5 source.
    const SImage* stored = StBase::bitman.GetBitmap(static_cast<NdBitmap&>(*scene->objs[0]).bmid, &scale);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->w, 8);
    EXPECT_EQ(stored->h, 5);

    // A damaged private block pastes nothing and says so.
    auto* bad = new QMimeData;
    // The private block takes priority over anything else, so the damaged one yields the
    // invalid-clipboard message and no object.
    bad->setData(kClipboardMimeType, QByteArray("garbage"));
    QGuiApplication::clipboard()->setMimeData(bad);
    CapturedMessages seen;
    wnd->MenuEdit(ui::EDIT_PASTE);
    EXPECT_EQ(seen.messages, std::vector<std::string>{kInvalidClipboardText});
    EXPECT_EQ(scene->objs.size(), 1u);
}

// --- dropped files, recent projects, autosave ----------------------------------------------------

TEST_F(MainWndTest, DroppedFilesOpenOrImport)
{
    const std::string project = SavedProject("dropped.vm4");
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString(Path("pic.png"))));
    // Each drop carries a single file URL; the window decides by the file whether to open it as a
    // project or import it.
    auto drop = [&](const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDropEvent e(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Qt hands a drop only to a window under a running drag: straight to the handler.
        static_cast<QObject*>(wnd.get())->event(&e);
    };
    // A project file replaces the scene and sets the path; a picture is added to it as a bitmap,
    // making three objects.
    drop(project);
    EXPECT_EQ(scene->objs.size(), 2u);
    EXPECT_EQ(wnd->View().projectPath, project);
    drop(Path("pic.png"));
    ASSERT_EQ(scene->objs.size(), 3u);
    EXPECT_EQ(scene->objs[2]->type, ND_BITMAP);
}

TEST_F(MainWndTest, RecentProjectsKeepTheLastEightThatStillExist)
{
    // Ten projects opened in order; the list keeps the newest first and only eight, so r9 leads
    // and r2 is last.
    for (const char* name : {"r0.vm4", "r1.vm4", "r2.vm4", "r3.vm4", "r4.vm4", "r5.vm4", "r6.vm4", "r7.vm4",
                             "r8.vm4", "r9.vm4"})
        ASSERT_TRUE(wnd->OpenProjectFile(SavedProject(name)));
    std::vector<std::string> recent = wnd->RecentProjects();
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(recent[0], Path("r9.vm4"));
    EXPECT_EQ(recent[7], Path("r2.vm4"));
    // Files that no longer exist are dropped when the list is read, leaving seven.
    fs::remove(Path("r5.vm4"));
    recent = wnd->RecentProjects();
    EXPECT_EQ(recent.size(), 7u);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), Path("r5.vm4")), 0);

    // They stand in the File menu and open from there.
    wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_BARBTN0);
    ui::SMenu* file = wnd->OpenMenu();
    ASSERT_NE(file->GetItem(ui::FILE_RECENT0 + 1), nullptr);
    // Entries are labelled with their position from 1 and the file name; with r5 gone, the second
    // entry is r8.
    EXPECT_EQ(file->GetItem(ui::FILE_RECENT0 + 1)->Label(), "2 r8.vm4");
    // Choosing the entry opens that project.
    wnd->SendMessage(ui::WM_MENU_ITEM, ui::FILE_RECENT0 + 1, reinterpret_cast<intptr_t>(file));
    EXPECT_EQ(wnd->View().projectPath, Path("r8.vm4"));
}

TEST_F(MainWndTest, AutosaveWritesARecoveryFileThatBringsTheWorkBack)
{
    const std::string user = SavedProject("mine.vm4");
    ASSERT_TRUE(wnd->OpenProjectFile(user));
    const auto userBytes = fs::file_size(user);
    AddRect(100, 100, 150, 150);
    wnd->Autosave();
    const std::string recovery = MainWnd::RecoveryPath();
    // The recovery file sits two folders below the config folder set in SetUp through
    // XDG_CONFIG_HOME.
    EXPECT_EQ(fs::path(recovery).parent_path().parent_path(), dir / "config");
    ASSERT_TRUE(fs::exists(recovery));
    EXPECT_EQ(fs::file_size(user), userBytes);  // never over the user's file
    EXPECT_TRUE(scene->IsModified());           // nor does it count as saved

    // While this run goes on, a second copy of the program leaves the file alone.
    {
        NdScene other;
        ScriptedWnd second(other);
        reports.clear();
        // With the first window still alive, a second window declines to offer the file and leaves
        // it in place.
        EXPECT_FALSE(second.OfferRecovery());
        EXPECT_TRUE(fs::exists(recovery));
    }

    // The run ends without closing (a crash); the next start offers the file.
    wnd.reset();
    scene = std::make_unique<NdScene>();
    wnd = std::make_unique<ScriptedWnd>(*scene);
    reports.clear();
    // recover is true, so the offer is accepted: the two saved rectangles plus the autosaved one
    // return, the user's path is restored, and the work still counts as unsaved.
    EXPECT_TRUE(wnd->OfferRecovery());
    EXPECT_EQ(scene->objs.size(), 3u);
    EXPECT_EQ(wnd->View().projectPath, user);
    EXPECT_TRUE(scene->IsModified());

    // A save deletes it; so does a clean close.
    wnd->MenuFile(ui::FILE_SAVE);
    EXPECT_FALSE(fs::exists(recovery));
    NdScene reread;
    ASSERT_TRUE(reread.OpenProject(user));
    EXPECT_EQ(reread.objs.size(), 3u);
    AddRect(0, 0, 1, 1);
    wnd->Autosave();
    ASSERT_TRUE(fs::exists(recovery));
    // No at the close prompt: the window closes and the recovery file is removed.
    wnd->answers = {Answer::No};
    EXPECT_TRUE(CloseWindow());
    EXPECT_FALSE(fs::exists(recovery));
}

// --- layout ---------------------------------------------------------------------------------------

TEST_F(MainWndTest, LayoutAtInterfaceScaleOneAndOneAndAHalf)
{
    struct Case {
        float scale;
        // The bar button, the zoom button, its two step buttons and the canvas rectangle expected
        // at a 1000 x 700 window.
        QRect button1, zoom, zoomIn, zoomOut, canvas;
    } cases[] = {
        {1.0f, QRect(105, 5, 100, 30), QRect(330, 5, 70, 30), QRect(400, 5, 15, 15), QRect(400, 20, 15, 15),
         QRect(20, 60, 960, 620)},
        {1.5f, QRect(155, 7, 150, 46), QRect(495, 7, 105, 46), QRect(600, 7, 23, 23), QRect(600, 30, 23, 23),
         QRect(20, 80, 960, 600)},
    };
    wnd->show();
    const float saved = UiText::interfaceScale;
    for (const Case& c : cases) {
        UiText::interfaceScale = c.scale;
        // A resize to the current size sends no resize event, so the window first moves to 1001
        // and then back to 1000, relaying out at the new scale.
        wnd->resize(1001, 700);
        wnd->resize(1000, 700);
        EXPECT_EQ(wnd->BarBtn(1).geometry(), c.button1) << c.scale;
        EXPECT_EQ(wnd->ZoomButton(0).geometry(), c.zoom) << c.scale;
        EXPECT_EQ(wnd->ZoomButton(1).geometry(), c.zoomIn) << c.scale;
        EXPECT_EQ(wnd->ZoomButton(2).geometry(), c.zoomOut) << c.scale;
        EXPECT_EQ(wnd->View().geometry(), c.canvas) << c.scale;
    }
    // The interface scale is global, so it is restored before the other checks and tests.
    UiText::interfaceScale = saved;
    EXPECT_EQ(wnd->minimumSize(), QSize(750, 500));
    // A resize below the minimum is clamped to 750 x 500.
    wnd->resize(300, 200);
    EXPECT_EQ(wnd->size(), QSize(750, 500));
}

}  // namespace

// --- a user's session from start to close ---------------------------------------------------------

namespace {

// Runs one user session through menus and keys, on top of the same per-test fixture.
class StoryTest : public MainWndTest {
protected:
    // Runs once for the suite; the font is added only where the file exists, and the story skips
    // itself when no face was loaded.
    static void SetUpTestSuite()
    {
        // A face for the text, where the system has one.
        for (const char* face : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
            if (fs::exists(face))
                (void)FtLib::AddFont(face, false, -1);
    }
    static void TearDownTestSuite() { FtLib::FreeFt(); }

    // Finds the text item carrying the given number and clicks it by its position, since menu
    // clicks are addressed by index; a missing item is reported instead of clicking the wrong one.
    void Choose(int bar, int item)
    {
        wnd->SendMessage(ui::WM_BTN_CLICK, ui::IDC_BARBTN0 + bar);
        ui::SMenu* menu = wnd->OpenMenu();
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < menu->ItemCount(); ++i)
            if (menu->ItemAt(i)->Number() == item && menu->ItemAt(i)->ItemKind() == ui::MenuButton::kText) {
                menu->SendMessage(ui::WM_BTN_CLICK, ui::IDC_MENUITM0 + i);
                Deliver();
                return;
            }
        ADD_FAILURE() << "no item " << item;
    }
    // Each character is sent as its own key press with Key_unknown and the character as its text,
    // as typed input arrives.
    void Type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&wnd->View(), &e);
        }
        Deliver();
    }
};

TEST_F(StoryTest, MakeSaveExportCloseAndOpenAgain)
{
    if (FtLib::FontCount() == 0)
        GTEST_SKIP() << "no font face to lay the text out with";
    wnd->show();
    // Started without a project, the template library opens; the user picks
    // the first template (the templates are built beside this program).
    const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    // The template library looks beside exe_path; it is restored right after the library closes.
    const std::string savedExePath = StBase::exe_path;
    StBase::exe_path = exeDir.string();
    bool picked = false;
    // The library runs its own event loop: the pick happens from a timer there.
    QTimer pick;
    // Polls the top-level widgets every 20 ms for a running library; the timer stops first so it
    // never picks twice, then the dialog ends as Opened or Cancel depending on the pick.
    QObject::connect(&pick, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* lib = dynamic_cast<ui::RoTmpLib*>(w); lib && lib->IsRunning()) {
                pick.stop();
                picked = lib->OpenTemplate(0);
                lib->EndDialog(picked ? ui::RoTmpLib::Result::Opened : ui::RoTmpLib::Result::Cancel);
            }
    });
    pick.start(20);
    // Lets the override call the real library instead of declining it.
    wnd->useLibrary = true;
    // Posted with lParam 1, and Deliver runs it, including the library's own event loop, until the
    // timer ends the dialog.
    wnd->PostMessage(ui::WM_FILE_COMMAND, ui::FILE_TEMPLATES, 1);
    Deliver();
    pick.stop();
    StBase::exe_path = savedExePath;
    // The window is enabled again once the library has closed.
    EXPECT_TRUE(wnd->isEnabled());
    EXPECT_EQ(wnd->Count(ui::WM_REFRESH, 1), 1);
    reports.clear();  // faces the template names that this machine lacks
    NdText* text = nullptr;
    for (const auto& child : scene->objs)
        if (child->type == ND_TEXT && !text)
            text = static_cast<NdText*>(child.get());
    // Without a picked template or a text object in it, a new text object is made.
    if (!picked || !text) {
        // No templates built here: a new text stands in for the template's.
        Choose(1, ui::EDIT_NEW_TEXT);
        text = static_cast<NdText*>(scene->objs.back().get());
    }
    // Counts before the edits, so later checks are relative to whatever the template held.
    const size_t before = scene->objs.size();

    // Its text changes by typing.
    scene->SelectAll(0);
    // Selecting only the text and making it active sends the typed key into it, not to the
    // shortcuts.
    scene->SelectOnly(text);
    scene->ChooseActiveText(true);
    ASSERT_EQ(scene->activeText, text);
    // The caret goes to the end, so the typed "!" is appended.
    text->SetCaretToEnd();
    const std::string typed = text->text + "!";
    Type("!");
    EXPECT_EQ(text->text, typed);

    Choose(1, ui::EDIT_NEW_SHAPE);
    ASSERT_EQ(scene->objs.size(), before + 1);
    Choose(1, ui::EDIT_UNDO);
    EXPECT_EQ(scene->objs.size(), before);
    Choose(1, ui::EDIT_REDO);
    ASSERT_EQ(scene->objs.size(), before + 1);
    // After Redo the new shape is again the selection, so Copy then Paste adds a second shape.
    Choose(1, ui::EDIT_COPY);  // the new shape is the selection
    Choose(1, ui::EDIT_PASTE);
    ASSERT_EQ(scene->objs.size(), before + 2);
    // A click on empty canvas drops the selection (it is saved with the project).
    Mouse(wnd->View(), QEvent::MouseButtonPress, 2, 2);
    Mouse(wnd->View(), QEvent::MouseButtonRelease, 2, 2);
    EXPECT_FALSE(scene->selected);
    wnd->savePaths = {Path("story.vm4")};
    Choose(0, ui::FILE_SAVE_AS_PROJECT);
    EXPECT_EQ(wnd->windowTitle().toStdString(), "Velmora: story");
    // The scene as saved, kept to compare with the project when it is reopened.
    NdSceneHolder saved;
    scene->CopyTo(saved);
    // Index 1 is the type whose export was checked above to start with the PNG header; the file
    // must load as an image.
    wnd->saveIndex = 1;
    wnd->savePaths = {Path("story.png")};
    Choose(0, ui::FILE_SAVE_AS);
    const QImage png(QString::fromStdString(Path("story.png")));
    EXPECT_FALSE(png.isNull());

    // A change, then closing: Cancel keeps the window, No closes it.
    Choose(1, ui::EDIT_NEW_SHAPE);
    wnd->answers = {Answer::Cancel, Answer::No};
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(CloseWindow());
    // The window goes before the scene it was built on.
    wnd.reset();
    scene.reset();

    // The next start with the saved project shows what was saved.
    scene = std::make_unique<NdScene>();
    wnd = std::make_unique<ScriptedWnd>(*scene);
    reports.clear();
    ASSERT_TRUE(wnd->OpenProjectFile(Path("story.vm4")));
    // The reopened project equals the copy taken right after saving, and opens unmodified.
    EXPECT_TRUE(scene->Equals(saved));
    EXPECT_FALSE(scene->IsModified());
}

}  // namespace
