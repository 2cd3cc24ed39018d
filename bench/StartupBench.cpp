// How long the program takes before it draws, as ratios within one run.
// Needs the `velmora` program beside the benchmark and its data files.
//
// BM_InflateDataFiles: reading and unpacking every shipped data file in this
// process the way the program does (mapped files, uncleared fresh buffers):
// the floor every start pays when it needs them all.
// BM_Startup, five repetitions (read the medians), each measuring in turn:
//   inflate_s        the inflate floor above (wall; inflate_cpu_s its CPU)
//   frame_s          process start to the editor's first painted frame,
//                    under the offscreen platform with a fresh settings
//                    folder (wall; frame_cpu_s the process's CPU time)
//   frame_vs_inflate frame_s / inflate_s (the bar: 2 at most); the CPU
//                    ratio beside it is steadier on a shared machine
//   tiny_s           the whole `velmora` process exporting a one-shape
//                    project to a small PNG. It reads no font library: the
//                    project has no text.
//   vs_text_project  tiny_s over the same process exporting a one-text
//                    project, which must inflate the font library: the cost
//                    every small export paid before the fonts were loaded
//                    only for projects with text (the bar: 0.1 at most). A
//                    text export now opens only the faces it sets, so the
//                    figure compares with less than the old cost.
//   load             the one-minute load average at the start (2 cores)
//   With VELMORA_BENCH_BASELINE naming an older build's velmora (its data
//   files beside it), each repetition also runs that program's tiny export
//   in turn: tiny_vs_baseline is this build's time over its (the bar: 0.1
//   at most against the code before the start-up work).
// BM_TinyExportInstructions (only where valgrind is installed): the same two
// exports counted in instructions by callgrind, which no load disturbs:
//   vs_text_project  the instruction ratio (the bar: 0.1 at most)
//   bare_process     `velmora --version`: what every run pays before main
//                    (loading and binding the shared libraries, Qt's above all)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/MappedFile.h"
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

struct RunTimes {
    double wall = -1;  // negative when the run failed
    double cpu = 0;    // user + system of the process
};

// One run of `args` with `env` (null: this process's environment).
RunTimes RunProcess(const std::vector<std::string>& args, char** env = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    RunTimes times;
    const Clock::time_point t0 = Clock::now();
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The editor's chatter about the offscreen platform is not ours to show.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env ? env : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return times;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return times;
    times.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    times.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return times;
}

// This process's environment with the editor's first-frame exit, the
// offscreen platform and fresh settings and data folders under `home`.
class EditorEnvironment {
public:
    explicit EditorEnvironment(const std::string& home)
    {
        const char* replaced[] = {"QT_QPA_PLATFORM=", "VELMORA_QUIT_AT_FIRST_FRAME=", "XDG_CONFIG_HOME=",
                                  "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "DISPLAY=", "WAYLAND_DISPLAY="};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool keep = true;
            for (const char* r : replaced)
                keep = keep && entry.rfind(r, 0) != 0;
            if (keep)
                strings_.push_back(entry);
        }
        strings_.push_back("QT_QPA_PLATFORM=offscreen");
        // The program refuses to start its editor without a display named;
        // the offscreen platform does not use it.
        strings_.push_back("DISPLAY=:0");
        strings_.push_back("VELMORA_QUIT_AT_FIRST_FRAME=1");
        strings_.push_back("XDG_CONFIG_HOME=" + home + "/config");
        strings_.push_back("XDG_DATA_HOME=" + home + "/data");
        strings_.push_back("XDG_RUNTIME_DIR=" + home + "/run");
        std::error_code ec;
        std::filesystem::create_directories(home + "/run", ec);
        std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all, ec);
        for (std::string& entry : strings_)
            pointers_.push_back(entry.data());
        pointers_.push_back(nullptr);
    }
    char** get() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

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

struct InflateTimes {
    double wall = -1;
    double cpu = 0;
};

// Each payload goes into fresh memory, as in a starting process: big blocks
// are mapped anew instead of reusing pages an earlier round faulted in.
InflateTimes InflateAll(const std::string& build)
{
    static const bool fresh = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    benchmark::DoNotOptimize(fresh);
    InflateTimes times;
    const Clock::time_point t0 = Clock::now();
    const double c0 = bench::ThreadCpuSeconds();
    std::vector<std::string> paths;
    for (const DataFile& f : kDataFiles)
        paths.push_back(build + "/" + f.name);
    for (const auto& entry : std::filesystem::directory_iterator(build + "/tmpf"))
        paths.push_back(entry.path().string());
    for (size_t i = 0; i < paths.size(); ++i) {
        const bool isTemplate = i >= std::size(kDataFiles);
        const MappedFile file(paths[i], true);
        if (!file.data())
            return times;
        // An empty category holds no container at all.
        if (isTemplate && file.size() <= 8)
            continue;
        const uint32_t magic = isTemplate ? kMagicTemplates : kDataFiles[i].magic;
        const uint32_t step = isTemplate ? kStepTemplates : kDataFiles[i].step;
        ByteBlock payload;
        if (!UnpackContainer(file.data(), file.size(), magic, step, payload))
            return times;
        benchmark::DoNotOptimize(payload.data());
    }
    times.cpu = bench::ThreadCpuSeconds() - c0;
    times.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return times;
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
        const InflateTimes t = InflateAll(build);
        if (t.wall < 0) {
            state.SkipWithError("a data file could not be unpacked");
            break;
        }
        state.SetIterationTime(t.wall);
    }
}

struct Projects {
    std::string text = "/tmp/velmora_bench_text.vm4";
    std::string shape = "/tmp/velmora_bench_shape.vm4";
    std::string out = "/tmp/velmora_bench_tiny.png";
    std::string velmora = BuildFolder() + "/velmora";
    // Writes the two projects; false, with the benchmark skipped, when no
    // template has both a text and a shape.
    bool Make(benchmark::State& state) const
    {
        if (MakeProjects(BuildFolder(), text, shape))
            return true;
        state.SkipWithError("no template with a text and a shape");
        return false;
    }
    ~Projects()
    {
        std::remove(text.c_str());
        std::remove(shape.c_str());
        std::remove(out.c_str());
    }
};

void BM_Startup(benchmark::State& state)
{
    bench::QuietReports();
    const std::string build = BuildFolder();
    const Projects projects;
    if (!projects.Make(state))
        return;
    const std::string& velmora = projects.velmora;
    const std::string home = "/tmp/velmora_bench_startup_home";
    const char* baselineVar = std::getenv("VELMORA_BENCH_BASELINE");
    const std::string baseline = baselineVar ? baselineVar : "";
    for (auto _ : state) {
        state.counters["load"] = bench::LoadAverage();
        // Every start is a first start: no settings, no recovery copy.
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        EditorEnvironment editorEnv(home);
        const InflateTimes inflate = InflateAll(build);
        const RunTimes frame = RunProcess({velmora}, editorEnv.get());
        const RunTimes tiny = RunProcess({velmora, projects.shape, "-o", projects.out});
        const RunTimes withText = RunProcess({velmora, projects.text, "-o", projects.out});
        if (inflate.wall <= 0 || frame.wall < 0 || tiny.wall < 0 || withText.wall < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(frame.wall);
        state.counters["inflate_s"] = inflate.wall;
        state.counters["inflate_cpu_s"] = inflate.cpu;
        state.counters["frame_s"] = frame.wall;
        state.counters["frame_cpu_s"] = frame.cpu;
        state.counters["frame_vs_inflate"] = frame.wall / inflate.wall;
        state.counters["frame_vs_inflate_cpu"] = frame.cpu / inflate.cpu;
        state.counters["tiny_s"] = tiny.wall;
        state.counters["text_project_s"] = withText.wall;
        state.counters["vs_text_project"] = tiny.wall / withText.wall;
        if (!baseline.empty()) {
            const RunTimes oldTiny = RunProcess({baseline, projects.shape, "-o", projects.out});
            if (oldTiny.wall <= 0) {
                state.SkipWithError("the baseline program failed");
                break;
            }
            state.counters["tiny_vs_baseline"] = tiny.wall / oldTiny.wall;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

// Instructions of one run of `args` under callgrind; negative when it fails.
double CountInstructions(const std::vector<std::string>& args, const std::string& valgrind)
{
    const std::string out = "/tmp/velmora_bench_callgrind.out";
    std::vector<std::string> command = {valgrind, "--tool=callgrind", "--callgrind-out-file=" + out};
    command.insert(command.end(), args.begin(), args.end());
    if (RunProcess(command).wall < 0)
        return -1;
    std::ifstream in(out);
    std::string line;
    double total = -1;
    while (std::getline(in, line))
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    std::remove(out.c_str());
    return total;
}

void BM_TinyExportInstructions(benchmark::State& state)
{
    bench::QuietReports();
    std::string valgrind;
    for (const char* candidate : {"/usr/bin/valgrind", "/usr/local/bin/valgrind"})
        if (access(candidate, X_OK) == 0) {
            valgrind = candidate;
            break;
        }
    if (valgrind.empty()) {
        state.SkipWithError("valgrind is not installed");
        return;
    }
    const Projects projects;
    if (!projects.Make(state))
        return;
    const std::string& velmora = projects.velmora;
    for (auto _ : state) {
        const double tiny = CountInstructions({velmora, projects.shape, "-o", projects.out}, valgrind);
        const double withText = CountInstructions({velmora, projects.text, "-o", projects.out}, valgrind);
        const double version = CountInstructions({velmora, "--version"}, valgrind);
        if (tiny <= 0 || withText <= 0 || version <= 0) {
            state.SkipWithError("a counted run failed");
            break;
        }
        state.counters["tiny_Minstr"] = tiny * 1e-6;
        state.counters["text_project_Minstr"] = withText * 1e-6;
        // What the process costs before main does anything: loading and
        // relocating the libraries, their static constructors.
        state.counters["bare_process_Minstr"] = version * 1e-6;
        state.counters["vs_text_project"] = tiny / withText;
    }
}

}  // namespace

BENCHMARK(BM_InflateDataFiles)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyExportInstructions)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
