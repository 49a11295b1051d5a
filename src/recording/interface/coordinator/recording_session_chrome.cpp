#include "recording/interface/coordinator/recording_session_chrome.h"

#include "capture/session/overlay_panel.h"
#include "foundation/format/rounding.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "recording/interface/camera/recording_camera_bubble.h"
#include "recording/interface/camera/recording_camera_bubble_view.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/live/recording_live_controls.h"
#include "recording/interface/notes/recording_notes.h"
#include "recording/interface/notes/recording_notes_window.h"
#include "recording/interface/pill/recording_countdown_view.h"
#include "recording/interface/pill/recording_finishing_card.h"
#include "recording/interface/recording_selection_overlay.h"
#include "recording/interface/recording_selection_view.h"
#include "recording/interface/recording_setup_bar.h"
#include "recording/session/recording_engine.h"

#include <QApplication>

#include <cmath>

namespace pictavo {
namespace {

// Above the source selection's overlay.
constexpr int aboveSelectionLevel = 1001;
constexpr double panelFade = 0.16;

std::optional<std::uint32_t> liveWindowNumber(unsigned long id) {
  if (id == 0) return std::nullopt;
  return std::uint32_t(id);
}

// The setup bar of the open source selection, if any.
RecordingSetupBar* selectionBar() {
  const RecordingSelectionView* view = RecordingSelectionOverlay::shared().view();
  return view ? view->setupBar() : nullptr;
}

// Centred on `area` (Qt's coordinates), half a pixel rounded away from zero as the model's centre would be.
QPoint countdownOrigin(QSize size, const QRectF& area) {
  const QPointF centre = area.center();
  return {roundAway(centre.x() - size.width() / 2.0), roundAway(centre.y() - size.height() / 2.0)};
}

}  // namespace

RecordingSessionChrome::RecordingSessionChrome(AppSettings& settings, KeyboardGrab* keyboard)
    : settings_(settings), keyboard_(keyboard), finishing_(std::make_unique<RecordingFinishingCard>()) {
  // The coordinator waits before it asks for the card, so it shows at once.
  finishing_->setDelay(std::chrono::milliseconds(0));
  RecordingLiveControls::ExtraWindows extra;
  extra.notes = [this]() -> std::optional<std::uint32_t> {
    return notes_ ? liveWindowNumber(notes_->windowID()) : std::nullopt;
  };
  extra.notesHaveFocus = [this] { return notes_ && notes_->isActiveWindow(); };
  extra.camera = [this]() -> std::optional<std::uint32_t> {
    return camera_ ? liveWindowNumber(camera_->windowID()) : std::nullopt;
  };
  live_ = std::make_unique<RecordingLiveControls>(std::move(extra));
}

RecordingSessionChrome::~RecordingSessionChrome() {
  closeCamera();
  delete countdownPanel_.data();
}

void RecordingSessionChrome::stateChanged(const RecordingState& state) {
  using Kind = RecordingState::Kind;
  const RecordingState old = state_;
  state_ = state;
  live_->stateChanged(state);
  followWithNotes(state);
  // A restart reads the notes from the top again.
  if (notes_ && (old.is(Kind::recording) || old.is(Kind::paused)) &&
      (state.is(Kind::countdown) || state.is(Kind::starting)))
    notes_->scrollToTop();
  // The preview of the selection goes with a cancelled selection, and sinks to the chrome's level once the
  // selection ends towards a recording.
  if (camera_ && state.is(Kind::idle)) closeCamera();
  if (camera_ && !state.is(Kind::selecting)) camera_->setLevel(HUDPanel::statusBarLevel);
}

void RecordingSessionChrome::setNotesShown(bool shown) {
  RecordingNotes stored = RecordingNotes::stored(settings_);
  stored.isShown = shown;
  RecordingNotes::store(settings_, stored);
  if (shown) return followWithNotes(state_);
  if (notes_) notes_->stopScrolling();
  notes_.reset();
}

void RecordingSessionChrome::previewCamera(const std::optional<QRectF>& area, const RecordingOptions& options) {
  if (!area) return closeCamera();
  std::optional<QPointF> movedCentre;
  if (camera_ && !camera_->matches(options)) {
    if (camera_->wasMoved()) movedCentre = camera_->frame().center();
    closeCamera();
  }
  if (!camera_) {
    camera_ = std::make_unique<RecordingCameraBubble>(options, *area);
    if (movedCentre) {
      const QSizeF size = camera_->frame().size();
      camera_->moveTo(QPointF(std::round(movedCentre->x() - size.width() / 2),
                              std::round(movedCentre->y() - size.height() / 2)));
    }
  }
  if (!camera_->wasMoved() || !camera_->frame().intersects(*area)) camera_->place(*area);
  camera_->setLevel(aboveSelectionLevel);
  camera_->show();
}

void RecordingSessionChrome::followWithNotes(const RecordingState& state) {
  using Kind = RecordingState::Kind;
  if (state.is(Kind::idle) || state.is(Kind::finishing)) {
    if (notes_) notes_->stopScrolling();
    notes_.reset();
    return;
  }
  if (!notes_) {
    if (!RecordingNotes::stored(settings_).isShown) return;
    notes_ = std::make_unique<RecordingNotesWindow>(settings_);
    notes_->onClose = [this] {
      RecordingNotes stored = RecordingNotes::stored(settings_);
      stored.isShown = false;
      RecordingNotes::store(settings_, stored);
      if (RecordingSetupBar* bar = selectionBar()) bar->setShowsNotes(false);
      if (!notes_) return;
      notes_->stopScrolling();
      notes_.release()->deleteLater();
    };
    // Escape in the notes gives the keyboard back to the selection.
    notes_->onDoneTyping = [] {
      auto& overlay = RecordingSelectionOverlay::shared();
      if (!overlay.panel() || !overlay.view()) return;
      overlay.panel()->activateWindow();
      overlay.view()->setFocus(Qt::OtherFocusReason);
    };
  }
  notes_->orderFront(state.is(Kind::selecting) ? aboveSelectionLevel : HUDPanel::statusBarLevel);
  notes_->setScrolling(state.is(Kind::recording));
}

void RecordingSessionChrome::showCountdown(const QRectF& area, int seconds, std::function<void()> onCancel,
                                           std::function<void()> onStartNow) {
  hideCountdown(false);
  auto* view = new RecordingCountdownView(seconds, nullptr, keyboard_);
  view->onCancel = std::move(onCancel);
  view->onStartNow = std::move(onStartNow);
  auto* panel = new HUDPanel(view->sizeHint().expandedTo(view->size()), HUDPanel::screenSaverLevel);
  panel->setAllowsKey(true);
  panel->setContentView(view);
  panel->move(countdownOrigin(panel->size(), QRectF(RecordingChromeWindow::qtRect(area))));
  panel->orderFrontRegardless();
  panel->activateWindow();
  view->setFocus(Qt::OtherFocusReason);
  view->animateIn();
  countdownPanel_ = panel;
}

void RecordingSessionChrome::setCountdown(int seconds) {
  if (auto* view = countdownView()) view->setSeconds(seconds);
}

void RecordingSessionChrome::hideCountdown(bool animated) {
  if (!countdownPanel_) return;
  HUDPanel* panel = countdownPanel_;
  countdownPanel_ = nullptr;
  if (auto* view = static_cast<RecordingCountdownView*>(panel->contentView())) {
    // Its answers belong to this countdown only.
    view->onCancel = nullptr;
    view->onStartNow = nullptr;
    view->hide();
  }
  RecordingFinishingCard::dismissPanel(panel, animated ? panelFade : 0);
}

std::uint32_t RecordingSessionChrome::countdownWindow() const {
  return countdownPanel_ ? std::uint32_t(countdownPanel_->winId()) : 0;
}

RecordingCountdownView* RecordingSessionChrome::countdownView() const {
  return countdownPanel_ ? static_cast<RecordingCountdownView*>(countdownPanel_->contentView()) : nullptr;
}

void RecordingSessionChrome::showFrame(const QRectF& area) { live_->showFrame(area); }
void RecordingSessionChrome::setPaused(bool paused) { live_->setPaused(paused); }

void RecordingSessionChrome::buildControls(const RecordingTarget& target, const RecordingOptions& options,
                                           Controls controls) {
  options_ = options;
  if (options.recordsCamera() && !camera_) camera_ = std::make_unique<RecordingCameraBubble>(options, target.rect);
  live_->buildControls(target, options, std::move(controls));
}

void RecordingSessionChrome::showControls(const RecordingTarget& target, const RecordingOptions& options) {
  options_ = options;
  live_->showControls(target, options);
  if (!options.showsCamera) return;
  if (!camera_) camera_ = std::make_unique<RecordingCameraBubble>(options, target.rect);
  camera_->setLevel(HUDPanel::statusBarLevel);
  camera_->show();
}

void RecordingSessionChrome::refresh(Phase phase, double elapsed, float level) { live_->refresh(phase, elapsed, level); }
void RecordingSessionChrome::flashMarker() { live_->flashMarker(); }

bool RecordingSessionChrome::registerPauseShortcut(const KeyCombo& combo, std::function<void()> handler) {
  return live_->registerPauseShortcut(combo, std::move(handler));
}

void RecordingSessionChrome::startInput(const RecordingTarget& target, const RecordingOptions& options) {
  live_->startInput(target, options);
}

void RecordingSessionChrome::engineStarted(RecordingEngine& engine) {
  live_->engineStarted(engine);
  if (!camera_ || !options_ || !options_->recordsCamera()) return;
  camera_->setOnFrame(engine.cameraFrameSink());
  engine.setCameraFrame(camera_->frame());
  // The bubble closes in the tear-down, before the coordinator lets the engine go.
  camera_->onMove = [&engine](const QRectF& frame) { engine.setCameraFrame(frame); };
}

void RecordingSessionChrome::areaMoved(const QRectF& area, QPointF offset) {
  live_->areaMoved(area, offset);
  if (camera_) camera_->moveTo(camera_->frame().topLeft() + offset);
  if (countdownPanel_) countdownPanel_->move(countdownPanel_->pos() + QPoint(int(std::lround(offset.x())),
                                                                             -int(std::lround(offset.y()))));
}

std::optional<QRectF> RecordingSessionChrome::pillCardFrame() const { return live_->pillCardFrame(); }

std::vector<std::uint32_t> RecordingSessionChrome::excludedWindows() const { return live_->excludedWindows(); }

void RecordingSessionChrome::tearDown(bool animated) {
  live_->tearDown(animated);
  closeCamera();
}

void RecordingSessionChrome::closeCamera() {
  if (!camera_) return;
  camera_->onMove = nullptr;
  camera_->setOnFrame(nullptr);
  camera_->close();
  camera_.reset();
}

void RecordingSessionChrome::showFinishingCard(const std::optional<QRectF>& anchor, const QRectF& area,
                                               std::optional<double> progress) {
  std::optional<QRect> qtAnchor;
  if (anchor) qtAnchor = RecordingChromeWindow::qtRect(*anchor);
  finishing_->setAnchor(qtAnchor, area.isEmpty() ? std::nullopt : std::optional(RecordingChromeWindow::qtRect(area)));
  finishing_->setProgress(progress);
  finishing_->schedule();
}

void RecordingSessionChrome::setFinishingProgress(std::optional<double> progress) {
  finishing_->setProgress(progress);
}

void RecordingSessionChrome::hideFinishingCard() { finishing_->hide(); }

}  // namespace pictavo
