/*
 * Tests a file writer that writes to a temporary beside the target and replaces the target only on
 * success, plus a bounded whole-file reader. Each test gets a fresh folder from mkdtemp, removed
 * again in TearDown. Entries lists that folder, so any temporary left behind makes the comparison
 * fail. The cases cover replacement, a write cut short by a size limit, targets that cannot be
 * written, streaming through AtomicFile's Open and Commit, kept permissions, symbolic links, and
 * read limits.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "base/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vm-atomic-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why the string's own buffer is passed.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    static std::string Contents(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
        return std::string(bytes.begin(), bytes.end());
    }
    // Everything in the folder: a leftover temporary shows up here.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, and sorting makes the comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, WritesAndReplacesWithoutLeftovers)
{
    const std::string target = Path("logo.vm4");
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("first")));
    EXPECT_EQ(Contents(target), "first");
    ASSERT_TRUE(WriteFileAtomically(target, std::vector<uint8_t>{'2', 'n', 'd'}));
    EXPECT_EQ(Contents(target), "2nd");
    // An empty view still writes an empty file rather than leaving the old contents.
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view()));
    EXPECT_EQ(Contents(target), "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"logo.vm4"});
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFile)
{
    const std::string target = Path("logo.png");
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("old good file")));

    // A file-size limit makes the write itself fail part-way (EFBIG).
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
    // makes the write fail with EFBIG instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // A 4096-byte limit against a 1 MiB write makes the failure happen part-way through.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(1 << 20, 'x');
    const bool written = WriteFileAtomically(target, std::string_view(big));
    // The limit and the handler are restored before any check, so later reads and tests run
    // unlimited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Contents(target), "old good file");
    EXPECT_EQ(Entries(), std::vector<std::string>{"logo.png"});
}

TEST_F(AtomicFileTest, UnwritableTargetsFailWithoutLeftovers)
{
    fs::create_directory(Path("folder"));
    // A folder cannot be replaced by a file, so the call fails and the folder stays.
    EXPECT_FALSE(WriteFileAtomically(Path("folder"), std::string_view("x")));  // a folder is not replaced
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    // With the parent folder missing, there is nowhere to put the temporary.
    EXPECT_FALSE(WriteFileAtomically(Path("missing/logo.svg"), std::string_view("x")));
    EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
}

TEST_F(AtomicFileTest, StreamWithoutCommitLeavesTheOldFile)
{
    const std::string target = Path("export.png");
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("old")));
    {
        // The scope ends without Commit, so the old file stays and the temporary is removed, as
        // checked below.
        AtomicFile file;
        FILE* f = file.Open(target);
        ASSERT_NE(f, nullptr);
        std::fputs("half a picture", f);
        EXPECT_EQ(Entries().size(), 2u);  // the temporary sits beside the target
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"export.png"});

    AtomicFile file;
    FILE* f = file.Open(target);
    ASSERT_NE(f, nullptr);
    std::fputs("row 1\nrow 2\n", f);
    ASSERT_TRUE(file.Commit());
    // A commit consumes the open temporary, so the second one has nothing to commit.
    EXPECT_FALSE(file.Commit());  // nothing left to commit
    EXPECT_EQ(Contents(target), "row 1\nrow 2\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"export.png"});
}

TEST_F(AtomicFileTest, KeepsPermissionsAndFollowsLinks)
{
    const std::string target = Path("real.vm4");
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("a")));
    // The replacement must keep the mode 0640 instead of getting a fresh default.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("b")));
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string link = Path("link.vm4");
    // The relative link target resolves inside the test folder.
    fs::create_symlink("real.vm4", link);
    ASSERT_TRUE(WriteFileAtomically(link, std::string_view("through the link")));
    // The link is written through rather than replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(target), "through the link");
}

TEST_F(AtomicFileTest, ReadWholeFileRefusesWhatItCannotRead)
{
    const std::string target = Path("data.dat");
    ASSERT_TRUE(WriteFileAtomically(target, std::string_view("0123456789")));
    std::vector<uint8_t> bytes;
    // The third argument is the largest size accepted: 10 bytes pass at 10 and are refused at 9,
    // and a refusal leaves the vector empty.
    EXPECT_TRUE(ReadWholeFile(target, bytes, 10));
    EXPECT_EQ(bytes.size(), 10u);
    EXPECT_FALSE(ReadWholeFile(target, bytes, 9));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadWholeFile(Path("absent.dat"), bytes));
    // A folder cannot be read as a file.
    EXPECT_FALSE(ReadWholeFile(dir_.string(), bytes));
}

}  // namespace
