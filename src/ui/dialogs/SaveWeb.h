// SaveWeb: export for a web page: format (WebP with a PNG fallback, PNG, SVG
// or JPEG), a HI-DPI factor and the transparent background; after a raster
// export the HTML code window follows. Choices are kept in section "saveweb".
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class NdScene;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace ui {

class LinkCtrl;
class SaveWebHtm;

enum WebFormat : int { WEB_WEBP = 0, WEB_PNG = 1, WEB_SVG = 2, WEB_JPEG = 3 };

// The fallback PNG beside a WebP file: the path less its extension, then "_fb.png".
std::string FallbackPath(const std::string& path);
// The file's title (name without extension) followed by "_fb.png".
std::string FallbackName(const std::string& path);

class SaveWeb : public QDialog {
    Q_OBJECT
public:
    // `openWebPage` opens a named help page (the main window's OpenWebPage).
    SaveWeb(NdScene& scene, QWidget* parent = nullptr, std::function<void(const char*)> openWebPage = {});

    QComboBox* FormatList() const { return format_; }
    QComboBox* DpiList() const { return dpi_; }
    QCheckBox* TransparentBox() const { return transparent_; }
    LinkCtrl* Link() const { return link_; }
    QPushButton* SaveButton() const { return save_; }

    // Test seam: runs instead of showing the HTML code window.
    std::function<void(SaveWebHtm&)> snippetShown;

    void accept() override;

private:
    void Enable();

    NdScene& scene_;
    std::function<void(const char*)> openWebPage_;
    LinkCtrl* link_;
    QComboBox* format_;
    QComboBox* dpi_;
    QCheckBox* transparent_;
    QPushButton* save_;
};

}  // namespace ui
