// InstallFonts: picks an installed system font, a style and a character set,
// previews it and adds it to the program's font library. Added fonts are
// registered in the settings ("wFonts", "wFont%d") and load at every start.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ui {

class FontPreviewWnd;

inline constexpr const char* kFontNotSupportedText = "The font and/or charset is not supported: ";
inline constexpr const char* kFontPresentText = "The font is already installed: ";
inline constexpr int kMaxListedFonts = 10000;

class InstallFonts : public QDialog {
    Q_OBJECT
public:
    explicit InstallFonts(QWidget* parent = nullptr);

    QListWidget* FontList() const { return list_; }
    QLabel* ListLabel() const { return listLabel_; }
    QComboBox* StyleList() const { return style_; }
    QComboBox* CharsetList() const { return charset_; }
    QLineEdit* TestString() const { return test_; }
    QLabel* PreviewLabel() const { return previewLabel_; }
    FontPreviewWnd* Preview() const { return preview_; }
    QPushButton* InstallButton() const { return install_; }

    void Refresh(bool enumerate);
    void Install();

private:
    std::string SelectedName() const;

    QListWidget* list_;
    QLabel* listLabel_;
    QComboBox* style_;
    QComboBox* charset_;
    QLineEdit* test_;
    QLabel* previewLabel_;
    FontPreviewWnd* preview_;
    QPushButton* install_;
    std::vector<std::string> swfont;
};

}  // namespace ui
