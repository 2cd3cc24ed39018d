/*
 * Builds the product's page addresses and opens them, or the local help page, through a
 * replaceable opener that defaults to QDesktopServices::openUrl. When opening fails, the user gets
 * the visit message instead.
 */
#include "ui/platform/WebPages.h"

#include <QDesktopServices>
#include <cctype>
#include <filesystem>

#include "base/Check.h"
#include "base/Messages.h"
#include "scene/StBase.h"
#include "ui/platform/ResManager.h"

namespace ui {

namespace {

UrlOpener& Opener()
{
    static UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// "Velmora 0.1" -> "velmora-0.1": the referrer names the program and its version.
std::string Referrer()
{
    std::string ref = kVersionLabel;
    for (char& c : ref)
        c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ref;
}

}  // namespace

UrlOpener SetUrlOpener(UrlOpener opener)
{
    UrlOpener previous = Opener();
    // An empty opener puts the default back, so Opener() is never left empty.
    Opener() = opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return previous;
}

std::string WebPageUrl(const std::string& page)
{
    const std::string site = kProductSite;
    if (page == "webp")
        return site + "/art/webp-png-svg-vazo.php?ref=" + Referrer();
    // The names are the program's own; percent-encoding keeps any other
    // text from changing the query.
    const QByteArray name = QUrl::toPercentEncoding(QString::fromStdString(page));
    return site + "/velgo.php?page=" + name.toStdString() + "&ref=" + Referrer();
}

std::string VisitMessage()
{
    // The host is taken from the site address, so the message follows kProductSite.
    const QString host = QUrl(QString::fromUtf8(kProductSite)).host().toUpper();
    return "Please visit " + host.toStdString() + " website";
}

bool OpenWebPageInBrowser(const std::string& page)
{
    // The opener's answer alone decides success; the message appears only when it returns false.
    if (Opener()(QUrl(QString::fromStdString(WebPageUrl(page)))))
        return true;
    ShowMessage(VisitMessage());
    return false;
}

std::string HelpPagePath() { return StBase::exe_path + "/help/velmora.html"; }

bool OpenHelpPage()
{
    const std::string path = HelpPagePath();
    std::error_code ec;
    // The error_code overload turns a failed check into false rather than an exception, so an
    // unreadable path falls through to the web page.
    if (std::filesystem::is_regular_file(path, ec) && Opener()(QUrl::fromLocalFile(QString::fromStdString(path))))
        return true;
    return OpenWebPageInBrowser("help");
}

}  // namespace ui
