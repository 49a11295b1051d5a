#pragma once

#include "foundation/errors/platform_error.h"

#include <QObject>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pictavo {

// The file behind one drag: written in the background from the press on; the interface thread hears of it
// once it exists and never waits for it.
class EditorDragFile final : public QObject {
  Q_OBJECT

 public:
  using Outcome = std::expected<std::filesystem::path, PlatformError>;
  using Job = std::function<Outcome()>;

  // `make` is consumed by the first start(); it gives no job once the document is gone.
  explicit EditorDragFile(std::function<std::optional<Job>()> make);

  void start();
  bool started() const { return !make_; }
  // Unset until the writing has finished. Any thread.
  std::optional<Outcome> outcome() const;

 Q_SIGNALS:
  // On the main thread, once the outcome is set.
  void written();

 private:
  std::function<std::optional<Job>()> make_;
  mutable std::mutex lock_;
  std::optional<Outcome> outcome_;
};

}  // namespace pictavo
