#include "phone/android_phone_source.h"

#include "foundation/l10n/l10n.h"
#include "phone/phone_model.h"
#include "phone/phone_temporary_files.h"
#include "phone/tool_process.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUuid>

namespace pictavo {

namespace {

constexpr double commandTimeout = 10;
constexpr double densityTimeout = 5;
constexpr double copyTimeout = 120;
// How long the phone's recorder gets to finish its file after it was told to stop.
constexpr std::chrono::milliseconds recorderGrace{5000};

QString serialOf(const PhoneDevice& device) { return device.id.mid(4); }

QStringList adbLines(const QString& text) {
  return text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

PhoneError screenshotError(const AdbError& error) {
  const QString sentence = error.description();
  if (sentence.contains(QLatin1String("unauthorized"))) return {PhoneError::Kind::notAuthorized, {}};
  if (sentence.contains(QLatin1String("not found"))) return {PhoneError::Kind::disconnected, {}};
  return {PhoneError::Kind::failed, sentence};
}

}  // namespace

struct AndroidPhoneSource::Recording {
  QString serial;
  QString path;
  std::shared_ptr<AdbTask> task;
  bool hasExited = false;
  std::function<void()> onExit;
};

AndroidPhoneSource::AndroidPhoneSource(std::shared_ptr<AdbRunner> runner, double listInterval, double previewInterval)
    : StillsPhoneSource(previewInterval), runner_(std::move(runner)) {
  if (!runner_->adbPath()) {
    markListed();
    return;
  }
  refresh();
  startListing(listInterval, [this] { refresh(); });
}

AndroidPhoneSource::~AndroidPhoneSource() {
  // The phone's recorder is left to the phone; only the local adb is interrupted.
  if (recording_ && recording_->task) recording_->task->interrupt();
}

AndroidPhoneSource::Listing AndroidPhoneSource::parseDevices(const QString& text) {
  Listing listing;
  for (const QString& line : adbLines(text)) {
    if (listing.ready.size() + listing.pending.size() >= std::size_t(maxListedPhones)) break;
    const QStringList words = line.split(QRegularExpression(QStringLiteral("[ \t]")), Qt::SkipEmptyParts);
    if (words.size() < 2 || line.startsWith(QLatin1String("List of devices")) || line.startsWith(QLatin1Char('*'))) {
      continue;
    }
    const QString& serial = words[0];
    const QString& state = words[1];
    const QString id = QStringLiteral("adb:") + serial;
    if (state != QLatin1String("device")) {
      listing.pending[serial] = state;
      if (state == QLatin1String("unauthorized")) {
        listing.ready.push_back({id, L10n::localized(QStringLiteral("Android phone")), PhoneDevice::Kind::android,
                                 PhoneDevice::Connection::usb, false, std::nullopt, std::nullopt});
      }
      continue;
    }
    std::map<QString, QString> attributes;
    for (qsizetype i = 2; i < words.size(); ++i) {
      const QStringList parts = words[i].split(QLatin1Char(':'), Qt::SkipEmptyParts);
      if (parts.size() == 2) attributes[parts[0]] = parts[1];
    }
    QString name = serial;
    for (const char* key : {"device", "model"}) {
      if (attributes.contains(QLatin1String(key))) name = attributes[QLatin1String(key)];
    }
    name = cleanPhoneName(name.replace(QLatin1Char('_'), QLatin1Char(' ')), serial.left(maxPhoneNameLength));
    const bool network = serial.contains(QLatin1Char(':')) || serial.contains(QLatin1String("._adb-tls-connect."));
    listing.ready.push_back({id, name, PhoneDevice::Kind::android,
                             network ? PhoneDevice::Connection::network : PhoneDevice::Connection::usb, true,
                             std::nullopt, std::nullopt});
  }
  return listing;
}

std::optional<double> AndroidPhoneSource::parseDensity(const QString& text) {
  std::optional<double> override;
  std::optional<double> physical;
  for (const QString& line : adbLines(text)) {
    QStringList parts = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (QString& part : parts) part = part.trimmed();
    if (parts.size() != 2) continue;
    bool ok = false;
    const double value = parts[1].toDouble(&ok);
    if (!ok || !(value > 0)) continue;
    if (parts[0].startsWith(QLatin1String("Override"))) {
      override = value;
    } else if (parts[0].startsWith(QLatin1String("Physical"))) {
      physical = value;
    }
  }
  return override ? override : physical;
}

void AndroidPhoneSource::refresh() {
  if (listing_) return;
  listing_ = true;
  std::weak_ptr<int> life = life_;
  runner_->run({QStringLiteral("devices"), QStringLiteral("-l")}, commandTimeout, toolTextLimit,
               [this, life](std::expected<QByteArray, AdbError> output) {
                 if (life.expired()) return;
                 if (!output) {
                   listing_ = false;
                   return markListed();
                 }
                 // Read off the main thread; only the result comes back to it.
                 runOnToolQueue([this, life, bytes = std::move(*output)] {
                   Listing listing = parseDevices(QString::fromUtf8(bytes));
                   MainQueue::async([this, life, listing = std::move(listing)]() mutable {
                     if (life.expired()) return;
                     listing_ = false;
                     markListed();
                     applyListing(std::move(listing));
                   });
                 });
               });
}

void AndroidPhoneSource::applyListing(Listing listing) {
  const bool pendingChanged = listing.pending != pendingStates_;
  pendingStates_ = std::move(listing.pending);
  applyDevices(std::move(listing.ready), pendingChanged);
}

void AndroidPhoneSource::show(const PhoneDevice& device, ShowCompletion completion) {
  hide();
  if (!runner_->adbPath()) {
    return completion(PhoneError{PhoneError::Kind::failed, L10n::localized(QStringLiteral("adb isn't installed."))});
  }
  if (!device.isReady) return completion(PhoneError{PhoneError::Kind::notAuthorized, {}});
  beginShowing(device, std::move(completion));
  const std::int64_t generation = generation_;
  std::weak_ptr<int> life = life_;
  runner_->run({QStringLiteral("-s"), serialOf(device), QStringLiteral("shell"), QStringLiteral("wm"),
                QStringLiteral("density")},
               densityTimeout, toolTextLimit, [this, life, generation, id = device.id](std::expected<QByteArray, AdbError> output) {
                 if (life.expired() || generation != generation_ || !output) return;
                 const std::optional<double> density = parseDensity(QString::fromUtf8(*output));
                 if (!density) return;
                 if (device_) device_->scale = *density / 160;
                 for (PhoneDevice& listed : devices_) {
                   if (listed.id != id) continue;
                   listed.scale = *density / 160;
                   break;
                 }
               });
}

void AndroidPhoneSource::screenshot(const PhoneDevice& device, ScreenshotCompletion completion) {
  runner_->run({QStringLiteral("-s"), serialOf(device), QStringLiteral("exec-out"), QStringLiteral("screencap"),
                QStringLiteral("-p")},
               commandTimeout, phoneScreenshotLimit, [completion = std::move(completion)](std::expected<QByteArray, AdbError> output) {
                 if (!output) return completion(std::nullopt, screenshotError(output.error()));
                 QThreadPool::globalInstance()->start([completion, bytes = std::move(*output)] {
                   QImage image = decodePhoneScreenshot(bytes);
                   MainQueue::async([completion, image = std::move(image)] {
                     if (image.isNull()) {
                       return completion(
                           std::nullopt,
                           PhoneError{PhoneError::Kind::failed,
                                      L10n::localized(QStringLiteral("The phone stopped sending its screen."))});
                     }
                     completion(image, std::nullopt);
                   });
                 });
               });
}

void AndroidPhoneSource::hide() {
  if (recording_) {
    cancelRecording();
    recordingLost_ = true;
  }
  StillsPhoneSource::hide();
}

void AndroidPhoneSource::startRecording(StartCompletion completion) {
  if (recording_) return completion(L10n::localized(QStringLiteral("The phone is already recording.")));
  if (!device_) return completion(L10n::localized(QStringLiteral("No phone is shown.")));
  auto recording = std::make_shared<Recording>();
  recording->serial = serialOf(*device_);
  recording->path = QStringLiteral("/sdcard/pictavo-") +
                    QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper() + QStringLiteral(".mp4");
  std::weak_ptr<Recording> weak = recording;
  auto task =
      runner_->start({QStringLiteral("-s"), recording->serial, QStringLiteral("shell"), QStringLiteral("screenrecord"),
                      QStringLiteral("--bit-rate"), QStringLiteral("12000000"), recording->path},
                     [weak](int) {
                       const auto ended = weak.lock();
                       if (!ended) return;
                       ended->hasExited = true;
                       if (auto onExit = std::move(ended->onExit)) onExit();
                     });
  if (!task) return completion(task.error().description());
  recording->task = std::move(*task);
  recording_ = std::move(recording);
  recordingLost_ = false;
  completion(std::nullopt);
}

void AndroidPhoneSource::stopRecording(StopCompletion completion) {
  if (!recording_ || !recording_->task) {
    const QString sentence =
        recordingLost_ ? L10n::localized(QStringLiteral(
                             "The phone was disconnected before its recording could be copied to this computer."))
                       : L10n::localized(QStringLiteral("The phone isn't recording."));
    recordingLost_ = false;
    return completion(std::unexpected(sentence));
  }
  // The sequence keeps what it needs itself, so it finishes when the source goes meanwhile.
  std::shared_ptr<Recording> recording = std::move(recording_);
  recording_.reset();
  const std::shared_ptr<AdbRunner> runner = runner_;
  auto copyStarted = std::make_shared<bool>(false);
  auto copy = [runner, recording, copyStarted, completion = std::move(completion)] {
    if (*copyStarted) return;
    *copyStarted = true;
    recording->onExit = nullptr;
    const QString serial = recording->serial;
    const QString path = recording->path;
    const auto file = PhoneTemporaryFiles::newFile(".mp4");
    if (!file) {
      return completion(std::unexpected(
          L10n::localized(QStringLiteral("%@ The recording stays on the phone as %@."), {file.error(), path})));
    }
    const QString local = QString::fromStdString(file->string());
    runner->run(
        {QStringLiteral("-s"), serial, QStringLiteral("pull"), path, local}, copyTimeout, toolTextLimit,
        [runner, serial, path, local, completion](std::expected<QByteArray, AdbError> copied) {
          if (!copied) {
            QFile::remove(local);
            // The movie stays on the phone: say where, so it can be fetched by hand.
            return completion(std::unexpected(L10n::localized(
                QStringLiteral("%@ The recording stays on the phone as %@."), {copied.error().description(), path})));
          }
          runner->run(
              {QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("rm"), QStringLiteral("-f"), path},
              commandTimeout, toolTextLimit, [](std::expected<QByteArray, AdbError>) {});
          if (!QFile::exists(local)) {
            return completion(
                std::unexpected(L10n::localized(QStringLiteral("The recording couldn't be copied from the phone."))));
          }
          completion(local);
        });
  };
  recording->onExit = copy;
  runner_->run({QStringLiteral("-s"), recording->serial, QStringLiteral("shell"), QStringLiteral("pkill"),
                QStringLiteral("-INT"), QStringLiteral("screenrecord")},
               commandTimeout, toolTextLimit, [recording, copy](std::expected<QByteArray, AdbError>) {
                 MainQueue::asyncAfter(recorderGrace, [recording, copy] {
                   // A recorder still running is interrupted; its exit starts the copy.
                   if (!recording->task->isRunning() || recording->hasExited) return copy();
                   recording->task->interrupt();
                 });
               });
  if (recording->hasExited || !recording->task->isRunning()) copy();
}

void AndroidPhoneSource::cancelRecording() {
  if (!recording_) return;
  std::shared_ptr<Recording> recording = std::move(recording_);
  recording_.reset();
  const std::shared_ptr<AdbRunner> runner = runner_;
  runner_->run({QStringLiteral("-s"), recording->serial, QStringLiteral("shell"), QStringLiteral("pkill"),
                QStringLiteral("-INT"), QStringLiteral("screenrecord")},
               commandTimeout, toolTextLimit, [runner, recording](std::expected<QByteArray, AdbError>) {
                 runner->run({QStringLiteral("-s"), recording->serial, QStringLiteral("shell"), QStringLiteral("rm"),
                              QStringLiteral("-f"), recording->path},
                             commandTimeout, toolTextLimit, [](std::expected<QByteArray, AdbError>) {});
               });
  if (recording->task) recording->task->interrupt();
}

}  // namespace pictavo
