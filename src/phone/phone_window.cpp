#include "phone/phone_window.h"

#include "foundation/l10n/l10n.h"
#include "foundation/media_work/media_work.h"
#include "foundation/settings/app_settings.h"
#include "capture/overlay/style/recording_motion.h"
#include "phone/phone_bezel.h"
#include "phone/phone_compact_geometry.h"
#include "phone/phone_model.h"
#include "phone/phone_recorder.h"
#include "phone/phone_settings.h"
#include "phone/phone_temporary_files.h"
#include "phone/phone_window_views.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/sound/alert_sound.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QDesktopServices>
#include <QUrl>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

namespace pictavo {

namespace {

PhoneCaptureWindowController* currentController = nullptr;

}  // namespace

PhoneWindowServices& PhoneWindowServices::shared() {
  static PhoneWindowServices services;
  return services;
}

PhoneCaptureWindowController* PhoneCaptureWindowController::current() { return currentController; }

void PhoneCaptureWindowController::show(AppSettings& settings) {
  if (!currentController) currentController = new PhoneCaptureWindowController(settings);
  QWidget* window = currentController->window();
  const auto& present = PhoneWindowServices::shared().showWindow;
  present ? present(window) : window->show();
  window->raise();
  window->activateWindow();
}

PhoneCaptureWindowController::PhoneCaptureWindowController(AppSettings& settings) : settings_(settings) {
  const auto& make = PhoneWindowServices::shared().makeSource;
  source_ = make ? make() : nullptr;
  window_ = new PhoneWindowView(settings_);
  // The last full frame, when a screen still shows it; else centred on the main screen.
  const auto stored = storedFrame(false);
  if (stored && visibleScreenFrame(*stored)) {
    window_->setGeometry(*stored);
  } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), window_->size());
    frame.moveCenter(primary->availableGeometry().center());
    window_->setGeometry(PhoneCompactGeometry::clamp(QRectF(frame), QRectF(primary->availableGeometry())).toRect());
  }
  wireWindow();
  std::weak_ptr<int> life = life_;
  if (source_) {
    source_->onDevicesChanged = [this, life] {
      if (!life.expired()) devicesChanged();
    };
    source_->onPreviewChanged = [this, life] {
      if (!life.expired()) layoutStage();
    };
    source_->onVideoSizeChanged = [this, life] {
      if (!life.expired() && window_ && window_->isCompact()) placeCompact();
    };
    source_->onError = [this, life](PhoneError error) {
      if (!life.expired()) sourceFailed(std::move(error));
    };
  }
  devicesChanged();
}

PhoneCaptureWindowController::~PhoneCaptureWindowController() {
  if (currentController == this) currentController = nullptr;
}

QWidget* PhoneCaptureWindowController::window() const { return window_; }

std::optional<PhoneCaptureWindowController::Status> PhoneCaptureWindowController::status() const {
  if (!window_ || !window_->isVisible() || !device_ || !std::holds_alternative<Live>(state_)) return std::nullopt;
  return Status{source_, *device_};
}

void PhoneCaptureWindowController::devicesChanged() {
  const std::vector<PhoneDevice> devices = source_ ? source_->devices() : std::vector<PhoneDevice>{};
  if (window_) window_->setDevices(devices, device_ ? std::optional(device_->id) : std::nullopt);
  if (device_) {
    const auto listed = std::find_if(devices.begin(), devices.end(),
                                     [&](const PhoneDevice& d) { return d.id == device_->id; });
    if (listed == devices.end()) {
      clearDevice();
    } else {
      const bool wasReady = device_->isReady;
      device_ = *listed;
      // A phone that has just allowed debugging is tried again by itself.
      const auto* error = std::get_if<PhoneError>(&state_);
      if (error && error->kind == PhoneError::Kind::notAuthorized && listed->isReady && !wasReady) {
        return connect(*listed);
      }
    }
  }
  if (!device_ && !devices.empty()) {
    const auto ready = std::find_if(devices.begin(), devices.end(), [](const PhoneDevice& d) { return d.isReady; });
    return connect(ready != devices.end() ? *ready : devices.front());
  }
  applyState(state_);
}

void PhoneCaptureWindowController::clearDevice() {
  stopRecording(RecordingStopReason::of(RecordingStopReason::Kind::displayDisconnected));
  if (source_) source_->hide();
  device_.reset();
  // A show still under way for the lost phone is dropped.
  ++shows_;
  state_ = Empty{};
}

void PhoneCaptureWindowController::sourceFailed(PhoneError error) {
  if (error.kind == PhoneError::Kind::disconnected) {
    clearDevice();
    return devicesChanged();
  }
  stopRecording(RecordingStopReason::failed(phoneErrorTitle(error)));
  applyState(std::move(error));
}

void PhoneCaptureWindowController::choose(const QString& id) {
  // The phone already shown stays as it is, its recording too.
  if (!source_ || (device_ && device_->id == id)) return;
  const std::vector<PhoneDevice> devices = source_->devices();
  const auto listed = std::find_if(devices.begin(), devices.end(), [&](const PhoneDevice& d) { return d.id == id; });
  if (listed != devices.end()) connect(*listed);
}

void PhoneCaptureWindowController::connect(const PhoneDevice& device) {
  if (!source_) return;
  std::weak_ptr<int> alive = life_;
  auto show = [this, alive, device] {
    if (alive.expired()) return;
    device_ = device;
    const std::int64_t show = ++shows_;
    applyState(Connecting{});
    std::weak_ptr<int> life = life_;
    source_->show(device, [this, life, show](std::optional<PhoneError> error) {
      if (life.expired() || show != shows_) return;
      if (error) return applyState(*error);
      applyState(Live{});
      if (source_->onPreviewChanged) source_->onPreviewChanged();
    });
  };
  // A running recording is stopped and stored before its phone is let go: hiding an Android phone would
  // throw its on-phone recording away.
  stopRecording(RecordingStopReason::of(RecordingStopReason::Kind::user), show);
}

void PhoneCaptureWindowController::applyState(State state) {
  state_ = std::move(state);
  if (!window_) return;
  const bool live = std::holds_alternative<Live>(state_);
  const bool connecting = std::holds_alternative<Connecting>(state_);
  // Compact mode shows nothing but a phone: messages need the full window, and it comes back with the phone.
  if (window_->isCompact() && !live && !connecting) setCompact(false, false);
  if (live && settings_.value(PhoneSettings::compact) && !window_->isCompact()) setCompact(true, false);
  window_->showDevice(device_, live);
  using Page = PhoneWindowView::Page;
  const auto* error = std::get_if<PhoneError>(&state_);
  if (live) {
    PhoneDevice shown = device_.value_or(PhoneDevice{});
    if (source_ && source_->videoSize().width() > 0) shown.pixelSize = source_->videoSize();
    window_->showPage(Page::live, device_ ? phoneDetail(shown) : QString(), std::nullopt);
  } else if (connecting) {
    window_->showPage(Page::connecting, L10n::localized(QStringLiteral("Connecting…")), std::nullopt);
  } else if (error) {
    window_->showPage(Page::failed, phoneErrorTitle(*error), *error);
  } else {
    window_->showPage(Page::empty, L10n::localized(QStringLiteral("Waiting for a phone…")), std::nullopt);
  }
  if (live || connecting) layoutStage();
  window_->setControls({live, finishing_, isRecording(), recorder_ && recorder_->isPaused(), recorder_ != nullptr,
                        recordedSeconds(), settings_.value(PhoneSettings::keepOnTop)});
}

void PhoneCaptureWindowController::showAndroidHelp(bool needsAdb) {
  const auto& show = PhoneWindowServices::shared().recording.showNotice;
  if (!show) return;
  const QString steps = L10n::localized(
      QStringLiteral("On the Android phone, open Settings › About phone and tap Build number seven times. Then open "
                     "Settings › System › Developer options, turn on USB debugging, connect the cable and allow this "
                     "computer."));
  Notice notice;
  notice.key = QStringLiteral("phone.android");
  if (needsAdb) {
    notice.title = L10n::localized(QStringLiteral("Install Android platform tools"));
    notice.message = L10n::localized(QStringLiteral("Android phones need adb. Install it with sudo apt install adb, "
                                                    "add the udev rules for the phone's maker (the "
                                                    "android-sdk-platform-tools-common package), then reopen this "
                                                    "window.")) +
                     QStringLiteral("\n\n") + steps;
    notice.actions.push_back({L10n::localized(QStringLiteral("Download Platform Tools")), true, [] {
                                QDesktopServices::openUrl(
                                    QUrl(QStringLiteral("https://developer.android.com/tools/releases/platform-tools")));
                              }});
  } else {
    notice.title = L10n::localized(QStringLiteral("Turn on USB debugging"));
    notice.message = steps;
    notice.autoDismiss = 20;
  }
  show(notice);
}

void PhoneCaptureWindowController::layoutStage() {
  if (!window_ || !device_ || !source_) return;
  if (!std::holds_alternative<Live>(state_) && !std::holds_alternative<Connecting>(state_)) return;
  const bool framed = settings_.value(PhoneSettings::deviceFrame);
  window_->showStage(source_->preview(), device_->kind,
                     framed ? std::optional(PhoneSettings::frameColor(settings_.value(PhoneSettings::frameColorIndex)))
                            : std::nullopt);
}

void PhoneCaptureWindowController::wireWindow() {
  PhoneWindowView::Actions& actions = window_->actions;
  actions.screenshot = [this] { takeScreenshot(); };
  actions.record = [this] { toggleRecording(); };
  actions.pause = [this] { togglePause(); };
  actions.retry = [this] {
    if (device_) connect(*device_);
  };
  actions.choose = [this](const QString& id) { choose(id); };
  actions.androidHelp = [this] { showAndroidHelp(source_ && source_->needsAdb()); };
  actions.toggleCompact = [this] { setCompact(!window_->isCompact(), true); };
  actions.toggleKeepOnTop = [this] {
    settings_.setValue(PhoneSettings::keepOnTop, !settings_.value(PhoneSettings::keepOnTop));
    if (window_->isCompact()) {
      placing_ = true;
      const QRect frame = window_->geometry();
      window_->setCompact(true, settings_.value(PhoneSettings::keepOnTop));
      window_->setGeometry(frame);
      placing_ = false;
    }
    applyState(state_);
  };
  actions.settingsChanged = [this] {
    layoutStage();
    if (window_->isCompact()) placeCompact();
  };
  actions.editScreenshot = [this] {
    const auto& open = PhoneWindowServices::shared().openCapture;
    if (lastScreenshot_ && open) open(lastScreenshot_->id);
  };
  actions.copyScreenshot = [this] {
    const auto& copy = PhoneWindowServices::shared().copyScreenshot;
    if (lastScreenshot_ && copy) copy(*lastScreenshot_);
  };
  actions.moved = [this] { saveFrame(); };
  actions.closed = [this] { closed(); };
}

std::optional<QRect> PhoneCaptureWindowController::storedFrame(bool compact) const {
  const auto text = settings_.value(compact ? PhoneSettings::compactFrame : PhoneSettings::fullFrame);
  if (!text) return std::nullopt;
  const QStringList parts = text->split(QLatin1Char(','));
  if (parts.size() != 4) return std::nullopt;
  const QRect frame(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
  if (frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
  return frame;
}

std::optional<QRect> PhoneCaptureWindowController::visibleScreenFrame(const QRect& rect) {
  std::optional<QRect> best;
  qint64 bestArea = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect overlap = screen->geometry().intersected(rect);
    const qint64 area = qint64(overlap.width()) * overlap.height();
    if (area > bestArea) {
      bestArea = area;
      best = screen->availableGeometry();
    }
  }
  return best;
}

QRect PhoneCaptureWindowController::workArea() const {
  if (const auto visible = visibleScreenFrame(window_->geometry())) return *visible;
  if (QScreen* primary = QGuiApplication::primaryScreen()) return primary->availableGeometry();
  return window_->geometry();
}

double PhoneCaptureWindowController::compactAspect() const {
  QSizeF screen = source_ ? QSizeF(source_->videoSize()) : QSizeF();
  if (screen.width() <= 0 && device_ && device_->pixelSize) screen = QSizeF(*device_->pixelSize);
  if (screen.width() <= 0) screen = QSizeF(1206, 2622);
  const QSizeF outer = PhoneCompactGeometry::outerSize(screen, settings_.value(PhoneSettings::deviceFrame));
  return outer.width() / outer.height();
}

void PhoneCaptureWindowController::setCompact(bool compact, bool remember) {
  if (!window_ || compact == window_->isCompact()) return;
  // Compact mode shows a phone: with none connecting or live the switch is refused.
  if (compact && !std::holds_alternative<Live>(state_) && !std::holds_alternative<Connecting>(state_)) {
    return platform::alertSound();
  }
  if (remember) settings_.setValue(PhoneSettings::compact, compact);
  QRect target;
  const QRect current = window_->geometry();
  if (compact) {
    const double aspect = compactAspect();
    const auto stored = storedFrame(true);
    const auto storedArea = stored ? visibleScreenFrame(*stored) : std::nullopt;
    if (storedArea) {
      target = PhoneCompactGeometry::refit(QRectF(*stored), aspect, QRectF(*storedArea)).toRect();
    } else {
      // From where the phone is on the screen, so it seems to stay put.
      const double width = 300;
      const QRect start = window_->phoneOnScreen().value_or(
          QRectF(QPointF(current.center()) - QPointF(width / 2, width / aspect / 2), QSizeF(width, width / aspect))
              .toRect());
      target = PhoneCompactGeometry::refit(QRectF(start), aspect, QRectF(workArea())).toRect();
    }
  } else {
    const auto stored = storedFrame(false);
    if (stored && visibleScreenFrame(*stored)) {
      target = *stored;
    } else {
      const QRect area = workArea();
      const QSize size(std::min(area.width(), 760), std::min(area.height(), 820));
      const QPointF centre = QRectF(current).center();
      const QRectF centred(std::round(centre.x() - size.width() / 2.0), std::round(centre.y() - size.height() / 2.0),
                           size.width(), size.height());
      target = PhoneCompactGeometry::clamp(centred, QRectF(area)).toRect();
    }
  }
  placing_ = true;
  window_->setCompact(compact, settings_.value(PhoneSettings::keepOnTop));
  placing_ = false;
  applyState(state_);
  setWindowFrame(target);
}

void PhoneCaptureWindowController::setWindowFrame(const QRect& target) {
  if (frameAnimation_) frameAnimation_->stop();
  delete frameAnimation_;
  if (RecordingMotion::isReduced() || !window_->isVisible() || target == window_->geometry()) {
    placing_ = true;
    window_->setGeometry(target);
    placing_ = false;
    saveFrame();
    return window_->refreshHover();
  }
  // Frames are saved once the change has settled, never half-way.
  placing_ = true;
  frameAnimation_ = new QPropertyAnimation(window_, "geometry", window_);
  frameAnimation_->setDuration(200);
  frameAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
  frameAnimation_->setStartValue(window_->geometry());
  frameAnimation_->setEndValue(target);
  std::weak_ptr<int> life = life_;
  QObject::connect(frameAnimation_, &QPropertyAnimation::finished, window_, [this, life] {
    if (life.expired()) return;
    frameAnimation_->deleteLater();
    frameAnimation_ = nullptr;
    placing_ = false;
    saveFrame();
    if (window_) window_->refreshHover();
  });
  frameAnimation_->start();
}

void PhoneCaptureWindowController::placeCompact() {
  // Not while a switch is under way: it ends at the new shape already.
  if (!window_ || !window_->isCompact() || frameAnimation_) return;
  const auto area = visibleScreenFrame(window_->geometry());
  if (!area) return;
  setWindowFrame(PhoneCompactGeometry::refit(QRectF(window_->geometry()), compactAspect(), QRectF(*area)).toRect());
}

void PhoneCaptureWindowController::saveFrame() {
  if (!window_ || !window_->isVisible() || placing_) return;
  const QRect frame = window_->geometry();
  settings_.setValue(
      window_->isCompact() ? PhoneSettings::compactFrame : PhoneSettings::fullFrame,
      std::optional(QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
}

void PhoneCaptureWindowController::takeScreenshot() {
  // One still at a time, and only of a live phone.
  if (!source_ || !device_ || !std::holds_alternative<Live>(state_) || capturing_) return platform::alertSound();
  capturing_ = true;
  const PhoneDevice device = *device_;
  const bool framed = settings_.value(PhoneSettings::deviceFrame);
  const PhoneFrameColor color = PhoneSettings::frameColor(settings_.value(PhoneSettings::frameColorIndex));
  std::weak_ptr<int> life = life_;
  auto failed = [] {
    PhoneRecordingFlow::showFailure(PhoneWindowServices::shared().recording,
                                    L10n::localized(QStringLiteral("Something went wrong")),
                                    L10n::localized(QStringLiteral("The image couldn't be read or rendered.")));
  };
  source_->captureFrame([this, life, device, framed, color, failed](std::optional<QImage> frame) {
    if (!life.expired()) capturing_ = false;
    if (!frame || frame->isNull()) return failed();
    if (!life.expired() && window_) window_->flash();
    QThreadPool::globalInstance()->start([life, image = *frame, device, framed, color, failed] {
      const QImage rendered = PhoneScreenshot::render(image, device, framed, color);
      QImage thumbnail = rendered.width() > 480 || rendered.height() > 480
                             ? rendered.scaled(480, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : rendered;
      auto document = PhoneScreenshot::document(rendered, device);
      MainQueue::async([life, failed, document = std::move(document), thumbnail = std::move(thumbnail)] {
        if (!document) return failed();
        if (PhoneCaptureWindowController* controller = current(); controller && !life.expired()) {
          controller->lastScreenshot_ = *document;
        }
        if (const auto& deliver = PhoneWindowServices::shared().deliverScreenshot) deliver(*document);
        if (PhoneCaptureWindowController* controller = current(); controller && !life.expired() && controller->window_) {
          controller->window_->showThumbnail(thumbnail);
        }
      });
    });
  });
}

void PhoneCaptureWindowController::toggleRecording() {
  if (isRecording()) return stopRecording(RecordingStopReason::of(RecordingStopReason::Kind::user));
  if (!source_ || !device_ || !std::holds_alternative<Live>(state_) || finishing_) return platform::alertSound();
  if (PhoneDeviceRecording* onPhone = source_->deviceRecording()) {
    finishing_ = true;
    applyState(state_);
    std::weak_ptr<int> life = life_;
    return onPhone->startRecording([this, life, onPhone](std::optional<QString> error) {
      if (life.expired()) return;
      finishing_ = false;
      if (error) {
        applyState(state_);
        return PhoneRecordingFlow::showFailure(PhoneWindowServices::shared().recording,
                                               L10n::localized(QStringLiteral("Recording couldn't start")), *error);
      }
      deviceRecording_ = onPhone;
      deviceRecordingStart_ = MediaTime::now();
      startTick();
    });
  }
  const auto movie = PhoneTemporaryFiles::newFile(".mp4");
  if (!movie) {
    return PhoneRecordingFlow::showFailure(PhoneWindowServices::shared().recording,
                                           L10n::localized(QStringLiteral("Recording couldn't start")), movie.error());
  }
  recorder_ = PhoneRecorder::make(*movie, settings_.value(PhoneSettings::microphone));
  recorder_->start();
  source_->setRecordingHandler(recorder_);
  startTick();
}

void PhoneCaptureWindowController::startTick() {
  tick_ = std::make_unique<QTimer>();
  QObject::connect(tick_.get(), &QTimer::timeout, [this] { recordingTick(); });
  tick_->start(std::chrono::milliseconds(250));
  applyState(state_);
}

void PhoneCaptureWindowController::finishForQuit(std::function<void(bool)> reply) {
  stopRecording(RecordingStopReason::of(RecordingStopReason::Kind::user), [reply] { reply(true); });
}

void PhoneCaptureWindowController::togglePause() {
  if (!recorder_) return;
  recorder_->isPaused() ? recorder_->resume() : recorder_->pause();
  applyState(state_);
}

double PhoneCaptureWindowController::recordedSeconds() const {
  if (recorder_) return recorder_->elapsed();
  if (deviceRecording_) return (MediaTime::now() - deviceRecordingStart_).seconds();
  return 0;
}

void PhoneCaptureWindowController::recordingTick() {
  if (!isRecording()) return;
  // Only the clocks move: the rest of the window stays as it is, open menus included.
  if (window_) window_->setElapsed(recordedSeconds());
  const auto maximum = deviceRecording_ ? std::optional(deviceRecording_->maximumDuration()) : std::nullopt;
  // The GIF setting is read at every tick: turned on past 30 s, it stops the recording at once.
  if (auto reason =
          PhoneRecordingFlow::automaticStop(recordedSeconds(), settings_.value(PhoneSettings::gif), maximum)) {
    stopRecording(std::move(*reason));
  }
}

void PhoneCaptureWindowController::stopRecording(RecordingStopReason reason, std::function<void()> then) {
  if (!isRecording()) {
    if (then) then();
    return;
  }
  tick_.reset();
  finishing_ = true;
  PhoneRecordingStop stop{device_ ? device_->name : L10n::localized(QStringLiteral("Phone")), device_,
                          settings_.value(PhoneSettings::gif)};
  // Counts as media work until filed, so quitting waits for it.
  auto ended = MediaWork::begin();
  std::weak_ptr<int> life = life_;
  AppSettings* settings = &settings_;
  auto finished = [this, life, settings, stop, ended,
                   then = std::move(then)](std::expected<RecordingResult, QString> recorded) {
    // A closed window's recording is still stored and delivered.
    PhoneRecordingFlow::finish(std::move(recorded), stop, *settings, PhoneWindowServices::shared().recording,
                               [this, life, ended, then](std::optional<QUuid>) {
                                 ended();
                                 if (!life.expired()) {
                                   finishing_ = false;
                                   applyState(state_);
                                 }
                                 if (then) then();
                               });
  };
  if (recorder_) {
    std::shared_ptr<PhoneRecorder> recorder = std::move(recorder_);
    recorder_.reset();
    source_->setRecordingHandler(nullptr);
    applyState(state_);
    return recorder->finish(std::move(reason), std::move(finished));
  }
  PhoneDeviceRecording* onPhone = deviceRecording_;
  deviceRecording_ = nullptr;
  const double duration = (MediaTime::now() - deviceRecordingStart_).seconds();
  const QSize size = source_->videoSize().isEmpty() ? (stop.device ? stop.device->pixelSize.value_or(QSize()) : QSize())
                                                    : source_->videoSize();
  applyState(state_);
  onPhone->stopRecording(
      [duration, size, reason, finished = std::move(finished)](std::expected<QString, QString> movie) {
        if (!movie) return finished(std::unexpected(movie.error()));
        RecordingResult result;
        result.fileURL = movie->toStdString();
        result.duration = duration;
        result.pixelSize = QSizeF(size);
        result.stopReason = reason;
        finished(result);
      });
}

void PhoneCaptureWindowController::closed() {
  std::shared_ptr<PhoneSource> source = source_;
  // The recording is stored before its phone is let go.
  stopRecording(RecordingStopReason::of(RecordingStopReason::Kind::user), [source] {
    if (source) source->stop();
  });
  ++shows_;
  // Results of the recording's stop still reach the user through the services; the controller goes now.
  currentController = nullptr;
  MainQueue::async([this] { delete this; });
}

}  // namespace pictavo
