// The product's web pages and the help page, opened in the user's browser
// through the desktop's URL handler (QDesktopServices).
//
// Page addresses: site + "/velgo.php?page=<name>&ref=<version>", except
// "webp": site + "/art/webp-png-svg-vazo.php?ref=<version>". Pages in use:
// "help", "home", "last" (updates), "webp" (format notes of Save for Web).
// A page that cannot be handed to a browser shows "Please visit " + the
// site's host in capitals + " website".
#pragma once

#include <QUrl>
#include <functional>
#include <string>

namespace ui {

// Hands a URL to the desktop; false when nothing could open it. Replaceable
// so that tests need no browser.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener SetUrlOpener(UrlOpener opener);

// The address of a page; an empty page name gives the site's home address.
std::string WebPageUrl(const std::string& page);
// "Please visit VELMORA.ORG website".
std::string VisitMessage();
// Opens the page; on failure shows VisitMessage(). False on failure.
bool OpenWebPageInBrowser(const std::string& page);

// The help page shipped beside the program's data: exe_path + "/help/velmora.html".
std::string HelpPagePath();
// Opens the help page; when it is missing or cannot be opened, the "help"
// web page instead (which shows the visit message if that fails too).
bool OpenHelpPage();

}  // namespace ui
