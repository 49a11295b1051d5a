// The chrome of ScreenshotCanvasView: building the bars and buttons, where each goes and when it shows.
#include "capture/overlay/editor/overlay_text_editor.h"
#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/style/recording_motion.h"
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/views/overlay_chip.h"
#include "capture/overlay/views/overlay_delay_menu.h"
#include "capture/overlay/views/overlay_hint_bar.h"
#include "capture/overlay/views/overlay_loupe_view.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/overlay/views/overlay_selection_frame.h"
#include "capture/overlay/views/overlay_tooltip_view.h"
#include "capture/session/model/selection_preset_settings.h"
#include "capture/session/view/overlay_crosshair.h"
#include "capture/session/view/overlay_size_menu.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "foundation/l10n/l10n.h"

#include <QApplication>

#include <cmath>

namespace pictavo {

namespace {

OverlayHintBar::Item hintBarItem(const CanvasHintItem& item) {
  switch (item.kind) {
    case CanvasHintItem::Kind::key: return OverlayHintBar::Item::key(item.key, item.label);
    case CanvasHintItem::Kind::separator: return OverlayHintBar::Item::separator();
    case CanvasHintItem::Kind::text: break;
  }
  return OverlayHintBar::Item::text(item.label);
}

// Half away from zero, as chrome origins are placed.
int roundedPoint(double value) { return int(std::lround(value)); }

}  // namespace

void ScreenshotCanvasView::buildChrome(AppSettings& settings) {
  selectionFrame_ = new OverlaySelectionFrame(this);
  selectionFrame_->setAttribute(Qt::WA_TransparentForMouseEvents);
  selectionFrame_->setGeometry(rect());
  crosshair_ = new OverlayCrosshair(this);
  crosshair_->setGeometry(rect());
  windowChip_ = new OverlayChip(this);
  windowChip_->hide();
  sizeChip_ = new OverlayChip(this);
  sizeChip_->hide();
  loupe_ = new OverlayLoupeView(this);
  loupe_->hide();

  toolbar_ = OverlayToolbarView::reusable().release();
  toolbar_->setParent(this);
  toolbar_->setDelegate(this);
  toolbar_->setSelectedColor(settings.annotationColor());
  toolbar_->setColorSettings(settings);
  toolbar_->setSelectedSize(settings.annotationSize<StrokeSize>());
  toolbar_->setSnapsToText(settings.highlighterSnapsToText());
  toolbar_->hide();

  modeBar_ = new OverlayModeBar(this);
  modeBar_->setShowsCursor(settings.showCursor());

  hintBar_ = new OverlayHintBar(this);
  hintBar_->onClose = [&settings] { settings.setShowCaptureHints(false); };
  tooltip_ = new OverlayTooltipView(this);
  tooltip_->hide();

  ratioButton_ = new OverlayHUDButton(OverlayHUDButton::Kind::icon, QStringLiteral("lock.open"), QString(),
                                      L10n::localized(QStringLiteral("Lock Aspect Ratio")),
                                      QStringLiteral("overlay.lockRatio"), this);
  presetButton_ = new OverlayHUDButton(OverlayHUDButton::Kind::icon, QStringLiteral("aspectratio"), QString(),
                                       L10n::localized(QStringLiteral("Selection Size")),
                                       QStringLiteral("overlay.sizePreset"), this);
  ratioButton_->setFocusPolicy(Qt::NoFocus);
  presetButton_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(ratioButton_, &QAbstractButton::clicked, this, [this] {
    model_->toggleAspectLock();
    setFocus();
  });
  QObject::connect(presetButton_, &QAbstractButton::clicked, this, [this] { toggleSizeMenu(presetButton_); });
  ratioButton_->hide();
  presetButton_->hide();
}

void ScreenshotCanvasView::wireModeBar(AppSettings& settings) {
  modeBar_->onSelectMode = [this](CaptureMode mode) { model_->selectMode(mode); };
  modeBar_->onRecord = [this] {
    if (model_->delegate()) model_->delegate()->canvasDidRequestStepRecording();
  };
  modeBar_->onRecordScreen = [this] {
    showToast(L10n::localized(QStringLiteral("Not available yet")), QStringLiteral("record.circle"));
  };
  modeBar_->onDelay = [this](OverlayHUDButton* button) { toggleDelayMenu(button); };
  modeBar_->setOnSize([this](OverlayHUDButton* button) { toggleSizeMenu(button); });
  modeBar_->onToggleCursor = [this, &settings] {
    settings.setShowCursor(!settings.showCursor());
    modeBar_->setShowsCursor(settings.showCursor());
    QWidget::update();
  };
  modeBar_->onExit = [this] { toolbarDidCancel(); };
  setLastAreaAvailable(model_->previousAreaRect().has_value());
}

void ScreenshotCanvasView::setLockAspect(bool on) {
  model_->setLockAspect(on);
  ratioButton_->setSymbol(on ? QStringLiteral("lock") : QStringLiteral("lock.open"));
  ratioButton_->setOn(on);
  ratioButton_->setLabel(L10n::localized(on ? QStringLiteral("Unlock Aspect Ratio")
                                            : QStringLiteral("Lock Aspect Ratio")));
  QWidget::update();
}

void ScreenshotCanvasView::updateChrome(bool redraw) {
  if (!model_ || width() <= 0) return;
  // Unlocking turns the aspect lock off in the model; the button follows.
  if (ratioButton_->isOn() != model_->lockAspect()) setLockAspect(model_->lockAspect());
  layoutModeBar();
  layoutToolbar();
  layoutSelectionButtons();
  layoutHintBar();
  if (toolbar_->isHidden()) tooltip_->hide();
  if (redraw) {
    QWidget::update();
  } else {
    updateOverlay(false);
  }
}

void ScreenshotCanvasView::layoutModeBar() {
  const ScreenshotCanvasModel& m = *model_;
  const bool hidden = m.insertsImage() || m.isSelectionLocked() || !std::holds_alternative<CanvasDrag::None>(m.dragMode()) ||
                      m.mode() == CaptureMode::colorPicker || m.isEditingText();
  modeBar_->setMaximumWidth(width() - 32);
  modeBar_->move(roundedPoint(width() / 2.0 - modeBar_->width() / 2.0), 14);
  modeBar_->setVisible(!hidden);
}

void ScreenshotCanvasView::layoutHintBar() {
  std::vector<OverlayHintBar::Item> items;
  for (const CanvasHintItem& item : model_->hints()) items.push_back(hintBarItem(item));
  hintBar_->setItems(std::move(items));
  hintBar_->move(roundedPoint(width() / 2.0 - hintBar_->width() / 2.0), height() - 24 - hintBar_->height());
  const QRect grown = hintBar_->geometry().adjusted(-6, -6, 6, 6);
  bool hidden = !model_->showsCaptureHints() || hintBar_->width() > width() - 16;
  if (!toolbar_->isHidden() && grown.intersects(toolbar_->geometry())) hidden = true;
  if (textEditor_ && grown.intersects(textEditor_->geometry())) hidden = true;
  hintBar_->setVisible(!hidden);
}

void ScreenshotCanvasView::layoutToolbar() {
  const ScreenshotCanvasModel& m = *model_;
  const QRectF sel = m.selectionRect();
  const DragMode& drag = m.dragMode();
  const bool busy = std::holds_alternative<CanvasDrag::MovingSelection>(drag) ||
                    std::holds_alternative<CanvasDrag::CreatingSelection>(drag) ||
                    std::holds_alternative<CanvasDrag::ResizingSelection>(drag);
  if (!m.isSelectionLocked() || m.mode() == CaptureMode::text || busy || sel.width() < 10 || sel.height() < 10) {
    toolbar_->hide();
    return;
  }
  const bool wasHidden = toolbar_->isHidden();
  toolbar_->setLayout(m.mode() == CaptureMode::scrolling ? OverlayToolbarView::Layout::scrolling
                                                         : OverlayToolbarView::Layout::annotate);
  constexpr double full = OverlayToolbarView::mainBarHeight + OverlayToolbarView::styleBarHeight +
                          OverlayToolbarView::barGap;
  const double roomBelow = sel.bottom() - sel.height() - 8;  // minY - 8 in y-up points
  const double roomAbove = height() - (sel.y() + sel.height()) - 8;
  const double minY = sel.y();
  const double maxY = sel.y() + sel.height();
  const bool below = roomBelow >= full + 8 || (roomBelow >= roomAbove && roomBelow >= OverlayToolbarView::mainBarHeight + 8);
  toolbar_->setStyleBarAbove(!below);
  const double w = toolbar_->width();
  const double h = toolbar_->height();
  const double x = std::max(8.0, std::min(width() - w - 8, sel.x() + sel.width() - toolbar_->mainBarSize().width()));
  double y;
  if (below) {
    y = minY - 8 - h;
  } else if (roomAbove >= OverlayToolbarView::mainBarHeight + 8) {
    y = maxY + 8;
    if (const auto chip = sizeChipFrame(sel); chip && chip->intersects(QRectF(x, y, w, h))) {
      y = chip->y() + chip->height() + 6;
    }
  } else {
    toolbar_->setStyleBarAbove(true);
    y = minY + 8;
  }
  y = std::max(8.0, std::min(y, height() - toolbar_->height() - 8.0));
  toolbar_->move(widgetRect(QRectF(roundedPoint(x), roundedPoint(y), toolbar_->width(), toolbar_->height()))
                     .topLeft()
                     .toPoint());
  toolbar_->show();
  if (wasHidden && isVisible()) {
    const QPointF anchor(toolbar_->mainBarSize().width(), below ? 0 : toolbar_->height());
    RecordingMotion::appear(toolbar_, anchor, below ? -6 : 6, 0.96, 0.18);
  }
}

std::optional<QRectF> ScreenshotCanvasView::sizeChipFrame(const QRectF& r) const {
  if (!(r.width() > 1 && r.height() > 1) || !model_) return std::nullopt;
  double reserve = 8;
  if (model_->isSelectionLocked()) {
    reserve = model_->mode() == CaptureMode::area ? 54 : model_->mode() == CaptureMode::text ? 8 : 30;
  }
  const double w = OverlayChip::width(OverlayChip::Content{{}, {}, model_->sizeText(r), {}}, reserve);
  const double h = OverlayChip::height;
  double x = r.x();
  double y = r.y() + r.height() + 6;
  if (y + h > height() - 4) {
    x = r.x() + 6;
    y = r.y() + r.height() - h - 6;
  }
  x = std::max(4.0, std::min(width() - w - 4, x));
  return QRectF(x, y, w, h);
}

void ScreenshotCanvasView::layoutSelectionButtons() {
  if (!model_) return;
  const ScreenshotCanvasModel& m = *model_;
  const DragMode& drag = m.dragMode();
  const bool creatingOrResizing = std::holds_alternative<CanvasDrag::CreatingSelection>(drag) ||
                                  std::holds_alternative<CanvasDrag::ResizingSelection>(drag);
  const auto chip = sizeChipFrame(m.selectionRect());
  if (!(m.isSelectionLocked() || creatingOrResizing) || !chip || m.mode() == CaptureMode::text) {
    ratioButton_->hide();
    presetButton_->hide();
    return;
  }
  const double right = chip->x() + chip->width();
  ratioButton_->setGeometry(widgetRect(QRectF(right - 26, chip->y() + 3, 22, 20)).toRect());
  presetButton_->setGeometry(widgetRect(QRectF(right - 50, chip->y() + 3, 22, 20)).toRect());
  ratioButton_->setVisible(m.isSelectionLocked());
  presetButton_->setVisible(m.isSelectionLocked() && m.mode() == CaptureMode::area);
  presetButton_->setOn(!m.selectionPreset().isFree());
  if (modeBar_->sizeButton()) presetButton_->setLabel(modeBar_->sizeButton()->label());
  ratioButton_->raise();
  presetButton_->raise();
}

void ScreenshotCanvasView::animateChromeIn() {
  for (QWidget* bar : {static_cast<QWidget*>(modeBar_), static_cast<QWidget*>(hintBar_)}) {
    if (!bar->isHidden()) RecordingMotion::appear(bar, std::nullopt, 8, 1, 0.22);
  }
}

OverlaySizeMenu* ScreenshotCanvasView::sizeMenu() const { return sizeMenu_; }

OverlayDelayMenu* ScreenshotCanvasView::delayMenu() const { return delayMenu_; }

// CanvasModeBar.

QList<CaptureMode> ScreenshotCanvasView::modes() const {
  return QList<CaptureMode>(OverlayModeBar::modes.begin(), OverlayModeBar::modes.end());
}

void ScreenshotCanvasView::setMode(CaptureMode mode) { modeBar_->setMode(mode); }

void ScreenshotCanvasView::setLastAreaAvailable(bool available) {
  if (available) {
    modeBar_->setOnLastArea([this] { model_->selectPreviousArea(); });
  } else {
    modeBar_->setOnLastArea(nullptr);
  }
}

void ScreenshotCanvasView::setSizePreset(const QString& storedPreset) {
  modeBar_->setSizePreset(SelectionPreset::fromStoredValue(storedPreset).value_or(SelectionPreset::free()));
}

void ScreenshotCanvasView::setDelay(int seconds) { modeBar_->setDelay(seconds); }

// CanvasMetrics.

double ScreenshotCanvasView::chipWidth(const CanvasChipContent& content, double trailingPadding) const {
  return OverlayChip::width(OverlayChip::Content{content.symbol, content.title, content.detail, content.hint},
                            trailingPadding);
}

std::optional<QRectF> ScreenshotCanvasView::modeBarFrame() const {
  if (!modeBar_->isVisibleTo(this)) return std::nullopt;
  return canvasRect(modeBar_->geometry());
}

std::optional<QRectF> ScreenshotCanvasView::hintBarFrame() const {
  if (!hintBar_->isVisibleTo(this)) return std::nullopt;
  return canvasRect(hintBar_->geometry());
}

// CanvasMenus.

std::optional<QRectF> ScreenshotCanvasView::delayMenuFrame() const {
  if (!delayMenu_) return std::nullopt;
  return canvasRect(delayMenu_->geometry());
}

void ScreenshotCanvasView::closeDelayMenu() {
  // Later: the menu may be inside its own click handler.
  if (!delayMenu_) return;
  delayMenu_->hide();
  delayMenu_->deleteLater();
  delayMenu_ = nullptr;
}

std::optional<QRectF> ScreenshotCanvasView::sizeMenuFrame() const {
  if (!sizeMenu_) return std::nullopt;
  return canvasRect(sizeMenu_->geometry());
}

void ScreenshotCanvasView::closeSizeMenu() {
  if (sizeMenu_) {
    const bool editing = sizeMenu_->isAncestorOf(window()->focusWidget());
    sizeMenu_->hide();
    sizeMenu_->deleteLater();
    sizeMenu_ = nullptr;
    if (editing) setFocus();
  }
  updateOverlay(false);
}

bool ScreenshotCanvasView::chromeContains(QPointF point) const {
  const QPoint p = widgetRect(QRectF(point, QSizeF())).topLeft().toPoint();
  return (modeBar_->isVisibleTo(this) && modeBar_->geometry().contains(p)) ||
         (hintBar_->isVisibleTo(this) && hintBar_->geometry().contains(p));
}

void ScreenshotCanvasView::toggleDelayMenu(OverlayHUDButton* from) {
  if (delayMenu_) {
    closeDelayMenu();
  } else {
    auto* menu = new OverlayDelayMenu(-1, this);
    const QRect anchor(from->mapTo(this, QPoint(0, 0)), from->size());
    menu->move(anchor.x(), anchor.bottom() + 1 + 10);
    menu->onSelect = [this](int seconds) { model_->chooseDelay(seconds); };
    delayMenu_ = menu;
    menu->show();
    menu->raise();
    RecordingMotion::appear(menu, QPointF(20, 0), 0, 0.96, 0.16);
  }
  updateOverlay(false);
}

void ScreenshotCanvasView::toggleSizeMenu(OverlayHUDButton* from) {
  if (sizeMenu_) {
    closeSizeMenu();
    return;
  }
  if (delayMenu_) {
    closeDelayMenu();
    updateOverlay(false);
  }
  const ScreenshotCanvasModel& m = *model_;
  std::optional<QSizeF> fieldSize =
      m.isSelectionLocked() ? std::optional(m.selectionRect().size()) : m.selectionPreset().fixedSize();
  auto* menu = new OverlaySizeMenu(m.selectionPreset(), customSelectionSizes(settings_), fieldSize, m.pixelScale(), this);
  menu->onSelect = [this](const SelectionPreset& preset) {
    model_->applyPreset(preset);
    setFocus();
  };
  QPointer<OverlayHUDButton> anchorButton(from);
  menu->onRemove = [this, anchorButton](const SelectionPreset& preset) {
    std::vector<SelectionPreset> sizes = customSelectionSizes(settings_);
    std::erase(sizes, preset);
    setCustomSelectionSizes(settings_, sizes);
    closeSizeMenu();
    if (anchorButton) toggleSizeMenu(anchorButton);
  };
  menu->onCancel = [this] { closeSizeMenu(); };
  sizeMenu_ = menu;
  placeSizeMenu(from);
  updateOverlay(false);
}

void ScreenshotCanvasView::placeSizeMenu(OverlayHUDButton* from) {
  const QRectF anchor = canvasRect(QRectF(from->mapTo(this, QPoint(0, 0)), from->size()));
  const QSizeF size = sizeMenu_->size();
  double y = anchor.y() - 8 - size.height();
  const bool under = y >= 4;
  if (!under) y = std::min(height() - 4 - size.height(), anchor.y() + anchor.height() + 8);
  const double x = std::max(4.0, std::min(width() - 4 - size.width(), anchor.x()));
  sizeMenu_->move(widgetRect(QRectF(QPointF(x, y), size)).topLeft().toPoint());
  sizeMenu_->show();
  sizeMenu_->raise();
  RecordingMotion::appear(sizeMenu_, QPointF(20, under ? 0 : size.height()), 0, 0.96, 0.16);
}

}  // namespace pictavo
