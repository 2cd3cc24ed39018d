// SecondCore: one helper thread that shares a loop with whoever calls it.
//
// Composition of large images is bound by memory bandwidth, and one core
// does not draw all of it: two cores streaming halves of the rows finish a
// 2048 x 2048 composition in well under the time of one. The helper is
// started by the first call that wants it (never at start-up) and ended
// when the program exits.
//
// A call splits [0, count) into pieces; the caller and the helper take
// pieces from one counter until none is left, so a helper that is slow to
// wake (or busy elsewhere on a loaded machine) costs at most the piece it
// holds. While another call has the helper, a call runs every piece itself:
// any thread may call, a piece may call again, and nothing waits for a
// second caller. Pieces must touch disjoint data and must not fork.
#pragma once

#include <cstdint>
#include <type_traits>

namespace SecondCore {

using PieceFn = void (*)(void* context, int first, int last);

// Runs fn(context, first, last) on consecutive ranges of at most `piece`
// items that cover [0, count) exactly once, on this thread and the helper;
// returns when all of them have run. A single piece runs here at once.
void RunPieces(int count, int piece, PieceFn fn, void* context);

template <class Body>
void ForEachPiece(int count, int piece, Body&& body)
{
    using B = std::remove_reference_t<Body>;
    RunPieces(count, piece, [](void* context, int first, int last) { (*static_cast<B*>(context))(first, last); },
              const_cast<void*>(static_cast<const void*>(&body)));
}

// While one exists (on any thread), calls run alone. For code that keeps
// the second core busy with a thread of its own, such as an encoder beside
// the renderer: a split would only take the time that thread needs.
class Reservation {
public:
    Reservation();
    ~Reservation();
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
};

// How many pieces the helper thread has run so far (for tests).
int64_t HelperPieces();

}  // namespace SecondCore
