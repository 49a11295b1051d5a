#pragma once

#include <chrono>
#include <functional>

namespace pictavo {

// For tests: runs the main event loop until `done` answers true or `limit` has passed, and answers `done()`.
bool processEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace pictavo
