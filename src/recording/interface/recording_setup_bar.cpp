#include "recording/interface/recording_setup_bar.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/hud/recording_bar_meter.h"
#include "capture/overlay/hud/recording_bar_surface.h"
#include "capture/overlay/hud/recording_blur_view.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "capture/overlay/views/overlay_sliding_highlight.h"
#include "foundation/format/rounding.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/feedback/progress_pills.h"
#include "foundation/widgets/layout/view_tree.h"
#include "recording/interface/microphone_level_monitor.h"
#include "recording/interface/recording_choice_menu.h"
#include "recording/interface/recording_focus_ring.h"
#include "recording/interface/recording_options_popover.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

using Style = RecordingBarButton::Style;

QString setupText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

double widestText(const QStringList& texts, const QFont& font, double cap) {
  double widest = 0;
  for (const QString& text : texts) widest = std::max(widest, RecordingBarButton::textWidth(text, font));
  return std::min(widest, cap);
}

}  // namespace

bool RecordingSetupBar::fits120(const std::optional<QSize>& size) {
  return !size || 120.0 * size->width() * size->height() <= 445'000'000.0;
}

RecordingSetupBar::RecordingSetupBar(RecordingOptions options, bool keystrokesAllowed,
                                     std::vector<RecordingDevices::Device> microphones,
                                     std::vector<RecordingDevices::Device> cameras, QWidget* parent)
    : OverlayHUDBar(parent), options_(std::move(options)), keystrokesAllowed_(keystrokesAllowed),
      microphones_(std::move(microphones)), cameras_(std::move(cameras)) {
  build();
  layOut();
  refresh();
}

RecordingSetupBar::~RecordingSetupBar() {
  if (levelTimer_) levelTimer_->stop();
  if (levelMonitor_) levelMonitor_->stop();
  if (focusRing_) delete focusRing_.data();
  if (openMenu_) delete openMenu_.data();
  if (optionsPopover_) delete optionsPopover_.data();
}

void RecordingSetupBar::build() {
  setCornerRadius(RecordingBarStyle::barRadius);
  setIdentifier(this, QStringLiteral("rec.setup"));
  // A share render's pill climbs over the bar, as over the other heads-up panels.
  ProgressPills::markCleared(this);
  setAccessibleRole(this, QAccessible::ToolBar);
  setAccessibleName(setupText("Recording Settings"));
  blur_ = RecordingBlurView::make(RecordingBarStyle::barRadius, this);
  surface_ = new RecordingBarSurface(this);
  tileHighlight_ = new OverlaySlidingHighlight(RecordingBarStyle::selectedFill(), 12, surface_);
  formatKnob_ = new OverlaySlidingHighlight(RecordingBarStyle::highlightFill(), 8, surface_);

  const auto make = [this](Style style, std::optional<QString> symbol, const QString& text, const QString& label,
                           const QString& identifier, const QString& tip, void (RecordingSetupBar::*action)()) {
    auto* button = new RecordingBarButton(style, symbol, text, label, identifier, this);
    if (!tip.isEmpty()) button->setToolTip(tip);
    connect(button, &QAbstractButton::clicked, this, action);
    return button;
  };
  const auto hinted = [](const char* text, const char* hint) { return setupText(text) + QStringLiteral("  ") + QString::fromUtf8(hint); };
  using S = RecordingSetupBar;
  cancelButton_ = make(Style::cancel, std::nullopt, {}, setupText("Cancel"), "rec.setup.cancel", hinted("Cancel", "Esc"), &S::onCancelPressed);
  fullScreenTile_ = make(Style::tile, QStringLiteral("display"), setupText("Display"), setupText("Record the Full Screen"),
                         "rec.setup.target.fullScreen", hinted("Record the Full Screen", "F"), &S::chooseFullScreen);
  windowTile_ = make(Style::tile, QStringLiteral("macwindow"), setupText("Window"), setupText("Record a Window"),
                     "rec.setup.target.window", setupText("Record a Window"), &S::chooseWindow);
  areaTile_ = make(Style::tile, QStringLiteral("rectangle.dashed"), setupText("Area"), setupText("Record an Area"),
                   "rec.setup.target.area", setupText("Record an Area"), &S::chooseArea);
  cameraPill_ = make(Style::pill, QStringLiteral("web.camera"), {}, setupText("Camera"), "rec.setup.camera", {}, &S::showCameras);
  microphonePill_ = make(Style::pill, QStringLiteral("mic"), {}, setupText("Microphone"), "rec.setup.microphone", {}, &S::showMicrophones);
  soundToggle_ = make(Style::toggle, QStringLiteral("speaker.wave.2.fill"), {}, setupText("Record System Sound"), "rec.setup.sound",
                      setupText("Record System Sound"), &S::toggleSound);
  videoSegment_ = make(Style::segment, std::nullopt, setupText("MP4"), setupText("Record Video"), "rec.setup.format.video", {}, &S::chooseVideo);
  gifSegment_ = make(Style::segment, std::nullopt, setupText("GIF"), setupText("Record GIF"), "rec.setup.format.gif", {}, &S::chooseGIF);
  optionsButton_ = make(Style::options, std::nullopt, {}, setupText("Recording Options"), "rec.setup.options",
                        setupText("Recording Options"), &S::showOptions);
  startButton_ = make(Style::record, std::nullopt, setupText("Record"), setupText("Start Recording"), "rec.setup.start",
                      hinted("Start Recording", "↵"), &S::onStartPressed);

  double tileWidth = 68;
  for (auto* tile : {fullScreenTile_, windowTile_, areaTile_})
    tileWidth = std::max(tileWidth, RecordingBarButton::textWidth(tile->text(), RecordingBarButton::tileTitleOnFont()) + 14);
  for (auto* tile : {fullScreenTile_, windowTile_, areaTile_}) tile->setTileWidth(tileWidth);

  QStringList micTexts{setupText("No Microphone"), setupText("Microphone Not Connected")};
  for (const auto& m : microphones_) micTexts << m.name;
  microphonePill_->setTextSlot(widestText(micTexts, RecordingBarButton::pillFont(), 150));
  microphonePill_->setReservesMeter(true);
  QStringList cameraTexts{setupText("No Camera"), setupText("Default Camera")};
  for (const auto& c : cameras_) cameraTexts << c.name;
  cameraPill_->setTextSlot(widestText(cameraTexts, RecordingBarButton::pillFont(), 130));
  meter_ = new RecordingBarMeter(microphonePill_);
  startButton_->setEnabled(false);
  focusRing_ = new RecordingFocusRing();
  focusRing_->hide();
}

void RecordingSetupBar::layOut() {
  const double h = RecordingBarStyle::barHeight;
  const auto place = [h](RecordingBarButton* button, double x) {
    const QSize size = button->preferredSize();
    button->setGeometry(int(x), roundAway((h - size.height()) / 2), size.width(), size.height());
    return x + size.width();
  };
  double right = place(cancelButton_, 8);
  const double divider1 = right + 10;
  right = place(fullScreenTile_, divider1 + 11);
  if (offersWindows_) right = place(windowTile_, right + 4);
  right = place(areaTile_, right + 4);
  const double divider2 = right + 10;
  right = place(cameraPill_, divider2 + 11);
  right = place(microphonePill_, right + 6);
  right = place(soundToggle_, right + 6);
  const double divider3 = right + 10;
  const double well = divider3 + 11;
  right = place(videoSegment_, well + 3);
  right = place(gifSegment_, right);
  const QRectF wellRect(well, 16, right + 3 - well, 40);
  right = place(optionsButton_, wellRect.right() + 6);
  right = place(startButton_, right + 6);
  resize(int(right + 8), int(h));
  surface_->dividers = {divider1, divider2, divider3};
  surface_->wells = {wellRect};
  blur_->setGeometry(rect());
  surface_->setGeometry(rect());
  meter_->setGeometry(int(microphonePill_->textSlot() + 43),
                      roundAway(microphonePill_->height() / 2.0 - 7), RecordingBarMeter::size.width(),
                      RecordingBarMeter::size.height());
  RecordingBarStyle::applyShadow(this, RecordingBarStyle::shadowColor(), RecordingBarStyle::barRadius, 25, 20, 0.45);
}

void RecordingSetupBar::paintEvent(QPaintEvent*) {}

bool RecordingSetupBar::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange && !parentWidget()) dismissMenus();
  return OverlayHUDBar::event(event);
}

void RecordingSetupBar::setTarget(Target target) {
  if (target == target_) return;
  target_ = target;
  refresh();
}

void RecordingSetupBar::setCanStart(bool canStart) {
  if (canStart == canStart_) return;
  canStart_ = canStart;
  startButton_->setEnabled(canStart);
}

void RecordingSetupBar::setOpensEditor(bool opens) {
  if (opens == opensEditor_) return;
  opensEditor_ = opens;
  refresh();
}

void RecordingSetupBar::setShowsNotes(bool shows) {
  if (shows == showsNotes_) return;
  showsNotes_ = shows;
  refresh();
}

void RecordingSetupBar::setSelectionPixelSize(const std::optional<QSize>& size) {
  if (size == selectionPixelSize_) return;
  const bool flips = fits120(size) != fits120(selectionPixelSize_);
  selectionPixelSize_ = size;
  if (flips) refresh();
}

void RecordingSetupBar::setDevices(std::vector<RecordingDevices::Device> microphones,
                                   std::vector<RecordingDevices::Device> cameras) {
  // Refreshed even when the lists stay the same: an empty list after a listing says no camera is connected.
  microphones_ = std::move(microphones);
  cameras_ = std::move(cameras);
  refresh();
}

bool RecordingSetupBar::showsNoCamera() const {
  return !options_.showsCamera || (!options_.cameraID && RecordingDevices::noCameraFound());
}

QString RecordingSetupBar::cameraTitle() const {
  if (showsNoCamera()) return setupText("No Camera");
  if (!options_.cameraID) return setupText("Default Camera");
  for (const auto& camera : cameras_)
    if (camera.id == *options_.cameraID) return camera.name;
  return setupText("Unavailable device");
}

void RecordingSetupBar::refresh() {
  const bool animated = isVisible();
  fullScreenTile_->setOn(target_ == Target::fullScreen);
  windowTile_->setOn(target_ == Target::window);
  areaTile_->setOn(target_ == Target::area);
  const RecordingBarButton* chosenTile =
      target_ == Target::fullScreen ? fullScreenTile_ : target_ == Target::window ? windowTile_ : areaTile_;
  tileHighlight_->moveTo(chosenTile->geometry(), animated);
  const bool isVideo = options_.format == RecordingFormat::video;

  const QString camera = cameraTitle();
  cameraPill_->setText(camera);
  cameraPill_->setOn(!showsNoCamera());
  cameraPill_->setLabel(L10n::localized(QStringLiteral("Camera: %@"), {camera}));

  const QString microphone = microphoneTitle(options_.microphoneID, microphones_);
  microphonePill_->setText(microphone);
  microphonePill_->setSymbol(options_.microphoneID ? QStringLiteral("mic") : QStringLiteral("mic.slash"));
  microphonePill_->setLabel(L10n::localized(QStringLiteral("Microphone: %@"), {microphone}));
  microphonePill_->setOn(options_.microphoneID.has_value());
  microphonePill_->setEnabled(isVideo);
  meter_->setVisible(isVideo && options_.microphoneID.has_value());

  soundToggle_->setEnabled(isVideo);
  const bool soundOn = isVideo && options_.recordsSystemAudio;
  soundToggle_->setOn(soundOn);
  soundToggle_->setSymbol(soundOn ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash"));

  videoSegment_->setOn(isVideo);
  gifSegment_->setOn(!isVideo);
  formatKnob_->moveTo((isVideo ? videoSegment_ : gifSegment_)->geometry(), animated);

  optionsButton_->setBadge(options_.showsKeystrokes && !keystrokesAllowed_);
  optionsButton_->setOn(optionsPopover_ != nullptr);
  if (optionsPopover_) updatePopover();
  updateLevelMonitor();
  updateFocusRing();
}

void RecordingSetupBar::updateLevelMonitor() {
  const bool isVideo = options_.format == RecordingFormat::video;
  if (!isVideo || !options_.microphoneID) {
    if (levelMonitor_) levelMonitor_->stop();
    levelMonitor_.reset();
  } else if (!levelMonitor_ || levelMonitor_->deviceID() != *options_.microphoneID) {
    if (levelMonitor_) levelMonitor_->stop();
    levelMonitor_ = MicrophoneLevelMonitor::make(*options_.microphoneID);
  }
  if (levelMonitor_) {
    if (!levelTimer_) {
      levelTimer_ = new QTimer(this);
      levelTimer_->setInterval(1000 / 15);
      connect(levelTimer_, &QTimer::timeout, this, [this] {
        if (levelMonitor_) showLevel(levelMonitor_->level());
      });
      levelTimer_->start();
    }
  } else {
    delete levelTimer_;
    levelTimer_ = nullptr;
    meter_->setLevel(0);
  }
}

void RecordingSetupBar::showLevel(float level) {
  meter_->setLevel(level);
  if (openMenu_ && openMenuKind_ == MenuKind::microphone) openMenu_->setLevel(level);
}

void RecordingSetupBar::changeOptions(const std::function<void(RecordingOptions&)>& change, bool closesMenus) {
  if (closesMenus) closeMenus(false);
  change(options_);
  options_ = options_.normalized();
  refresh();
  if (onChange) onChange(options_);
}

void RecordingSetupBar::setOffersWindows(bool offers) {
  if (offers == offersWindows_) return;
  offersWindows_ = offers;
  windowTile_->setHidden(!offers);
  layOut();
}

void RecordingSetupBar::chooseTarget(Target target) {
  closeMenus(false);
  if (onChooseTarget) onChooseTarget(target);
}

void RecordingSetupBar::chooseFullScreen() { chooseTarget(Target::fullScreen); }
void RecordingSetupBar::chooseWindow() { chooseTarget(Target::window); }
void RecordingSetupBar::chooseArea() { chooseTarget(Target::area); }
void RecordingSetupBar::chooseVideo() { changeOptions([](RecordingOptions& o) { o.format = RecordingFormat::video; }); }
void RecordingSetupBar::chooseGIF() { changeOptions([](RecordingOptions& o) { o.format = RecordingFormat::gif; }); }
void RecordingSetupBar::toggleSound() {
  changeOptions([](RecordingOptions& o) { o.recordsSystemAudio = !o.recordsSystemAudio; });
}

void RecordingSetupBar::onCancelPressed() {
  closeMenus(false);
  if (onCancel) onCancel();
}

void RecordingSetupBar::onStartPressed() {
  closeMenus(false);
  if (onStart) onStart();
}

void RecordingSetupBar::animateIn() {
  RecordingMotion::appear(this, QPointF(width() / 2.0, height() / 2.0), 12, 1, 0.22);
}

}  // namespace pictavo
