#include "svg/SvgEx.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/Types.h"
#include "imaging/SImage.h"

namespace {

// Two decimals, formatted with to_chars rather than printf: the application
// runs under the user's locale, and a decimal comma would break the file.
std::string Fixed2(float v)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

std::string Rgb(const SvgColor& c)
{
    auto channel = [](float v) {
        // Clamped before rounding, so that NaN and huge values stay in range.
        if (!(v > 0))
            return 0;
        if (v >= 1)
            return 255;
        return std::min(255, RoundHalfAway(v * 255.0));
    };
    char text[48];
    std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", channel(c.r), channel(c.g), channel(c.b));
    return text;
}

// Index of `item` in `list`, appending it when new (exact comparison; the
// lists stay short, a few per object, so a linear search is enough).
size_t Intern(std::vector<std::string>& list, std::string item)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == item)
            return i;
    }
    list.push_back(std::move(item));
    return list.size() - 1;
}

std::string Attribute(const char* name, float v) { return std::string(name) + "=\"" + SvgNumber(v) + "\""; }

}  // namespace

std::string SvgNumber(float v)
{
    // NaN or infinity would make the whole path unreadable for every viewer.
    if (!std::isfinite(v))
        return "0";
    std::string text = Fixed2(v);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

SvgWriter::SvgWriter(int width, int height) : width_(width), height_(height) {}

// --- path commands -----------------------------------------------------------

namespace {

// A command letter and its numbers; a minus sign separates by itself.
void AppendCommand(std::string& path, char letter, std::initializer_list<float> numbers)
{
    path += letter;
    bool first = true;
    for (const float v : numbers) {
        const std::string text = SvgNumber(v);
        if (!first && text[0] != '-')
            path += ' ';
        path += text;
        first = false;
    }
}

}  // namespace

void SvgWriter::bpath() {}

void SvgWriter::MoveTo(float x, float y)
{
    if (!path_.empty())
        path_ += 'Z';
    AppendCommand(path_, 'M', {x, y});
    curX_ = x;
    curY_ = y;
}

void SvgWriter::LineTo(float x, float y)
{
    AppendCommand(path_, 'l', {x - curX_, y - curY_});
    curX_ = x;
    curY_ = y;
}

void SvgWriter::QuadTo(float cx, float cy, float x, float y)
{
    AppendCommand(path_, 'q', {cx - curX_, cy - curY_, x - curX_, y - curY_});
    curX_ = x;
    curY_ = y;
}

void SvgWriter::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    AppendCommand(path_, 'c', {c1x - curX_, c1y - curY_, c2x - curX_, c2y - curY_, x - curX_, y - curY_});
    curX_ = x;
    curY_ = y;
}

void SvgWriter::epath() { path_ += 'Z'; }

// --- gradients ---------------------------------------------------------------

// "id=0" is a placeholder: the document replaces it by the gradient's position
// in the shared list, so identical gradients compare equal before that.
void SvgWriter::LinearGradient(float x1, float y1, float x2, float y2)
{
    gradientOpen_ = "<linearGradient id=0 gradientUnits=\"userSpaceOnUse\" " + Attribute("x1", x1) + " " +
                    Attribute("y1", y1) + " " + Attribute("x2", x2) + " " + Attribute("y2", y2) + ">";
    gradientClose_ = "</linearGradient>\n";
}

void SvgWriter::RadialGradient(float cx, float cy, float r)
{
    gradientOpen_ = "<radialGradient id=0 gradientUnits=\"userSpaceOnUse\" " + Attribute("cx", cx) + " " +
                    Attribute("cy", cy) + " " + Attribute("r", r) + ">";
    gradientClose_ = "</radialGradient>\n";
}

void SvgWriter::AddStop(float offset, SvgColor color, float opacity)
{
    gradientOpen_ += "<stop " + Attribute("offset", offset) + " stop-color=\"" + Rgb(color) + "\"";
    if (opacity != 1.0f)
        gradientOpen_ += ' ' + Attribute("stop-opacity", opacity);
    gradientOpen_ += "/>";
}

// --- fills -------------------------------------------------------------------

namespace {

std::string ShapeElement(const std::string& path, const SvgBox* box)
{
    if (box) {
        return "<rect " + Attribute("x", box->left) + " " + Attribute("y", box->top) + " " +
               Attribute("width", box->width) + " " + Attribute("height", box->height);
    }
    return "<path d=\"" + path + "\"";
}

}  // namespace

void SvgWriter::FillColor(SvgColor color, float opacity, const SvgBox* box)
{
    body_ += ShapeElement(path_, box);
    body_ += " fill=\"" + Rgb(color) + "\"";
    if (opacity != 1.0f)
        body_ += ' ' + Attribute("opacity", opacity);
    body_ += "/>\n";
    path_.clear();
}

void SvgWriter::FillGradient(const SvgBox* box)
{
    const size_t index = Intern(gradients_, gradientOpen_ + gradientClose_);
    body_ += ShapeElement(path_, box);
    body_ += " fill=\"url(#grd" + std::to_string(index) + ")\"/>\n";
    gradientOpen_.clear();
    gradientClose_.clear();
    path_.clear();
}

// --- clip groups -------------------------------------------------------------

void SvgWriter::bclip()
{
    const size_t index = Intern(clips_, "<path d=\"" + path_ + "\"/>");
    body_ += "<g clip-path=\"url(#clp" + std::to_string(index) + ")\">";
    path_.clear();
}

void SvgWriter::eclip() { body_ += "</g>\n"; }

// --- pictures ----------------------------------------------------------------

void SvgWriter::image(const SImage& picture, int x, int y)
{
    // An empty picture draws nothing; an element without data would only
    // make the file invalid.
    if (!picture.IsValid() || picture.w <= 0 || picture.h <= 0)
        return;
    SImage si;
    if (!picture.Copy(&si))
        return;
    std::string dat;
    if (!VM_CHECK(si.Enc64Png(dat)))
        return;
    char head[128];
    std::snprintf(head, sizeof head, "<image x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" ", x, y, picture.w,
                  picture.h);
    body_ += head;
    body_ += "xlink:href=\"data:image/png;base64,";
    body_ += dat;
    body_ += "\"/>\n";
}

// --- document ----------------------------------------------------------------

std::string SvgWriter::Document() const
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    char head[256];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                  "width=\"%dpx\" height=\"%dpx\" viewBox=\"0 0 %d %d\" version=\"1.1\">\n",
                  width_, height_, width_, height_);
    doc += head;
    if (!clips_.empty() || !gradients_.empty()) {
        doc += "<defs>";
        for (size_t i = 0; i < clips_.size(); ++i)
            doc += "<clipPath id=\"clp" + std::to_string(i) + "\">" + clips_[i] + "</clipPath>\n";
        for (size_t j = 0; j < gradients_.size(); ++j) {
            std::string gradient = gradients_[j];
            const size_t at = gradient.find("id=0");
            if (at != std::string::npos)
                gradient.replace(at, 4, "id=\"grd" + std::to_string(j) + "\"");
            doc += gradient;
        }
        doc += "</defs>\n";
    }
    doc += body_;
    doc += "</svg>";

    // The file's line ends are CR LF; no text in the document holds a CR of its own.
    std::string crlf;
    crlf.reserve(doc.size() + doc.size() / 32);
    for (const char ch : doc) {
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    return crlf;
}

bool SvgWriter::Write(const std::string& path) const { return WriteFileAtomically(path, std::string_view(Document())); }
