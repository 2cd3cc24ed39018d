// The second core's helper: every item exactly once, whoever runs it, with
// callers on several threads at once, calls from inside a piece, and a
// child process forked after the helper started.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "base/SecondCore.h"

namespace {

// Runs one call over `count` items and says whether each was visited once.
bool CoversEachItemOnce(int count, int piece)
{
    std::unique_ptr<std::atomic<int>[]> visits(new std::atomic<int>[count > 0 ? count : 1]());
    std::atomic<bool> wellFormed{true};
    SecondCore::ForEachPiece(count, piece, [&](int first, int last) {
        if (first < 0 || last > count || first >= last || last - first > std::max(piece, 1))
            wellFormed = false;
        for (int i = first; i < last; ++i)
            visits[i].fetch_add(1, std::memory_order_relaxed);
    });
    for (int i = 0; i < count; ++i)
        if (visits[i].load() != 1)
            return false;
    return wellFormed;
}

TEST(SecondCore, EachItemRunsExactlyOnce)
{
    struct Case {
        int count, piece;
    };
    const Case cases[] = {{0, 4}, {1, 1}, {5, 0}, {7, 3}, {8, 8}, {9, 8}, {100, 1}, {1000, 7}, {4096, 128}, {5000, 4999}};
    for (const Case& c : cases)
        EXPECT_TRUE(CoversEachItemOnce(c.count, c.piece)) << c.count << " items in pieces of " << c.piece;
}

// Pieces slow enough that the helper wakes before the caller ends them: it
// takes some, except while a reservation holds the second core.
TEST(SecondCore, TheHelperTakesPiecesUnlessReserved)
{
    const auto slowPieces = [](int, int) { std::this_thread::sleep_for(std::chrono::microseconds(300)); };
    {
        SecondCore::Reservation encoder;
        const int64_t before = SecondCore::HelperPieces();
        for (int k = 0; k < 5; ++k)
            SecondCore::ForEachPiece(16, 1, slowPieces);
        EXPECT_EQ(SecondCore::HelperPieces(), before);
        EXPECT_TRUE(CoversEachItemOnce(1000, 10));
    }
    const int64_t before = SecondCore::HelperPieces();
    for (int attempt = 0; attempt < 50 && SecondCore::HelperPieces() == before; ++attempt)
        SecondCore::ForEachPiece(16, 1, slowPieces);
    EXPECT_GT(SecondCore::HelperPieces(), before);
}

// Callers on four threads at once, small and large calls mixed, some of
// them calling again from inside a piece: each call still covers its items
// once, and all of them return.
TEST(SecondCore, ConcurrentAndNestedCallersAllFinish)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([t, &failures] {
            for (int k = 0; k < 400; ++k) {
                const int count = (k * 37 + t * 11) % 5 == 0 ? 20000 : 1 + (k * 13 + t) % 64;
                if (!CoversEachItemOnce(count, 1 + (k + t) % 9 * 97 % (count + 1)))
                    failures.fetch_add(1);
                if (k % 50 == t) {
                    std::atomic<int> inner{0};
                    SecondCore::ForEachPiece(4, 1, [&](int, int) {
                        if (CoversEachItemOnce(300, 17))
                            inner.fetch_add(1);
                    });
                    if (inner.load() != 4)
                        failures.fetch_add(1);
                }
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(failures.load(), 0);
}

// A child has no helper thread: its calls must neither wait for one that
// was never copied nor lose pieces.
TEST(SecondCore, AForkedChildRunsItsCalls)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts no thread after a fork";
#endif
    ASSERT_TRUE(CoversEachItemOnce(1000, 10));  // the helper exists now
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);  // a hang ends the child by a signal, which the parent sees
        bool ok = true;
        for (int k = 0; k < 100; ++k)
            ok = ok && CoversEachItemOnce(2000, 50);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
