#include "recording/interface/coordinator/recording_coordinator.h"

#include "capture/engine/recording/recording_latency.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "recording/session/recording_settings.h"

namespace pictavo {
namespace {

QString coordinatorText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

// Restart and discard ask only once more than this was recorded.
constexpr double confirmAfterSeconds = 10;

}  // namespace

RecordingCoordinator::RecordingCoordinator(AppSettings& settings, std::unique_ptr<RecordingChrome> chrome)
    : settings_(settings),
      chrome_(chrome ? std::move(chrome) : std::make_unique<RecordingChrome>()),
      options_(RecordingSettings::recordingOptions(settings)),
      alive_(std::make_shared<RecordingCoordinator*>(this)) {}

RecordingCoordinator::~RecordingCoordinator() {
  alive_.reset();
  if (engine_) {
    engine_->onFinish = nullptr;
    engine_->cancel();
  }
  countdownTimer_.cancel();
  windowTimer_.cancel();
  tick_.cancel();
  finishingWork_.cancel();
}

void RecordingCoordinator::setChrome(std::unique_ptr<RecordingChrome> chrome) {
  chrome_ = chrome ? std::move(chrome) : std::make_unique<RecordingChrome>();
}

double RecordingCoordinator::elapsed() const { return engine_ ? std::max(0.0, engine_->elapsed()) : 0.0; }

void RecordingCoordinator::setState(const State& state) {
  if (state == state_) return;
  const State old = state_;
  state_ = state;
  stateDidChange(old);
}

void RecordingCoordinator::stateDidChange(const State& old) {
  publishActivity();
  // A permission notice left open would offer buttons that no longer do anything.
  if (old.is(Kind::countdown) && !state_.is(Kind::countdown) && permissionNoticeOpen_) {
    permissionNoticeOpen_ = false;
    if (hooks.dismissNotice) hooks.dismissNotice(QStringLiteral("recording.permission"));
  }
  chrome_->stateChanged(state_);
  if (!hooks.announce) return;
  if (state_.is(Kind::recording))
    hooks.announce(coordinatorText(old.is(Kind::paused) ? "Recording resumed" : "Recording started"));
  else if (state_.is(Kind::paused))
    hooks.announce(coordinatorText("Recording paused"));
}

void RecordingCoordinator::publishActivity() {
  ActivityMonitor& monitor = ActivityMonitor::shared();
  switch (state_.kind) {
    case Kind::starting:
    case Kind::recording: return monitor.update({CaptureActivity::ScreenRecording{false}});
    case Kind::paused: return monitor.update({CaptureActivity::ScreenRecording{true}});
    default: break;
  }
  if (!std::holds_alternative<CaptureActivity::ScreenRecording>(monitor.current().value)) return;
  const auto other = hooks.otherActivity ? hooks.otherActivity() : std::nullopt;
  monitor.update(other.value_or(CaptureActivity{}));
}

void RecordingCoordinator::toggle() {
  switch (state_.kind) {
    case Kind::idle:
      if (hooks.screenshotActive && hooks.screenshotActive() && hooks.screenshotHandOver)
        return hooks.screenshotHandOver();
      return beginSelection(std::nullopt, true);
    case Kind::selecting:
      if (hooks.startSelection && hooks.startSelection()) return;
      cancelSelection();
      return;
    case Kind::countdown:
      stopCountdown(false);
      return begin();
    case Kind::starting:
    case Kind::finishing: return;
    case Kind::recording:
    case Kind::paused: return stop();
  }
}

void RecordingCoordinator::cancelSelection() {
  if (!state_.is(Kind::selecting)) return;
  selectionOpen_ = false;
  if (hooks.closeSelection) hooks.closeSelection();
  setState({});
}

void RecordingCoordinator::togglePause() {
  if (!engine_) return;
  if (state_.is(Kind::recording)) {
    engine_->pause();
    setState({Kind::paused});
  } else if (state_.is(Kind::paused)) {
    engine_->resume();
    setState({Kind::recording});
  } else {
    return;
  }
  chrome_->setPaused(state_.is(Kind::paused));
  refreshPill();
}

bool RecordingCoordinator::stillLive(const std::shared_ptr<RecordingEngine>& engine) const {
  return engine_ == engine && state_.isLive();
}

void RecordingCoordinator::restart() {
  if (!state_.isLive() || !engine_) return;
  const auto engine = engine_;
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  if (elapsed() > confirmAfterSeconds) {
    const bool confirmed = hooks.confirmRestart && hooks.confirmRestart(elapsed());
    // A dialog answered after the recording moved on must not touch a later one.
    if (alive.expired() || !confirmed || !stillLive(engine)) return;
  }
  engine_->onFinish = nullptr;
  engine_->cancel();
  engine_.reset();
  tearDownChrome(false);
  setState(State::countdown(std::max(0, options_.countdown)));
  beginCountdown();
}

void RecordingCoordinator::discard() {
  if (!state_.isLive() || !engine_) return;
  const auto engine = engine_;
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  if (elapsed() > confirmAfterSeconds) {
    const bool confirmed = hooks.confirmDiscard && hooks.confirmDiscard(elapsed());
    if (alive.expired() || !confirmed || !stillLive(engine)) return;
  }
  engine_->onFinish = nullptr;
  engine_->cancel();
  engine_.reset();
  tearDownChrome(true);
  setState({});
  toast(coordinatorText("Recording discarded"), std::nullopt, QStringLiteral("trash"));
}

void RecordingCoordinator::addMarker() {
  switch (state_.kind) {
    case Kind::recording:
      if (!engine_) return;
      engine_->addMarker();
      ++markerCount_;
      chrome_->flashMarker();
      if (hooks.announce) hooks.announce(coordinatorText("Marker added"));
      return;
    case Kind::paused:
      if (hooks.beep) hooks.beep();
      return;
    case Kind::idle:
      return toast(coordinatorText("Not recording"),
                   coordinatorText("Add Recording Marker flags a moment while you record the screen."),
                   QStringLiteral("flag"));
    default: return;
  }
}

void RecordingCoordinator::stop() { stop(RecordingStopReason::of(RecordingStopReason::Kind::user)); }

void RecordingCoordinator::stop(const RecordingStopReason& reason) {
  if (!state_.isLive() || !engine_) return;
  RecordingLatency::begin(RecordingLatency::Run::stop);
  setState({Kind::finishing});
  finishingAnchor_ = chrome_->pillCardFrame();
  // Keep a reference: a stop that reports at once clears the member.
  const auto engine = engine_;
  // Ended before our controls go: a picture taken as they leave may show them, where a compositing manager has
  // not drawn the desktop in their place yet.
  if (reason.kind == RecordingStopReason::Kind::user) engine->stop();
  else engine->stop(reason);
  tearDownChrome(true);
  if (state_.is(Kind::finishing)) scheduleFinishingCard();
}

void RecordingCoordinator::cancel() {
  if (!state_.is(Kind::countdown)) return;
  if (engine_) {
    engine_->onFinish = nullptr;
    engine_->cancel();
    engine_.reset();
  }
  stopCountdown(true);
  tearDownChrome(true);
  setState({});
  RecordingLatency::cancel(RecordingLatency::Run::start);
}

void RecordingCoordinator::stopCountdown(bool animated) {
  countdownTimer_.cancel();
  chrome_->hideCountdown(animated);
}

void RecordingCoordinator::tearDownChrome(bool animated) {
  windowTimer_.cancel();
  followStart_.reset();
  pauseShortcut_.reset();
  stopCountdown(animated);
  tick_.cancel();
  chrome_->tearDown(animated);
}

void RecordingCoordinator::prepareForQuit(std::function<void(bool)> reply) {
  switch (state_.kind) {
    case Kind::idle: return reply(true);
    case Kind::selecting:
      cancelSelection();
      return reply(true);
    case Kind::countdown:
      cancel();
      return reply(true);
    case Kind::recording:
    case Kind::paused:
      quitCompletions_.push_back(std::move(reply));
      return stop();
    case Kind::starting:
    case Kind::finishing: quitCompletions_.push_back(std::move(reply)); return;
  }
}

void RecordingCoordinator::runQuitCompletions(bool value) {
  auto replies = std::exchange(quitCompletions_, {});
  for (auto& reply : replies) reply(value);
}

std::optional<KeyCombo> RecordingCoordinator::pauseShortcut(const std::optional<KeyCombo>& recordScreen,
                                                            const std::vector<KeyCombo>& allShortcuts) {
  if (!recordScreen || (recordScreen->modifiers & KeyCombo::shift)) return std::nullopt;
  KeyCombo candidate = *recordScreen;
  candidate.modifiers |= KeyCombo::shift;
  if (std::find(allShortcuts.begin(), allShortcuts.end(), candidate) != allShortcuts.end()) return std::nullopt;
  return candidate;
}

void RecordingCoordinator::notify(const Notice& notice) {
  if (hooks.showNotice) hooks.showNotice(notice);
}

void RecordingCoordinator::toast(const QString& title, const std::optional<QString>& detail, const QString& symbol) {
  if (hooks.showToast) hooks.showToast(title, detail, symbol);
}

}  // namespace pictavo
