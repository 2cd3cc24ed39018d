// Web pages and the help page go to the desktop's URL handler; a failure
// says which site to visit.
#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "scene/StBase.h"
#include "ui/platform/WebPages.h"

namespace {

namespace fs = std::filesystem;

// Each test swaps in a URL opener that records every URL instead of launching anything. TearDown
// puts the earlier opener and `StBase::exe_path` back, so other tests see them unchanged.
class WebPagesTest : public UiTest {
protected:
    // URLs the recording opener received, in call order; tests clear it before each call they
    // count.
    std::vector<QUrl> opened;
    // What the recording opener reports back; setting it false makes an open count as failed.
    bool succeed = true;
    ui::UrlOpener previous;
    std::string previousExe;

    void SetUp() override
    {
        UiTest::SetUp();
        // The lambda captures `this`, so it must not stay installed past this fixture; TearDown
        // restores `previous` before the base tear-down runs.
        previous = ui::SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return succeed;
        });
        // Saved because the help test points `exe_path` at a temporary folder.
        previousExe = StBase::exe_path;
    }
    void TearDown() override
    {
        ui::SetUrlOpener(previous);
        StBase::exe_path = previousExe;
        UiTest::TearDown();
    }
};

TEST_F(WebPagesTest, PagesHaveTheirAddressesAndAFailureNamesTheSite)
{
    struct Row {
        const char* page;
        const char* url;
    };
    // Each row pairs a page name with the expected address in fully encoded form. The last row
    // shows that '&' and '=' in a name are percent-escaped, not passed on as query syntax.
    for (const Row& row : {Row{"home", "https://velmora.org/velgo.php?page=home&ref=velmora-0.1"},
                           Row{"last", "https://velmora.org/velgo.php?page=last&ref=velmora-0.1"},
                           Row{"help", "https://velmora.org/velgo.php?page=help&ref=velmora-0.1"},
                           Row{"webp", "https://velmora.org/art/webp-png-svg-vazo.php?ref=velmora-0.1"},
                           // A name is never more than one query value.
                           Row{"a&b=c", "https://velmora.org/velgo.php?page=a%26b%3Dc&ref=velmora-0.1"}}) {
        SCOPED_TRACE(row.page);
        // Cleared per row so the size check counts only this row's call.
        opened.clear();
        EXPECT_TRUE(ui::OpenWebPageInBrowser(row.page));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded).toStdString(), row.url);
    }

    // With the opener failing, the call must return false and show exactly one message naming the
    // site.
    succeed = false;
    CapturedMessages messages;
    EXPECT_FALSE(ui::OpenWebPageInBrowser("home"));
    EXPECT_EQ(messages.messages, std::vector<std::string>{"Please visit VELMORA.ORG website"});
}

TEST_F(WebPagesTest, HelpOpensTheShippedPageElseTheHelpWebPage)
{
    // TempDir can keep files between runs, so the removal below makes the first half start without
    // a shipped page.
    const fs::path folder = fs::path(::testing::TempDir()) / "webpages_help";
    fs::create_directories(folder / "help");
    fs::remove(folder / "help" / "velmora.html");
    // The shipped help page is looked for under `exe_path`/help, as the two halves of this test
    // show.
    StBase::exe_path = folder.string();

    // Not shipped: the web site's help page.
    EXPECT_TRUE(ui::OpenHelpPage());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), ui::WebPageUrl("help"));

    // Once the file exists, the same call opens the local file instead of the web address.
    std::ofstream(folder / "help" / "velmora.html") << "<html></html>";
    opened.clear();
    EXPECT_TRUE(ui::OpenHelpPage());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), (folder / "help" / "velmora.html").string());
}

TEST_F(WebPagesTest, ShippedHelpPageDescribesEveryMenuCommand)
{
    const fs::path page = fs::path(VM_SOURCE_DIR) / "data-src" / "help" / "velmora.html";
    std::ifstream in(page);
    // Stops here when the source-tree page is missing, so the search below never runs on empty
    // text.
    ASSERT_TRUE(in) << page;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* command :
         {"Save As...", "Save for Web...", "Save for Print...", "Template Library...", "New...", "Open Project...",
          "Save Project", "Save Project As...", "Import...", "Print...", "Print Setup...", "Exit", "New Text...",
          "New Shape...", "Import Image...", "Undo", "Redo", "Copy", "Paste", "Image Options...", "Help...",
          "Install Additional Fonts...", "Velmora Home Page...", "Check for Updates...", "About Velmora...",
          "Ctrl+Z", "Ctrl+Y", "Ctrl+D", "Ctrl+Del", "Ctrl+C", "Ctrl+F", "Ctrl+G", "Ctrl+U", "Ctrl+S", "Alt+S",
          "Edit Styles...", "Edit Text...", "Group", "Ungroup", "Bring to Front", "Send to Back", "Center",
          "Background...", "Select All...", "New Blank Project...", "Load Saved Project...", "Are You Sure?"})
        EXPECT_NE(text.find(command), std::string::npos) << command;
}

}  // namespace
