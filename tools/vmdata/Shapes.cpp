// vmdata shapes: the shape library file (data/out7.dat).
//
// List fields: kind ("category" or "shape") | name | geometry. Every shape is
// built here from its geometry: an outline of lines and cubic arcs about 100
// pixels across, centred on the origin, y pointing down. The payload is the
// library group's record, so the program reads it with its own group reader.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

#include "Commands.h"
#include "library/ShapeLib.h"
#include "scene/NdShape.h"

namespace {

using Elements = std::vector<std::vector<double>>;

constexpr double kHalf = 50;  // half the item size in pixels
constexpr double kPi = std::numbers::pi;
// Control distance of a cubic quarter circle of radius 1.
constexpr double kArc = 0.5522847498;

struct Path {
    Elements e;
    void Move(double x, double y) { e.push_back({0, x * kHalf, y * kHalf}); }
    void Line(double x, double y) { e.push_back({1, x * kHalf, y * kHalf}); }
    void Cubic(double x1, double y1, double x2, double y2, double x, double y)
    {
        e.push_back({3, x1 * kHalf, y1 * kHalf, x2 * kHalf, y2 * kHalf, x * kHalf, y * kHalf});
    }
    // A closed polygon through the points, in order.
    void Polygon(const std::vector<std::pair<double, double>>& p)
    {
        Move(p[0].first, p[0].second);
        for (size_t i = 1; i < p.size(); ++i)
            Line(p[i].first, p[i].second);
    }
    // Ellipse of radii rx, ry about (cx, cy); `reverse` runs the other way
    // round, for holes.
    void Ellipse(double cx, double cy, double rx, double ry, bool reverse)
    {
        const double kx = kArc * rx, ky = kArc * ry;
        const double s = reverse ? -1 : 1;
        Move(cx + rx, cy);
        Cubic(cx + rx, cy + s * ky, cx + kx, cy + s * ry, cx, cy + s * ry);
        Cubic(cx - kx, cy + s * ry, cx - rx, cy + s * ky, cx - rx, cy);
        Cubic(cx - rx, cy - s * ky, cx - kx, cy - s * ry, cx, cy - s * ry);
        Cubic(cx + kx, cy - s * ry, cx + rx, cy - s * ky, cx + rx, cy);
    }
};

std::vector<std::pair<double, double>> RegularPoints(int n, double radius, double phase, bool reverse)
{
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) {
        const double a = -kPi / 2 + phase + (reverse ? -1 : 1) * 2 * kPi * i / n;
        p.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return p;
}

void RoundRect(Path& path, double w, double h, double r)
{
    const double x = w, y = h;
    r = std::min({r, x, y});
    if (r <= 0) {
        path.Polygon({{-x, -y}, {x, -y}, {x, y}, {-x, y}});
        return;
    }
    const double k = r * (1 - kArc);
    path.Move(-x + r, -y);
    path.Line(x - r, -y);
    path.Cubic(x - k, -y, x, -y + k, x, -y + r);
    path.Line(x, y - r);
    path.Cubic(x, y - k, x - k, y, x - r, y);
    path.Line(-x + r, y);
    path.Cubic(-x + k, y, -x, y - k, -x, y - r);
    path.Line(-x, -y + r);
    path.Cubic(-x, -y + k, -x + k, -y, -x + r, -y);
}

void Arrow(Path& path, const std::string& direction, double head, double shaft, bool both)
{
    // Built pointing right, then turned.
    const double t = shaft / 2, hx = 1 - 2 * head;
    std::vector<std::pair<double, double>> p;
    if (both)
        p = {{-1, 0}, {-hx, -1}, {-hx, -t}, {hx, -t}, {hx, -1}, {1, 0}, {hx, 1}, {hx, t}, {-hx, t}, {-hx, 1}};
    else
        p = {{-1, -t}, {hx, -t}, {hx, -1}, {1, 0}, {hx, 1}, {hx, t}, {-1, t}};
    for (auto& [x, y] : p) {
        const double px = x, py = y;
        if (direction == "left")
            x = -px, y = -py;
        else if (direction == "up")
            x = py, y = -px;
        else if (direction == "down")
            x = -py, y = px;
    }
    path.Polygon(p);
}

// The outline of one geometry line; false for an unknown geometry or
// missing numbers.
bool BuildGeometry(const std::string& spec, Elements& out, std::string& problem)
{
    std::istringstream in(spec);
    std::string kind;
    in >> kind;
    std::vector<double> n;
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end && *end == 0)
            n.push_back(v);
        else
            words.push_back(word);
    }
    auto need = [&](size_t count) {
        if (n.size() == count)
            return true;
        problem = "\"" + kind + "\" takes " + std::to_string(count) + " numbers";
        return false;
    };
    Path path;
    if (kind == "square") {
        path.Polygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    } else if (kind == "roundrect") {
        if (!need(3))
            return false;
        RoundRect(path, n[0], n[1], n[2]);
    } else if (kind == "cutrect") {
        if (!need(3))
            return false;
        const double x = n[0], y = n[1], c = n[2];
        path.Polygon({{-x + c, -y}, {x - c, -y}, {x, -y + c}, {x, y - c}, {x - c, y}, {-x + c, y}, {-x, y - c},
                      {-x, -y + c}});
    } else if (kind == "ellipse") {
        if (!need(2))
            return false;
        path.Ellipse(0, 0, n[0], n[1], false);
    } else if (kind == "polygon") {
        if (!need(1) || n[0] < 3)
            return problem.empty() ? (problem = "a polygon needs 3 corners or more", false) : false;
        path.Polygon(RegularPoints(static_cast<int>(n[0]), 1, 0, false));
    } else if (kind == "star") {
        if (!need(2) || n[0] < 3)
            return problem.empty() ? (problem = "a star needs 3 points or more", false) : false;
        const int points = static_cast<int>(n[0]);
        const auto outer = RegularPoints(points, 1, 0, false);
        const auto inner = RegularPoints(points, n[1], kPi / points, false);
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < points; ++i) {
            p.push_back(outer[static_cast<size_t>(i)]);
            p.push_back(inner[static_cast<size_t>(i)]);
        }
        path.Polygon(p);
    } else if (kind == "ring") {
        if (!need(1))
            return false;
        path.Ellipse(0, 0, 1, 1, false);
        path.Ellipse(0, 0, n[0], n[0], true);
    } else if (kind == "polyring") {
        if (!need(2) || n[0] < 3)
            return problem.empty() ? (problem = "a polyring needs 3 corners or more", false) : false;
        const double phase = n[0] == 4 ? kPi / 4 : 0;
        path.Polygon(RegularPoints(static_cast<int>(n[0]), 1, phase, false));
        path.Polygon(RegularPoints(static_cast<int>(n[0]), n[1], phase, true));
    } else if (kind == "crescent") {
        if (!need(1))
            return false;
        // The outer arc of the unit circle and the inner arc of a circle of the
        // same radius shifted right, meeting at (d/2, +-h).
        const double d = n[0], cx = d / 2, h = std::sqrt(1 - cx * cx);
        const double a = std::atan2(h, cx);  // half the angle of the visible arc
        // Approximate each arc by cubic segments of at most a quarter turn.
        auto arc = [&](double ox, double from, double to) {
            const int steps = static_cast<int>(std::ceil(std::abs(to - from) / (kPi / 2)));
            const double step = (to - from) / steps, k = 4.0 / 3.0 * std::tan(step / 4);
            for (int i = 0; i < steps; ++i) {
                const double a0 = from + step * i, a1 = a0 + step;
                path.Cubic(ox + std::cos(a0) - k * std::sin(a0), std::sin(a0) + k * std::cos(a0),
                           ox + std::cos(a1) + k * std::sin(a1), std::sin(a1) - k * std::cos(a1), ox + std::cos(a1),
                           std::sin(a1));
            }
        };
        path.Move(std::cos(a), std::sin(a));
        arc(0, a, 2 * kPi - a);
        // The shifted circle meets those points at pi + a and pi - a.
        arc(d, kPi + a, kPi - a);
    } else if (kind == "heart") {
        path.Move(0, -0.45);
        path.Cubic(0.25, -1.05, 1.05, -0.9, 1, -0.25);
        path.Cubic(0.95, 0.3, 0.35, 0.55, 0, 1);
        path.Cubic(-0.35, 0.55, -0.95, 0.3, -1, -0.25);
        path.Cubic(-1.05, -0.9, -0.25, -1.05, 0, -0.45);
    } else if (kind == "cross" || kind == "xcross") {
        if (!need(1))
            return false;
        const double t = n[0];
        std::vector<std::pair<double, double>> p = {{-t, -1}, {t, -1}, {t, -t}, {1, -t}, {1, t},  {t, t},
                                                    {t, 1},   {-t, 1}, {-t, t}, {-1, t}, {-1, -t}, {-t, -t}};
        if (kind == "xcross") {
            const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
            for (auto& [x, y] : p) {
                const double px = x, py = y;
                x = px * c - py * s;
                y = px * s + py * c;
            }
        }
        path.Polygon(p);
    } else if (kind == "arrow" || kind == "doublearrow") {
        const bool both = kind == "doublearrow";
        if (!need(2))
            return false;
        if (!both && (words.size() != 1 || (words[0] != "right" && words[0] != "left" && words[0] != "up" &&
                                            words[0] != "down"))) {
            problem = "an arrow needs a direction: right, left, up or down";
            return false;
        }
        Arrow(path, both ? "right" : words[0], n[0], n[1], both);
    } else if (kind == "chevron") {
        if (!need(1))
            return false;
        const double t = n[0];
        path.Polygon({{-0.6, -1}, {-0.6 + t, -1}, {0.6, 0}, {-0.6 + t, 1}, {-0.6, 1}, {0.6 - t, 0}});
    } else if (kind == "teardrop") {
        path.Move(0, -1);
        path.Cubic(0.3, -0.55, 0.75, -0.1, 0.75, 0.3);
        path.Cubic(0.75, 0.7, 0.4, 1, 0, 1);
        path.Cubic(-0.4, 1, -0.75, 0.7, -0.75, 0.3);
        path.Cubic(-0.75, -0.1, -0.3, -0.55, 0, -1);
    } else {
        problem = "unknown geometry \"" + kind + "\"";
        return false;
    }
    out = std::move(path.e);
    return true;
}

}  // namespace

int RunShapes(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Fail("usage: vmdata shapes <list file> <out>");
    std::vector<ListRow> rows;
    if (!ReadList(args[0], 3, rows))
        return 1;

    ShapeLib lib;
    NdGroup* category = nullptr;
    size_t items = 0;
    for (const ListRow& row : rows) {
        const std::string& kind = row.fields[0];
        if (kind == "category") {
            auto g = std::make_unique<NdGroup>();
            g->name = row.fields[1];
            category = static_cast<NdGroup*>(lib.Add(std::move(g)));
            continue;
        }
        if (kind != "shape")
            return Fail(row.where + ": the first field must be \"category\" or \"shape\"");
        if (!category)
            return Fail(row.where + ": a shape before the first category");
        Elements elements;
        std::string problem;
        if (!BuildGeometry(row.fields[2], elements, problem))
            return Fail(row.where + ": " + problem);
        auto s = std::make_unique<NdShape>();
        if (!s->ol.FromJson(elements))
            return Fail(row.where + ": the outline cannot be built");
        // The transform places the normalised outline back where the path was.
        Matrix4 N;
        s->ol.NormalizeMatrix(N);
        s->transform = N.Inverse();
        s->name = row.fields[1];
        category->Add(std::move(s));
        ++items;
    }
    if (lib.objs.empty())
        return Fail(args[0] + ": lists no category");

    const std::vector<uint8_t> packed = lib.Pack();
    ShapeLib check;
    if (packed.empty() || !check.ReadFromMemory(packed.data(), packed.size()) ||
        check.CountCats() != lib.CountCats())
        return Fail("packing the shape library failed");
    if (!WriteOutput(args[1], packed))
        return 1;
    std::printf("vmdata: %d categories, %zu shapes, %zu bytes packed into %s\n", lib.CountCats(), items,
                packed.size(), args[1].c_str());
    return 0;
}
