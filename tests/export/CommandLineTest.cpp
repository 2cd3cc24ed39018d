// The `velmora` program's headless export, run as a user runs it: the binary
// beside this test program, no display, stderr captured.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "ExportTestSupport.h"
#include "fonts/FtLib.h"
#include "imaging/SImage.h"
#include "scene/NdScene.h"
#include "scene/NdText.h"
#include "support/HostileProjects.h"

using namespace export_test;

namespace {

const std::string kSample = std::string(VM_SOURCE_DIR) + "/data-src/samples/sample.json";

class CommandLine : public ::testing::Test {
protected:
    std::string program;
    std::string folder;
    std::string errors;
    std::string output;

    void SetUp() override
    {
        program = ExecutableFolder() + "/velmora";
        struct stat st {};
        if (stat(program.c_str(), &st) != 0)
            GTEST_SKIP() << "velmora is not built beside the tests";
        folder = OutputFolder();
    }

    // Runs velmora with `arguments` and no display (through `launcher`, a
    // command that runs its arguments, when given); its exit code.
    int Velmora(const std::string& arguments, const std::string& launcher = "")
    {
        // CTest runs the cases of this file side by side: one pair of files each.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string err = folder + "/cli_" + name + "_stderr.txt";
        const std::string out = folder + "/cli_" + name + "_stdout.txt";
        const int code = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + launcher + " '" + program + "' " + arguments + " >'" + out +
                             "' 2>'" + err + "' </dev/null");
        errors = ReadText(err);
        output = ReadText(out);
        return code;
    }

    static int Lines(const std::string& text)
    {
        int n = 0;
        for (char c : text)
            n += c == '\n';
        return n;
    }
};

TEST_F(CommandLine, HelpAndVersion)
{
    EXPECT_EQ(Velmora("--version"), 0);
    EXPECT_EQ(output, "velmora 0.1.0\n");
    EXPECT_EQ(Velmora("--help"), 0);
    EXPECT_NE(output.find("--export-filename=OUT"), std::string::npos);
    EXPECT_NE(output.find("--export-background"), std::string::npos);
    EXPECT_TRUE(errors.empty());
}

// Every failure is one line on stderr and a non-zero exit code.
TEST_F(CommandLine, FailuresAreOneLine)
{
    struct Row {
        std::string arguments;
        int code;
        const char* text;
    } rows[] = {
        {"--bogus", 2, "unknown option '--bogus'"},
        {"'" + kSample + "' --export-scale=0", 2, "bad export scale"},
        {"'" + kSample + "' --export-background=red -o x.png", 2, "bad export background"},
        {"'" + kSample + "' --jpeg-quality=101 -o x.jpg", 2, "bad JPEG quality"},
        {"'" + kSample + "' --png-compression=10 -o x.png", 2, "bad PNG compression"},
        {"'" + kSample + "' --export-pack", 2, "needs a value"},
        {"'" + kSample + "' -o", 2, "needs a value"},
        {"-o x.png", 2, "no project"},
        {"/nonexistent.vm4 -o '" + folder + "/x.png'", 1, "File could not be opened: /nonexistent.vm4"},
        {"'" + kSample + "' -o '" + folder + "/x.bmp'", 1, "File extension is not valid: "},
        {"'" + kSample + "' -o /nonexistent-folder/x.png", 1, "File couldn't be opened for writing: "},
        {"'" + kSample + "' -o /nonexistent-folder/x.svg", 1, "File could not be saved: "},
        {"'" + kSample + "' --export-scale=100 -o '" + folder + "/big.webp'", 1,
         "Canvas resolution is too large for raster image. Please save as a vector file (SVG,EPS,PDF)"},
        {"'" + kSample + "'", 1, "no display"},
        {"", 1, "no display"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Velmora(r.arguments), r.code) << r.arguments << "\n" << errors;
        EXPECT_NE(errors.find(r.text), std::string::npos) << r.arguments << "\n" << errors;
        EXPECT_EQ(Lines(errors), 1) << r.arguments << "\n" << errors;
    }
}

// An output that is the project itself (by name, through a symbolic or a
// hard link) is refused before anything is written; the project stays as it
// was.
TEST_F(CommandLine, RefusesToOverwriteItsOwnProject)
{
    const std::string project = folder + "/cli_self.json";
    std::filesystem::remove(project);
    std::filesystem::copy_file(kSample, project);
    const std::string before = ReadText(project);
    const std::string symbolic = folder + "/cli_self_symbolic.png";
    const std::string hard = folder + "/cli_self_hard.svg";
    std::filesystem::remove(symbolic);
    std::filesystem::remove(hard);
    std::filesystem::create_symlink(project, symbolic);
    std::filesystem::create_hard_link(project, hard);
    for (const std::string& out : {project, symbolic, hard, folder + "/../test_export_out/cli_self.json"}) {
        EXPECT_EQ(Velmora("'" + project + "' -o '" + out + "'"), 2) << out;
        EXPECT_NE(errors.find("is the project file itself"), std::string::npos) << errors;
        EXPECT_EQ(Lines(errors), 1) << errors;
        EXPECT_EQ(ReadText(project), before) << out;
    }
    // A file of its own beside it is fine.
    EXPECT_EQ(Velmora("'" + project + "' -o '" + folder + "/cli_self_out.png'"), 0) << errors;
}

TEST_F(CommandLine, ExportsEveryFormatByExtension)
{
    struct Row {
        const char* extension;
        std::string magic;
        size_t offset;
    } rows[] = {
        {"png", "\x89PNG", 0}, {"jpg", "\xFF\xD8\xFF", 0}, {"JPEG", "\xFF\xD8\xFF", 0}, {"webp", "WEBP", 8},
        {"svg", "<?xml", 0},   {"pdf", "%PDF", 0},         {"eps", "%!PS-Adobe-3.0 EPSF", 0},
    };
    for (const Row& r : rows) {
        const std::string out = folder + "/cli_out." + r.extension;
        std::remove(out.c_str());
        EXPECT_EQ(Velmora("'" + kSample + "' --export-filename='" + out + "'"), 0) << errors;
        EXPECT_TRUE(errors.empty()) << errors;
        const std::string bytes = ReadText(out);
        ASSERT_GT(bytes.size(), r.offset + r.magic.size()) << out;
        EXPECT_EQ(bytes.substr(r.offset, r.magic.size()), r.magic) << out;
    }
}

// A project with text takes the editor's font settings, which the program
// reads through its editor module: the export draws the text. A copy of the
// program without the module still exports a project without text, and says
// in one line why it cannot export one with text.
TEST_F(CommandLine, TextProjectsReadTheEditorSettingsThroughTheModule)
{
    if (!std::filesystem::exists(ExecutableFolder() + "/data/stdfs.dat"))
        GTEST_SKIP() << "the font library is not built beside the tests";
    ASSERT_TRUE(FtLib::Init());
    ASSERT_TRUE(FtLib::InitFt(ExecutableFolder()));
    const std::string project = folder + "/cli_text.vm4";
    {
        NdScene scene;
        auto text = std::make_unique<NdText>();
        text->text = "Velmora";
        text->font = FtLib::FontName(0);
        scene.Add(std::move(text));
        scene.SaveProject(project);
    }
    FtLib::FreeFt();
    const std::string out = folder + "/cli_text.png";
    std::remove(out.c_str());
    ASSERT_EQ(Velmora("'" + project + "' -o '" + out + "'"), 0) << errors;
    EXPECT_TRUE(errors.empty()) << errors;
    SImage img;
    ASSERT_EQ(img.Load(out), 1);
    int inked = 0;
    for (int i = 0; i < img.w * img.h; ++i)
        inked += (img.buf[i] >> 24) != 0;
    EXPECT_GT(inked, 100);

    const std::string alone = folder + "/cli_no_module";
    std::filesystem::remove_all(alone);
    std::filesystem::create_directories(alone);
    std::filesystem::copy_file(program, alone + "/velmora");
    std::filesystem::create_directory_symlink(ExecutableFolder() + "/data", alone + "/data");
    const std::string full = program;
    program = alone + "/velmora";
    EXPECT_EQ(Velmora("'" + kSample + "' -o '" + out + "'"), 0) << errors;
    EXPECT_EQ(Velmora("'" + project + "' -o '" + out + "'"), 1);
    EXPECT_EQ(Lines(errors), 1) << errors;
    EXPECT_NE(errors.find("velmora: the editor module could not be loaded"), std::string::npos) << errors;
    program = full;
}

TEST_F(CommandLine, ScaleDpiAndBackground)
{
    const std::string out = folder + "/cli_options.png";
    ASSERT_EQ(Velmora("'" + kSample + "' -o '" + out + "' --export-scale=2 --export-dpi=300 --export-background=#FF0000"),
              0)
        << errors;
    SImage img;
    ASSERT_TRUE(img.LoadPng(out.c_str()));
    // The sample is a 240-pixel badge with a one-pixel margin of antialiasing.
    EXPECT_NEAR(img.w, 484, 4);
    EXPECT_EQ(img.Row(0)[0], 0xFFFF0000u);  // the corner shows the background
    const std::string bytes = ReadText(out);
    EXPECT_EQ(bytes[25], 2);  // RGB
    const size_t phys = bytes.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(bytes[phys + 6]) << 8 | static_cast<uint8_t>(bytes[phys + 7]), 11811);

    ASSERT_EQ(Velmora("'" + kSample + "' -o '" + out + "' --export-background=transparent"), 0) << errors;
    ASSERT_TRUE(img.LoadPng(out.c_str()));
    EXPECT_EQ(img.Row(0)[0], 0u);
    EXPECT_EQ(ReadText(out)[25], 6);  // RGBA

    const std::string jpeg = folder + "/cli_quality.jpg";
    ASSERT_EQ(Velmora("'" + kSample + "' -o '" + jpeg + "' --jpeg-quality=20"), 0) << errors;
    const size_t low = ReadText(jpeg).size();
    ASSERT_EQ(Velmora("'" + kSample + "' -o '" + jpeg + "' --jpeg-quality=98"), 0) << errors;
    EXPECT_LT(low, ReadText(jpeg).size());

    // The compression level changes the file's size, never its pixels.
    const std::string fast = folder + "/cli_level1.png", small = folder + "/cli_level9.png";
    ASSERT_EQ(Velmora("'" + kSample + "' -o '" + fast + "' --export-scale=4 --png-compression=1"), 0) << errors;
    ASSERT_EQ(Velmora("'" + kSample + "' -o '" + small + "' --export-scale=4 --png-compression 9"), 0) << errors;
    EXPECT_GT(ReadText(fast).size(), ReadText(small).size());
    SImage a, b;
    ASSERT_TRUE(a.LoadPng(fast.c_str()));
    ASSERT_TRUE(b.LoadPng(small.c_str()));
    ASSERT_EQ(a.w, b.w);
    ASSERT_EQ(a.h, b.h);
    EXPECT_EQ(std::memcmp(a.buf, b.buf, a.ByteSize()), 0);
}

// Every project input that once crashed a reader, exhausted memory or reached
// a critical-error report: the real program opens it or fails with one line
// and an exit code, within a modest memory budget. A CPU limit far above the
// need turns a hang into a failure instead of a stuck test.
TEST_F(CommandLine, HostileProjectsOpenOrFailCleanly)
{
    const std::vector<std::string> projects = WriteHostileProjects(folder);
    ASSERT_GE(projects.size(), 7u);
    for (const std::string& project : projects) {
        const std::string out = project + ".png";
        std::remove(out.c_str());
        const int code = Velmora("'" + project + "' -o '" + out + "'", "sh -c 'ulimit -t 30; exec \"$0\" \"$@\"'");
        EXPECT_TRUE(code == 0 || code == 1) << project << " exit " << code << "\n" << errors;
        EXPECT_EQ(errors.find("critical error"), std::string::npos) << project << "\n" << errors;
        if (code == 1) {
            EXPECT_EQ(Lines(errors), 1) << project << "\n" << errors;
            EXPECT_FALSE(std::filesystem::exists(out)) << project;
        }
    }
    // The largest of those runs; the program's own baseline is about a third.
    rusage children {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LE(children.ru_maxrss, 300L * 1024) << "kilobytes";
}

}  // namespace
