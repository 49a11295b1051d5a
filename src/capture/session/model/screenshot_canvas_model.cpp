#include "capture/session/model/screenshot_canvas_model.h"

#include "capture/session/model/capture_options.h"
#include "capture/session/model/selection_preset_settings.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

bool modeRemembersArea(CaptureMode mode) {
  return mode == CaptureMode::area || mode == CaptureMode::text || mode == CaptureMode::scrolling;
}

}  // namespace

ScreenshotCanvasModel::ScreenshotCanvasModel(QImage screenImage, std::vector<DetectedWindow> detectedWindows,
                                             CaptureMode mode, AppSettings& settings, QSizeF size,
                                             CanvasChrome chrome)
    : chrome_(chrome),
      screenImage_(std::move(screenImage)),
      detectedWindows_(std::move(detectedWindows)),
      settings_(settings),
      size_(size),
      mode_(mode),
      selectionPreset_(pictavo::selectionPreset(settings)),
      colorFormat_(settings.colorFormat()) {
  if (!screenImage_.isNull()) pixelScale_ = screenImage_.width() / std::max(size_.width(), 1.0);
  showsCaptureHints_ = settings_.showCaptureHints();
  if (chrome_.modeBar) {
    chrome_.modeBar->setMode(mode_);
    chrome_.modeBar->setSizePreset(selectionPreset_.storedValue());
  }
  settingsObserver_ = settings_.notificationCenter().addObserver(
      AppSettings::didChangeNotification(), [this](const Notification& notification) {
        if (notification.object.value<AppSettings*>() == &settings_) settingsDidChange();
      });
  refreshChrome();
}

void ScreenshotCanvasModel::settingsDidChange() {
  const SelectionPreset stored = pictavo::selectionPreset(settings_);
  if (stored != selectionPreset_) {
    selectionPreset_ = stored;
    if (chrome_.modeBar) chrome_.modeBar->setSizePreset(stored.storedValue());
    if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
  }
  if (settings_.showCaptureHints() != showsCaptureHints_) {
    showsCaptureHints_ = !showsCaptureHints_;
    if (chrome_.refresh) chrome_.refresh->updateChrome(true);
  }
}

ScreenshotCanvasModel::~ScreenshotCanvasModel() {
  if (cancelCopiedTimer_) cancelCopiedTimer_();
}

void ScreenshotCanvasModel::refreshChrome() const {
  if (chrome_.refresh) chrome_.refresh->updateChrome(!annotations_.empty());
}

std::optional<AnnotationTool> ScreenshotCanvasModel::selectedTool() const {
  return chrome_.toolbar ? chrome_.toolbar->selectedTool() : std::nullopt;
}

void ScreenshotCanvasModel::setInsertsImage(bool value) {
  insertsImage_ = value;
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

// Live overlay to frozen image.

void ScreenshotCanvasModel::awaitScreenImage(double pixelScale) {
  isAwaitingScreenImage_ = true;
  pixelScale_ = pixelScale;
  if (chrome_.refresh) chrome_.refresh->redraw();
}

void ScreenshotCanvasModel::provideScreenImage(const QImage& image) {
  screenImage_ = image;
  pixelScale_ = image.width() / std::max(size_.width(), 1.0);
  isAwaitingScreenImage_ = false;
  if (chrome_.refresh) chrome_.refresh->redraw();
  // A pointer that rested over the canvas while it waited gets its loupe now, not at its next move.
  if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
  if (auto action = std::exchange(actionAwaitingImage_, nullptr)) action();
}

void ScreenshotCanvasModel::requestScreenImageIfNeeded(std::optional<AnnotationTool> tool) {
  if (!isLive_ || !isAwaitingScreenImage_ || !delegate_) return;
  const bool needsPixels = tool == AnnotationTool::mosaic || tool == AnnotationTool::blur;
  if (needsPixels || mode_ == CaptureMode::colorPicker) delegate_->canvasNeedsLiveImage(*this, false);
}

// Capture modes.

void ScreenshotCanvasModel::selectMode(CaptureMode mode) {
  if (insertsImage_ || isSelectionLocked_ || !isDragNone()) return;
  const bool changed = mode != mode_;
  mode_ = mode;
  if (changed) modeDidChange();
  if (delegate_) delegate_->canvasDidChangeMode(*this, mode);
}

void ScreenshotCanvasModel::adoptMode(CaptureMode mode) {
  if (isSelectionLocked_ || !isIdle() || mode == mode_) return;
  mode_ = mode;
  modeDidChange();
}

void ScreenshotCanvasModel::cycleMode(bool backwards) {
  if (mode_ == CaptureMode::colorPicker || !chrome_.modeBar) return;
  const QList<CaptureMode> modes = chrome_.modeBar->modes();
  if (modes.isEmpty()) return;
  const qsizetype count = modes.size();
  const qsizetype current = std::max<qsizetype>(modes.indexOf(mode_), 0);
  selectMode(modes[(current + (backwards ? count - 1 : 1)) % count]);
}

void ScreenshotCanvasModel::setScreenOrigin(std::optional<QPointF> origin) {
  screenOrigin_ = origin;
  if (chrome_.modeBar) chrome_.modeBar->setLastAreaAvailable(previousAreaRect().has_value());
}

void ScreenshotCanvasModel::modeDidChange() {
  if (chrome_.modeBar) {
    chrome_.modeBar->setMode(mode_);
    chrome_.modeBar->setLastAreaAvailable(previousAreaRect().has_value());
  }
  hoveredWindow_ = window(mouseLocation_);
  if (chrome_.menus && chrome_.menus->delayMenuFrame()) {
    chrome_.menus->closeDelayMenu();
    if (chrome_.refresh) chrome_.refresh->updateOverlay(false);
  }
  if (chrome_.menus) chrome_.menus->closeSizeMenu();
  refreshChrome();
  requestScreenImageIfNeeded(std::nullopt);
}

// Hover targets.

std::optional<DetectedWindow> ScreenshotCanvasModel::window(QPointF point) const {
  if (mode_ == CaptureMode::fullscreen || mode_ == CaptureMode::colorPicker) return std::nullopt;
  for (const auto& candidate : detectedWindows_) {
    if (mode_ == CaptureMode::window && candidate.windowID == 0) continue;
    if (candidate.frame.contains(point)) return candidate;
  }
  return std::nullopt;
}

std::optional<QRectF> ScreenshotCanvasModel::presetRect(QPointF point) const {
  if (mode_ != CaptureMode::area) return std::nullopt;
  const auto rect = selectionPreset_.rect(point, bounds());
  if (!rect) return std::nullopt;
  return snapped(*rect);
}

std::optional<QRectF> ScreenshotCanvasModel::presetPreviewRect() const {
  if (mode_ != CaptureMode::area || isSelectionLocked_ || !isIdle() || !mouseInside_) return std::nullopt;
  if (chrome_.menus && (chrome_.menus->sizeMenuFrame() || chrome_.menus->delayMenuFrame() ||
                        chrome_.menus->chromeContains(mouseLocation_))) {
    return std::nullopt;
  }
  return presetRect(mouseLocation_);
}

QRectF ScreenshotCanvasModel::targetRect() const {
  if (isSelectionLocked_ || isCreatingOrResizing()) return selectionRect_;
  if (const auto preview = presetPreviewRect()) return *preview;
  if (mode_ == CaptureMode::colorPicker) return QRectF();
  if (mode_ == CaptureMode::fullscreen) return bounds();
  return hoveredWindow_ ? hoveredWindow_->frame : QRectF();
}

bool ScreenshotCanvasModel::isTargetingWindow() const {
  if (isSelectionLocked_ || isCreatingOrResizing() || presetPreviewRect()) return false;
  return mode_ == CaptureMode::fullscreen || hoveredWindow_.has_value();
}

QPoint ScreenshotCanvasModel::pixel(QPointF point) const {
  return QPoint(int(std::floor(point.x() * pixelScale_)), int(std::floor((size_.height() - point.y()) * pixelScale_)));
}

QRectF ScreenshotCanvasModel::snapped(const QRectF& rect) const {
  if (!(pixelScale_ > 0)) return rect;
  const auto onGrid = [this](double value) { return std::round(value * pixelScale_) / pixelScale_; };
  return QRectF(onGrid(rect.x()), onGrid(rect.y()), onGrid(rect.width()), onGrid(rect.height()));
}

void ScreenshotCanvasModel::pointerMoved(QPointF point) {
  const bool entered = !mouseInside_;
  mouseLocation_ = point;
  mouseInside_ = true;
  if (entered && delegate_) delegate_->canvasPointerDidEnter(*this);
  if (isDragNone() && !isSelectionLocked_) hoveredWindow_ = window(point);
  // The window highlight morphs from window to window; a preset preview is glued to the pointer instead.
  if (chrome_.refresh) chrome_.refresh->updateOverlay(!presetPreviewRect());
}

// Locking.

void ScreenshotCanvasModel::lockSelection() {
  isSelectionLocked_ = true;
  dragMode_ = CanvasDrag::None{};
  if (chrome_.refresh) chrome_.refresh->updateOverlay(true);
  refreshChrome();
  if (mode_ == CaptureMode::text) recognizeText();
}

void ScreenshotCanvasModel::unlockSelection() {
  isSelectionLocked_ = false;
  selectionRect_ = QRectF();
  selectedWindow_.reset();
  selectedAnnotationID_.reset();
  lockAspect_ = false;
  if (chrome_.menus) chrome_.menus->closeSizeMenu();
  hoveredWindow_ = window(mouseLocation_);
  if (chrome_.refresh) chrome_.refresh->updateChrome(true);
}

void ScreenshotCanvasModel::resetHover() {
  if (!annotations_.empty() || isEditingText() || !isDragNone()) return;
  if (isSelectionLocked_) {
    unlockSelection();
  } else {
    selectionRect_ = QRectF();
    selectedWindow_.reset();
  }
  hoveredWindow_.reset();
  mouseInside_ = false;
  if (chrome_.refresh) chrome_.refresh->updateChrome(false);
}

std::optional<QRectF> ScreenshotCanvasModel::screenRect(const QRectF& rect) const {
  if (!screenOrigin_) return std::nullopt;
  return rect.translated(*screenOrigin_);
}

std::optional<QRectF> ScreenshotCanvasModel::previousAreaRect() const {
  if (!modeRemembersArea(mode_) || !screenOrigin_) return std::nullopt;
  const auto stored = CaptureOptions(settings_).lastCaptureArea();
  if (!stored) return std::nullopt;
  const QRectF rect = snapped(stored->translated(-*screenOrigin_).intersected(bounds()));
  if (rect.width() < minimumKeptSide || rect.height() < minimumKeptSide) return std::nullopt;
  return rect;
}

void ScreenshotCanvasModel::selectPreviousArea() {
  const auto rect = previousAreaRect();
  if (isSelectionLocked_ || !isIdle() || !rect) {
    if (chrome_.refresh) chrome_.refresh->beep();
    return;
  }
  selectionRect_ = *rect;
  selectedWindow_.reset();
  lockSelection();
}

// State.

bool ScreenshotCanvasModel::isCreatingOrResizing() const {
  return std::holds_alternative<CanvasDrag::CreatingSelection>(dragMode_) ||
         std::holds_alternative<CanvasDrag::ResizingSelection>(dragMode_);
}

bool ScreenshotCanvasModel::isIdle() const {
  return !isSelectionLocked_ && isDragNone() && !isEditingText();
}

bool ScreenshotCanvasModel::isUntouched() const {
  return annotations_.empty() && isDragNone() && !isEditingText();
}

// Finishing.

bool ScreenshotCanvasModel::passesFinishingGate(void (ScreenshotCanvasModel::*action)()) {
  if (isAwaitingScreenImage_) {
    actionAwaitingImage_ = [this, action] { (this->*action)(); };
    if (isLive_ && delegate_) delegate_->canvasNeedsLiveImage(*this, true);
    return false;
  }
  if (chrome_.spokenLabels &&
      chrome_.spokenLabels->waitForLabels([this, alive = std::weak_ptr<int>(lifetime_), action] {
        if (!alive.expired()) (this->*action)();
      })) {
    return false;
  }
  return true;
}

std::expected<CaptureSelection, CaptureError> ScreenshotCanvasModel::currentSelection() {
  commitTextEditing();
  const SelectionCut::Source source{screenImage_, size_, cursorSnapshot_, settings_.showCursor(), detectedWindows_};
  return SelectionCut::selection(source, selectedWindow_, annotations_.values(), targetRect().intersected(bounds()));
}

std::optional<CaptureSelection> ScreenshotCanvasModel::finishingSelection() {
  auto selection = currentSelection();
  if (!selection) {
    if (chrome_.refresh) chrome_.refresh->beep();
    return std::nullopt;
  }
  if (isSelectionLocked_ && modeRemembersArea(mode_)) {
    if (const auto area = screenRect(selectionRect_)) CaptureOptions(settings_).setLastCaptureArea(*area);
  }
  return std::move(*selection);
}

void ScreenshotCanvasModel::confirmSelection() {
  if (!passesFinishingGate(&ScreenshotCanvasModel::confirmSelection)) return;
  if (mode_ == CaptureMode::scrolling) {
    const auto crop = SelectionCut::pixelCrop(screenImage_, size_, selectionRect_.intersected(bounds()));
    if (!crop) {
      if (chrome_.refresh) chrome_.refresh->beep();
      return;
    }
    if (isSelectionLocked_) {
      if (const auto area = screenRect(selectionRect_)) CaptureOptions(settings_).setLastCaptureArea(*area);
    }
    if (delegate_) delegate_->canvasDidRequestScrolling(crop->points, screenImage_.copy(crop->pixels));
    return;
  }
  auto selection = finishingSelection();
  if (!selection) return;
  selection->skipsAutoBeautify = finishesWithoutBeautify_;
  if (delegate_) delegate_->canvasDidFinish(*selection);
}

void ScreenshotCanvasModel::recognizeText() {
  if (!passesFinishingGate(&ScreenshotCanvasModel::recognizeText)) return;
  if (const auto selection = finishingSelection(); selection && delegate_) delegate_->canvasDidRequestText(*selection);
}

void ScreenshotCanvasModel::pinSelection() {
  if (!passesFinishingGate(&ScreenshotCanvasModel::pinSelection)) return;
  if (const auto selection = finishingSelection(); selection && delegate_) {
    delegate_->canvasDidRequestPin(*selection, screenRect(selectionRect_).value_or(selectionRect_));
  }
}

void ScreenshotCanvasModel::beautifySelection() {
  if (!passesFinishingGate(&ScreenshotCanvasModel::beautifySelection)) return;
  if (const auto selection = finishingSelection(); selection && delegate_) {
    delegate_->canvasDidRequestBeautify(*selection);
  }
}

void ScreenshotCanvasModel::saveSelection() {
  if (!passesFinishingGate(&ScreenshotCanvasModel::saveSelection)) return;
  if (const auto selection = finishingSelection(); selection && delegate_) delegate_->canvasDidRequestSave(*selection);
}

}  // namespace pictavo
