// SaveWebHtm: the window after a web export with the HTML code that shows the
// picture on a page, an advice line, and Copy (the code to the clipboard as
// text). File names go in as URLs and every attribute value is HTML-escaped,
// so names with blanks, quotes, ampersands or angle brackets cannot break the
// markup.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// The characters & < > " ' as character references.
std::string HtmlEscape(const std::string& text);
// A file name as a relative URL: blanks, commas, quotes, angle brackets,
// percent signs and non-ASCII bytes percent-encoded (a blank or comma would
// split a srcset entry).
std::string UrlOfFile(const std::string& file);
// The snippet: an <img> element, or for "webp" a <picture> element with the
// WebP source and the PNG fallback.
std::string WebSnippet(const std::string& ext, const std::string& file, const std::string& fallback, int width,
                       int height);
std::string WebAdvice(const std::string& ext, const std::string& file, const std::string& fallback, int width,
                      int height);

class SaveWebHtm : public QDialog {
    Q_OBJECT
public:
    SaveWebHtm(const std::string& ext, const std::string& file, const std::string& fallback, int width, int height,
               QWidget* parent = nullptr);

    const std::string& Snippet() const { return snippet_; }
    QPlainTextEdit* SnippetField() const { return field_; }
    QLabel* Advice() const { return advice_; }
    QPushButton* CopyButton() const { return copy_; }

private:
    std::string snippet_;
    QPlainTextEdit* field_;
    QLabel* advice_;
    QPushButton* copy_;
};

}  // namespace ui
