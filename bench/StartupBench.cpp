// How long the program takes before it draws, as ratios within one run.
//
// BM_InflateDataFiles: reading and unpacking every shipped data file in this
// process (the floor every start pays when it needs them all).
// BM_TinyExport: the whole `velmora` process exporting a one-shape project to
// a small PNG. It reads no font library: the project has no text.
//   vs_inflate       its time over the inflate floor
//   vs_text_project  its time over the same process exporting a one-text
//                    project, which must inflate the font library: the cost
//                    every small export paid before the fonts were loaded
//                    only for projects with text (the bar: 0.1 at most)
//   load             the one-minute load average at the start (2 cores)
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/PackedFile.h"
#include "fonts/FtLib.h"
#include "library/TemplateFile.h"
#include "scene/NdFactory.h"
#include "scene/NdScene.h"
#include "scene/NdText.h"
#include "scene/TmpScene.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string BuildFolder()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// Wall seconds of one run of `argv`; negative when it fails.
double RunProcess(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The faster of three runs: start-up times are short and load comes in bursts.
double BestOfThree(const std::vector<std::string>& args)
{
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        const double t = RunProcess(args);
        if (t < 0)
            return -1;
        best = best < 0 ? t : std::min(best, t);
    }
    return best;
}

struct DataFile {
    const char* name;
    uint32_t magic;
    uint32_t step;
};
constexpr DataFile kDataFiles[] = {
    {"data/ires.dat", kMagicInterfaceImages, kStepInterfaceImages},
    {"data/out7.dat", kMagicShapes, kStepShapes},
    {"data/stdfs.dat", kMagicFonts, kStepFonts},
    {"data/style.dat", kMagicStyles, kStepStyles},
    {"data/gset.dat", kMagicGradientPresets, kStepGradientPresets},
};

double InflateAll(const std::string& build)
{
    const Clock::time_point t0 = Clock::now();
    std::vector<std::string> paths;
    for (const DataFile& f : kDataFiles)
        paths.push_back(build + "/" + f.name);
    size_t i = 0;
    for (const DataFile& f : kDataFiles) {
        std::vector<uint8_t> bytes, payload;
        if (!ReadWholeFile(paths[i++], bytes) || !UnpackContainer(bytes, f.magic, f.step, payload))
            return -1;
        benchmark::DoNotOptimize(payload.data());
    }
    for (const auto& entry : std::filesystem::directory_iterator(build + "/tmpf")) {
        std::vector<uint8_t> bytes, payload;
        if (!ReadWholeFile(entry.path().string(), bytes) ||
            (bytes.size() > 8 && !UnpackContainer(bytes, kMagicTemplates, kStepTemplates, payload)))
            return -1;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A project of the first template with a text in it, and one of a single
// shape (the first template's first shape).
bool MakeProjects(const std::string& build, const std::string& textProject, const std::string& shapeProject)
{
    if (!FtLib::InitFt(build))
        return false;
    bool ok = false;
    for (const char* code : {"let", "bst", "min"}) {
        TemplateFile file;
        if (!file.Load(build + "/tmpf/" + code + ".dat"))
            continue;
        for (const auto& tmp : file.tmps) {
            NdScene text, shape;
            const NdObj* firstText = nullptr;
            const NdObj* firstShape = nullptr;
            for (const auto& child : tmp->objs) {
                if (child->type == ND_TEXT && !firstText)
                    firstText = child.get();
                if (child->type == ND_SHAPE && !firstShape)
                    firstShape = child.get();
            }
            if (!firstText || !firstShape)
                continue;
            auto textCopy = MakeObject(ND_TEXT);
            auto shapeCopy = MakeObject(ND_SHAPE);
            firstText->CopyTo(*textCopy);
            firstShape->CopyTo(*shapeCopy);
            text.Add(std::move(textCopy));
            shape.Add(std::move(shapeCopy));
            text.SaveProject(textProject);
            shape.SaveProject(shapeProject);
            ok = true;
            break;
        }
        if (ok)
            break;
    }
    FtLib::FreeFt();
    return ok;
}

void BM_InflateDataFiles(benchmark::State& state)
{
    const std::string build = BuildFolder();
    for (auto _ : state) {
        const double t = InflateAll(build);
        if (t < 0) {
            state.SkipWithError("a data file could not be unpacked");
            break;
        }
        state.SetIterationTime(t);
    }
}

void BM_TinyExport(benchmark::State& state)
{
    bench::QuietReports();
    const std::string build = BuildFolder();
    const std::string textProject = "/tmp/velmora_bench_text.vm4";
    const std::string shapeProject = "/tmp/velmora_bench_shape.vm4";
    const std::string out = "/tmp/velmora_bench_tiny.png";
    if (!MakeProjects(build, textProject, shapeProject)) {
        state.SkipWithError("no template with a text and a shape");
        return;
    }
    const std::string velmora = build + "/velmora";
    for (auto _ : state) {
        state.counters["load"] = bench::LoadAverage();
        double inflate = 1e9;
        for (int i = 0; i < 3; ++i)
            inflate = std::min(inflate, InflateAll(build));
        const double tiny = BestOfThree({velmora, shapeProject, "-o", out});
        const double withText = BestOfThree({velmora, textProject, "-o", out});
        if (inflate <= 0 || tiny < 0 || withText < 0) {
            state.SkipWithError("an export failed");
            break;
        }
        state.SetIterationTime(tiny);
        state.counters["tiny_s"] = tiny;
        state.counters["inflate_s"] = inflate;
        state.counters["text_project_s"] = withText;
        state.counters["vs_inflate"] = tiny / inflate;
        state.counters["vs_text_project"] = tiny / withText;
    }
    std::remove(textProject.c_str());
    std::remove(shapeProject.c_str());
    std::remove(out.c_str());
}

}  // namespace

BENCHMARK(BM_InflateDataFiles)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyExport)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
