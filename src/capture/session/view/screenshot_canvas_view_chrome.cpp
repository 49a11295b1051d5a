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
#include "foundation/widgets/feedback/toast.h"

#include <QApplication>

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
    Toast::show(L10n::localized(QStringLiteral("Not available yet")), L10n::localized(QStringLiteral("Screen recording")),
                QStringLiteral("record.circle"));
  };
  modeBar_->setOnPhone([this] {
    if (model_->delegate()) model_->delegate()->canvasDidRequestPhone();
  });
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

void ScreenshotCanvasView::updateChrome(bool redraw) {
  if (!model_ || width() <= 0) return;
  std::vector<OverlayHintBar::Item> items;
  for (const CanvasHintItem& item : model_->hints()) items.push_back(hintBarItem(item));
  hintBar_->setItems(std::move(items));
  auto layout = model_->chromeLayout(chromeSizes());
  if (!layout) return;
  // The bars take their limits and layout first; the model then places them at their new sizes.
  modeBar_->setMaximumWidth(layout->modeBarMaximumWidth);
  if (layout->toolbar) {
    toolbar_->setLayout(layout->toolbarScrollingLayout ? OverlayToolbarView::Layout::scrolling
                                                       : OverlayToolbarView::Layout::annotate);
    // The button shows what the spoken-label controller says; without one it stays out of sight.
    if (!layout->toolbarScrollingLayout) makeSpokenLabels();
    if (!layout->toolbarScrollingLayout && spokenLabels_ && !toolbar_->spokenLabels())
      toolbar_->setSpokenLabels(spokenLabels_->availability());
    toolbar_->setStyleBarAbove(layout->toolbar->styleBarAbove);
  }
  layout = model_->chromeLayout(chromeSizes());
  if (!layout) return;
  applyChromeLayout(*layout);
  if (toolbar_->isHidden()) tooltip_->hide();
  if (redraw) {
    QWidget::update();
  } else {
    updateOverlay(false);
  }
}

CanvasChromeSizes ScreenshotCanvasView::chromeSizes() const {
  CanvasChromeSizes sizes;
  sizes.modeBar = modeBar_->size();
  sizes.hintBar = hintBar_->size();
  sizes.toolbar = toolbar_->size();
  sizes.toolbarMainBarWidth = toolbar_->mainBarSize().width();
  if (textEditor_) sizes.textEditor = canvasRect(textEditor_->geometry());
  return sizes;
}

void ScreenshotCanvasView::applyChromeLayout(const CanvasChromeLayout& layout) {
  const auto place = [this](QWidget* bar, QPointF origin) {
    bar->move(widgetRect(QRectF(origin, QSizeF(bar->size()))).topLeft().toPoint());
  };
  place(modeBar_, layout.modeBarOrigin);
  modeBar_->setVisible(!layout.modeBarHidden);
  placeToolbar(layout.toolbar, layout.toolbarScrollingLayout);
  applySelectionButtons(layout.selectionButtons);
  place(hintBar_, layout.hintBarOrigin);
  hintBar_->setVisible(!layout.hintBarHidden);
}

void ScreenshotCanvasView::placeToolbar(const std::optional<ToolbarPlacement>& placement, bool scrolling) {
  if (!placement) {
    toolbar_->hide();
    return;
  }
  const bool wasHidden = toolbar_->isHidden();
  toolbar_->setLayout(scrolling ? OverlayToolbarView::Layout::scrolling : OverlayToolbarView::Layout::annotate);
  toolbar_->setStyleBarAbove(placement->styleBarAbove);
  toolbar_->move(widgetRect(QRectF(placement->origin, QSizeF(toolbar_->size()))).topLeft().toPoint());
  toolbar_->show();
  if (wasHidden && isVisible()) {
    const bool below = !placement->styleBarAbove;
    const QPointF anchor(toolbar_->mainBarSize().width(), below ? 0 : toolbar_->height());
    RecordingMotion::appear(toolbar_, anchor, below ? -6 : 6, 0.96, 0.18);
  }
}

void ScreenshotCanvasView::layoutSelectionButtons() {
  if (!model_ || width() <= 0) return;
  if (const auto layout = model_->chromeLayout(chromeSizes())) applySelectionButtons(layout->selectionButtons);
}

void ScreenshotCanvasView::applySelectionButtons(const CanvasSelectionButtons& buttons) {
  ratioButton_->setSymbol(buttons.aspectLockSymbol);
  ratioButton_->setOn(buttons.aspectLockIsOn);
  ratioButton_->setLabel(buttons.aspectLockLabel);
  presetButton_->setOn(buttons.presetIsOn);
  if (modeBar_->sizeButton()) presetButton_->setLabel(modeBar_->sizeButton()->label());
  const auto place = [this](OverlayHUDButton* button, const std::optional<QRectF>& frame) {
    if (!frame) {
      button->hide();
      return;
    }
    button->setGeometry(widgetRect(*frame).toRect());
    button->show();
    button->raise();
  };
  place(ratioButton_, buttons.aspectLock);
  place(presetButton_, buttons.preset);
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
    const QRectF anchor = canvasRect(QRectF(from->mapTo(this, QPoint(0, 0)), from->size()));
    const QSizeF size(menu->size());
    menu->move(widgetRect(QRectF(ScreenshotCanvasModel::delayMenuOrigin(anchor, size), size)).topLeft().toPoint());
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
  auto* menu = new OverlaySizeMenu(m.selectionPreset(), customSelectionSizes(settings_), m.sizeMenuCurrentSize(),
                                   m.pixelScale(), this);
  menu->onSelect = [this](const SelectionPreset& preset) {
    model_->applyPreset(preset);
    setFocus();
  };
  QPointer<OverlayHUDButton> anchorButton(from);
  menu->onRemove = [this, anchorButton](const SelectionPreset& preset) {
    model_->removeCustomSize(preset);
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
  const auto placement = model_->sizeMenuPlacement(anchor, size);
  sizeMenu_->move(widgetRect(QRectF(placement.origin, size)).topLeft().toPoint());
  sizeMenu_->show();
  sizeMenu_->raise();
  RecordingMotion::appear(sizeMenu_, QPointF(20, placement.underButton ? 0 : size.height()), 0, 0.96, 0.16);
}

}  // namespace pictavo
