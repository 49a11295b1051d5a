#include "phone/phone_window.h"

#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "phone/phone_bezel.h"
#include "phone/phone_model.h"
#include "phone/phone_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "video/scene/video_device_frame.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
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
    barLayout->addWidget(picker, 1);
    barLayout->addWidget(screenshot);
    barLayout->addWidget(record);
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
  QStackedWidget* pages;
  QLabel* title;
  QLabel* body;
  QPushButton* action;
  PhoneStageView* stage;
  QTimer limit;
  QElapsedTimer clock;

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
      if (recording_) stopRecording();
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
  if (recording_) return stopRecording(show);
  show();
}

void PhoneCaptureWindowController::applyState(State state) {
  state_ = std::move(state);
  if (!window_) return;
  const bool live = std::holds_alternative<Live>(state_);
  window_->screenshot->setEnabled(live);
  window_->record->setEnabled(live && !stopping_);
  window_->record->setText(recording_ ? L10n::localized(QStringLiteral("Stop")) : L10n::localized(QStringLiteral("Record")));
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
    const auto& services = PhoneWindowServices::shared();
    if (!frame || frame->isNull()) {
      if (services.showNotice) {
        services.showNotice(L10n::localized(QStringLiteral("Something went wrong")),
                            L10n::localized(QStringLiteral("The image couldn't be read or rendered.")));
      }
      return;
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
  if (recording_) return stopRecording();
  if (!source_ || !device_ || !std::holds_alternative<Live>(state_) || stopping_) return;
  PhoneDeviceRecording* onPhone = source_->deviceRecording();
  const auto& services = PhoneWindowServices::shared();
  if (!onPhone) {
    if (services.showNotice) {
      services.showNotice(L10n::notAvailable(L10n::localized(QStringLiteral("Recording an iPhone or iPad"))), {});
    }
    return;
  }
  std::weak_ptr<int> life = life_;
  const double limit = onPhone->maximumDuration() - deviceRecordingMargin;
  onPhone->startRecording([this, life, limit](std::optional<QString> error) {
    if (life.expired()) return;
    const auto& services = PhoneWindowServices::shared();
    if (error) {
      if (services.showNotice) services.showNotice(L10n::localized(QStringLiteral("Recording failed")), *error);
      return;
    }
    recording_ = true;
    window_->clock.start();
    window_->limit.setSingleShot(true);
    window_->limit.callOnTimeout(window_, [this] { stopRecording(); }, Qt::SingleShotConnection);
    window_->limit.start(std::chrono::milliseconds(std::llround(limit * 1000)));
    applyState(state_);
  });
}

void PhoneCaptureWindowController::stopRecording(std::function<void()> then) {
  PhoneDeviceRecording* onPhone = source_ ? source_->deviceRecording() : nullptr;
  if (!recording_ || !onPhone || !device_) {
    recording_ = false;
    if (then) then();
    return;
  }
  recording_ = false;
  stopping_ = true;
  if (window_) window_->limit.stop();
  const double duration = window_ ? window_->clock.elapsed() / 1000.0 : 0;
  const PhoneDevice device = *device_;
  const QSize size = source_->videoSize().isEmpty() ? device.pixelSize.value_or(QSize()) : source_->videoSize();
  const PhoneFrameColor color = PhoneSettings::frameColor(settings_.value(PhoneSettings::frameColorIndex));
  std::weak_ptr<int> life = life_;
  applyState(state_);
  onPhone->stopRecording([this, life, duration, device, size, color, then = std::move(then)](
                             std::expected<QString, QString> movie) {
    const auto& services = PhoneWindowServices::shared();
    if (!life.expired()) {
      stopping_ = false;
      applyState(state_);
    }
    if (!movie) {
      if (services.showNotice) services.showNotice(L10n::localized(QStringLiteral("Recording failed")), movie.error());
    } else {
      RecordingLibrary::Recording recording;
      recording.fileURL = movie->toStdString();
      recording.duration = duration;
      recording.pixelSize = QSizeF(size);
      const std::filesystem::path events = std::filesystem::path(movie->toStdString()).replace_extension("events.json");
      const auto written = phoneRecordingEvents(device, color, duration, size).write(events);
      if (written) recording.eventsURL = events;
      std::optional<QString> failed =
          services.fileRecording ? services.fileRecording(recording, device.name)
                                 : std::optional(L10n::notAvailable(L10n::localized(QStringLiteral("Phone recordings"))));
      if (failed && services.showNotice) services.showNotice(L10n::localized(QStringLiteral("Recording failed")), *failed);
      // The movie is kept even when its events can't be written; the user hears the frame is missing.
      if (!written && services.showNotice) {
        services.showNotice(L10n::localized(QStringLiteral("The phone's frame wasn't saved")), written.error().message());
      }
    }
    if (then) then();
  });
}

void PhoneCaptureWindowController::closed() {
  const bool wasRecording = recording_;
  std::shared_ptr<PhoneSource> source = source_;
  auto finish = [source] {
    if (source) source->stop();
  };
  if (wasRecording) stopRecording(finish);
  else finish();
  ++shows_;
  // Results of the recording's stop still reach the user through the services; the controller goes now.
  currentController = nullptr;
  MainQueue::async([this] { delete this; });
}

}  // namespace pictavo
