// vmdata templates: the template category files (tmpf/<code>.dat) from
// data-src/templates, plus the empty tmpf/del.dat for deleted templates.
//
// Records (four fields):
//   template | <category code> | <name> | <source and licence>
//   shape    | <category>/<item of the shape library> | X Y SIZE | settings
//   text     | <the text> | X Y WIDTH HEIGHT | font=<face>; settings
// Positions are canvas pixels of the object's centre, y down; SIZE is the
// longer side; a text is fitted into WIDTH x HEIGHT. Settings are
// "style=<name in styles.txt>" and "block.field=value", separated by ';';
// a text also takes text.spacing, text.italic, text.warp0, text.warp1 and
// text.warp2 (whole numbers as the text dialog shows them).
//
// With a fifth argument every template is also rendered to <dir>/<code>-<n>.png.
#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <sstream>

#include "Commands.h"
#include "StyleText.h"
#include "base/AtomicFile.h"
#include "fonts/FtLib.h"
#include "library/ShapeLib.h"
#include "library/TemplateFile.h"
#include "scene/NdShape.h"
#include "scene/NdText.h"
#include "scene/SceneDebug.h"

namespace {

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> v;
    std::istringstream in(text);
    double d;
    while (in >> d)
        v.push_back(d);
    return v;
}

struct Context {
    ShapeLib shapes;
    std::vector<StyleSource> styles;
};

bool ApplyTextSetting(NdText& text, const std::string& key, const std::string& value, std::string& problem)
{
    StyleValue v, after;
    if (!ParseStyleValue(value, v, problem))
        return false;
    const int selectedBefore = text.selected;
    text.selected = 1;
    text.SetValue(key, v);
    (void)text.GetValue(key, after);
    text.selected = selectedBefore;
    const int* want = std::get_if<int>(&v);
    const int* got = std::get_if<int>(&after);
    if (!want || !got || *want != *got) {
        problem = "unknown text key or value out of range: '" + key + "=" + value + "'";
        return false;
    }
    return true;
}

// Applies "style=..; key=value; .." to an object (text.* keys only to a text); `font` receives a font= value.
bool ApplySettings(const Context& cx, NdShape& obj, const std::string& settings, std::string* font,
                   std::string& problem)
{
    std::istringstream in(settings);
    std::string item;
    while (std::getline(in, item, ';')) {
        item = Trim(item);
        if (item.empty() || item == "-")
            continue;
        const size_t eq = item.find('=');
        if (eq == std::string::npos) {
            problem = "a setting is key=value: '" + item + "'";
            return false;
        }
        const std::string key = Trim(item.substr(0, eq)), value = Trim(item.substr(eq + 1));
        if (key == "font" && font) {
            *font = value;
        } else if (font && key.rfind("text.", 0) == 0 && key != "text.text" && key != "text.font") {
            // Letter spacing, slant and warp of a text (values as shown, x 100).
            if (!ApplyTextSetting(static_cast<NdText&>(obj), key, value, problem))
                return false;
        } else if (key == "style") {
            const StyleSource* found = nullptr;
            for (const StyleSource& s : cx.styles)
                if (s.name == value)
                    found = &s;
            if (!found) {
                problem = "no style '" + value + "' in the style list";
                return false;
            }
            for (const auto& [k, v] : found->settings)
                if (!ApplyStyleSetting(obj, k, v, problem))
                    return false;
        } else if (!ApplyStyleSetting(obj, key, value, problem)) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<NdObj> MakeShape(Context& cx, const ListRow& row, std::string& problem)
{
    const std::string& ref = row.fields[1];
    const size_t slash = ref.find('/');
    int cat = -1, item = -1;
    for (int c = 0; c < cx.shapes.CountCats() && slash != std::string::npos; ++c) {
        if (cx.shapes.objs[static_cast<size_t>(c)]->name != ref.substr(0, slash))
            continue;
        const auto& g = static_cast<const NdGroup&>(*cx.shapes.objs[static_cast<size_t>(c)]);
        for (size_t n = 0; n < g.objs.size(); ++n)
            if (g.objs[n]->name == ref.substr(slash + 1))
                cat = c, item = static_cast<int>(n);
    }
    if (cat < 0) {
        problem = "no shape '" + ref + "' in the shape library";
        return nullptr;
    }
    std::unique_ptr<NdObj> obj = cx.shapes.CopyShape(cat, item);
    if (!obj || obj->type != ND_SHAPE) {
        problem = "'" + ref + "' is not a single shape";
        return nullptr;
    }
    auto& shape = static_cast<NdShape&>(*obj);
    const std::vector<double> v = Numbers(row.fields[2]);
    if (v.size() != 3) {
        problem = "a shape's place is X Y SIZE";
        return nullptr;
    }
    shape.name.clear();
    // The normalised outline has y up; the canvas has y down.
    shape.transform = Matrix4::Scale(static_cast<float>(v[2]), static_cast<float>(-v[2])) *
                      Matrix4::Translate(static_cast<float>(v[0]), static_cast<float>(v[1]));
    if (!ApplySettings(cx, shape, row.fields[3], nullptr, problem))
        return nullptr;
    return obj;
}

std::unique_ptr<NdObj> MakeText(Context& cx, const ListRow& row, std::string& problem)
{
    auto t = std::make_unique<NdText>();
    t->text = row.fields[1];
    const std::vector<double> v = Numbers(row.fields[2]);
    if (v.size() != 4) {
        problem = "a text's place is X Y WIDTH HEIGHT";
        return nullptr;
    }
    std::string font = FtLib::kDefaultBoldName;
    if (!ApplySettings(cx, *t, row.fields[3], &font, problem))
        return nullptr;
    if (!FtLib::HasFont(font)) {
        problem = "no face '" + font + "' in the font library";
        return nullptr;
    }
    t->font = font;
    // The face height is one unit of the text's space: measured at that
    // size the whole-pixel bounds would be far too coarse to fit by.
    t->transform = Matrix4::Scale(100);
    t->Fit(static_cast<float>(v[2]), static_cast<float>(v[3]));
    // Fitting measures the bounds with effects; centre the laid-out text.
    t->Invalidate();
    (void)t->Update(Matrix4(), Matrix4(), Matrix4());
    const IRect b = t->GetBounds(false);
    t->transform = t->transform * Matrix4::Translate(static_cast<float>(v[0] - (b.left + b.right) / 2.0),
                                                     static_cast<float>(v[1] - (b.top + b.bottom) / 2.0));
    t->Invalidate();
    return t;
}

bool RenderPreview(TmpScene& t, const std::string& path)
{
    const IRect r = t.GetExportRect(1);
    const int margin = 20;
    SImage img;
    if (RenderToImage(t, img, r.Width() + 2 * margin, r.Height() + 2 * margin, Matrix4(),
                      IPoint{margin - r.left, margin - r.top}) != 0)
        return false;
    return WritePng(img, path);
}

// Every *.txt of the folder, in name order, so that each category's designs
// live in a file of their own.
bool ReadTemplateSources(const std::string& folder, std::vector<ListRow>& rows)
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            files.push_back(entry.path());
    if (ec)
        return Fail("cannot list the template sources in " + folder + ": " + ec.message());
    if (files.empty())
        return Fail("no template sources (*.txt) in " + folder);
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        if (!ReadList(f.string(), 4, rows))
            return false;
    return true;
}

}  // namespace

int RunTemplates(const std::vector<std::string>& args)
{
    if (args.size() != 5 && args.size() != 6)
        return Fail("usage: vmdata templates <templates folder> <styles.txt> <out7.dat> <stdfs.dat> <out folder> [png folder]");
    Context cx;
    std::vector<ListRow> rows;
    if (!ReadTemplateSources(args[0], rows) || !ReadStyleSources(args[1], cx.styles))
        return 1;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(args[2], bytes) || !cx.shapes.ReadFromMemory(bytes.data(), bytes.size()))
        return Fail("cannot read the shape library " + args[2]);
    if (!FtLib::ReadLib(args[3]))
        return Fail("cannot read the font library " + args[3]);

    std::vector<TemplateFile> files(kTemplateCategories);
    TemplateFile* current = nullptr;
    TmpScene* scene = nullptr;
    for (const ListRow& row : rows) {
        const std::string& kind = row.fields[0];
        if (kind == "template") {
            current = nullptr;
            for (int c = 0; c < kTemplateCategories; ++c)
                if (row.fields[1] == kTemplateCategoryList[c].code)
                    current = &files[static_cast<size_t>(c)];
            if (!current)
                return Fail(row.where + ": unknown category code '" + row.fields[1] + "'");
            current->tmps.push_back(std::make_unique<TmpScene>());
            scene = current->tmps.back().get();
            continue;
        }
        if (!scene)
            return Fail(row.where + ": an object before the first template");
        std::string problem;
        std::unique_ptr<NdObj> obj;
        if (kind == "shape")
            obj = MakeShape(cx, row, problem);
        else if (kind == "text")
            obj = MakeText(cx, row, problem);
        else
            problem = "unknown record '" + kind + "'";
        if (!obj)
            return Fail(row.where + ": " + problem);
        scene->Add(std::move(obj));
    }

    size_t total = 0;
    for (int c = 0; c < kTemplateCategories; ++c) {
        TemplateFile& f = files[static_cast<size_t>(c)];
        const std::string code = kTemplateCategoryList[c].code;
        const std::vector<uint8_t> packed = f.Pack();
        TemplateFile check;
        if (packed.empty() || !check.ReadFromMemory(packed.data(), packed.size()) || check.Count() != f.Count())
            return Fail("the templates of " + code + " do not read back");
        if (!WriteOutput(args[4] + "/" + code + ".dat", packed))
            return 1;
        if (args.size() == 6)
            for (int n = 0; n < check.Count(); ++n)
                if (!RenderPreview(*check.tmps[static_cast<size_t>(n)],
                                   args[5] + "/" + code + "-" + std::to_string(n) + ".png"))
                    return Fail("cannot render template " + std::to_string(n) + " of " + code);
        total += static_cast<size_t>(f.Count());
    }
    TemplateFile del;
    if (!WriteOutput(args[4] + "/" + kDeletedTemplatesCode + ".dat", del.Pack()))
        return 1;
    std::printf("vmdata: %zu templates in %s\n", total, args[4].c_str());
    return 0;
}
