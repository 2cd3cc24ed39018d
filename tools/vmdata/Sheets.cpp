// vmdata sheets: contact sheets of the built content, one PNG a category, for
// reviewing the shipped libraries by eye.
//
//   vmdata sheets <stdfs.dat> <folder> [shapes=<out7.dat>] [styles=<style.dat>]
//                 [style-list=<styles.txt>] [templates=<tmpf folder>]
//
// Shapes: every item of a category, named. Styles: the entries grouped by the
// part of their name before ':' ("Metal: Gold" belongs to "Metal"), each on
// the preview outline and on a short text. Templates: every template of a
// category file, rendered whole as the gallery fits it. Fonts: every face of
// the font library on a sample line with capitals, lower case, accents and
// figures. All labels are texts of our own engine in a face of the library.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "Commands.h"
#include "StyleText.h"
#include "base/AtomicFile.h"
#include "fonts/FtLib.h"
#include "library/NdStyleLib.h"
#include "library/ShapeLib.h"
#include "library/TemplateFile.h"
#include "scene/NdShape.h"
#include "scene/NdText.h"
#include "scene/SceneDebug.h"
#include "scene/TmpScene.h"

namespace {

constexpr uint32_t kPage = 0xFFDCDCDCu;    // around the cells
constexpr uint32_t kCellBack = 0xFFFFFFFFu;
constexpr uint32_t kCellLine = 0xFFC4C4C4u;
constexpr const char* kLabelFace = "Roboto Regular";
constexpr const char* kTitleFace = "Roboto Bold";
constexpr const char* kSampleFace = "Roboto Black";
constexpr const char* kSampleText = "Logo";
constexpr int kTitleHeight = 56;
constexpr int kLabelHeight = 30;
constexpr int kGap = 8;           // between cells and around the sheet
constexpr int kMaxSheetWidth = 4000;

std::string FileSafe(std::string name)
{
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// A grey one-line text in `face`, `height` pixels tall, centred on the
// origin and narrowed to `maxWidth` when longer.
std::unique_ptr<NdText> MakeLabel(const std::string& text, const std::string& face, float height, float lightness,
                                  float maxWidth)
{
    auto t = std::make_unique<NdText>();
    t->text = text;
    t->font = face;
    // Centred on the face's box, so that all labels share a baseline.
    t->flags = NDT_CENTER;
    t->grad.fill = FILL_SOLID;
    t->grad.color = HslColor{0, 0, lightness};
    t->transform = Matrix4::Scale(height);
    float w = 0, h = 0;
    if (t->GetExtent(w, h) == 0 && w > maxWidth && w > 0)
        t->transform = Matrix4::Scale(height * maxWidth / w);
    t->Invalidate();
    return t;
}

// Renders `obj` (already placed round the origin) into `sheet` with the origin
// at `centre`; the object's own update runs with `view`.
bool RenderAt(NdObj& obj, SImage& sheet, IPoint centre, const Matrix4& view = Matrix4())
{
    obj.Invalidate();
    if (obj.Update(view, view, view) != 0)
        return false;
    return obj.Render(sheet, centre) == 0;
}

// A sheet of equal cells under a title; every cell has a label strip below
// its content area.
class Sheet {
public:
    Sheet(const std::string& title, int count, int cellW, int contentH, int maxColumns)
        : title_(title), count_(count), cellW_(cellW), contentH_(contentH)
    {
        columns_ = std::clamp((kMaxSheetWidth - kGap) / (cellW_ + kGap), 1, maxColumns);
        columns_ = std::min(columns_, std::max(1, count_));
        rows_ = std::max(1, (count_ + columns_ - 1) / columns_);
    }

    int CellHeight() const { return contentH_ + kLabelHeight; }
    IRect Cell(int n) const
    {
        const int x = kGap + (n % columns_) * (cellW_ + kGap);
        const int y = kTitleHeight + (n / columns_) * (CellHeight() + kGap);
        return {x, y, x + cellW_, y + CellHeight()};
    }
    // Centre of the content area of cell n.
    IPoint ContentCentre(int n) const
    {
        const IRect c = Cell(n);
        return {(c.left + c.right) / 2, c.top + contentH_ / 2};
    }

    bool Begin()
    {
        const int w = kGap + columns_ * (cellW_ + kGap);
        const int h = kTitleHeight + rows_ * (CellHeight() + kGap);
        if (!image_.Create(w, h, kPage))
            return false;
        for (int n = 0; n < count_; ++n) {
            const IRect c = Cell(n);
            image_.FillRect(c, kCellLine);
            image_.FillRect(c.Inflate(-1), kCellBack);
            image_.HLine(c.top + contentH_, c.left + 1, c.right - 1, 0xFFE6E6E6u);
        }
        auto t = MakeLabel(title_, kTitleFace, 30, 45, static_cast<float>(w - 2 * kGap));
        return RenderAt(*t, image_, {w / 2, kTitleHeight / 2});
    }

    // Draws cell n's content in its own image, clipped to the content area,
    // and its label in the strip below.
    bool Put(int n, const std::string& label, const std::function<bool(SImage&, IPoint)>& draw)
    {
        const IRect c = Cell(n);
        SImage content;
        if (!content.Create(cellW_ - 2, contentH_ - 1, 0, 1))
            return false;
        if (!draw(content, {content.w / 2, content.h / 2}))
            return false;
        if (image_.Overlay(content, {c.left + 1, c.top + 1}, 0) == 0)
            return false;
        auto t = MakeLabel(label, kLabelFace, 17, 55, static_cast<float>(cellW_ - 12));
        return RenderAt(*t, image_, {(c.left + c.right) / 2, c.bottom - kLabelHeight / 2});
    }

    bool Write(const std::string& path)
    {
        image_.Flatten(kPage);
        if (!WritePng(image_, path))
            return false;
        std::printf("%s: %d items, %dx%d\n", path.c_str(), count_, image_.w, image_.h);
        return true;
    }

private:
    std::string title_;
    int count_, cellW_, contentH_;
    int columns_ = 1, rows_ = 1;
    SImage image_;
};

std::string SheetPath(const std::string& folder, const std::string& kind, int index, const std::string& name)
{
    char number[16];
    std::snprintf(number, sizeof number, "-%02d-", index);
    return (std::filesystem::path(folder) / (kind + number + FileSafe(name) + ".png")).string();
}

// --- fonts -------------------------------------------------------------------

int FontSheet(const std::string& folder)
{
    constexpr int kCellW = 420, kContentH = 110;
    const int count = FtLib::FontCount();
    Sheet sheet("Fonts", count, kCellW, kContentH, 4);
    if (!sheet.Begin())
        return Fail("cannot make the sheet of the fonts");
    for (int n = 0; n < count; ++n) {
        const std::string face = FtLib::FontName(n);
        // Narrowed to the cell, so that wide faces stay whole.
        auto sample = MakeLabel("Logo Ég 2026", face, 60, 40, static_cast<float>(kCellW - 40));
        if (!sheet.Put(n, face, [&](SImage& img, IPoint centre) { return RenderAt(*sample, img, centre); }))
            return Fail("cannot render the face " + face);
    }
    return sheet.Write(SheetPath(folder, "fonts", 0, "All")) ? 0 : Fail("cannot write the sheet of the fonts");
}

// --- shapes ------------------------------------------------------------------

int ShapeSheets(const std::string& path, const std::string& folder)
{
    std::vector<uint8_t> bytes;
    ShapeLib lib;
    if (!ReadWholeFile(path, bytes) || !lib.ReadFromMemory(bytes.data(), bytes.size()))
        return Fail("cannot read the shape library " + path);
    // A dark solid fill on white shows holes, flips and empty outlines plainly.
    const HslColor ink{150, 120, 60};
    for (int c = 0; c < lib.CountCats(); ++c) {
        const int count = lib.CountShapes(c);
        const std::string name = lib.objs[static_cast<size_t>(c)]->name;
        Sheet sheet("Shapes: " + name, count, 150, 130, 10);
        if (!sheet.Begin())
            return Fail("cannot make the sheet of shape category " + name);
        for (int n = 0; n < count; ++n) {
            std::unique_ptr<NdObj> item = lib.CopyShape(c, n);
            if (!item)
                return Fail("item " + std::to_string(n) + " of " + name + " cannot be copied");
            // Through the selection, so that the shapes of a group change too.
            item->Select(1);
            item->SetValue("styles.gradient.fill", StyleValue(0));
            item->SetValue("styles.gradient.color", StyleValue(ink));
            item->Select(0);
            const std::string label = item->name;
            if (!sheet.Put(n, label, [&](SImage& img, IPoint centre) { return RenderAt(*item, img, centre); }))
                return Fail("cannot render " + label + " of " + name);
        }
        if (!sheet.Write(SheetPath(folder, "shapes", c, name)))
            return Fail("cannot write the sheet of shape category " + name);
    }
    return 0;
}

// --- styles ------------------------------------------------------------------

// The category of a style entry: its name up to ':'.
std::string StyleCategory(const std::string& name)
{
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(0, colon);
}

int StyleSheets(const std::string& path, const std::string& listPath, const std::string& folder)
{
    std::vector<uint8_t> bytes;
    NdStyleLib lib;
    if (!ReadWholeFile(path, bytes) || !lib.ReadFromMemory(bytes.data(), bytes.size()))
        return Fail("cannot read the style library " + path);
    std::vector<StyleSource> sources;
    if (!listPath.empty() && !ReadStyleSources(listPath, sources))
        return 1;
    // Categories in order of first appearance: the list's headings where the
    // list is given and names the entry, else the name up to ':'.
    std::vector<std::pair<std::string, std::vector<int>>> groups;
    for (size_t i = 0; i < lib.objs.size(); ++i) {
        std::string cat = StyleCategory(lib.objs[i]->name);
        for (const StyleSource& source : sources)
            if (source.name == lib.objs[i]->name)
                cat = source.category;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == cat; });
        if (it == groups.end())
            groups.push_back({cat, {}}), it = groups.end() - 1;
        it->second.push_back(static_cast<int>(i));
    }
    // Each cell: the entry on its preview outline (as the Styles window draws
    // it, only larger) beside the same style on a short bold text.
    constexpr int kShapeSize = 110;  // DrawItem's size: the outline spans that many pixels
    constexpr int kCellW = 440, kContentH = 230;
    for (size_t g = 0; g < groups.size(); ++g) {
        const auto& [cat, members] = groups[g];
        Sheet sheet("Styles: " + cat, static_cast<int>(members.size()), kCellW, kContentH, 4);
        if (!sheet.Begin())
            return Fail("cannot make the sheet of style category " + cat);
        for (size_t k = 0; k < members.size(); ++k) {
            const int c = members[k];
            // The middle column of the first row is the stored style itself.
            std::unique_ptr<NdShape> shape = lib.MakePreview(c, 2, 0, 5, 3, nullptr);
            if (!shape)
                return Fail("no preview of style " + lib.objs[static_cast<size_t>(c)]->name);
            auto text = std::make_unique<NdText>();
            text->text = kSampleText;
            text->font = kSampleFace;
            text->CopyStyle(*lib.objs[static_cast<size_t>(c)]);
            text->flags = NDT_CENTER | NDT_VCENTER;
            text->transform = Matrix4::Scale(96);
            const auto draw = [&](SImage& img, IPoint centre) {
                NdStyleLib::DrawItem(img, {centre.x - 112, centre.y}, *shape, kShapeSize);
                return RenderAt(*text, img, {centre.x + 88, centre.y});
            };
            if (!sheet.Put(static_cast<int>(k), lib.objs[static_cast<size_t>(c)]->name, draw))
                return Fail("cannot render style " + lib.objs[static_cast<size_t>(c)]->name);
        }
        if (!sheet.Write(SheetPath(folder, "styles", static_cast<int>(g), cat)))
            return Fail("cannot write the sheet of style category " + cat);
    }
    return 0;
}

// --- templates ---------------------------------------------------------------

int TemplateSheets(const std::string& tmpf, const std::string& folder)
{
    constexpr int kCellW = 420, kContentH = 300;
    for (int c = 0; c < kTemplateCategories; ++c) {
        const TemplateCategory& cat = kTemplateCategoryList[c];
        const std::string path = (std::filesystem::path(tmpf) / (std::string(cat.code) + ".dat")).string();
        std::vector<uint8_t> bytes;
        TemplateFile file;
        if (!ReadWholeFile(path, bytes) || !file.ReadFromMemory(bytes.data(), bytes.size()))
            return Fail("cannot read the template category " + path);
        if (file.Count() == 0) {
            std::printf("%s: no templates, no sheet\n", path.c_str());
            continue;
        }
        Sheet sheet(std::string("Templates: ") + cat.name + " (" + cat.code + ")", file.Count(), kCellW, kContentH, 4);
        if (!sheet.Begin())
            return Fail("cannot make the sheet of template category " + std::string(cat.code));
        for (int n = 0; n < file.Count(); ++n) {
            TmpScene& t = *file.tmps[static_cast<size_t>(n)];
            // Fitted as the gallery fits a tile, a little larger.
            const auto draw = [&](SImage& img, IPoint centre) {
                const IRect a = t.GetExportRect(1);
                if (a.IsEmpty())
                    return true;
                const float k = 0.85f * std::min(static_cast<float>(img.w) / a.Width(),
                                                 static_cast<float>(img.h) / a.Height());
                const IRect b = t.GetExportRect(k);
                const IPoint at{centre.x - (b.left + b.right) / 2, centre.y - (b.top + b.bottom) / 2};
                return RenderAt(t, img, at, Matrix4::Scale(k));
            };
            if (!sheet.Put(n, std::string(cat.code) + " " + std::to_string(n + 1), draw))
                return Fail("cannot render template " + std::to_string(n) + " of " + cat.code);
        }
        if (!sheet.Write(SheetPath(folder, "templates", c, cat.code)))
            return Fail("cannot write the sheet of template category " + std::string(cat.code));
    }
    return 0;
}

}  // namespace

int RunSheets(const std::vector<std::string>& args)
{
    const char* usage =
        "usage: vmdata sheets <stdfs.dat> <folder> [shapes=<out7.dat>] [styles=<style.dat>] "
        "[style-list=<styles.txt>] [templates=<tmpf folder>]";
    if (args.size() < 3)
        return Fail(usage);
    std::map<std::string, std::string> inputs;
    for (size_t i = 2; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        const std::string key = eq == std::string::npos ? "" : args[i].substr(0, eq);
        if (key != "shapes" && key != "styles" && key != "style-list" && key != "templates")
            return Fail(usage);
        inputs[key] = args[i].substr(eq + 1);
    }
    if (!FtLib::ReadLib(args[0]))
        return Fail("cannot read the font library " + args[0]);
    for (const char* face : {kLabelFace, kTitleFace, kSampleFace})
        if (!FtLib::HasFont(face))
            return Fail(std::string("no face '") + face + "' in the font library");
    std::error_code ec;
    std::filesystem::create_directories(args[1], ec);
    if (ec)
        return Fail("cannot create " + args[1] + ": " + ec.message());
    if (const int e = FontSheet(args[1]))
        return e;
    if (inputs.count("shapes"))
        if (const int e = ShapeSheets(inputs["shapes"], args[1]))
            return e;
    if (inputs.count("styles"))
        if (const int e = StyleSheets(inputs["styles"], inputs["style-list"], args[1]))
            return e;
    if (inputs.count("templates"))
        if (const int e = TemplateSheets(inputs["templates"], args[1]))
            return e;
    return 0;
}
