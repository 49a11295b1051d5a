#pragma once

#include "recognition/vision_engine.h"

#include <functional>
#include <memory>

namespace pictavo::testing {

// A vision engine whose answers a test writes.
class ScriptedVisionEngine final : public VisionEngine {
 public:
  using Script = std::function<std::expected<VisionResults, QString>(const QImage&, const VisionRequests&,
                                                                      VisionMonitor&)>;
  explicit ScriptedVisionEngine(Script script, QStringList languages = {QStringLiteral("en-US")})
      : script_(std::move(script)), languages_(std::move(languages)) {}
  std::expected<VisionResults, QString> perform(const QImage& image, const VisionRequests& requests,
                                                VisionMonitor& monitor) override {
    return script_(image, requests, monitor);
  }
  QStringList supportedLanguages() override { return languages_; }

  // Installs an engine with this script as the shared one.
  static void install(Script script, QStringList languages = {QStringLiteral("en-US")});
  // Waits until the batch is cancelled (or forever when `heedsCancel` is false).
  static void blockUntilCancelled(VisionMonitor& monitor, bool heedsCancel = true);

 private:
  Script script_;
  QStringList languages_;
};

// Tests in one process share the engine: the one installed before is put back when this goes.
struct KeptVisionEngine {
  std::shared_ptr<VisionEngine> kept = VisionEngine::shared();
  ~KeptVisionEngine() { VisionEngine::setShared(kept); }
};

}  // namespace pictavo::testing
