// Chrome layout of ScreenshotCanvasModel: the mode bar, the tool bar, the hint bar, the size chip's buttons,
// the aspect lock and the pop-up menus' places.
#include "capture/session/model/screenshot_canvas_model.h"
#include "capture/session/model/selection_preset_settings.h"
#include "foundation/l10n/l10n.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

constexpr double modeBarDrop = 14;
constexpr double modeBarSideMargin = 32;
constexpr double hintBarBottom = 24;
constexpr double hintBarSideMargin = 16;
constexpr double hintBarClearance = 6;
constexpr double minimumToolbarSide = 10;
constexpr double menuGap = 8;
constexpr double menuInset = 4;
constexpr double delayMenuGap = 10;

QRectF grown(const QRectF& rect, double by) { return rect.adjusted(-by, -by, by, by); }

}  // namespace

bool ScreenshotCanvasModel::showsToolbar() const {
  if (!isSelectionLocked_ || mode_ == CaptureMode::text) return false;
  if (std::holds_alternative<CanvasDrag::MovingSelection>(dragMode_) || isCreatingOrResizing()) return false;
  return selectionRect_.width() >= minimumToolbarSide && selectionRect_.height() >= minimumToolbarSide;
}

std::optional<CanvasChromeLayout> ScreenshotCanvasModel::chromeLayout(const CanvasChromeSizes& sizes) const {
  if (size_.width() <= 0) return std::nullopt;
  CanvasChromeLayout layout;
  layout.modeBarHidden = insertsImage_ || isSelectionLocked_ || !isDragNone() ||
                         mode_ == CaptureMode::colorPicker || isEditingText();
  layout.modeBarMaximumWidth = size_.width() - modeBarSideMargin;
  layout.modeBarOrigin = QPointF(std::round(size_.width() / 2 - sizes.modeBar.width() / 2),
                                 std::round(size_.height() - modeBarDrop - sizes.modeBar.height()));

  std::optional<QRectF> toolbarFrame;
  if (showsToolbar()) {
    layout.toolbarScrollingLayout = mode_ == CaptureMode::scrolling;
    layout.toolbar = ToolbarPlacement::place(bounds(), selectionRect_, sizes.toolbar, sizes.toolbarMainBarWidth,
                                             sizeChipFrame(selectionRect_));
    toolbarFrame = QRectF(layout.toolbar->origin, sizes.toolbar);
  }

  CanvasSelectionButtons& buttons = layout.selectionButtons;
  buttons.aspectLockIsOn = lockAspect_;
  buttons.aspectLockSymbol = lockAspect_ ? QStringLiteral("lock") : QStringLiteral("lock.open");
  buttons.aspectLockLabel = L10n::localized(lockAspect_ ? QStringLiteral("Unlock Aspect Ratio")
                                                         : QStringLiteral("Lock Aspect Ratio"));
  buttons.presetIsOn = !selectionPreset_.isFree();
  // Both buttons sit inside the size chip and show only on a locked selection.
  if (isSelectionLocked_ && mode_ != CaptureMode::text) {
    if (const auto chip = sizeChipFrame(selectionRect_)) {
      const double right = chip->x() + chip->width();
      buttons.aspectLock = QRectF(right - 26, chip->y() + 3, 22, 20);
      if (mode_ == CaptureMode::area) buttons.preset = QRectF(right - 50, chip->y() + 3, 22, 20);
    }
  }

  layout.hintBarOrigin = QPointF(std::round(size_.width() / 2 - sizes.hintBar.width() / 2), hintBarBottom);
  const QRectF hintBar = grown(QRectF(layout.hintBarOrigin, sizes.hintBar), hintBarClearance);
  layout.hintBarHidden = !showsCaptureHints_ || sizes.hintBar.width() > size_.width() - hintBarSideMargin ||
                         (toolbarFrame && hintBar.intersects(*toolbarFrame)) ||
                         (isEditingText() && sizes.textEditor && hintBar.intersects(*sizes.textEditor));
  return layout;
}

void ScreenshotCanvasModel::setSize(QSizeF size) {
  size_ = size;
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

// The button's look comes from chromeLayout(); a plain setLockAspect leaves the refresh to its caller.
void ScreenshotCanvasModel::toggleAspectLock() {
  lockAspect_ = !lockAspect_;
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

ScreenshotCanvasModel::MenuPlacement ScreenshotCanvasModel::sizeMenuPlacement(const QRectF& anchor,
                                                                              QSizeF menu) const {
  MenuPlacement placement;
  double y = anchor.y() - menuGap - menu.height();
  if (y < menuInset) {
    y = std::min(size_.height() - menuInset - menu.height(), anchor.y() + anchor.height() + menuGap);
    placement.underButton = false;
  }
  const double x = std::max(menuInset, std::min(size_.width() - menuInset - menu.width(), anchor.x()));
  placement.origin = QPointF(x, y);
  return placement;
}

QPointF ScreenshotCanvasModel::delayMenuOrigin(const QRectF& anchor, QSizeF menu) {
  return QPointF(anchor.x(), anchor.y() - delayMenuGap - menu.height());
}

std::optional<QSizeF> ScreenshotCanvasModel::sizeMenuCurrentSize() const {
  if (isSelectionLocked_) return selectionRect_.size();
  return selectionPreset_.fixedSize();
}

void ScreenshotCanvasModel::removeCustomSize(const SelectionPreset& size) {
  std::vector<SelectionPreset> sizes = customSelectionSizes(settings_);
  std::erase(sizes, size);
  setCustomSelectionSizes(settings_, sizes);
}

void ScreenshotCanvasModel::chooseDelay(int seconds) {
  if (chrome_.menus && chrome_.menus->delayMenuFrame()) {
    chrome_.menus->closeDelayMenu();
    if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
  }
  if (chrome_.modeBar) chrome_.modeBar->setDelay(seconds);
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
  if (seconds > 0 && delegate_) delegate_->canvasDidRequestDelay(mode_, seconds);
}

}  // namespace pictavo
