#pragma once

#include <chrono>
#include <functional>

class QObject;

namespace pictavo {

// For tests: runs the main event loop until `done` answers true or `limit` has passed, and answers `done()`.
bool processEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(30));

// For tests, where no event may run (off the main thread, or while the main thread must not move on): looks at
// `done` every few milliseconds until it answers true or `limit` has passed, and answers `done()`.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));

// For tests: runs the main event loop until no animation under `root` is running (appearing, sliding and fading
// have run to their end), however busy the machine; answers whether they ended within `limit`.
bool processEventsUntilAnimationsEnd(const QObject& root, std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace pictavo
