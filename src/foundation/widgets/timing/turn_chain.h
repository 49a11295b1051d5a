#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace pictavo {

// Work cut into pieces that run one after another, each on a turn of the main queue of its own and `between`
// after the one before, so that what else waits for the interface thread (a socket, a paint) gets in between
// them: an answer that takes the loop a few turns meets one piece, not one on each turn. A piece that answers
// false ends the chain: the pieces after it never run. Main thread only; the pieces are scheduled through
// MainTimers, so tests move them with their own clock.
namespace TurnChain {

using Piece = std::function<bool()>;
void run(std::vector<Piece> pieces, std::chrono::milliseconds between);

}  // namespace TurnChain
}  // namespace pictavo
