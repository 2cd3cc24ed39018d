// The export a designer would otherwise make: a logo of ten shapes and a
// line of text, each with a drop shadow and an outer glow of 40 px at the
// export size, written to a 4000 x 4000 PNG
//   - by Velmora, as the command line does it (`velmora PROJECT -o OUT.png
//     --export-scale=5`, the whole process), and
//   - by rsvg-convert (and Inkscape when installed) from the same logo
//     written by hand as SVG: each object a path with a filter of
//     feGaussianBlur, feOffset, feFlood and feComposite for its shadow and
//     glow, merged under the object.
// The two pictures are compared, so that the figure compares like with like.
//
// The blur: two passes of a box filter of radius r (a (2r+1)-wide mean) make
// a tent whose variance is twice the box's, 2 ((2r+1)^2 - 1) / 12 =
// 2 r (r + 1) / 3, so the Gaussian of the same spread has
// stdDeviation = sqrt(2 r (r + 1) / 3) (33.1 px for r = 40). The shadow and
// glow strengths (transfer tables without spread) are the effect's opacity
// times the blurred coverage: flood-opacity. Both are painted behind the
// object, the glow nearer to it: merge order shadow, glow, object.
//
// Figures (BM_PeerExport4000):
//   ratio        velmora_s / rsvg_s, wall times of the two processes
//                (the bar: at most 0.1)
//   cpu_ratio    the same for the processes' CPU times (ours has an encoder
//                thread beside the renderer)
//   velmora_s, rsvg_s, inkscape_s (when installed)
//   mad_255      mean absolute difference of the two pictures over every
//                channel of every pixel (premultiplied), in 1/255 steps
//                (the bar: at most 1)
//   mad_ink_255  the same over the pixels either picture paints, which the
//                empty canvas around the logo does not water down
//   load         the one-minute load average at the start (2 cores)
// BM_OwnSvgExport4000: the same logo against rsvg-convert rendering our own
// SVG export of it, where the effects are pictures already (no blur on
// rsvg's side): ratio = velmora_s / rsvg_s.
//
// Needs the `velmora` program beside the benchmark (the build folder).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <freetype/ftoutln.h>

#include "BenchShapes.h"
#include "BenchTiming.h"
#include "base/Check.h"
#include "export/ExportVector.h"
#include "fonts/FtLib.h"
#include "imaging/HslColor.h"
#include "imaging/SImage.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"
#include "scene/NdText.h"

namespace {

constexpr int kCanvas = 800;
constexpr float kScale = 5;        // 4000 x 4000 pixels
constexpr float kEffectSize = 8;   // canvas pixels: 40 px at the export scale
constexpr float kShadowDistance = 4;
constexpr float kShadowAngle = 0.7853982f;  // 45 degrees, down and right
constexpr float kShadowOpacity = 0.5f;
constexpr float kGlowOpacity = 0.75f;

std::string ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

struct Run {
    double wall = -1;  // seconds, negative on failure
    double cpu = 0;    // the child's user + system seconds
};

double ChildrenCpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

Run RunCommand(const std::string& command)
{
    const double cpu0 = ChildrenCpu();
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    Run run;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        run.cpu = ChildrenCpu() - cpu0;
    }
    return run;
}

bool Installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

void AddEffects(NdShape& s, float hue)
{
    s.grad.fill = 0;  // solid
    s.grad.color = HslColor{hue, 200, 110};
    s.outshad.enable = 1;
    s.outshad.size = kEffectSize;
    s.outshad.distance = kShadowDistance;
    s.outshad.angle = kShadowAngle;
    s.outshad.opacity = kShadowOpacity;
    s.outshad.spread = 0;
    s.outshad.color = HslColor{160, 100, 40};
    s.outglow.enable = 1;
    s.outglow.size = kEffectSize;
    s.outglow.opacity = kGlowOpacity;
    s.outglow.spread = 0;
    s.outglow.color = HslColor{hue + 120, 240, 150};
}

// Ten shapes on a ring round a centre and a line of text under it. False
// when the fonts are missing.
bool BuildLogo(NdScene& scene)
{
    scene.fixedCanvas = 1;
    scene.canvasWidth = scene.canvasHeight = kCanvas;
    scene.transparent = 1;
    for (int i = 0; i < 10; ++i) {
        const double a = i * 2 * 3.14159265358979 / 10;
        const double cx = 200 * std::cos(a), cy = -60 + 200 * std::sin(a), r = 38 + (i % 3) * 8;
        const bench::Path path = i % 3 == 0   ? bench::CirclePath(cx, cy, r)
                                 : i % 3 == 1 ? bench::RoundedSquarePath(cx, cy, r)
                                              : bench::SquarePath(cx, cy, r);
        auto s = bench::ShapeOnPath(path);
        if (!s)
            return false;
        AddEffects(*s, static_cast<float>(i * 24));
        scene.Add(std::move(s));
    }
    if (FtLib::FontCount() == 0)
        return false;
    auto t = std::make_unique<NdText>();
    t->text = "VELMORA";
    t->font = FtLib::FontName(0);
    t->transform = Matrix4::Scale(110) * Matrix4::Translate(0, 300);
    AddEffects(*t, 200);
    scene.Add(std::move(t));
    return true;
}

// Path data of a canvas outline (26.6 pixels) for SVG.
std::string PathData(const NdOutline& ol)
{
    struct Out {
        std::ostringstream d;
        static double V(FT_Pos p) { return static_cast<double>(p) / 64.0; }
    } out;
    out.d.precision(10);
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* o = static_cast<Out*>(u);
        o->d << "M" << Out::V(to->x) << " " << Out::V(to->y);
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        auto* o = static_cast<Out*>(u);
        o->d << "L" << Out::V(to->x) << " " << Out::V(to->y);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
        auto* o = static_cast<Out*>(u);
        o->d << "Q" << Out::V(c->x) << " " << Out::V(c->y) << " " << Out::V(to->x) << " " << Out::V(to->y);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        auto* o = static_cast<Out*>(u);
        o->d << "C" << Out::V(c1->x) << " " << Out::V(c1->y) << " " << Out::V(c2->x) << " " << Out::V(c2->y) << " "
             << Out::V(to->x) << " " << Out::V(to->y);
        return 0;
    };
    if (FT_Outline_Decompose(const_cast<FT_Outline*>(ol.Ft()), &funcs, &out) != 0)
        return {};
    return out.d.str();
}

std::string Hex(uint32_t rgb)
{
    char s[8];
    std::snprintf(s, sizeof s, "#%06x", rgb & 0xFFFFFF);
    return s;
}

// The logo as a designer would write it in SVG, at the export size.
bool WriteFilterSvg(NdScene& scene, const std::string& path)
{
    scene.Invalidate();
    const Matrix4 m = Matrix4::Scale(kScale);
    if (scene.NdGroup::Update(m, m, m) != 0)
        return false;
    const IRect page = scene.DocumentRect(kScale);
    std::ofstream svg(path);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << page.Width() << "\" height=\"" << page.Height()
        << "\" viewBox=\"" << page.left << " " << page.top << " " << page.Width() << " " << page.Height() << "\">\n";
    int n = 0;
    for (auto& obj : scene.objs) {
        auto* s = dynamic_cast<NdShape*>(obj.get());
        if (!s || s->wol.IsEmpty())
            return false;
        const int r = static_cast<int>(std::floor(s->outglow.size * kScale + 0.5f));
        const double sigma = std::sqrt(2.0 * r * (r + 1) / 3.0);
        const IRect box = s->wol.PixelBounds(0);
        const int margin = 3 * r + 2 * s->outshad.dx + 2 * s->outshad.dy;
        svg << "<filter id=\"f" << n << "\" filterUnits=\"userSpaceOnUse\" x=\"" << box.left - margin << "\" y=\""
            << box.top - margin << "\" width=\"" << box.Width() + 2 * margin << "\" height=\""
            << box.Height() + 2 * margin << "\" color-interpolation-filters=\"sRGB\">\n"
            << " <feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"" << sigma << "\" result=\"blur\"/>\n"
            << " <feOffset in=\"blur\" dx=\"" << s->outshad.dx << "\" dy=\"" << s->outshad.dy
            << "\" result=\"moved\"/>\n"
            << " <feFlood flood-color=\"" << Hex(HslToRgb(s->outshad.color)) << "\" flood-opacity=\""
            << s->outshad.opacity << "\"/>\n"
            << " <feComposite in2=\"moved\" operator=\"in\" result=\"shadow\"/>\n"
            << " <feFlood flood-color=\"" << Hex(HslToRgb(s->outglow.color)) << "\" flood-opacity=\""
            << s->outglow.opacity << "\"/>\n"
            << " <feComposite in2=\"blur\" operator=\"in\" result=\"glow\"/>\n"
            << " <feComposite in=\"glow\" in2=\"shadow\" operator=\"over\" result=\"under\"/>\n"
            << " <feComposite in=\"SourceGraphic\" in2=\"under\" operator=\"over\"/>\n"
            << "</filter>\n"
            << "<path filter=\"url(#f" << n << ")\" fill=\"" << Hex(HslToRgb(s->grad.color)) << "\" d=\""
            << PathData(s->wol) << "\"/>\n";
        ++n;
    }
    svg << "</svg>\n";
    scene.Invalidate();
    return static_cast<bool>(svg);
}

// Mean absolute difference over every channel, premultiplied, in 1/255
// steps: over the whole picture and over the pixels either one paints.
bool Compare(const std::string& a, const std::string& b, double& whole, double& ink)
{
    SImage x, y;
    if (!x.LoadPng(a.c_str()) || !y.LoadPng(b.c_str()) || x.w != y.w || x.h != y.h)
        return false;
    double sum = 0;
    long long painted = 0;
    const size_t count = static_cast<size_t>(x.w) * static_cast<size_t>(x.h);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = x.buf[i], q = y.buf[i];
        if (p == 0 && q == 0)
            continue;
        ++painted;
        for (int shift = 0; shift < 32; shift += 8)
            sum += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
    }
    whole = sum / (4.0 * static_cast<double>(count));
    ink = painted ? sum / (4.0 * static_cast<double>(painted)) : 0;
    return true;
}

struct Files {
    std::string project = "/tmp/velmora_peer_logo.vm4";
    std::string filterSvg = "/tmp/velmora_peer_logo.svg";
    std::string ownSvg = "/tmp/velmora_peer_own.svg";
    std::string ours = "/tmp/velmora_peer_ours.png";
    std::string theirs = "/tmp/velmora_peer_rsvg.png";
    std::string inkscape = "/tmp/velmora_peer_inkscape.png";
    ~Files()
    {
        for (const std::string* f : {&project, &filterSvg, &ownSvg, &ours, &theirs, &inkscape})
            std::remove(f->c_str());
    }
};

// Writes the project and the filter SVG once; false (with the reason) when
// something is missing.
bool Prepare(Files& files, std::string& why)
{
    bench::QuietReports();
    const std::string folder = ProgramFolder();
    if (!std::filesystem::exists(folder + "/velmora")) {
        why = "the velmora program beside the benchmark is missing";
        return false;
    }
    if (!Installed("rsvg-convert")) {
        why = "rsvg-convert not found";
        return false;
    }
    static const bool fonts = FtLib::InitFt(folder);
    NdScene scene;
    if (!fonts || !BuildLogo(scene)) {
        why = "the font library beside the program is missing";
        return false;
    }
    scene.SaveProject(files.project);
    if (!std::filesystem::exists(files.project) || !WriteFilterSvg(scene, files.filterSvg) ||
        ExportVector(scene, files.ownSvg, VECTOR_SVG) != 0) {
        why = "cannot write the project or the SVG files";
        return false;
    }
    return true;
}

// Prepare, or the benchmark skipped with the reason.
bool Prepare(Files& files, benchmark::State& state)
{
    std::string why;
    if (Prepare(files, why))
        return true;
    state.SkipWithError(why.c_str());
    return false;
}

Run ExportOurs(const Files& files)
{
    return RunCommand(ProgramFolder() + "/velmora " + files.project + " -o " + files.ours +
                      " --export-scale=5 >/dev/null 2>&1");
}

void BM_PeerExport4000(benchmark::State& state)
{
    Files files;
    if (!Prepare(files, state))
        return;
    const bool inkscape = Installed("inkscape");
    for (auto _ : state) {
        state.counters["load"] = bench::LoadAverage();
        const Run ours = ExportOurs(files);
        const Run theirs = RunCommand("rsvg-convert -o " + files.theirs + " " + files.filterSvg);
        if (ours.wall < 0 || theirs.wall < 0) {
            state.SkipWithError(ours.wall < 0 ? "velmora export failed" : "rsvg-convert failed");
            break;
        }
        double whole = 0, ink = 0;
        if (!Compare(files.ours, files.theirs, whole, ink)) {
            state.SkipWithError("the two pictures cannot be compared");
            break;
        }
        state.SetIterationTime(ours.wall);
        state.counters["ratio"] = ours.wall / theirs.wall;
        state.counters["cpu_ratio"] = ours.cpu / theirs.cpu;
        state.counters["velmora_s"] = ours.wall;
        state.counters["rsvg_s"] = theirs.wall;
        state.counters["mad_255"] = whole;
        state.counters["mad_ink_255"] = ink;
        if (inkscape) {
            const Run ink = RunCommand("inkscape --export-type=png --export-filename=" + files.inkscape + " " +
                                       files.filterSvg + " >/dev/null 2>&1");
            if (ink.wall > 0) {
                state.counters["inkscape_s"] = ink.wall;
                state.counters["inkscape_ratio"] = ours.wall / ink.wall;
            }
        }
    }
}

void BM_OwnSvgExport4000(benchmark::State& state)
{
    Files files;
    if (!Prepare(files, state))
        return;
    for (auto _ : state) {
        state.counters["load"] = bench::LoadAverage();
        const Run ours = ExportOurs(files);
        const Run theirs = RunCommand("rsvg-convert -w 4000 -h 4000 -o " + files.theirs + " " + files.ownSvg);
        if (ours.wall < 0 || theirs.wall < 0) {
            state.SkipWithError(ours.wall < 0 ? "velmora export failed" : "rsvg-convert failed");
            break;
        }
        state.SetIterationTime(ours.wall);
        state.counters["ratio"] = ours.wall / theirs.wall;
        state.counters["velmora_s"] = ours.wall;
        state.counters["rsvg_s"] = theirs.wall;
    }
}

BENCHMARK(BM_PeerExport4000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_OwnSvgExport4000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
