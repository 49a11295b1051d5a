#include "capture/scrolling/scroll_stitch_worker.h"

#include "platform/dispatch/dispatch_queue.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

DispatchQueue& stitchQueue() {
  static DispatchQueue queue(QStringLiteral("com.tessarine.quensor.scroll-stitch"));
  return queue;
}

}  // namespace

ScrollStitchWorker::ScrollStitchWorker(const QImage& first, int maxLength, std::optional<ScrollAxis> axis)
    : stitcher_(first, maxLength, axis) {
  thumbnail_ = preview(stitcher_.image(), stitcher_.axis()).value_or(QImage());
  initial_ = Result{{}, stitcher_.state(), thumbnail_};
}

std::shared_ptr<ScrollStitchWorker> ScrollStitchWorker::make(const QImage& first, int maxLength,
                                                             std::optional<ScrollAxis> axis) {
  return std::shared_ptr<ScrollStitchWorker>(new ScrollStitchWorker(first, maxLength, axis));
}

void ScrollStitchWorker::perform(Operation operation, std::function<void(Result)> completion) {
  stitchQueue().async([self = shared_from_this(), operation = std::move(operation),
                       completion = std::move(completion)]() mutable {
    Result result = self->run(operation);
    MainQueue::async([completion = std::move(completion), result = std::move(result)]() mutable {
      completion(std::move(result));
    });
  });
}

ScrollStitchWorker::Result ScrollStitchWorker::run(const Operation& operation) {
  const qint64 before = stitcher_.image().cacheKey();
  Outcome outcome;
  const auto failed = [](const StitchError& error, const QImage& frame) {
    return Outcome{OutcomeKind::failed, error, frame};
  };
  if (const auto* append = std::get_if<Append>(&operation)) {
    const auto appended = stitcher_.append(append->frame, append->overlap, append->scrolled);
    outcome = !appended ? failed(appended.error(), append->frame)
                        : Outcome{*appended ? OutcomeKind::appended : OutcomeKind::duplicate, {}, {}};
  } else if (const auto* restitch = std::get_if<RestitchLast>(&operation)) {
    const QImage last = stitcher_.previous();
    const auto again = stitcher_.restitchLast(restitch->overlap);
    if (!again) outcome.kind = OutcomeKind::notRemoved;
    else if (!*again) outcome = failed(again->error(), last);
    else outcome.kind = **again ? OutcomeKind::appended : OutcomeKind::duplicate;
  } else {
    outcome.kind = stitcher_.removeLast() ? OutcomeKind::removed : OutcomeKind::notRemoved;
  }
  if (stitcher_.image().cacheKey() != before) {
    thumbnail_ = preview(stitcher_.image(), stitcher_.axis()).value_or(QImage());
  }
  return Result{outcome, stitcher_.state(), thumbnail_};
}

std::optional<QImage> ScrollStitchWorker::thumbnail(const QImage& image, int width) {
  const int height = std::max(1, int(double(image.height()) * width / std::max(image.width(), 1)));
  if (width < 1 || image.isNull()) return std::nullopt;
  QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (scaled.isNull()) return std::nullopt;
  // In sRGB, whatever the frames were grabbed in; an untagged picture is taken as sRGB already.
  if (const QColorSpace space = image.colorSpace(); space.isValid() && space != QColorSpace::SRgb)
    scaled.convertToColorSpace(QColorSpace::SRgb);
  else
    scaled.setColorSpace(QColorSpace::SRgb);
  return scaled;
}

std::optional<QImage> ScrollStitchWorker::preview(const QImage& image, ScrollAxis axis) {
  if (axis == ScrollAxis::vertical) return thumbnail(image, 192);
  const double w = std::max(image.width(), 1), h = std::max(image.height(), 1);
  const double scale = std::min({1.0, 640 / w, 160 / h});
  return thumbnail(image, std::max(1, int(std::lround(w * scale))));
}

}  // namespace pictavo
