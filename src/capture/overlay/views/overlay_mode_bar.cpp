#include "capture/overlay/views/overlay_mode_bar.h"

#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/style/rec_surface_style.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/views/overlay_sliding_highlight.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/accessibility/accessible_element.h"

namespace pictavo {

namespace {

QString modeText(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::area: return QStringLiteral("Area");
    case CaptureMode::window: return QStringLiteral("Window");
    case CaptureMode::fullscreen: return QStringLiteral("Full Screen");
    case CaptureMode::scrolling: return QStringLiteral("Scrolling");
    case CaptureMode::text: return QStringLiteral("Recognize Text");
    case CaptureMode::colorPicker: break;
  }
  return {};
}

std::optional<QString> boundShortcut(AppAction action) {
  const auto combo = AppSettings::shared().shortcut(action);
  return combo ? std::optional<QString>(combo->displayString()) : std::nullopt;
}

}  // namespace

OverlayModeBar::OverlayModeBar(QWidget* parent) : OverlayHUDBar(parent) {
  highlight_ = new OverlaySlidingHighlight(RecordingBarStyle::highlightFill(), RecordingBarStyle::barRadius - 5, this);
  highlight_->setObjectName(QStringLiteral("overlay.modeBar.highlight"));
  applyFloatingStyle(RecSurfaceStyle::background(), RecordingBarStyle::barRadius);
  setAccessibleRole(this, QAccessible::ToolBar);
  setAccessibleName(L10n::localized(QStringLiteral("Capture Mode")));
  setAccessibilityHidden(highlight_);
  setIdentifier(this, QStringLiteral("overlay.modeBar"));

  for (std::size_t i = 0; i < modes.size(); ++i) {
    const CaptureMode mode = modes[i];
    const AppAction a = action(mode);
    auto* button = makeButton(symbol(a), L10n::localized(modeText(mode)), title(a),
                              QStringLiteral("overlay.mode.") + rawValue(mode));
    button->setTag(int(i));
    connect(button, &QAbstractButton::clicked, this, [this, button] {
      if (onSelectMode) onSelectMode(modes[std::size_t(button->tag())]);
    });
    modeButtons_[mode] = button;
  }
  recordButton_ = makeButton(symbol(AppAction::recordSteps), L10n::localized(QStringLiteral("Record Steps")),
                             title(AppAction::recordSteps), QStringLiteral("overlay.mode.record"));
  recordScreenButton_ = makeButton(symbol(AppAction::recordScreen), L10n::localized(QStringLiteral("Record Screen")),
                                   title(AppAction::recordScreen), QStringLiteral("overlay.mode.recordScreen"));
  recordScreenButton_->setShortcut(boundShortcut(AppAction::recordScreen));
  phoneButton_ = makeButton(symbol(AppAction::phone), L10n::localized(QStringLiteral("Phone")), title(AppAction::phone),
                            QStringLiteral("overlay.mode.phone"));
  phoneButton_->setShortcut(boundShortcut(AppAction::phone));
  phoneButton_->hide();
  delayButton_ = makeButton(QStringLiteral("timer"), L10n::localized(QStringLiteral("Delay Off")),
                            L10n::localized(QStringLiteral("Capture After Delay")), QStringLiteral("overlay.delay"));
  sizeButton_ = makeButton(QStringLiteral("aspectratio"), QString(), L10n::localized(QStringLiteral("Selection Size")),
                           QStringLiteral("overlay.size"));
  sizeButton_->hide();
  lastAreaButton_ = makeButton(symbol(AppAction::capturePreviousArea), L10n::localized(QStringLiteral("Last Area")),
                               L10n::localized(QStringLiteral("Select the area you captured last")),
                               QStringLiteral("overlay.lastArea"));
  lastAreaButton_->hide();
  cursorButton_ = makeButton(QStringLiteral("cursorarrow"), L10n::localized(QStringLiteral("Cursor")),
                             L10n::localized(QStringLiteral("Show Cursor")), QStringLiteral("overlay.cursor"));
  exitButton_ = new OverlayHUDButton(OverlayHUDButton::Kind::icon, QStringLiteral("xmark"), QString(),
                                     L10n::localized(QStringLiteral("Exit (ESC)")), QStringLiteral("overlay.exit"), this);
  exitButton_->setAnimatesStates(true);
  exitButton_->setFillRadius(15);

  connect(recordButton_, &QAbstractButton::clicked, this, [this] { if (onRecord) onRecord(); });
  connect(recordScreenButton_, &QAbstractButton::clicked, this, [this] { if (onRecordScreen) onRecordScreen(); });
  connect(phoneButton_, &QAbstractButton::clicked, this, [this] { if (onPhone_) onPhone_(); });
  connect(delayButton_, &QAbstractButton::clicked, this, [this] { if (onDelay) onDelay(delayButton_); });
  connect(sizeButton_, &QAbstractButton::clicked, this, [this] { if (onSize_) onSize_(sizeButton_); });
  connect(lastAreaButton_, &QAbstractButton::clicked, this, [this] { if (onLastArea_) onLastArea_(); });
  connect(cursorButton_, &QAbstractButton::clicked, this, [this] { if (onToggleCursor) onToggleCursor(); });
  connect(exitButton_, &QAbstractButton::clicked, this, [this] { if (onExit) onExit(); });

  recordScreenButton_->setDrawsSelectedFill(false);
  for (auto& [mode, button] : modeButtons_) button->setDrawsSelectedFill(false);
  updateButtons();
}

OverlayHUDButton* OverlayModeBar::makeButton(const QString& symbol, const QString& text, const QString& label,
                                             const QString& identifier) {
  auto* button = new OverlayHUDButton(OverlayHUDButton::Kind::iconText, symbol, text, label, identifier, this);
  button->setAnimatesStates(true);
  button->setFillRadius(15);
  return button;
}

OverlayHUDButton* OverlayModeBar::modeButton(CaptureMode mode) const {
  const auto found = modeButtons_.find(mode);
  return found == modeButtons_.end() ? nullptr : found->second;
}

void OverlayModeBar::leaveOut(const std::vector<CaptureMode>& left) {
  for (auto& [mode, button] : modeButtons_)
    button->setHidden(std::find(left.begin(), left.end(), mode) != left.end());
  fitToMaximumWidth();
}

void OverlayModeBar::leaveOutSteps() {
  recordButton_->hide();
  fitToMaximumWidth();
}

void OverlayModeBar::setOnPhone(std::function<void()> handler) {
  onPhone_ = std::move(handler);
  phoneButton_->setVisible(bool(onPhone_));
  fitToMaximumWidth();
}

void OverlayModeBar::setOnSize(std::function<void(OverlayHUDButton*)> handler) {
  onSize_ = std::move(handler);
  updateButtons();
}

void OverlayModeBar::setOnLastArea(std::function<void()> handler) {
  onLastArea_ = std::move(handler);
  updateButtons();
}

void OverlayModeBar::setMode(CaptureMode mode) {
  mode_ = mode;
  updateButtons();
}

void OverlayModeBar::setRecordingScreen(bool recording) {
  isRecordingScreen_ = recording;
  updateButtons();
}

void OverlayModeBar::setShowsCursor(bool shows) {
  showsCursor_ = shows;
  cursorButton_->setOn(shows);
}

void OverlayModeBar::setSizePreset(const SelectionPreset& preset) {
  sizePreset_ = preset;
  updateSizeButton();
}

void OverlayModeBar::setMaximumWidth(double width) {
  if (width == maximumWidth_) return;
  maximumWidth_ = width;
  fitToMaximumWidth();
}

void OverlayModeBar::setDelay(int seconds) {
  delayButton_->setText(seconds != 0 ? L10n::localized(QStringLiteral("Delay %d s"), {seconds})
                                     : L10n::localized(QStringLiteral("Delay Off")));
  fitToMaximumWidth();
}

void OverlayModeBar::updateButtons() {
  for (auto& [mode, button] : modeButtons_) button->setOn(!isRecordingScreen_ && mode == mode_);
  recordScreenButton_->setOn(isRecordingScreen_);
  delayButton_->setVisible(!isRecordingScreen_);
  lastAreaButton_->setVisible(!isRecordingScreen_ && onLastArea_);
  sizeButton_->setVisible(!isRecordingScreen_ && onSize_ && mode_ == CaptureMode::area);
  cursorButton_->setVisible(!isRecordingScreen_);
  exitButton_->setLabel(L10n::localized(isRecordingScreen_ ? QStringLiteral("Exit Screen Recording (ESC)")
                                                            : QStringLiteral("Exit (ESC)")));
  fitToMaximumWidth();
}

void OverlayModeBar::updateSizeButton() {
  sizeButton_->setOn(!sizePreset_.isFree());
  sizeButton_->setLabel(sizePreset_.isFree()
                            ? L10n::localized(QStringLiteral("Selection Size"))
                            : L10n::localized(QStringLiteral("Selection Size: %@"), {sizePreset_.title()}));
}

void OverlayModeBar::fitToMaximumWidth() {
  OverlayHUDButton* const sacrifices[] = {lastAreaButton_, cursorButton_, delayButton_};
  for (auto* button : sacrifices) button->setShowsText(true);
  for (auto* button : sacrifices) {
    if (button->isHidden()) continue;
    if (layoutButtons() <= maximumWidth_) break;
    button->setShowsText(false);
  }
  layoutButtons();
  std::optional<QRect> target;
  if (isRecordingScreen_) target = recordScreenButton_->geometry();
  else if (auto* button = modeButton(mode_)) target = button->geometry();
  highlight_->moveTo(target, isVisible());
}

int OverlayModeBar::layoutButtons() {
  int x = 5;
  const auto place = [&x](OverlayHUDButton* button) {
    const int width = button->kind() == OverlayHUDButton::Kind::icon ? 34 : button->naturalSize().width();
    button->setGeometry(x, 5, width, 34);
    x += width + 2;
  };
  std::vector<double> dividers;
  const auto divide = [&] {
    dividers.push_back(x + 6);
    x += 13;
  };
  for (CaptureMode mode : modes) {
    if (!modeButtons_.at(mode)->isHidden()) place(modeButtons_.at(mode));
  }
  if (!recordButton_->isHidden()) place(recordButton_);
  place(recordScreenButton_);
  if (!phoneButton_->isHidden()) place(phoneButton_);
  divide();
  if (!isRecordingScreen_) {
    for (auto* button : {lastAreaButton_, sizeButton_, delayButton_, cursorButton_}) {
      if (!button->isHidden()) place(button);
    }
    divide();
  }
  place(exitButton_);
  setDividers(std::move(dividers));
  const int width = exitButton_->geometry().right() + 1 + 5;
  resize(width, 44);
  return width;
}

}  // namespace pictavo
