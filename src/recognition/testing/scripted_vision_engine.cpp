#include "recognition/testing/scripted_vision_engine.h"

#include <chrono>
#include <thread>

namespace pictavo::testing {

void ScriptedVisionEngine::install(Script script, QStringList languages) {
  VisionEngine::setShared(std::make_shared<ScriptedVisionEngine>(std::move(script), std::move(languages)));
}

void ScriptedVisionEngine::blockUntilCancelled(VisionMonitor& monitor, bool heedsCancel) {
  while (!heedsCancel || !monitor.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace pictavo::testing
