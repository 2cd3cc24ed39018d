// Procedural shapes of the shape library, built from the geometry field of
// data-src/shapes/shapes.txt (whose header documents every geometry).
//
// A geometry is one or more parts separated by ';'. Each part is built in
// unit coordinates (the item spans -1..1, y down), turned so that its main
// contour runs clockwise on screen, optionally moved by `scale`, `rot` and
// `at`, and reversed when it starts with `hole`. The parts are filled with the
// non-zero rule, so overlapping parts unite and `hole` parts cut out.
//
// Sections: path building, generators, part parsing, the whole geometry.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "ShapeBuild.h"

namespace {

constexpr double kHalf = 50;  // half the item size in pixels
constexpr double kPi = std::numbers::pi;
// Control distance of a cubic quarter circle of radius 1.
constexpr double kArc = 0.5522847498;

using Point = std::pair<double, double>;

// ---------------------------------------------------------------- path building

struct Path {
    Elements e;
    Point current{0, 0};

    void Move(double x, double y) { e.push_back({0, x, y}), current = {x, y}; }
    void Line(double x, double y) { e.push_back({1, x, y}), current = {x, y}; }
    void Quad(double x1, double y1, double x, double y) { e.push_back({2, x1, y1, x, y}), current = {x, y}; }
    void Cubic(double x1, double y1, double x2, double y2, double x, double y)
    {
        e.push_back({3, x1, y1, x2, y2, x, y});
        current = {x, y};
    }
    void Polygon(const std::vector<Point>& p)
    {
        Move(p[0].first, p[0].second);
        for (size_t i = 1; i < p.size(); ++i)
            Line(p[i].first, p[i].second);
    }
    // Elliptic arc about (cx, cy) from angle `from` to `to` (radians, y down,
    // so increasing angles run clockwise on screen), continuing the path from
    // its current point; cubic pieces of at most a quarter turn.
    void Arc(double cx, double cy, double rx, double ry, double from, double to)
    {
        const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / (kPi / 2) - 1e-9)));
        const double step = (to - from) / steps, k = 4.0 / 3.0 * std::tan(step / 4);
        for (int i = 0; i < steps; ++i) {
            const double a0 = from + step * i, a1 = a0 + step;
            Cubic(cx + rx * (std::cos(a0) - k * std::sin(a0)), cy + ry * (std::sin(a0) + k * std::cos(a0)),
                  cx + rx * (std::cos(a1) + k * std::sin(a1)), cy + ry * (std::sin(a1) - k * std::cos(a1)),
                  cx + rx * std::cos(a1), cy + ry * std::sin(a1));
        }
    }
    void Ellipse(double cx, double cy, double rx, double ry)
    {
        Move(cx + rx, cy);
        Arc(cx, cy, rx, ry, 0, 2 * kPi);
    }
    // A polygon whose corners are rounded by cubic arcs that start `r` from
    // each corner (less on short edges).
    void RoundPolygon(const std::vector<Point>& p, double r)
    {
        const size_t n = p.size();
        for (size_t i = 0; i < n; ++i) {
            const Point& prev = p[(i + n - 1) % n];
            const Point& v = p[i];
            const Point& next = p[(i + 1) % n];
            const double lp = std::hypot(prev.first - v.first, prev.second - v.second);
            const double ln = std::hypot(next.first - v.first, next.second - v.second);
            const double d = std::min({r, lp / 2, ln / 2});
            const Point in{v.first + (prev.first - v.first) * d / lp, v.second + (prev.second - v.second) * d / lp};
            const Point out{v.first + (next.first - v.first) * d / ln, v.second + (next.second - v.second) * d / ln};
            if (i == 0)
                Move(in.first, in.second);
            else
                Line(in.first, in.second);
            Cubic(in.first + (v.first - in.first) * kArc, in.second + (v.second - in.second) * kArc,
                  out.first + (v.first - out.first) * kArc, out.second + (v.second - out.second) * kArc, out.first,
                  out.second);
        }
    }
    // A smooth closed curve through the points (Catmull-Rom as cubics).
    void Smooth(const std::vector<Point>& p)
    {
        const size_t n = p.size();
        Move(p[0].first, p[0].second);
        for (size_t i = 0; i < n; ++i) {
            const Point& p0 = p[(i + n - 1) % n];
            const Point& p1 = p[i];
            const Point& p2 = p[(i + 1) % n];
            const Point& p3 = p[(i + 2) % n];
            Cubic(p1.first + (p2.first - p0.first) / 6, p1.second + (p2.second - p0.second) / 6,
                  p2.first - (p3.first - p1.first) / 6, p2.second - (p3.second - p1.second) / 6, p2.first, p2.second);
        }
    }
};

std::vector<Point> RegularPoints(int n, double radius, double phase)
{
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) {
        const double a = -kPi / 2 + phase + 2 * kPi * i / n;
        p.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return p;
}

std::vector<Point> StarPoints(int points, double inner)
{
    const auto outer = RegularPoints(points, 1, 0);
    const auto in = RegularPoints(points, inner, kPi / points);
    std::vector<Point> p;
    for (size_t i = 0; i < outer.size(); ++i) {
        p.push_back(outer[i]);
        p.push_back(in[i]);
    }
    return p;
}

// Contours of an element list as [first, last) index ranges.
std::vector<std::pair<size_t, size_t>> Contours(const Elements& e)
{
    std::vector<std::pair<size_t, size_t>> c;
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i][0] == 0) {
            if (!c.empty())
                c.back().second = i;
            c.emplace_back(i, e.size());
        }
    return c;
}

// Twice the signed area of the control polygon: positive when the contour
// runs clockwise on screen (y down). The control polygon's sign is the
// curve's for the shapes built here.
double SignedArea(const Elements& e, size_t first, size_t last)
{
    std::vector<Point> p;
    for (size_t i = first; i < last; ++i)
        for (size_t k = 1; k + 1 < e[i].size(); k += 2)
            p.emplace_back(e[i][k], e[i][k + 1]);
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point& u = p[i];
        const Point& v = p[(i + 1) % p.size()];
        a += u.first * v.second - v.first * u.second;
    }
    return a;
}

// The contour run the other way round: the same segments from the end.
void ReverseContour(Elements& e, size_t first, size_t last)
{
    Elements r;
    const std::vector<double>& lastElement = e[last - 1];
    r.push_back({0, lastElement[lastElement.size() - 2], lastElement.back()});
    for (size_t i = last - 1; i > first; --i) {
        const std::vector<double>& s = e[i];
        const std::vector<double>& before = e[i - 1];
        const double endX = before[before.size() - 2], endY = before.back();
        // Control points in reverse order, then the segment's start as end.
        const size_t pairs = (s.size() - 1) / 2;
        std::vector<double> out{s[0]};
        for (size_t k = pairs - 1; k-- > 0;) {
            out.push_back(s[1 + 2 * k]);
            out.push_back(s[2 + 2 * k]);
        }
        out.push_back(endX);
        out.push_back(endY);
        r.push_back(std::move(out));
    }
    std::copy(r.begin(), r.end(), e.begin() + static_cast<std::ptrdiff_t>(first));
}

void ReverseAll(Elements& e)
{
    for (const auto& [first, last] : Contours(e))
        ReverseContour(e, first, last);
}

// ---------------------------------------------------------------- generators

void RoundRect(Path& path, double x, double y, double r)
{
    r = std::min({r, x, y});
    if (r <= 0) {
        path.Polygon({{-x, -y}, {x, -y}, {x, y}, {-x, y}});
        return;
    }
    path.Move(-x + r, -y);
    path.Line(x - r, -y);
    path.Arc(x - r, -y + r, r, r, -kPi / 2, 0);
    path.Line(x, y - r);
    path.Arc(x - r, y - r, r, r, 0, kPi / 2);
    path.Line(-x + r, y);
    path.Arc(-x + r, y - r, r, r, kPi / 2, kPi);
    path.Line(-x, -y + r);
    path.Arc(-x + r, -y + r, r, r, kPi, 3 * kPi / 2);
}

// A rounded rectangle with a speech tail in its bottom edge: base centred at
// bx, bw wide, tip at (tx, ty).
void Bubble(Path& path, double x, double y, double r, double bx, double bw, double tx, double ty)
{
    r = std::min({r, x, y});
    path.Move(-x + r, -y);
    path.Line(x - r, -y);
    path.Arc(x - r, -y + r, r, r, -kPi / 2, 0);
    path.Line(x, y - r);
    path.Arc(x - r, y - r, r, r, 0, kPi / 2);
    path.Line(bx + bw / 2, y);
    path.Line(tx, ty);
    path.Line(bx - bw / 2, y);
    path.Line(-x + r, y);
    path.Arc(-x + r, y - r, r, r, kPi / 2, kPi);
    path.Line(-x, -y + r);
    path.Arc(-x + r, -y + r, r, r, kPi, 3 * kPi / 2);
}

// An ellipse with a tail to (tx, ty); the tail's base spans `gap` radians of
// the ellipse either side of the tip's direction.
void OvalBubble(Path& path, double rx, double ry, double tx, double ty, double gap)
{
    const double a = std::atan2(ty / ry, tx / rx);
    path.Move(tx, ty);
    path.Line(rx * std::cos(a + gap), ry * std::sin(a + gap));
    path.Arc(0, 0, rx, ry, a + gap, a + 2 * kPi - gap);
}

// Round bumps bulging out between n points on an ellipse (clouds, scallops).
void Bumps(Path& path, int n, double rx, double ry, double bulge)
{
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) {
        const double a = -kPi / 2 + 2 * kPi * i / n;
        p.emplace_back(rx * std::cos(a), ry * std::sin(a));
    }
    path.Move(p[0].first, p[0].second);
    for (int i = 0; i < n; ++i) {
        const Point& u = p[static_cast<size_t>(i)];
        const Point& v = p[static_cast<size_t>((i + 1) % n)];
        const double dx = v.first - u.first, dy = v.second - u.second;
        // Outward normal of a clockwise chord (y down): (dy, -dx).
        const double nx = dy * bulge * 4 / 3, ny = -dx * bulge * 4 / 3;
        path.Cubic(u.first + nx, u.second + ny, v.first + nx, v.second + ny, v.first, v.second);
    }
}

void Gear(Path& path, int teeth, double depth)
{
    std::vector<Point> p;
    const double step = 2 * kPi / teeth, inner = 1 - depth;
    for (int i = 0; i < teeth; ++i) {
        const double a = -kPi / 2 + step * i;
        const double angles[4] = {a - step * 0.3, a - step * 0.18, a + step * 0.18, a + step * 0.3};
        const double radii[4] = {inner, 1, 1, inner};
        for (int k = 0; k < 4; ++k)
            p.emplace_back(radii[k] * std::cos(angles[k]), radii[k] * std::sin(angles[k]));
    }
    path.RoundPolygon(p, 0.04);
}

// A band between radii r1 < r2 from angle a0 to a1 (degrees clockwise from
// the top), ends cut radially.
void ArcBand(Path& path, double r1, double r2, double a0, double a1)
{
    const double f = (a0 - 90) * kPi / 180, t = (a1 - 90) * kPi / 180;
    path.Move(r2 * std::cos(f), r2 * std::sin(f));
    path.Arc(0, 0, r2, r2, f, t);
    path.Line(r1 * std::cos(t), r1 * std::sin(t));
    path.Arc(0, 0, r1, r1, t, f);
}

void Arrow(Path& path, const std::string& direction, double head, double shaft, bool both)
{
    // Built pointing right, then turned.
    const double t = shaft / 2, hx = 1 - 2 * head;
    std::vector<Point> p;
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

// An SVG-like path in absolute unit coordinates: M x y, L x y, Q x1 y1 x y,
// C x1 y1 x2 y2 x y, A cx cy r from to (a circular arc about a centre,
// degrees clockwise from the right), Z (optional; contours close anyway).
bool ParsePath(const std::vector<std::string>& tokens, Path& path, std::string& problem)
{
    size_t i = 0;
    auto numbers = [&](size_t count, std::vector<double>& v) {
        v.clear();
        for (size_t k = 0; k < count; ++k, ++i) {
            char* end = nullptr;
            if (i >= tokens.size())
                return false;
            v.push_back(std::strtod(tokens[i].c_str(), &end));
            if (!end || *end)
                return false;
        }
        return true;
    };
    std::vector<double> v;
    bool started = false;
    while (i < tokens.size()) {
        const std::string command = tokens[i++];
        const size_t count = command == "M" || command == "L" ? 2
                             : command == "Q"                  ? 4
                             : command == "C"                  ? 6
                             : command == "A"                  ? 5
                                                               : 0;
        if (command == "Z")
            continue;
        if (count == 0 || !numbers(count, v)) {
            problem = "path: \"" + command + "\" is not a command with " + std::to_string(count) + " numbers";
            return false;
        }
        if (command != "M" && !started) {
            problem = "path: a segment before the first M";
            return false;
        }
        if (command == "M")
            path.Move(v[0], v[1]), started = true;
        else if (command == "L")
            path.Line(v[0], v[1]);
        else if (command == "Q")
            path.Quad(v[0], v[1], v[2], v[3]);
        else if (command == "C")
            path.Cubic(v[0], v[1], v[2], v[3], v[4], v[5]);
        else {
            const double f = v[3] * kPi / 180, t = v[4] * kPi / 180;
            const double x = v[0] + v[2] * std::cos(f), y = v[1] + v[2] * std::sin(f);
            // No zero-length line when the arc starts where the path stands.
            if (std::hypot(x - path.current.first, y - path.current.second) > 1e-9)
                path.Line(x, y);
            path.Arc(v[0], v[1], v[2], v[2], f, t);
        }
    }
    if (!started) {
        problem = "path: no M";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- part parsing

struct Part {
    std::string kind;
    std::vector<double> n;
    std::vector<std::string> words;
    std::vector<std::string> raw;  // the tokens after the kind, for paths
    bool hole = false;
    double sx = 1, sy = 1, rot = 0, tx = 0, ty = 0;
};

bool IsNumber(const std::string& s, double& v)
{
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == 0;
}

bool ParsePart(const std::string& text, Part& part, std::string& problem)
{
    std::istringstream in(text);
    std::vector<std::string> t;
    for (std::string w; in >> w;)
        t.push_back(w);
    size_t i = 0;
    if (i < t.size() && t[i] == "hole")
        part.hole = true, ++i;
    if (i >= t.size()) {
        problem = "an empty part";
        return false;
    }
    part.kind = t[i++];
    auto numbersAfter = [&](size_t& k, std::vector<double>& out) {
        double v = 0;
        while (k < t.size() && IsNumber(t[k], v))
            out.push_back(v), ++k;
    };
    for (; i < t.size(); ++i) {
        const std::string& w = t[i];
        double v = 0;
        if (w == "at" || w == "scale" || w == "rot") {
            std::vector<double> values;
            size_t k = i + 1;
            numbersAfter(k, values);
            if ((w == "at" && values.size() != 2) || (w == "rot" && values.size() != 1) ||
                (w == "scale" && values.size() != 1 && values.size() != 2)) {
                problem = "\"" + w + "\" takes " + (w == "at" ? "2 numbers" : w == "rot" ? "1 number" : "1 or 2 numbers");
                return false;
            }
            if (w == "at")
                part.tx = values[0], part.ty = values[1];
            else if (w == "rot")
                part.rot = values[0];
            else
                part.sx = values[0], part.sy = values.size() == 2 ? values[1] : values[0];
            i = k - 1;
            continue;
        }
        part.raw.push_back(w);
        if (IsNumber(w, v))
            part.n.push_back(v);
        else
            part.words.push_back(w);
    }
    return true;
}

// The part's outline in unit coordinates, before its transform.
bool BuildPart(const Part& part, Path& path, std::string& problem)
{
    const std::string& kind = part.kind;
    const std::vector<double>& n = part.n;
    auto need = [&](size_t count) {
        if (n.size() == count)
            return true;
        problem = "\"" + kind + "\" takes " + std::to_string(count) + " numbers";
        return false;
    };
    auto atLeast = [&](double value, double least, const char* what) {
        if (value >= least)
            return true;
        problem = "\"" + kind + "\" needs " + what;
        return false;
    };
    if (kind == "path")
        return ParsePath(part.raw, path, problem);
    if (kind == "poly") {
        if (n.size() < 6 || n.size() % 2) {
            problem = "\"poly\" takes x y pairs, 3 or more";
            return false;
        }
        std::vector<Point> p;
        for (size_t i = 0; i < n.size(); i += 2)
            p.emplace_back(n[i], n[i + 1]);
        path.Polygon(p);
    } else if (kind == "roundpolyxy") {
        if (n.size() < 7 || n.size() % 2 == 0) {
            problem = "\"roundpolyxy\" takes a radius and x y pairs, 3 or more";
            return false;
        }
        std::vector<Point> p;
        for (size_t i = 1; i < n.size(); i += 2)
            p.emplace_back(n[i], n[i + 1]);
        path.RoundPolygon(p, n[0]);
    } else if (kind == "square") {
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
    } else if (kind == "notchrect") {
        if (!need(3))
            return false;
        const double x = n[0], y = n[1], r = std::min({n[2], x, y});
        path.Move(-x + r, -y);
        path.Line(x - r, -y);
        path.Arc(x, -y, r, r, kPi, kPi / 2);
        path.Line(x, y - r);
        path.Arc(x, y, r, r, 3 * kPi / 2, kPi);
        path.Line(-x + r, y);
        path.Arc(-x, y, r, r, 2 * kPi, 3 * kPi / 2);
        path.Line(-x, -y + r);
        path.Arc(-x, -y, r, r, kPi / 2, 0);
    } else if (kind == "ellipse") {
        if (!need(2))
            return false;
        path.Ellipse(0, 0, n[0], n[1]);
    } else if (kind == "polygon") {
        if (!need(1) || !atLeast(n[0], 3, "3 corners or more"))
            return false;
        path.Polygon(RegularPoints(static_cast<int>(n[0]), 1, 0));
    } else if (kind == "roundpoly") {
        if (!need(2) || !atLeast(n[0], 3, "3 corners or more"))
            return false;
        path.RoundPolygon(RegularPoints(static_cast<int>(n[0]), 1, 0), n[1]);
    } else if (kind == "star") {
        if (!need(2) || !atLeast(n[0], 3, "3 points or more"))
            return false;
        path.Polygon(StarPoints(static_cast<int>(n[0]), n[1]));
    } else if (kind == "roundstar") {
        if (!need(3) || !atLeast(n[0], 3, "3 points or more"))
            return false;
        path.RoundPolygon(StarPoints(static_cast<int>(n[0]), n[1]), n[2]);
    } else if (kind == "ring") {
        if (!need(1))
            return false;
        path.Ellipse(0, 0, 1, 1);
        Path inner;
        inner.Ellipse(0, 0, n[0], n[0]);
        ReverseAll(inner.e);
        path.e.insert(path.e.end(), inner.e.begin(), inner.e.end());
    } else if (kind == "polyring") {
        if (!need(2) || !atLeast(n[0], 3, "3 corners or more"))
            return false;
        const double phase = n[0] == 4 ? kPi / 4 : 0;
        path.Polygon(RegularPoints(static_cast<int>(n[0]), 1, phase));
        Path inner;
        inner.Polygon(RegularPoints(static_cast<int>(n[0]), n[1], phase));
        ReverseAll(inner.e);
        path.e.insert(path.e.end(), inner.e.begin(), inner.e.end());
    } else if (kind == "crescent") {
        if (!need(1))
            return false;
        // The outer arc of the unit circle and the inner arc of a circle of the
        // same radius shifted right, meeting at (d/2, +-h).
        const double d = n[0], cx = d / 2, h = std::sqrt(1 - cx * cx);
        const double a = std::atan2(h, cx);
        path.Move(std::cos(a), std::sin(a));
        path.Arc(0, 0, 1, 1, a, 2 * kPi - a);
        path.Arc(d, 0, 1, 1, kPi + a, kPi - a);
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
        std::vector<Point> p = {{-t, -1}, {t, -1}, {t, -t}, {1, -t}, {1, t},  {t, t},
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
        const std::vector<std::string>& w = part.words;
        if (!both && (w.size() != 1 || (w[0] != "right" && w[0] != "left" && w[0] != "up" && w[0] != "down"))) {
            problem = "an arrow needs a direction: right, left, up or down";
            return false;
        }
        Arrow(path, both ? "right" : w[0], n[0], n[1], both);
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
    } else if (kind == "bubble") {
        if (!need(7))
            return false;
        Bubble(path, n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
    } else if (kind == "ovalbubble") {
        if (!need(5))
            return false;
        OvalBubble(path, n[0], n[1], n[2], n[3], n[4]);
    } else if (kind == "bumps") {
        if (!need(4) || !atLeast(n[0], 3, "3 bumps or more"))
            return false;
        Bumps(path, static_cast<int>(n[0]), n[1], n[2], n[3]);
    } else if (kind == "flower") {
        if (!need(2) || !atLeast(n[0], 2, "2 petals or more"))
            return false;
        // Radius 1 - depth * (1 - cos(N a)) / 2, sampled eight times a petal.
        const int petals = static_cast<int>(n[0]), samples = petals * 8;
        std::vector<Point> p;
        for (int i = 0; i < samples; ++i) {
            const double a = 2 * kPi * i / samples;
            const double r = 1 - n[1] * (1 - std::cos(petals * a)) / 2;
            p.emplace_back(r * std::sin(a), -r * std::cos(a));
        }
        path.Smooth(p);
    } else if (kind == "gear") {
        if (!need(2) || !atLeast(n[0], 4, "4 teeth or more"))
            return false;
        Gear(path, static_cast<int>(n[0]), n[1]);
    } else if (kind == "arcband") {
        if (!need(4))
            return false;
        ArcBand(path, n[0], n[1], n[2], n[3]);
    } else if (kind == "wavebanner") {
        if (!need(3))
            return false;
        const double x = n[0], y = n[1], a = n[2];
        path.Move(-x, -y);
        path.Cubic(-x / 3, -y - 2 * a, x / 3, -y + 2 * a, x, -y);
        path.Line(x, y);
        path.Cubic(x / 3, y + 2 * a, -x / 3, y - 2 * a, -x, y);
    } else {
        problem = "unknown geometry \"" + kind + "\"";
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the whole geometry

bool BuildGeometry(const std::string& geometry, Elements& out, std::string& problem)
{
    Elements all;
    std::stringstream parts(geometry);
    for (std::string text; std::getline(parts, text, ';');) {
        Part part;
        Path path;
        if (!ParsePart(text, part, problem) || !BuildPart(part, path, problem))
            return false;
        Elements& e = path.e;
        // A part's largest contour runs clockwise; a path's subpaths each do,
        // so a path never makes its own holes by accident.
        const auto contours = Contours(e);
        if (part.kind == "path") {
            for (const auto& [first, last] : contours)
                if (SignedArea(e, first, last) < 0)
                    ReverseContour(e, first, last);
        } else {
            double largest = 0;
            for (const auto& [first, last] : contours) {
                const double a = SignedArea(e, first, last);
                if (std::abs(a) > std::abs(largest))
                    largest = a;
            }
            if (largest < 0)
                ReverseAll(e);
        }
        if (part.hole)
            ReverseAll(e);
        // Scale, then turn, then move. A mirroring scale flips the winding,
        // which the reversal keeps as it was.
        const double c = std::cos(part.rot * kPi / 180), s = std::sin(part.rot * kPi / 180);
        for (std::vector<double>& element : e)
            for (size_t k = 1; k + 1 < element.size(); k += 2) {
                const double x = element[k] * part.sx, y = element[k + 1] * part.sy;
                element[k] = (x * c - y * s + part.tx) * kHalf;
                element[k + 1] = (x * s + y * c + part.ty) * kHalf;
            }
        if (part.sx * part.sy < 0)
            ReverseAll(e);
        all.insert(all.end(), e.begin(), e.end());
    }
    if (all.empty()) {
        problem = "no geometry";
        return false;
    }
    out = std::move(all);
    return true;
}
