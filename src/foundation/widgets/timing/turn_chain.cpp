#include "foundation/widgets/timing/turn_chain.h"

#include "foundation/widgets/timing/main_timers.h"

#include <chrono>
#include <deque>
#include <memory>

namespace pictavo::TurnChain {
namespace {

void next(std::shared_ptr<std::deque<Piece>> pieces, std::chrono::milliseconds between) {
  if (pieces->empty()) return;
  MainTimers::shared().schedule(between, [pieces = std::move(pieces), between]() mutable {
    Piece piece = std::move(pieces->front());
    pieces->pop_front();
    if (piece && !piece()) return;
    next(std::move(pieces), between);
  });
}

}  // namespace

void run(std::vector<Piece> pieces, std::chrono::milliseconds between) {
  next(std::make_shared<std::deque<Piece>>(std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end())),
       between);
}

}  // namespace pictavo::TurnChain
