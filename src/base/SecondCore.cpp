// SecondCore: the helper thread and its handoff.
//
// One word carries the handoff: a generation count above two phase bits.
// Only the caller holding the claim posts a job (Idle -> Posted of the next
// generation) and takes back a job the helper has not begun (Posted ->
// Idle); only the helper begins one (Posted -> Running) and ends it
// (Running -> Idle). Every change is one atomic step, so a wake-up that
// comes late or twice finds the word already moved on and goes back to
// sleep; there is no second lock to take in the wrong order. Sleeping and
// waking go through the word itself, as a futex: std::atomic::wait of our
// C++ library took a median 40 us to wake a sleeper here and often 3 ms (it
// backs off), the futex 3 us.
#include "base/SecondCore.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kIdle = 0, kPosted = 1, kRunning = 2, kStop = 3, kPhase = 3, kGeneration = 4;

uint32_t Phase(uint32_t word) { return word & kPhase; }
uint32_t WithPhase(uint32_t word, uint32_t phase) { return (word & ~kPhase) | phase; }

struct Shared {
    std::atomic<bool> claimed{false};  // a caller (or the exit) has the helper
    std::atomic<uint32_t> state{kIdle};
    std::atomic<int> nextPiece{0};
    std::atomic<int64_t> helperPieces{0};
    std::atomic<int> reservations{0};  // a hint: read without ordering
    // The job and the helper's existence, written only by the claim's holder;
    // the helper reads the job after it begins it.
    int count = 0, piece = 1, pieces = 0;
    SecondCore::PieceFn fn = nullptr;
    void* context = nullptr;
    bool running = false;  // the helper thread exists
    bool failed = false;   // it could not be created: every call runs alone
    bool forkHandlerSet = false;
    pthread_t thread{};
};

static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
              "the handoff word must be a plain 32-bit word for the futex");

// Sleeps while the word still holds `value` (returns at once otherwise, or
// spuriously: callers look again).
void SleepWhile(std::atomic<uint32_t>& word, uint32_t value)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void WakeAll(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Constant-initialised and never destroyed: a call made during the exit,
// after the helper has ended, still finds the claim (taken) and runs alone.
constinit Shared g;

// Pieces from the shared counter until none is left; how many ran here.
int RunPiecesFromCounter()
{
    int ran = 0;
    for (int k; (k = g.nextPiece.fetch_add(1, std::memory_order_relaxed)) < g.pieces; ++ran) {
        const int first = k * g.piece;
        g.fn(g.context, first, std::min(g.count, first + g.piece));
    }
    return ran;
}

void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Watches the word for about 10 us before a sleep: the helper after a job,
// since composition calls come in runs (layer after layer of a scene), and
// the caller waiting for the helper's last piece.
uint32_t WatchBriefly(uint32_t word)
{
    for (int i = 0; i < 512; ++i) {
        const uint32_t now = g.state.load(std::memory_order_acquire);
        if (now != word)
            return now;
        SpinPause();
    }
    return word;
}

void* HelperMain(void*)
{
    uint32_t word = g.state.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t phase = Phase(word);
        if (phase == kStop)
            return nullptr;
        if (phase == kPosted) {
            // On failure the caller took the job back; `word` holds what it wrote.
            if (g.state.compare_exchange_strong(word, WithPhase(word, kRunning), std::memory_order_acq_rel,
                                                std::memory_order_acquire)) {
                g.helperPieces.fetch_add(RunPiecesFromCounter(), std::memory_order_relaxed);
                word = WithPhase(word, kIdle);
                g.state.store(word, std::memory_order_release);
                WakeAll(g.state);
                word = WatchBriefly(word);
            }
            continue;
        }
        SleepWhile(g.state, word);
        word = g.state.load(std::memory_order_acquire);
    }
}

// Ends the helper when the program exits, once no call has it.
struct Joiner {
    Joiner() = default;
    Joiner(const Joiner&) = delete;
    Joiner& operator=(const Joiner&) = delete;
    ~Joiner()
    {
        while (g.claimed.exchange(true, std::memory_order_acquire))
            sched_yield();
        if (g.running) {
            g.state.store(WithPhase(g.state.load(std::memory_order_relaxed), kStop), std::memory_order_release);
            WakeAll(g.state);
            pthread_join(g.thread, nullptr);
            g.running = false;
        }
        g.failed = true;  // the claim stays taken as well
    }
};

// Only the forking thread lives on in a child: neither the helper nor a
// caller that had it exists there, so the child starts afresh.
void ResetInChild()
{
    g.running = false;
    g.state.store(kIdle, std::memory_order_relaxed);
    g.claimed.store(false, std::memory_order_relaxed);
}

// With the claim held: the helper exists, or it cannot be had.
bool HelperReady()
{
    if (g.running)
        return true;
    if (g.failed)
        return false;
    if (!g.forkHandlerSet) {
        g.forkHandlerSet = pthread_atfork(nullptr, nullptr, ResetInChild) == 0;
        if (!g.forkHandlerSet) {
            g.failed = true;
            return false;
        }
    }
    static Joiner joiner;
    // The helper takes no signals: they stay with the threads that expect them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const int error = pthread_create(&g.thread, nullptr, HelperMain, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0) {
        g.failed = true;
        return false;
    }
    pthread_setname_np(g.thread, "vm-second-core");
    g.running = true;
    return true;
}

void RunPiecesAlone(int count, int piece, SecondCore::PieceFn fn, void* context)
{
    for (int first = 0; first < count; first += std::min(piece, count - first))
        fn(context, first, first + std::min(piece, count - first));
}

}  // namespace

void SecondCore::RunPieces(int count, int piece, PieceFn fn, void* context)
{
    if (count <= 0)
        return;
    piece = std::max(piece, 1);
    if (piece >= count || g.reservations.load(std::memory_order_relaxed) > 0 ||
        g.claimed.exchange(true, std::memory_order_acquire))
        return RunPiecesAlone(count, piece, fn, context);
    if (!HelperReady()) {
        g.claimed.store(false, std::memory_order_release);
        return RunPiecesAlone(count, piece, fn, context);
    }
    g.count = count;
    g.piece = piece;
    g.pieces = (count - 1) / piece + 1;
    g.fn = fn;
    g.context = context;
    g.nextPiece.store(0, std::memory_order_relaxed);
    const uint32_t posted = WithPhase(g.state.load(std::memory_order_relaxed) + kGeneration, kPosted);
    g.state.store(posted, std::memory_order_release);
    WakeAll(g.state);

    RunPiecesFromCounter();

    // Take the job back if the helper has not begun it; otherwise wait for
    // the one piece it is running.
    const uint32_t done = WithPhase(posted, kIdle);
    uint32_t word = posted;
    if (!g.state.compare_exchange_strong(word, done, std::memory_order_acq_rel, std::memory_order_acquire)) {
        // Its piece is short: watch for its end before sleeping on it.
        word = WatchBriefly(word);
        while (word != done) {
            SleepWhile(g.state, word);
            word = g.state.load(std::memory_order_acquire);
        }
    }
    g.claimed.store(false, std::memory_order_release);
}

SecondCore::Reservation::Reservation() { g.reservations.fetch_add(1, std::memory_order_relaxed); }

SecondCore::Reservation::~Reservation() { g.reservations.fetch_sub(1, std::memory_order_relaxed); }

int64_t SecondCore::HelperPieces() { return g.helperPieces.load(std::memory_order_relaxed); }
