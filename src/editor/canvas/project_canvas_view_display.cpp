// The display levels of large base images, made on one serial queue shared by every canvas.
#include "capture/store/capture_store.h"
#include "capture/store/encoded_pixels.h"
#include "editor/canvas/display_levels.h"
#include "editor/canvas/project_canvas_view.h"
#include "platform/dispatch/dispatch_queue.h"

namespace pictavo {

namespace {
DispatchQueue& editorDecodeQueue() {
  static DispatchQueue queue(QStringLiteral("Orbeni.EditorImageDecode"));
  return queue;
}
}  // namespace

void ProjectCanvasView::prepareDisplay() {
  if (!base_) return;
  const QSize pixels = base_->size();
  if (!DisplayLevels::needsLevels(pixels)) {
    previewAssets_.update(base_, {}, document_.id, document_.logicalSize);
    return;
  }
  const double factor = DisplayLevels::reductionFactor(pixels);
  const QSize reduced = DisplayLevels::reducedSize(pixels);
  const bool halves = pixels.width() / std::max(document_.logicalSize.width(), 1e-9) >= 1.5;
  preparingDisplay_ = true;
  display_.reset();
  placeholder_ = EncodedPixels::image(document_.id, document_.basePNG);
  if (!placeholder_) placeholder_ = CaptureStore::shared().thumbnail(document_.id);
  auto operation = std::make_shared<std::atomic<bool>>(false);
  displayOperation_ = operation;
  std::weak_ptr<bool> alive = alive_;
  editorDecodeQueue().async([this, alive, operation, base = *base_, halves, factor, reduced] {
    if (*operation) return;
    auto prepared = std::make_shared<DisplayLevels::Prepared>(DisplayLevels::prepare(base, halves, factor, reduced));
    MainQueue::async([this, alive, operation, prepared] {
      if (!alive.lock() || *operation) return;
      installDisplay(operation, prepared->full, prepared->half, prepared->reduced);
    });
  });
}

void ProjectCanvasView::installDisplay(const std::shared_ptr<std::atomic<bool>>& operation,
                                       std::optional<QImage> full, std::optional<QImage> half,
                                       std::optional<QImage> reduced) {
  if (operation != displayOperation_) return;
  const std::optional<QImage> previous = base_;
  if (full) base_ = full;
  levels_.clear();
  if (full) {
    levels_.push_back(*full);
  } else if (previous) {
    levels_.push_back(*previous);
  }
  if (half) levels_.push_back(*half);
  if (reduced) levels_.push_back(*reduced);
  display_ = reduced ? reduced : full ? full : base_;
  placeholder_.reset();
  preparingDisplay_ = false;
  previewAssets_.update(base_, {}, document_.id, document_.logicalSize);
  requestPreviews();
  displayOperation_.reset();
  redrawAll();
}

void ProjectCanvasView::reloadBaseImage(std::optional<QImage> image) {
  if (displayOperation_) *displayOperation_ = true;
  displayOperation_.reset();
  preparingDisplay_ = false;
  placeholder_.reset();
  levels_.clear();
  base_ = image ? image : document_.baseImage();
  display_ = base_;
  prepareDisplay();
  if (!EncodedPixels::image(document_.id, document_.basePNG)) placeholder_ = image;
  redrawAll();
}

const QImage* ProjectCanvasView::displayImage(double neededDensity) const {
  if (!levels_.empty()) {
    std::vector<QSize> sizes;
    for (const QImage& level : levels_) sizes.push_back(level.size());
    return &levels_[*DisplayLevels::choose(sizes, document_.logicalSize.width(), neededDensity)];
  }
  if (display_) return &*display_;
  if (placeholder_) return &*placeholder_;
  return nullptr;
}

std::optional<QImage> ProjectCanvasView::currentBaseImage() const {
  if (base_) return base_;
  return document_.baseImage();
}

}  // namespace pictavo
