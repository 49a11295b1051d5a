#pragma once

#include "recognition/recognition_helper_child.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pictavo {
class RecognitionCancellation;
}

namespace pictavo::RecognitionHelper {

// The process-wide lock of the helper state (the pool, the fallback reason and the client's counters).
std::mutex& lock();

bool isHelperProcess();
void setHelperProcess();
// Helpers may be used: this is not a helper and helpers were not given up.
bool isAvailable();
std::optional<QString> fallbackReason();

// A child that answered its hello with this build, or none once helpers are given up, all are ended or
// `cancellation` is cancelled. Blocks up to 15 s when it starts a child.
std::shared_ptr<Helper> acquireHelper(HelperPriority priority = HelperPriority::user,
                                      RecognitionCancellation* cancellation = nullptr);
void putBack(std::shared_ptr<Helper> helper);
// Ends the idle children: what no capture waits for needn't keep a recogniser loaded.
void letIdleHelpersGo();
// Gives helpers up for the rest of the run, with one line in the log.
void stopUsingHelpers(const QString& reason);

// Tests start another executable and clear the state between cases.
void setExecutableForTesting(std::optional<std::string> executable);
void resetForTesting();

}  // namespace pictavo::RecognitionHelper
