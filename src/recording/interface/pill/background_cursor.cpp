#include "recording/interface/pill/background_cursor.h"

#include <atomic>

namespace pictavo::BackgroundCursor {

namespace {
std::atomic<bool> backgroundCursorOn{false};
}

void set(bool on) { backgroundCursorOn.store(on); }
bool isOn() { return backgroundCursorOn.load(); }

}  // namespace pictavo::BackgroundCursor
