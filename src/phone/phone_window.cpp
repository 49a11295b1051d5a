#include "phone/phone_window.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/media_work/media_work.h"
#include "foundation/settings/app_settings.h"
#include "phone/phone_bezel.h"
#include "phone/phone_model.h"
#include "phone/phone_recorder.h"
#include "phone/phone_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "video/scene/video_device_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {

namespace {

PhoneCaptureWindowController* currentController = nullptr;

// An on-phone recording is stopped half a second before the phone's own limit, so its file is whole.
constexpr double deviceRecordingMargin = 0.5;
constexpr double gifLimitSeconds = 30;

}  // namespace

PhoneWindowServices& PhoneWindowServices::shared() {
  static PhoneWindowServices services;
  return services;
}

// The phone in its frame, fitted into the dark stage.
class PhoneStageView final : public QWidget {
 public:
  explicit PhoneStageView(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("phone.stage")); }
  void setPicture(QImage picture, PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame) {
    picture_ = std::move(picture);
    kind_ = kind;
    frame_ = frame;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x14, 0x15, 0x18));
    if (picture_.isNull()) return;
    const QSizeF screen = picture_.size();
    const double bezel = frame_ ? VideoDeviceFrame::bezelWidth(screen) : 0;
    const QSizeF whole = screen + QSizeF(2 * bezel, 2 * bezel);
    const QRectF room = QRectF(rect()).adjusted(16, 16, -16, -16);
    const double scale = std::min(room.width() / whole.width(), room.height() / whole.height());
    if (!(scale > 0)) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(room.center() - QPointF(whole.width() * scale / 2, whole.height() * scale / 2));
    painter.scale(scale, scale);
    const QRectF screenRect(QPointF(bezel, bezel), screen);
    const auto kind = PhoneBezel::recordedKind(kind_);
    if (frame_) {
      const auto color = PhoneBezel::recordedColor(*frame_);
      const VideoDeviceFrame geometry = VideoDeviceFrame::geometry(kind, screenRect);
      painter.fillPath(geometry.body, VideoDeviceFrame::color(color));
      painter.strokePath(geometry.rim, QPen(VideoDeviceFrame::rimColor(color), geometry.rimWidth));
    }
    const double corner = VideoDeviceFrame::screenCornerRadius(kind, screen);
    QPainterPath clip;
    clip.addRoundedRect(screenRect, corner, corner);
    painter.setClipPath(clip);
    painter.drawImage(screenRect, picture_);
  }

 private:
  QImage picture_;
  PhoneDevice::Kind kind_ = PhoneDevice::Kind::iPhone;
  std::optional<PhoneFrameColor> frame_;
};

class PhoneCaptureWindowController::Window final : public QWidget {
 public:
  explicit Window(PhoneCaptureWindowController& owner) : owner_(owner) {
    setObjectName(QStringLiteral("phone.window"));
    setWindowTitle(L10n::localized(QStringLiteral("Phone")));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 820);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("phone.bar"));
    auto* barLayout = new QHBoxLayout(bar);
    picker = new QComboBox(bar);
    picker->setObjectName(QStringLiteral("phone.devicePicker"));
    screenshot = new QPushButton(L10n::localized(QStringLiteral("Screenshot")), bar);
    screenshot->setObjectName(QStringLiteral("phone.screenshot"));
    record = new QPushButton(L10n::localized(QStringLiteral("Record")), bar);
    record->setObjectName(QStringLiteral("phone.record"));
    pause = new QPushButton(L10n::localized(QStringLiteral("Pause")), bar);
    pause->setObjectName(QStringLiteral("phone.pause"));
    pause->hide();
    barLayout->addWidget(picker, 1);
    barLayout->addWidget(screenshot);
    barLayout->addWidget(record);
    barLayout->addWidget(pause);
    layout->addWidget(bar);

    pages = new QStackedWidget(this);
    auto* message = new QWidget(pages);
    message->setObjectName(QStringLiteral("phone.message"));
    auto* messageLayout = new QVBoxLayout(message);
    messageLayout->addStretch();
    title = new QLabel(message);
    title->setObjectName(QStringLiteral("phone.message.title"));
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    body = new QLabel(message);
    body->setObjectName(QStringLiteral("phone.message.body"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    action = new QPushButton(L10n::localized(QStringLiteral("Try Again")), message);
    action->setObjectName(QStringLiteral("phone.message.action"));
    messageLayout->addWidget(title);
    messageLayout->addWidget(body);
    messageLayout->addWidget(action, 0, Qt::AlignHCenter);
    messageLayout->addStretch();
    stage = new PhoneStageView(pages);
    pages->addWidget(message);
    pages->addWidget(stage);
    layout->addWidget(pages, 1);

    QObject::connect(screenshot, &QPushButton::clicked, this, [this] { owner_.takeScreenshot(); });
    QObject::connect(record, &QPushButton::clicked, this, [this] { owner_.toggleRecording(); });
    QObject::connect(pause, &QPushButton::clicked, this, [this] { owner_.togglePause(); });
    QObject::connect(action, &QPushButton::clicked, this, [this] {
      if (owner_.device_) owner_.connect(*owner_.device_);
    });
    QObject::connect(picker, &QComboBox::activated, this, [this](int index) {
      const auto devices = owner_.source_->devices();
      if (index >= 0 && index < int(devices.size())) owner_.connect(devices[index]);
    });
    auto* screenshotKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    QObject::connect(screenshotKey, &QShortcut::activated, this, [this] { owner_.takeScreenshot(); });
    auto* recordKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    QObject::connect(recordKey, &QShortcut::activated, this, [this] { owner_.toggleRecording(); });
  }

  void showMessage(const QString& heading, const QString& text, bool retry) {
    title->setText(heading);
    body->setText(text);
    action->setVisible(retry);
    pages->setCurrentIndex(0);
  }

  QComboBox* picker;
  QPushButton* screenshot;
  QPushButton* record;
  QPushButton* pause;
  QStackedWidget* pages;
  QLabel* title;
  QLabel* body;
  QPushButton* action;
  PhoneStageView* stage;

 protected:
  void closeEvent(QCloseEvent* event) override {
    owner_.closed();
    event->accept();
  }

 private:
  PhoneCaptureWindowController& owner_;
};

PhoneCaptureWindowController* PhoneCaptureWindowController::current() { return currentController; }

void PhoneCaptureWindowController::show(AppSettings& settings) {
  if (!currentController) currentController = new PhoneCaptureWindowController(settings);
  QWidget* window = currentController->window();
  if (const auto& present = PhoneWindowServices::shared().showWindow) present(window);
  else window->show();
  window->raise();
  window->activateWindow();
}

PhoneCaptureWindowController::PhoneCaptureWindowController(AppSettings& settings) : settings_(settings) {
  const auto& make = PhoneWindowServices::shared().makeSource;
  source_ = make ? make() : nullptr;
  window_ = new Window(*this);
  std::weak_ptr<int> life = life_;
  if (source_) {
    source_->onDevicesChanged = [this, life] {
      if (!life.expired()) devicesChanged();
    };
    source_->onPreviewChanged = [this, life] {
      if (life.expired() || !window_ || !device_) return;
      const bool framed = settings_.value(PhoneSettings::deviceFrame);
      window_->stage->setPicture(source_->preview(), device_->kind,
                                 framed ? std::optional(PhoneSettings::frameColor(settings_.value(PhoneSettings::frameColorIndex)))
                                        : std::nullopt);
    };
    source_->onError = [this, life](PhoneError error) {
      if (life.expired()) return;
      stopRecording(error.kind == PhoneError::Kind::disconnected
                        ? RecordingStopReason::of(RecordingStopReason::Kind::displayDisconnected)
                        : RecordingStopReason::failed(phoneErrorTitle(error)));
      applyState(std::move(error));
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
  if (window_) {
    window_->picker->clear();
    for (const PhoneDevice& device : devices) window_->picker->addItem(device.name + QStringLiteral(" — ") + phoneDetail(device));
    window_->picker->setEnabled(!devices.empty());
  }
  if (device_) {
    const auto listed = std::find_if(devices.begin(), devices.end(), [&](const PhoneDevice& d) { return d.id == device_->id; });
    if (listed != devices.end()) {
      if (window_) window_->picker->setCurrentIndex(int(listed - devices.begin()));
      // A phone that has just allowed debugging is tried again by itself.
      if (listed->isReady && !device_->isReady) return connect(*listed);
      device_->pixelSize = listed->pixelSize;
      device_->scale = listed->scale;
      return;
    }
    if (std::holds_alternative<PhoneError>(state_)) return;
  }
  if (devices.empty()) {
    device_.reset();
    return applyState(Empty{});
  }
  const auto ready = std::find_if(devices.begin(), devices.end(), [](const PhoneDevice& d) { return d.isReady; });
  connect(ready != devices.end() ? *ready : devices.front());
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
  window_->screenshot->setEnabled(live);
  window_->screenshot->setEnabled(live && !finishing_);
  window_->record->setEnabled(live && !finishing_);
  window_->record->setText(isRecording() ? L10n::localized(QStringLiteral("Stop")) : L10n::localized(QStringLiteral("Record")));
  window_->pause->setVisible(recorder_ != nullptr);
  window_->pause->setText(recorder_ && recorder_->isPaused() ? L10n::localized(QStringLiteral("Resume"))
                                                             : L10n::localized(QStringLiteral("Pause")));
  if (live) return window_->pages->setCurrentIndex(1);
  if (const auto* error = std::get_if<PhoneError>(&state_)) {
    return window_->showMessage(phoneErrorTitle(*error), phoneErrorMessage(*error), true);
  }
  if (std::holds_alternative<Connecting>(state_)) {
    return window_->showMessage(L10n::localized(QStringLiteral("Connecting…")),
                                device_ ? device_->name : QString(), false);
  }
  QString help = L10n::localized(
      QStringLiteral("Plug in an iPhone or iPad with a cable, unlock it and tap Trust. Android phones need USB "
                     "debugging turned on."));
  if (source_ && source_->needsAdb()) {
    help += QStringLiteral("\n\n") +
            L10n::localized(QStringLiteral("Android phones need adb: sudo apt install adb, then the udev rules of "
                                           "the android-sdk-platform-tools-common package so the phone can be reached."));
  }
  window_->showMessage(L10n::localized(QStringLiteral("Connect a phone")), help, false);
}

void PhoneCaptureWindowController::takeScreenshot() {
  if (!source_ || !device_ || !std::holds_alternative<Live>(state_)) return;
  const PhoneDevice device = *device_;
  const bool framed = settings_.value(PhoneSettings::deviceFrame);
  const PhoneFrameColor color = PhoneSettings::frameColor(settings_.value(PhoneSettings::frameColorIndex));
  std::weak_ptr<int> life = life_;
  source_->captureFrame([life, device, framed, color](std::optional<QImage> frame) {
    if (!frame || frame->isNull()) {
      return PhoneRecordingFlow::showFailure(PhoneWindowServices::shared().recording,
                                             L10n::localized(QStringLiteral("Something went wrong")),
                                             L10n::localized(QStringLiteral("The image couldn't be read or rendered.")));
    }
    QThreadPool::globalInstance()->start([image = *frame, device, framed, color] {
      auto document = PhoneScreenshot::document(PhoneScreenshot::render(image, device, framed, color), device);
      MainQueue::async([document = std::move(document)] {
        const auto& deliver = PhoneWindowServices::shared().deliverScreenshot;
        if (document && deliver) deliver(*document);
      });
    });
  });
}

void PhoneCaptureWindowController::toggleRecording() {
  if (isRecording()) return stopRecording(RecordingStopReason::of(RecordingStopReason::Kind::user));
  if (!source_ || !device_ || !std::holds_alternative<Live>(state_) || finishing_) return QApplication::beep();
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
  recorder_ = PhoneRecorder::make(PhoneRecorder::temporaryFilePath().toStdString(),
                                  settings_.value(PhoneSettings::microphone));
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

void PhoneCaptureWindowController::togglePause() {
  if (!recorder_) return;
  if (recorder_->isPaused()) recorder_->resume();
  else recorder_->pause();
  applyState(state_);
}

double PhoneCaptureWindowController::recordedSeconds() const {
  if (recorder_) return recorder_->elapsed();
  if (deviceRecording_) return (MediaTime::now() - deviceRecordingStart_).seconds();
  return 0;
}

void PhoneCaptureWindowController::recordingTick() {
  if (!isRecording()) return;
  const double elapsed = recordedSeconds();
  if (window_) window_->record->setText(L10n::localized(QStringLiteral("Stop %@"), {Format::duration(elapsed)}));
  if (settings_.value(PhoneSettings::gif) && elapsed >= gifLimitSeconds) {
    return stopRecording(RecordingStopReason::of(RecordingStopReason::Kind::gifLimit));
  }
  if (deviceRecording_ && elapsed >= deviceRecording_->maximumDuration() - deviceRecordingMargin) {
    stopRecording(RecordingStopReason::of(RecordingStopReason::Kind::user));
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
  auto finished = [this, life, settings, stop, ended, then = std::move(then)](
                      std::expected<RecordingResult, QString> recorded) {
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
  onPhone->stopRecording([duration, size, reason, finished = std::move(finished)](std::expected<QString, QString> movie) {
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
