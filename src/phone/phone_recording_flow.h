#pragma once

// The finishing step of a phone recording: the optional GIF conversion, the events file beside the movie, the
// framed edit, filing in the history, the after-recording delivery and the stop notice. Main thread.

#include "annotate/video_look.h"
#include "capture/engine/recording/recording_models.h"
#include "capture/store/capture_error.h"
#include "foundation/widgets/feedback/notice.h"
#include "phone/phone_source.h"

#include <QUuid>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

class AppSettings;

struct PhoneRecordingServices {
  // Files the recording in the history; the new item's identifier, or the store's error, which the application's
  // error card shows.
  std::function<std::expected<QUuid, StoreError>(const RecordingResult&, const QString& title)> file;
  // The after-recording settings: save to folder, copy, quick panel or completion notice, editor.
  std::function<void(const QUuid&)> deliver;
  // A GIF of the whole movie; the completion runs on the main thread.
  std::function<void(const std::filesystem::path& movie,
                     std::function<void(std::expected<std::filesystem::path, QString>)>)>
      convertToGIF;
  std::function<void(const QUuid&)> openRecording;
  std::function<void(const Notice&)> showNotice;
  std::function<void(const QString& title, const QString& detail, const QString& symbol, double seconds)> showToast;
  // The look the user made the default in the video editor; a framed recording starts from it.
  std::function<std::optional<VideoLook>()> defaultLook;

  // Every seam by name, for the start-up check that each is filled.
  template <class V>
  void forEachHook(V&& visit) {
    visit("file", file);
    visit("deliver", deliver);
    visit("convertToGIF", convertToGIF);
    visit("openRecording", openRecording);
    visit("showNotice", showNotice);
    visit("showToast", showToast);
    visit("defaultLook", defaultLook);
  }
};

// What was gathered when the recording stopped.
struct PhoneRecordingStop {
  QString title;
  std::optional<PhoneDevice> device;
  bool makesGIF = false;
};

namespace PhoneRecordingFlow {

// A GIF stops at 30 s; a recording on the phone half a second before the phone's own limit, so its file is whole.
constexpr double gifLimitSeconds = 30;
constexpr double deviceRecordingMargin = 0.5;

// Whether a running recording stops by itself now, and why.
std::optional<RecordingStopReason> automaticStop(double elapsed, bool makesGIF, std::optional<double> maximumDuration);

// The notice of a recording that couldn't be made or kept.
void showFailure(const PhoneRecordingServices& services, const QString& title, const QString& message);
// Takes a recorded movie through to the history; `done` hears the new item, or none when nothing was stored.
void finish(std::expected<RecordingResult, QString> recorded, PhoneRecordingStop stop, AppSettings& settings,
            const PhoneRecordingServices& services, std::function<void(std::optional<QUuid>)> done);

}  // namespace PhoneRecordingFlow

}  // namespace pictavo
