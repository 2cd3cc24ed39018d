/*
 * Runs a dialog that lists system font families for a chosen character set, previews one in a
 * chosen style and test string, and installs it. Refresh(true) re-enumerates the families into
 * swfont and the list; Refresh(false) only reloads the selected family through FtLib::AddFont and
 * repaints the preview. Install loads nothing itself: it checks and installs FtLib's temporary
 * font, then records the family, style and character set in numbered sections of the application
 * settings.
 */
#include "ui/dialogs/InstallFonts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Messages.h"
#include "base/Settings.h"
#include "fonts/FtLib.h"
#include "fonts/SystemFonts.h"
#include "ui/dialogs/FontPreviewWnd.h"
#include "ui/dialogs/FontProgress.h"

namespace ui {
namespace {

// Style indexes follow the Style list: 2 and 3 are bold (weight 700, else 400) and 1 and 3 are
// italic, so style 3 gives a bold italic request.
SystemFontRequest Request(const std::string& face, int style, int charset)
{
    SystemFontRequest r;
    r.faceName = face;
    r.weight = style >= 2 ? 700 : 400;
    r.italic = style == 1 || style == 3;
    r.charSet = charset;
    return r;
}

}  // namespace

InstallFonts::InstallFonts(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Install Additional Fonts"));
    listLabel_ = new QLabel(this);
    list_ = new QListWidget(this);
    list_->setMinimumWidth(220);
    style_ = new QComboBox(this);
    style_->addItems({QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"),
                      QStringLiteral("Bold Italic")});
    charset_ = new QComboBox(this);
    for (const CharsetChoice& c : kCharsetChoices)
        charset_->addItem(QString::fromLatin1(c.text));
    test_ = new QLineEdit(QStringLiteral("Custom Test String"), this);
    previewLabel_ = new QLabel(this);
    preview_ = new FontPreviewWnd(this);
    install_ = new QPushButton(QStringLiteral("Install"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);

    auto* left = new QVBoxLayout;
    left->addWidget(listLabel_);
    left->addWidget(list_, 1);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Style:"), this), 0, 0);
    grid->addWidget(style_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Character set:"), this), 1, 0);
    grid->addWidget(charset_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Test string:"), this), 2, 0);
    grid->addWidget(test_, 2, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(grid);
    right->addWidget(previewLabel_);
    right->addWidget(preview_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(install_);
    buttons->addWidget(close);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    // Indexes are set before any signal is connected, so the single Refresh(true) below does the
    // first listing.
    style_->setCurrentIndex(0);
    charset_->setCurrentIndex(0);
    Refresh(true);

    // Only a character set change re-enumerates; changes to the style, the test text or the
    // selection just reload the preview.
    connect(charset_, &QComboBox::currentIndexChanged, this, [this] { Refresh(true); });
    connect(style_, &QComboBox::currentIndexChanged, this, [this] { Refresh(false); });
    connect(test_, &QLineEdit::textChanged, this, [this] { Refresh(false); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { Refresh(false); });
    connect(install_, &QPushButton::clicked, this, &InstallFonts::Install);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

std::string InstallFonts::SelectedName() const
{
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->text().toStdString() : std::string();
}

void InstallFonts::Refresh(bool enumerate)
{
    int style = style_->currentIndex();
    // Out-of-range indexes, such as -1 from an empty list, fall back to the first entry.
    if (style < 0 || style > 3)
        style = 0;
    int cs = charset_->currentIndex();
    if (cs < 0 || cs >= kCharsetChoiceCount)
        cs = 0;
    const CharsetChoice& choice = kCharsetChoices[cs];

    if (enumerate) {
        // The selection is remembered by name and restored after the list is rebuilt; if that name
        // is gone, row 0 is selected.
        const std::string previous = SelectedName();
        FontProgress progress(this);
        progress.show();
        swfont.clear();
        std::vector<std::string> styles;
        for (const SystemFamily& family : ListSystemFamilies(choice.language, kMaxListedFonts)) {
            // The enumeration and this check both cap the list at kMaxListedFonts; each family is
            // probed in the regular style of the chosen character set.
            if (swfont.size() >= static_cast<size_t>(kMaxListedFonts))
                break;
            // Listed only when the font library can open it.
            if (!FtLib::AddFont(Request(family.family, 0, choice.charset), true, choice.codePage))
                continue;
            swfont.push_back(family.family);
            // styles is filled in step with swfont, one comma-joined string per family, for the
            // item tooltips.
            styles.push_back(QStringList([&] {
                                 QStringList s;
                                 for (const std::string& name : family.styles)
                                     s << QString::fromStdString(name);
                                 return s;
                             }())
                                 .join(QStringLiteral(", "))
                                 .toStdString());
            progress.SetName(family.family);
        }
        progress.close();
        // Blocking the list's signals keeps clear and setCurrentRow from calling Refresh(false) in
        // the middle of the rebuild; the preview load below covers the new selection.
        const QSignalBlocker block(list_);
        list_->clear();
        for (size_t i = 0; i < swfont.size(); ++i) {
            auto* item = new QListWidgetItem(QString::fromStdString(swfont[i]), list_);
            item->setToolTip(QStringLiteral("Styles: ") + QString::fromStdString(styles[i]));
        }
        listLabel_->setText(QStringLiteral("Select from system fonts (%1):").arg(swfont.size()));
        int row = 0;
        // With duplicate names the last match wins.
        for (size_t i = 0; i < swfont.size(); ++i)
            if (swfont[i] == previous)
                row = static_cast<int>(i);
        list_->setCurrentRow(swfont.empty() ? -1 : row);
    }

    const std::string name = SelectedName();
    // The load's result is not checked here; Install tests HasFont("TMP_FONT") before installing.
    if (!name.empty())
        (void)FtLib::AddFont(Request(name, style, choice.charset), true, choice.codePage);
    previewLabel_->setText(QStringLiteral("Font Preview (%1,%2)")
                               .arg(QString::fromStdString(name), QString::fromLatin1(choice.text)));
    preview_->SetText(test_->text().toStdString());
    preview_->repaint();
}

void InstallFonts::Install()
{
    const std::string family = SelectedName();
    // The temporary font's name is read before the empty check; when no style loaded it can be
    // empty, which the branch below handles.
    std::string name = FtLib::FontName(FtLib::TMP_FONT);
    if (family.empty())
        return;
    if (!FtLib::HasFont("TMP_FONT")) {
        // A style that could not be loaded leaves no name to show: name what was asked for.
        if (name.empty())
            name = family + " " + style_->currentText().toStdString();
        ShowMessage(kFontNotSupportedText + name);
        return;
    }
    // A font already present under the same name is reported and not installed again.
    for (int i = 0; i < FtLib::FontCount(); ++i)
        if (FtLib::FontName(i) == name) {
            ShowMessage(kFontPresentText + name);
            return;
        }
    FtLib::InstallTmpFont();
    int cs = charset_->currentIndex();
    if (cs < 0 || cs >= kCharsetChoiceCount)
        cs = 0;
    Settings& settings = AppSettings();
    // wFonts/num counts the installed fonts and numbers their sections: the first install writes
    // wFont0 and sets num to 1.
    const int n = settings.GetInt("wFonts", "num", 0);
    settings.SetInt("wFonts", "num", n + 1);
    const std::string section = "wFont" + std::to_string(n);
    settings.SetString(section, "font", family);
    // std::max keeps a -1 index from an empty style list out of the stored style.
    settings.SetInt(section, "style", std::max(style_->currentIndex(), 0));
    settings.SetInt(section, "cs1", kCharsetChoices[cs].charset);
    settings.SetInt(section, "cs2", kCharsetChoices[cs].codePage);
    ShowMessage("The font " + family + " has been installed successfully");
    // Reloads the selected family and the preview after installation.
    Refresh(false);
}

}  // namespace ui
