#include "recording/interface/coordinator/recording_coordinator.h"

#include "capture/engine/recording/recording_geometry.h"
#include "capture/engine/recording/recording_latency.h"
#include "capture/engine/screen_info.h"
#include "foundation/actions/app_action.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_devices.h"
#include "recording/session/recording_services.h"
#include "recording/session/recording_settings.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace pictavo {
namespace {

QString startText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

constexpr std::chrono::milliseconds countdownInterval{1000};
constexpr std::chrono::milliseconds followInterval{50};
constexpr std::chrono::milliseconds pillInterval{100};

std::optional<QRectF> screenFrameMeeting(const QRectF& rect) {
  for (const ScreenInfo& screen : ScreenInfo::all())
    if (screen.frame.intersects(rect)) return screen.frame;
  return std::nullopt;
}

}  // namespace

void RecordingCoordinator::beginSelection(std::optional<RecordingFormat> format, bool restoringLastSource) {
  if ((hooks.isQuitting && hooks.isQuitting()) || !state_.is(Kind::idle)) return;
  if (hooks.screenshotCapturing && hooks.screenshotCapturing()) return;
  if (const auto& screenAccess = RecordingAccess::requestScreenCapture(); screenAccess && !screenAccess()) {
    CaptureUI::showScreenRecordingNotice(true);
    return;
  }
  if (hooks.cancelScreenshotTimer) hooks.cancelScreenshotTimer();
  options_ = RecordingSettings::recordingOptions(settings_);
  if (format && *format != options_.format) {
    options_.format = *format;
    RecordingSettings::setRecordingOptions(settings_, options_);
  }
  const auto lastSource =
      restoringLastSource ? RecordingSettings::recordingLastSource(settings_) : std::optional<RecordingLastSource>();
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  Hooks::SelectionCallbacks callbacks;
  callbacks.start = [this, alive](const RecordingTarget& target, std::optional<RecordingLastSource> source) {
    if (!alive.expired()) selectionDidStart(target, std::move(source));
  };
  callbacks.cancel = [this, alive] {
    if (alive.expired() || !state_.is(Kind::selecting)) return;
    selectionOpen_ = false;
    setState({});
  };
  callbacks.change = [this, alive](const RecordingOptions& options) {
    if (alive.expired()) return;
    options_ = options;
    RecordingSettings::setRecordingOptions(settings_, options);
    updateCameraPreview();
    if (const auto& warm = RecordingServices::writerWarmUp()) warm(options);
  };
  callbacks.selectionChanged = [this, alive] {
    if (!alive.expired()) updateCameraPreview();
  };
  callbacks.toggleEditor = [this, alive](bool opens) {
    if (!alive.expired()) settings_.setRecordingOpensEditor(opens);
  };
  callbacks.toggleNotes = [this, alive](bool shown) {
    if (!alive.expired()) chrome_->setNotesShown(shown);
  };
  const auto leaveSelectionFor = [this, alive](std::function<void()> Hooks::*next) {
    return [this, alive, next] {
      if (alive.expired()) return;
      cancelSelection();
      if (hooks.*next) (hooks.*next)();
    };
  };
  callbacks.recordSteps = leaveSelectionFor(&Hooks::startStepRecording);
  callbacks.openSettings = leaveSelectionFor(&Hooks::openRecordingSettings);
  // Timed until the overlay is shown; a choice made there begins the start's own timing.
  RecordingLatency::begin(RecordingLatency::Run::start);
  if (!hooks.openSelection || !hooks.openSelection(options_, lastSource, std::move(callbacks))) {
    RecordingLatency::cancel(RecordingLatency::Run::start);
    return;
  }
  selectionOpen_ = true;
  setState({Kind::selecting});
  MainTimers::shared().schedule(std::chrono::milliseconds(0), [this, alive] {
    if (alive.expired() || !state_.is(Kind::selecting)) return;
    updateCameraPreview();
    if (const auto& warm = RecordingServices::writerWarmUp()) warm(options_);
  });
}

void RecordingCoordinator::updateCameraPreview() {
  if (!state_.is(Kind::selecting)) return;
  const auto area = hooks.selectionArea ? hooks.selectionArea() : std::nullopt;
  if (!area) return;
  const auto& status = RecordingAccess::authorizationStatus();
  const bool allowed = !status || status(RecordingAccess::MediaType::video) == RecordingAccess::Status::authorized;
  chrome_->previewCamera(options_.showsCamera && allowed ? area : std::nullopt, options_);
}

void RecordingCoordinator::selectionDidStart(const RecordingTarget& target, std::optional<RecordingLastSource> source) {
  if (!state_.is(Kind::selecting)) return;
  RecordingLatency::begin(RecordingLatency::Run::start);
  chosenSource_ = std::move(source);
  // The overlay has closed itself before answering.
  selectionOpen_ = false;
  target_ = target;
  setState(State::countdown(std::max(0, options_.countdown)));
  runStartChecks();
}

bool RecordingCoordinator::start(const RecordingTarget& target, const RecordingOptions& options) {
  if ((hooks.isQuitting && hooks.isQuitting()) || !state_.is(Kind::idle)) return false;
  if (hooks.screenshotCapturing && hooks.screenshotCapturing()) return false;
  if (hooks.cancelScreenshotTimer) hooks.cancelScreenshotTimer();
  RecordingLatency::begin(RecordingLatency::Run::start);
  lastStartFailure_.clear();
  lastStopReason_.clear();
  options_ = options;
  target_ = target;
  chosenSource_.reset();
  setState(State::countdown(std::max(0, options_.countdown)));
  runStartChecks();
  return true;
}

void RecordingCoordinator::runStartChecks() {
  savedAtStart_ = RecordingSettings::recordingOptions(settings_);
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  checkDevice(true, [this, alive] {
    if (alive.expired()) return;
    checkDevice(false, [this, alive] {
      if (!alive.expired()) beginCountdown();
    });
  });
}

void RecordingCoordinator::checkDevice(bool microphone, std::function<void()> next) {
  const bool applies = microphone ? (options_.format == RecordingFormat::video && options_.microphoneID.has_value())
                                  : options_.showsCamera;
  if (!applies) return next();
  const auto type = microphone ? RecordingAccess::MediaType::audio : RecordingAccess::MediaType::video;
  const auto& status = RecordingAccess::authorizationStatus();
  switch (status ? status(type) : RecordingAccess::Status::authorized) {
    case RecordingAccess::Status::authorized: return next();
    case RecordingAccess::Status::restricted:
    case RecordingAccess::Status::denied: return showDevicePermissionNotice(microphone, std::move(next));
    case RecordingAccess::Status::notDetermined: break;
  }
  const auto& request = RecordingAccess::requestAccess();
  if (!request) return next();
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  request(type, [this, alive, microphone, next = std::move(next)](bool granted) {
    if (alive.expired() || !state_.is(Kind::countdown)) return;
    if (granted) return next();
    showDevicePermissionNotice(microphone, next);
  });
}

void RecordingCoordinator::showDevicePermissionNotice(bool microphone, std::function<void()> next) {
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  // The desktop has no privacy setting for devices: most often there is simply none to use.
  const auto devices = RecordingDevices::snapshot();
  const bool noneConnected = devices && (microphone ? devices->microphones.empty() : devices->cameras.empty());
  Notice notice;
  notice.style = Notice::Style::permission;
  notice.key = QStringLiteral("recording.permission");
  if (noneConnected) {
    notice.title = startText(microphone ? "No microphone is connected" : "No camera is connected");
    notice.message = startText(microphone ? "Connect one and choose it in Settings, or record without the microphone."
                                          : "Connect one and choose it in Settings, or record without the camera.");
  } else {
    notice.title = startText(microphone ? "Microphone permission needed" : "Camera permission needed");
    notice.message = startText(microphone
                                   ? "Without it, your voice won't be in the recording. Record without the microphone, "
                                     "or connect it and start again."
                                   : "Without it, the camera won't be in the recording. Record without the camera, or "
                                     "connect it and start again.");
  }
  notice.actions.push_back({startText(microphone ? "Record Without Microphone" : "Record Without Camera"), false,
                            [this, alive, microphone, next] {
                              if (alive.expired() || !state_.is(Kind::countdown)) return;
                              permissionNoticeOpen_ = false;
                              takeSettingsChangedSinceStart();
                              // For this recording only: the saved options keep the device.
                              if (microphone) options_.microphoneID.reset();
                              else options_.showsCamera = false;
                              next();
                            }});
  // Settings › Video Recording chooses the devices; the start waits meanwhile, with this card back on screen.
  notice.actions.push_back({startText("Open Settings"), true, [this, alive, microphone, next] {
                              if (alive.expired() || !state_.is(Kind::countdown)) return;
                              permissionNoticeOpen_ = false;
                              if (hooks.openRecordingSettings) hooks.openRecordingSettings();
                              showDevicePermissionNotice(microphone, next);
                            }});
  // Closing the card answers nothing: the start ends, as it would with Esc.
  notice.onClose = [this, alive] {
    if (alive.expired() || !state_.is(Kind::countdown) || !permissionNoticeOpen_) return;
    permissionNoticeOpen_ = false;
    cancel();
  };
  permissionNoticeOpen_ = true;
  waitingPrompt_ = notice.title;
  notify(notice);
}

void RecordingCoordinator::takeSettingsChangedSinceStart() {
  const auto parsed = [](const RecordingOptions& options) {
    const QByteArray data = options.toJsonData();
    return nlohmann::json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
  };
  const nlohmann::json before = parsed(savedAtStart_), now = parsed(RecordingSettings::recordingOptions(settings_));
  nlohmann::json mine = parsed(options_);
  if (!before.is_object() || !now.is_object() || !mine.is_object()) return;
  // Each saved choice that changed while the card waited replaces this start's, the others stay as started.
  for (const auto& [key, value] : now.items())
    if (!before.contains(key) || before[key] != value) mine[key] = value;
  for (const auto& [key, value] : before.items())
    if (!now.contains(key)) mine.erase(key);
  const std::string text = mine.dump();
  if (auto merged = RecordingOptions::fromJsonData(QByteArrayView(text.data(), qsizetype(text.size())))) options_ = *merged;
  savedAtStart_ = RecordingSettings::recordingOptions(settings_);
}

void RecordingCoordinator::beginCountdown() {
  if (!state_.is(Kind::countdown)) return;
  startFollowing();
  if (!target_) return;
  chrome_->showFrame(target_->rect);
  if (options_.countdown < 1) return begin();
  setState(State::countdown(options_.countdown));
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  chrome_->showCountdown(
      target_->rect, options_.countdown,
      [this, alive] {
        if (!alive.expired()) cancel();
      },
      [this, alive] {
        if (alive.expired() || !state_.is(Kind::countdown)) return;
        stopCountdown(false);
        begin();
      });
  buildControls();
  engine_ = makeEngine();
  auto excluded = excludedWindowNumbers();
  if (const auto card = chrome_->countdownWindow(); card > 0) excluded.push_back(card);
  if (const auto failed = engine_->prepare(*target_, options_, excluded)) {
    engine_->onFinish = nullptr;
    engine_.reset();
    tearDownChrome(false);
    setState({});
    RecordingLatency::cancel(RecordingLatency::Run::start);
    return showStartFailure(*failed);
  }
  RecordingLatency::mark(RecordingLatency::Run::start, "countdown");
  countdownTimer_ = MainTimers::shared().schedule(countdownInterval, [this, alive] {
    if (!alive.expired()) countdownTick();
  });
}

void RecordingCoordinator::countdownTick() {
  if (!state_.is(Kind::countdown)) return;
  if (state_.seconds < 2) {
    stopCountdown(false);
    return begin();
  }
  setState(State::countdown(state_.seconds - 1));
  chrome_->setCountdown(state_.seconds);
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  countdownTimer_ = MainTimers::shared().schedule(countdownInterval, [this, alive] {
    if (!alive.expired()) countdownTick();
  });
}

void RecordingCoordinator::startFollowing() {
  if (windowTimer_.isPending() || !target_ || !target_->windowID || !hooks.locateWindow) return;
  const RecordedWindowState located = hooks.locateWindow(*target_->windowID);
  if (located.kind != RecordedWindowState::Kind::at) return;
  const QRectF screen = screenFrameMeeting(target_->rect).value_or(target_->rect);
  target_->rect = target_->rect.intersected(screen);
  followStart_ = FollowStart{located.rect, target_->rect};
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  windowTimer_ = MainTimers::shared().schedule(followInterval, [this, alive] {
    if (!alive.expired()) followWindow();
  });
}

void RecordingCoordinator::followWindow() {
  if (!target_ || !target_->windowID || !followStart_) return;
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  const RecordedWindowState located = hooks.locateWindow(*target_->windowID);
  if (located.kind == RecordedWindowState::Kind::closed) {
    if (state_.is(Kind::countdown)) {
      cancel();
      toast(startText("The window was closed, so recording didn't start"), std::nullopt, QStringLiteral("macwindow"));
    } else if (state_.isLive()) {
      stop(RecordingStopReason::of(RecordingStopReason::Kind::windowClosed));
    }
    return;
  }
  if (located.kind == RecordedWindowState::Kind::at) {
    // Model points, y up: the top edge is the larger y.
    const double dx = located.rect.left() - followStart_->window.left();
    const double dy = located.rect.bottom() - followStart_->window.bottom();
    QRectF area = followStart_->area.translated(dx, dy);
    if (const auto screen = screenFrameMeeting(target_->rect)) area = RecordingGeometry::clamp(area, *screen);
    if (area != target_->rect) {
      const QPointF offset = area.topLeft() - target_->rect.topLeft();
      target_->rect = area;
      if (engine_) engine_->moveArea(area.topLeft());
      chrome_->areaMoved(area, offset);
    }
  }
  windowTimer_ = MainTimers::shared().schedule(followInterval, [this, alive] {
    if (!alive.expired()) followWindow();
  });
}

std::shared_ptr<RecordingEngine> RecordingCoordinator::makeEngine() {
  std::shared_ptr<RecordingEngine> engine = RecordingServices::engine()();
  if (!engine) engine = std::make_shared<UnavailableRecordingEngine>();
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  const std::weak_ptr<RecordingEngine> weakEngine = engine;
  engine->onFinish = [this, alive, weakEngine](RecordingEngine::Outcome outcome) {
    if (alive.expired()) return;
    const auto reporting = weakEngine.lock();
    if (!reporting || reporting != engine_) return;
    finish(std::move(outcome));
  };
  return engine;
}

void RecordingCoordinator::begin() {
  if (!target_) return setState({});
  RecordingLatency::mark(RecordingLatency::Run::start, "go");
  setState({Kind::starting});
  markerCount_ = 0;
  chrome_->showFrame(target_->rect);
  buildControls();
  chrome_->showControls(*target_, options_);
  scheduleTick();
  RecordingLatency::mark(RecordingLatency::Run::start, "controls");
  if (!engine_) engine_ = makeEngine();
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  const std::weak_ptr<RecordingEngine> weakEngine = engine_;
  const auto engine = engine_;
  engine->start(*target_, options_, excludedWindowNumbers(),
                [this, alive, weakEngine](std::optional<RecordingEngineError> error) {
                  if (alive.expired()) return;
                  const auto answering = weakEngine.lock();
                  if (!answering || answering != engine_ || !state_.is(Kind::starting)) return;
                  startDidFinish(error);
                });
  refreshPill();
}

void RecordingCoordinator::startDidFinish(const std::optional<RecordingEngineError>& error) {
  if (error) {
    engine_->onFinish = nullptr;
    engine_.reset();
    tearDownChrome(false);
    setState({});
    RecordingLatency::cancel(RecordingLatency::Run::start);
    showStartFailure(*error);
    return runQuitCompletions(true);
  }
  setState({Kind::recording});
  RecordingLatency::mark(RecordingLatency::Run::start, "recording");
  chrome_->engineStarted(*engine_);
  if (chosenSource_) RecordingSettings::setRecordingLastSource(settings_, chosenSource_);
  registerPauseShortcut();
  refreshPill();
  if (!quitCompletions_.empty()) return stop();
  startInputMonitors();
}

void RecordingCoordinator::buildControls() {
  if (!target_) return;
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  auto guarded = [this, alive](void (RecordingCoordinator::*action)()) {
    return [this, alive, action] {
      if (!alive.expired()) (this->*action)();
    };
  };
  RecordingChrome::Controls controls;
  controls.pause = guarded(&RecordingCoordinator::togglePause);
  controls.restart = guarded(&RecordingCoordinator::restart);
  controls.discard = guarded(&RecordingCoordinator::discard);
  controls.stop = [this, alive] {
    if (!alive.expired()) stop();
  };
  controls.marker = guarded(&RecordingCoordinator::addMarker);
  controls.keyPressed = [this, alive](const RecordingChrome::KeyPress& key) {
    return !alive.expired() && keyPressed(key);
  };
  controls.microphoneDisconnected = guarded(&RecordingCoordinator::microphoneDidDisconnect);
  chrome_->buildControls(*target_, options_, std::move(controls));
}

std::vector<std::uint32_t> RecordingCoordinator::excludedWindowNumbers() const {
  std::vector<std::uint32_t> windows;
  for (std::uint32_t window : chrome_->excludedWindows())
    if (window > 0) windows.push_back(window);
  return windows;
}

void RecordingCoordinator::scheduleTick() {
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  tick_ = MainTimers::shared().schedule(pillInterval, [this, alive] {
    if (alive.expired()) return;
    refreshPill();
    scheduleTick();
  });
}

void RecordingCoordinator::refreshPill() {
  if (!engine_) return;
  const auto phase = state_.is(Kind::starting) ? RecordingChrome::Phase::starting
                     : state_.is(Kind::paused) ? RecordingChrome::Phase::paused
                                               : RecordingChrome::Phase::recording;
  chrome_->refresh(phase, elapsed(), options_.microphoneID ? engine_->audioLevel() : 0.0f);
}

void RecordingCoordinator::registerPauseShortcut() {
  std::vector<KeyCombo> all;
  for (AppAction action : allCases<AppAction>())
    if (const auto combo = settings_.shortcut(action)) all.push_back(*combo);
  const auto candidate = pauseShortcut(settings_.shortcut(AppAction::recordScreen), all);
  if (!candidate) return;
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  if (chrome_->registerPauseShortcut(*candidate, [this, alive] {
        if (!alive.expired()) togglePause();
      }))
    pauseShortcut_ = candidate;
}

void RecordingCoordinator::startInputMonitors() {
  if (target_) chrome_->startInput(*target_, options_);
}

bool RecordingCoordinator::keyPressed(const RecordingChrome::KeyPress& key) {
  if (!state_.is(Kind::recording) || !options_.showsKeystrokes || !engine_) return false;
  // The application's own recording shortcuts never show.
  const auto recordScreen = settings_.shortcut(AppAction::recordScreen);
  const auto marker = settings_.shortcut(AppAction::addRecordingMarker);
  if ((pauseShortcut_ && key.combo == *pauseShortcut_) || (recordScreen && key.combo == *recordScreen) ||
      (marker && key.combo == *marker))
    return false;
  const std::optional<bool> secure = hooks.isSecureInput ? hooks.isSecureInput() : std::optional<bool>(false);
  if (secure.value_or(false)) return false;
  if (key.plain && !key.isRepeat) engine_->noteTyping();
  // When nobody can tell whether a password is being typed, typed text is kept back: combinations only.
  if (!secure && key.plain) return false;
  if (!key.text) return false;
  engine_->addKey(*key.text);
  return true;
}

void RecordingCoordinator::microphoneDidDisconnect() {
  if (!state_.isLive() || !options_.microphoneID) return;
  options_.microphoneID.reset();
  refreshPill();
  Notice notice;
  notice.style = Notice::Style::warning;
  notice.title = startText("The microphone was disconnected");
  notice.message =
      startText("Recording goes on without it. Reconnect it and start a new recording to record your voice.");
  notice.key = QStringLiteral("recording.microphone");
  notice.autoDismiss = 10;
  notify(notice);
}

}  // namespace pictavo
