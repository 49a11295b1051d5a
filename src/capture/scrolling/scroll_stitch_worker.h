#pragma once

#include "capture/scrolling/scroll_stitcher.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace pictavo {

// The frame stitcher behind one serial background queue shared by every capture: operations run in the
// order submitted and their results come back on the main thread in the same order, with a fresh snapshot
// and a small preview of the stitched image.
class ScrollStitchWorker : public std::enable_shared_from_this<ScrollStitchWorker> {
 public:
  struct Append {
    QImage frame;
    std::optional<int> overlap;
    std::optional<ScrollAxis> scrolled;
  };
  struct RestitchLast {
    int overlap = 0;
  };
  struct RemoveLast {};
  using Operation = std::variant<Append, RestitchLast, RemoveLast>;

  enum class OutcomeKind { failed, appended, duplicate, removed, notRemoved };
  struct Outcome {
    OutcomeKind kind = OutcomeKind::appended;
    std::optional<StitchError> error;  // failed only
    QImage frame;                      // failed only: the frame concerned, kept for a retry
  };
  struct Result {
    Outcome outcome;
    ScrollStitchState state;
    QImage thumbnail;  // null when none could be made
  };

  // Runs on the caller's thread: the stitcher and its first preview.
  static std::shared_ptr<ScrollStitchWorker> make(const QImage& first, int maxLength, std::optional<ScrollAxis> axis);

  const Result& initial() const { return initial_; }
  // Returns at once; `completion` runs later on the main thread.
  void perform(Operation operation, std::function<void(Result)> completion);

  // `image` scaled to exactly `width` pixels wide, its height in proportion (at least 1).
  static std::optional<QImage> thumbnail(const QImage& image, int width);
  // The HUD's preview: 192 pixels wide for a tall capture; a wide one fits 640 x 160 without enlarging.
  static std::optional<QImage> preview(const QImage& image, ScrollAxis axis);

 private:
  ScrollStitchWorker(const QImage& first, int maxLength, std::optional<ScrollAxis> axis);
  Result run(const Operation& operation);

  ScrollStitcher stitcher_;
  QImage thumbnail_;
  Result initial_;
};

}  // namespace pictavo
