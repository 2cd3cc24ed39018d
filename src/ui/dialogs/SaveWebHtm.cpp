/*
 * Builds the HTML that places an exported image on a web page, plus an advice text, and shows both
 * in a small dialog with Copy and Close. WebSnippet passes each file name through UrlOfFile and
 * then HtmlEscape, in that order, before putting it into an attribute. The dialog computes the
 * snippet once in its initializer, and Copy always copies that stored string.
 */
#include "ui/dialogs/SaveWebHtm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

// Works byte by byte. Every escaped character is ASCII, so multibyte UTF-8 sequences pass through
// untouched. The single pass writes into a new string, so nothing gets escaped twice: `a"b&c`
// becomes `a&quot;b&amp;c`.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    // Only a lower bound, since each escape grows the output.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Letters, digits, "-", ".", "_", "~" and the listed characters stay as they are; everything else
// is percent-encoded, including "/": "my logo,v2.png" becomes "my%20logo%2Cv2.png". "&" and "'"
// stay here and are escaped afterwards by HtmlEscape.
std::string UrlOfFile(const std::string& file)
{
    // Sub-delimiters stay readable, except the comma, which separates the
    // candidates of a srcset.
    return QUrl::toPercentEncoding(QString::fromStdString(file), "!$&'()*+;=:@").toStdString();
}

std::string WebSnippet(const std::string& ext, const std::string& file, const std::string& fallback, int width,
                       int height)
{
    // The same 1x size attributes go on the <img>, whether it stands alone or inside <picture>.
    const std::string size = " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
    // Only the exact string "webp" selects <picture>. The fallback is the <img> source, which
    // browsers use when they skip the WebP <source>.
    if (ext == "webp")
        return "<picture><source srcset=\"" + HtmlEscape(UrlOfFile(file)) + "\" type=\"image/webp\"><img src=\"" +
               HtmlEscape(UrlOfFile(fallback)) + "\" alt=\"Website Vazo\"" + size + "></picture>";
    return "<img src=\"" + HtmlEscape(UrlOfFile(file)) + "\" alt=\"Website Vazo\"" + size + ">";
}

std::string WebAdvice(const std::string& ext, const std::string& file, const std::string& fallback, int width,
                      int height)
{
    // Uses the raw file names, since this text is shown as plain text rather than inserted into
    // markup.
    if (ext == "webp")
        return "We've saved " + file + " and a fallback PNG for older browsers: " + fallback +
               ". Please use html code above on your webpage to be sure that older browsers correctly displays your "
               "image";
    return "Please set correct image width (" + std::to_string(width) + "px) and height (" + std::to_string(height) +
           "px) on your Web page\n\nVazo can be blurry or too large otherwise!";
}

// The snippet is fixed here: edits made later in the field never reach snippet_.
SaveWebHtm::SaveWebHtm(const std::string& ext, const std::string& file, const std::string& fallback, int width,
                       int height, QWidget* parent)
    : QDialog(parent), snippet_(WebSnippet(ext, file, fallback, width, height))
{
    setWindowTitle(QStringLiteral("HTML Code for Your Web Page"));
    field_ = new QPlainTextEdit(QString::fromStdString(snippet_), this);
    field_->setMinimumSize(460, 90);
    advice_ = new QLabel(QString::fromStdString(WebAdvice(ext, file, fallback, width, height)), this);
    advice_->setWordWrap(true);
    advice_->setTextFormat(Qt::PlainText);  // file names are not markup
    copy_ = new QPushButton(QStringLiteral("Copy"), this);
    // Copy is the dialog's default button.
    copy_->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field_);
    layout->addWidget(advice_);
    layout->addLayout(buttons);
    // The generated code, not later edits in the field.
    connect(copy_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(QString::fromStdString(snippet_)); });
    // Close rejects the dialog; no path here accepts it.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace ui
