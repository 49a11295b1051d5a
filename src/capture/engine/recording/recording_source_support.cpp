#include "capture/engine/recording/recording_source_support.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/screen_capture_source.h"
#include "foundation/l10n/l10n.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/desktop_coordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace pictavo {

DisplayRecordingSource::DisplayRecordingSource(display::DisplayServer* server)
    : lifecycle_(std::make_unique<DispatchQueue>(QStringLiteral("Orbeni.ScreenCaptureSource.lifecycle"))),
      server_(server) {}

DisplayRecordingSource::~DisplayRecordingSource() = default;

void DisplayRecordingSource::beginStart(const RecordingCaptureRequest& request, DispatchQueue* queue, Output output,
                                        Failure failure, Completion completion,
                                        std::function<void(std::shared_ptr<PendingStart>)> proceed) {
  auto pending = std::make_shared<PendingStart>();
  pending->request = request;
  pending->completion = std::move(completion);
  lifecycle_->async([this, pending, queue, output = std::move(output), failure = std::move(failure),
                     proceed = std::move(proceed)]() mutable {
    if (destroying_) return;
    tearDown();
    pending->generation = ++generation_;
    output_ = std::move(output);
    failure_ = std::move(failure);
    sampleQueue_ = queue;
    sourceRect_ = pending->request.sourceRect;
    stopped_ = false;
    proceed(std::move(pending));
  });
}

void DisplayRecordingSource::updateSourceRect(const QRectF& rect) {
  lifecycle_->async([this, rect] {
    if (stopped_ || rect == sourceRect_) return;
    sourceRect_ = rect;
    sourceRectChanged();
  });
}

void DisplayRecordingSource::stop() {
  lifecycle_->async([this] {
    ++generation_;
    tearDown();
  });
}

void DisplayRecordingSource::tearDown() {
  stopped_ = true;
  audio_.clear();
  releaseCapture();
  output_ = nullptr;
  failure_ = nullptr;
  sampleQueue_ = nullptr;
}

display::DisplayServer* DisplayRecordingSource::server() const {
  return server_ ? server_ : CapturePlatform::displayServer();
}

std::optional<RecordingCaptureSource::DisplayGeometry> DisplayRecordingSource::displayGeometry(std::uint32_t displayID) {
  display::DisplayServer* server = this->server();
  if (!server) return std::nullopt;
  const display::DesktopCoordinates coordinates = display::DesktopCoordinates::current(*server);
  const display::DesktopCoordinates::Screen* screen = coordinates.screenWithId(displayID);
  if (!screen) return std::nullopt;
  return RecordingCaptureSource::DisplayGeometry{coordinates.frame(*screen), screen->scale};
}

std::optional<QRectF> DisplayRecordingSource::primaryDisplayFrame() {
  display::DisplayServer* server = this->server();
  if (!server) return std::nullopt;
  const display::DesktopCoordinates coordinates = display::DesktopCoordinates::current(*server);
  const auto& screens = coordinates.screens();
  if (screens.empty()) return std::nullopt;
  const auto primary = std::ranges::find_if(screens, [](const auto& screen) { return screen.monitor.primary; });
  return coordinates.frame(primary != screens.end() ? *primary : screens.front());
}

int DisplayRecordingSource::maximumFrameRate(std::uint32_t displayID) {
  display::DisplayServer* server = this->server();
  if (!server || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 60;
  for (const display::Monitor& monitor : server->monitors()) {
    if (monitor.id != displayID) continue;
    for (const QScreen* screen : QGuiApplication::screens()) {
      if (screen->name() == monitor.name && screen->refreshRate() > 0) return int(std::lround(screen->refreshRate()));
    }
  }
  return 60;
}

bool DisplayRecordingSource::canRecordMicrophone(const RecordingOptions& options) {
  return options.microphoneID && !options.microphoneID->isEmpty() && PulseAudioCapture::hasSource(*options.microphoneID);
}

bool DisplayRecordingSource::canRecordSystemAudio() {
  return PulseAudioCapture::hasSource(QString::fromUtf8(PulseAudioCapture::defaultMonitor));
}

double DisplayRecordingSource::cursorScale() {
  display::DisplayServer* server = this->server();
  return ScreenCaptureSource::cursorScale(server ? server->cursorSize() : std::nullopt);
}

std::expected<std::vector<std::unique_ptr<PulseAudioCapture>>, ScreenRecorderError> DisplayRecordingSource::openAudio(
    const RecordingCaptureRequest& r, DispatchQueue* queue, const Output& output, const Failure& failure) {
  std::vector<std::unique_ptr<PulseAudioCapture>> audio;
  auto deliverAs = [queue, output](RecordingAudioTrack track) {
    return [queue, output, track](std::shared_ptr<const AudioBuffer> buffer, MediaTime at) {
      queue->async([output, sample = AudioSample{std::move(buffer), track, at}] { output(sample); });
    };
  };
  const auto systemAudioError = [](const QString& reason) {
    return ScreenRecorderError::writer(L10n::localized(QStringLiteral("The system audio can't be recorded.")) + ' ' +
                                       reason);
  };
  if (r.recordsSystemAudio) {
    // The system's sound is part of the stream: losing it fails the stream. A lost microphone only goes quiet.
    auto ended = [queue, failure, systemAudioError](const QString& reason) {
      if (failure) queue->async([failure, error = systemAudioError(reason)] { failure(error); });
    };
    auto system = PulseAudioCapture::open(QString::fromUtf8(PulseAudioCapture::defaultMonitor), 2,
                                          deliverAs(RecordingAudioTrack::systemAudio), std::move(ended));
    if (!system) return std::unexpected(systemAudioError(system.error()));
    audio.push_back(std::move(*system));
  }
  if (r.recordsMicrophone && r.options.microphoneID) {
    // A microphone that vanished since the question leaves the recording without one, as if none was chosen.
    if (auto microphone = PulseAudioCapture::open(*r.options.microphoneID, 1, deliverAs(RecordingAudioTrack::microphone))) {
      audio.push_back(std::move(*microphone));
    }
  }
  return audio;
}

}  // namespace pictavo
