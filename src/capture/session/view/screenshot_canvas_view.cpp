#include "capture/session/view/screenshot_canvas_view.h"

#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/views/overlay_chip.h"
#include "capture/overlay/views/overlay_delay_menu.h"
#include "capture/overlay/views/overlay_hint_bar.h"
#include "capture/overlay/views/overlay_loupe_view.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/overlay/views/overlay_selection_frame.h"
#include "capture/overlay/views/overlay_tooltip_view.h"
#include "capture/session/view/overlay_crosshair.h"
#include "capture/session/view/overlay_size_menu.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/layout/view_tree.h"
#include "platform/sound/alert_sound.h"

#include <QApplication>
#include <QPainter>

namespace pictavo {

ScreenshotCanvasView::ScreenshotCanvasView(QImage screenImage, std::vector<DetectedWindow> detectedWindows,
                                           CaptureMode mode, AppSettings& settings, QSizeF size, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  resize(size.toSize());
  setIdentifier(this, QStringLiteral("overlay.canvas"));
  setAccessibleName(L10n::localized(QStringLiteral("Screenshot Overlay")));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  buildChrome(settings);
  model_ = std::make_unique<ScreenshotCanvasModel>(std::move(screenImage), std::move(detectedWindows), mode,
                                                   settings, size, chrome());
  wireModeBar(settings);
  previewAssets_.onChange = [this] { QWidget::update(); };
  syncPreviewAssets();
  updateChrome(true);
}

ScreenshotCanvasView::~ScreenshotCanvasView() {
  previewAssets_.onChange = nullptr;
  if (toolbar_) toolbar_->setDelegate(nullptr);
  if (spokenLabels_) spokenLabels_->close();
  spokenLabels_.reset();
  // The model's destructor may still call back; the views go with QWidget afterwards.
  model_.reset();
}

CanvasChrome ScreenshotCanvasView::chrome() {
  return CanvasChrome{static_cast<CanvasRefresh*>(this), static_cast<CanvasMenus*>(this),
                      static_cast<CanvasToolbar*>(this), static_cast<CanvasModeBar*>(this), &timers_,
                      static_cast<CanvasTextEditor*>(this), static_cast<CanvasMetrics*>(this),
                      static_cast<CanvasSpokenLabels*>(this)};
}

QPointF ScreenshotCanvasView::canvasPoint(QPointF widgetPoint) const {
  return QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

QRectF ScreenshotCanvasView::widgetRect(const QRectF& canvasRect) const {
  return QRectF(canvasRect.x(), height() - canvasRect.y() - canvasRect.height(), canvasRect.width(),
                canvasRect.height());
}

QRectF ScreenshotCanvasView::canvasRect(const QRectF& widgetRect) const {
  return this->widgetRect(widgetRect);  // the flip is its own inverse
}

void ScreenshotCanvasView::syncPreviewAssets() {
  if (!model_) return;
  const QImage& image = model_->screenImage();
  const qint64 key = model_->isAwaitingScreenImage() || image.isNull() ? 0 : image.cacheKey();
  if (key == previewImageKey_) return;
  previewImageKey_ = key;
  previewAssets_.update(key ? std::optional<QImage>(image) : std::nullopt, nullptr, QUuid::createUuid(),
                        model_->bounds().size());
}

void ScreenshotCanvasView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  selectionFrame_->setGeometry(rect());
  crosshair_->setGeometry(rect());
  // A pooled panel is enlarged to its screen: the model's bounds follow the widget.
  if (model_ && model_->bounds().size() != QSizeF(size())) model_->setSize(QSizeF(size()));
  updateChrome(true);
}

// CanvasRefresh.

void ScreenshotCanvasView::beep() { platform::alertSound(); }

void ScreenshotCanvasView::redraw() { QWidget::update(); }

void ScreenshotCanvasView::redraw(const QRectF& area) { QWidget::update(widgetRect(area).toAlignedRect()); }

void ScreenshotCanvasView::announce(const QString& text) {
  pictavo::announce(this, text, AnnouncementPriority::high);
}

void ScreenshotCanvasView::showToast(const QString& title, const QString& symbol) {
  Toast::show(title, std::nullopt, symbol);
}

void ScreenshotCanvasView::passKeyOn() { keyPassedOn_ = true; }

void ScreenshotCanvasView::invalidateSelectionChange(const QRectF& from, const QRectF& to) {
  QRectF dirty;
  for (const QRectF& r : {from, to}) {
    if (r.width() <= 0 && r.height() <= 0) continue;
    dirty = dirty.united(r.adjusted(-12, -12, 12, 12));
    if (const auto chip = model_->sizeChipFrame(r)) dirty = dirty.united(chip->adjusted(-4, -4, 4, 4));
  }
  if (!dirty.isNull()) QWidget::update(widgetRect(dirty).toAlignedRect());
}

}  // namespace pictavo
