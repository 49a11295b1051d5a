#include "phone/phone_recording_flow.h"

#include "capture/store/recording_media.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/raw_value.h"
#include "foundation/settings/app_settings.h"
#include "media/scene/video_edit.h"
#include "phone/phone_bezel.h"
#include "phone/phone_settings.h"
#include "platform/dispatch/dispatch_queue.h"

namespace pictavo {

namespace {

void removeFile(const std::optional<std::filesystem::path>& file) {
  std::error_code ignored;
  if (file) std::filesystem::remove(*file, ignored);
}

void showStopNotice(const PhoneRecordingServices& services, const RecordingResult& result, const QUuid& entry) {
  const QString duration = Format::duration(result.duration);
  Notice notice;
  notice.style = Notice::Style::warning;
  notice.key = QStringLiteral("phone.recording.stopped");
  switch (result.stopReason.kind) {
    case RecordingStopReason::Kind::gifLimit:
      if (services.showToast) {
        services.showToast(L10n::localized(QStringLiteral("GIF stopped at 30 seconds")),
                           L10n::localized(QStringLiteral("Record a video for anything longer")),
                           QStringLiteral("timer"), 3);
      }
      return;
    case RecordingStopReason::Kind::displayDisconnected:
      notice.title = L10n::localized(QStringLiteral("The phone was disconnected, so recording stopped"));
      notice.message = L10n::localized(
          QStringLiteral("The %@ recorded before it stopped is saved and can be edited and exported as usual."),
          {duration});
      break;
    case RecordingStopReason::Kind::failed:
      notice.title = L10n::localized(QStringLiteral("Recording stopped because of an error"));
      notice.message = L10n::localized(QStringLiteral("The %@ recorded before the error is saved. %@"),
                                       {duration, result.stopReason.message});
      break;
    default: return;
  }
  const auto open = services.openRecording;
  notice.actions.push_back({L10n::localized(QStringLiteral("Open Recording")), true, [open, entry] {
                              if (open) open(entry);
                            }});
  if (services.showNotice) services.showNotice(notice);
}

void store(RecordingResult result, const PhoneRecordingStop& stop, const std::filesystem::path& movie,
           AppSettings& settings, const PhoneRecordingServices& services,
           std::function<void(std::optional<QUuid>)> done) {
  std::optional<std::filesystem::path> events;
  QString lostFrame;
  std::string extension = result.fileURL.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  if (!result.eventsURL && extension == ".mp4" && stop.device) {
    const std::filesystem::path url = std::filesystem::path(result.fileURL).replace_extension("events.json");
    const PhoneFrameColor color = PhoneSettings::frameColor(settings.value(PhoneSettings::frameColorIndex));
    const RecordingEvents record =
        phoneRecordingEvents(*stop.device, color, result.duration, result.pixelSize.toSize());
    if (const auto written = record.write(url)) {
      events = url;
      result.eventsURL = url;
      if (settings.value(PhoneSettings::deviceFrame) && !result.edit) {
        const VideoDevice device{rawValue(PhoneBezel::recordedKind(stop.device->kind)),
                                 rawValue(PhoneBezel::recordedColor(color))};
        // The user's own look, with the phone drawn around the picture.
        result.edit = VideoEdit::withLook(services.defaultLook ? services.defaultLook() : std::nullopt, device)
                          .toJsonText();
      }
    } else if (settings.value(PhoneSettings::deviceFrame)) {
      // The movie is kept; the user who asked for the phone's frame learns that the editor won't draw it.
      lostFrame = written.error().message();
    }
  }
  const std::expected<QUuid, StoreError> filed = services.file(result, stop.title);
  if (!filed) {
    removeFile(result.fileURL);
    if (movie != result.fileURL) removeFile(movie);
    removeFile(events);
    CaptureUI::present(filed.error());
    return done(std::nullopt);
  }
  if (movie != result.fileURL) removeFile(movie);
  if (services.deliver) services.deliver(*filed);
  if (!lostFrame.isEmpty() && services.showNotice) {
    Notice notice;
    notice.style = Notice::Style::warning;
    notice.title = L10n::localized(QStringLiteral("The recording is saved without its phone frame"));
    notice.message = lostFrame;
    notice.key = QStringLiteral("phone.recording.events");
    notice.autoDismiss = 10;
    services.showNotice(notice);
  }
  showStopNotice(services, result, *filed);
  done(*filed);
}

// The size the history shows is the file's own, read off the main thread: a phone may record its movie smaller
// than its screen, and a GIF is made smaller still. The size given stays when the file tells none.
void withFileSize(RecordingResult result, std::function<void(RecordingResult)> next) {
  const std::filesystem::path file = result.fileURL;
  RecordingMedia::info(file, [result = std::move(result), next = std::move(next)](RecordingMedia::Info info) mutable {
    if (info.pixelSize && info.pixelSize->width() > 0 && info.pixelSize->height() > 0)
      result.pixelSize = *info.pixelSize;
    MainQueue::async([result = std::move(result), next = std::move(next)]() mutable { next(std::move(result)); });
  });
}

}  // namespace

std::optional<RecordingStopReason> PhoneRecordingFlow::automaticStop(double elapsed, bool makesGIF,
                                                                     std::optional<double> maximumDuration) {
  if (makesGIF && elapsed >= gifLimitSeconds) return RecordingStopReason::of(RecordingStopReason::Kind::gifLimit);
  if (maximumDuration && elapsed >= *maximumDuration - deviceRecordingMargin) {
    return RecordingStopReason::of(RecordingStopReason::Kind::user);
  }
  return std::nullopt;
}

void PhoneRecordingFlow::showFailure(const PhoneRecordingServices& services, const QString& title,
                                     const QString& message) {
  if (!services.showNotice) return;
  Notice notice;
  notice.style = Notice::Style::error;
  notice.title = title;
  notice.message = message;
  notice.autoDismiss = 10;
  notice.key = QStringLiteral("phone.recording.failed");
  services.showNotice(notice);
}

void PhoneRecordingFlow::finish(std::expected<RecordingResult, QString> recorded, PhoneRecordingStop stop,
                                AppSettings& settings, const PhoneRecordingServices& services,
                                std::function<void(std::optional<QUuid>)> done) {
  if (!recorded) {
    showFailure(services, L10n::localized(QStringLiteral("The phone recording couldn't be saved")), recorded.error());
    return done(std::nullopt);
  }
  const std::filesystem::path movie = recorded->fileURL;
  AppSettings* settingsStore = &settings;
  auto stored = [stop, movie, settingsStore, services, done = std::move(done)](RecordingResult result) mutable {
    withFileSize(std::move(result), [stop, movie, settingsStore, services, done](RecordingResult sized) mutable {
      store(std::move(sized), stop, movie, *settingsStore, services, std::move(done));
    });
  };
  if (!stop.makesGIF || !services.convertToGIF) return stored(*recorded);
  services.convertToGIF(movie, [result = *recorded, services, stored = std::move(stored)](
                                   std::expected<std::filesystem::path, QString> gif) mutable {
    if (gif) {
      result.fileURL = *gif;
    } else if (services.showNotice) {
      // The movie is stored instead, and the user hears why it is not a GIF.
      Notice notice;
      notice.style = Notice::Style::warning;
      notice.title = L10n::localized(QStringLiteral("The GIF couldn't be made"));
      notice.message = L10n::localized(QStringLiteral("The recording was saved as a video instead. %@"), {gif.error()});
      notice.key = QStringLiteral("phone.recording.gif");
      notice.autoDismiss = 10;
      services.showNotice(notice);
    }
    stored(std::move(result));
  });
}

}  // namespace pictavo
