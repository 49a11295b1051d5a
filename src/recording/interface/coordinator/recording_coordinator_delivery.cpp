#include "recording/interface/coordinator/recording_coordinator.h"

#include "capture/engine/recording/recording_latency.h"
#include "capture/store/recording_media.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/media_work/media_work.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_recovery.h"
#include "recording/session/recording_services.h"

#include <system_error>

namespace pictavo {
namespace {

QString deliveryText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

QString engineErrorText(const RecordingEngineError& error) {
  if (const auto* own = std::get_if<ScreenRecorderError>(&error)) return own->message();
  return deliveryText("Screen recording isn't available in this version of Pictavo.");
}

QString fileNameText(const std::filesystem::path& file) { return QString::fromStdString(file.filename().string()); }

}  // namespace

void RecordingCoordinator::finish(RecordingEngine::Outcome outcome) {
  engine_.reset();
  if (!finishingAnchor_) finishingAnchor_ = chrome_->pillCardFrame();
  const State entry = state_;
  tearDownChrome(true);
  setState({Kind::finishing});
  if (!outcome) {
    hideFinishingCard();
    setState({});
    RecordingLatency::cancel(RecordingLatency::Run::start);
    RecordingLatency::cancel(RecordingLatency::Run::stop);
    if (entry.is(Kind::countdown)) {
      showStartFailure(outcome.error());
    } else {
      Notice notice;
      notice.style = Notice::Style::error;
      notice.title = deliveryText("Recording failed");
      notice.message = engineErrorText(outcome.error());
      notice.autoDismiss = 10;
      notice.key = QStringLiteral("recording.failed");
      notify(notice);
    }
    return runQuitCompletions(false);
  }
  RecordingLatency::mark(RecordingLatency::Run::stop, "finished");
  if (options_.format == RecordingFormat::gif) return convertToGIF(std::move(*outcome));
  const auto movie = outcome->fileURL;
  deliver(std::move(*outcome), movie, false);
}

void RecordingCoordinator::convertToGIF(RecordingResult result) {
  setFinishingProgress(0.0);
  scheduleFinishingCard();
  const auto& converter = hooks.convertToGIF;
  const auto movie = result.fileURL;
  if (!converter) return deliver(std::move(result), movie, true);
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  auto shared = std::make_shared<RecordingResult>(std::move(result));
  converter(
      movie, gifFramesPerSecond(options_.framesPerSecond),
      [this, alive](double fraction) {
        if (!alive.expired() && state_.is(Kind::finishing)) setFinishingProgress(fraction);
      },
      [this, alive, shared, movie](GIFResult made) {
        if (alive.expired()) return;
        if (made) shared->fileURL = *made;
        deliver(std::move(*shared), movie, !made.has_value());
      });
}

int RecordingCoordinator::gifFramesPerSecond(int recorded) {
  // Faster recordings are thinned to 15: a GIF's frames cost far more than a movie's.
  constexpr int thinned = 15;
  return recorded < 30 ? std::max(recorded, 1) : thinned;
}

void RecordingCoordinator::deliver(RecordingResult result, const std::filesystem::path& recordedFile, bool gifFailed) {
  const QString title = target_ ? target_->title : deliveryText("Screen recording");
  const std::optional<QString> sourceApp = target_ ? target_->sourceApp : std::nullopt;
  RecordingLibrary& filing = library ? *library : RecordingServices::library();
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  // Filing moves and syncs files: never on the interface thread, and on a thread of its own so that no render
  // queued as media work delays it. The finishing state lasts until the recording is in the history.
  MediaWork::spawn(
      QStringLiteral("Orbeni.RecordingFiling"),
      [this, alive, &filing, result = std::move(result), recordedFile, gifFailed, title, sourceApp]() mutable {
        // A GIF is made smaller than the screen it was recorded from: the history gives the file's own size.
        if (result.fileURL != recordedFile) {
          const auto made = RecordingMedia::readInfo(result.fileURL).pixelSize;
          if (made && made->width() > 0 && made->height() > 0) result.pixelSize = *made;
        }
        auto filed = RecordingLibraryCalls::addRecording(filing, result, title, sourceApp);
        std::optional<std::filesystem::path> discarded;
        if (filed) {
          discarded = RecordingRecovery::discardFolder(recordedFile, RecordingRecovery::directory());
          if (result.fileURL != recordedFile) {
            std::error_code ignored;
            std::filesystem::remove(recordedFile, ignored);
          }
        }
        MainQueue::async([this, alive, result, filed = std::move(filed), gifFailed, discarded] {
          if (discarded) RecordingRecovery::forgetPending(*discarded);
          if (!alive.expired()) delivered(result, filed, gifFailed);
        });
      },
      {}, MediaWork::Priority::normal);
}

void RecordingCoordinator::delivered(const RecordingResult& result, const std::expected<CaptureEntry, StoreError>& filed,
                                     bool gifFailed) {
  hideFinishingCard();
  setState({});
  if (!filed) {
    RecordingLatency::cancel(RecordingLatency::Run::stop);
    Notice notice;
    notice.style = Notice::Style::error;
    notice.title = deliveryText("The recording couldn't be added to history");
    notice.message = L10n::localized(QStringLiteral("It is saved as a file: %@"), {fileNameText(result.fileURL)});
    const auto file = result.fileURL;
    const std::weak_ptr<RecordingCoordinator*> alive = alive_;
    notice.actions.push_back({deliveryText("Show in Folder"), true, [this, alive, file] {
                                if (!alive.expired() && hooks.revealFile) hooks.revealFile(file);
                              }});
    notice.key = QStringLiteral("recording.failed");
    notify(notice);
    return runQuitCompletions(false);
  }
  const CaptureEntry& entry = *filed;
  RecordingLatency::mark(RecordingLatency::Run::stop, "added");
  if (quitCompletions_.empty()) {
    if (settings_.recordingSavesToFolder() && hooks.saveRecording) hooks.saveRecording(entry.id);
    if (settings_.recordingCopiesToClipboard() && hooks.copyRecording) hooks.copyRecording(entry.id);
    if (!settings_.recordingShowsQuickOverlay() || settings_.recordingOpensEditor()) {
      if (hooks.captureCompleted) hooks.captureCompleted(entry.id);
    } else {
      if (hooks.presentRecording) hooks.presentRecording(entry);
      RecordingLatency::mark(RecordingLatency::Run::stop, "card");
    }
    if (settings_.recordingOpensEditor()) {
      if (hooks.openRecording) hooks.openRecording(entry.id);
      RecordingLatency::mark(RecordingLatency::Run::stop, "editor");
    }
    RecordingLatency::end(RecordingLatency::Run::stop, "delivered");
    if (hooks.warmUp) hooks.warmUp();
  }
  if (result.stopReason.kind == RecordingStopReason::Kind::user && hooks.announce)
    hooks.announce(deliveryText("Recording saved"));
  if (gifFailed) {
    // The movie is kept rather than lost, and the user learns why it is not a GIF.
    Notice notice;
    notice.style = Notice::Style::warning;
    notice.title = deliveryText("The GIF couldn't be made");
    notice.message = deliveryText("The recording was saved as a video instead.");
    notice.autoDismiss = 10;
    notice.key = QStringLiteral("recording.gif");
    notify(notice);
  }
  showStopNotice(result, entry.id);
  runQuitCompletions(true);
}

void RecordingCoordinator::showStopNotice(const RecordingResult& result, const QUuid& entryID) {
  using StopKind = RecordingStopReason::Kind;
  const StopKind kind = result.stopReason.kind;
  lastStopReason_.clear();
  if (kind == StopKind::user) return;
  if (kind == StopKind::gifLimit) {
    return toast(deliveryText("GIF stopped at 30 seconds"), deliveryText("Record a video for anything longer"),
                 QStringLiteral("timer"));
  }
  const QString duration = Format::duration(result.duration);
  Notice notice;
  notice.style = Notice::Style::warning;
  notice.key = QStringLiteral("recording.stopped");
  const QString savedMessage =
      QStringLiteral("The %@ recorded before it stopped is saved and can be edited and exported as usual.");
  switch (kind) {
    case StopKind::lowDiskSpace:
      notice.title = deliveryText("The disk is almost full, so recording stopped");
      notice.message = L10n::localized(savedMessage, {duration});
      break;
    case StopKind::displayDisconnected:
      notice.title = deliveryText("The display was disconnected, so recording stopped");
      notice.message = L10n::localized(savedMessage, {duration});
      break;
    case StopKind::windowClosed:
      notice.title = deliveryText("The window was closed, so recording stopped");
      notice.message = L10n::localized(savedMessage, {duration});
      break;
    default:
      notice.title = deliveryText("Recording stopped because of an error");
      notice.message = L10n::localized(QStringLiteral("The %@ recorded before the error is saved. %@"),
                                       {duration, result.stopReason.message});
      break;
  }
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  const auto fallback = result.fileURL;
  notice.actions.push_back({deliveryText("Show in Folder"), false, [this, alive, entryID, fallback] {
                              if (alive.expired() || !hooks.revealFile) return;
                              RecordingLibrary& filedIn = library ? *library : RecordingServices::library();
                              hooks.revealFile(filedIn.mediaURL(entryID).value_or(fallback));
                            }});
  notice.actions.push_back({deliveryText("Open Recording"), true, [this, alive, entryID] {
                              if (!alive.expired() && hooks.openRecording) hooks.openRecording(entryID);
                            }});
  lastStopReason_ = notice.title;
  notify(notice);
}

void RecordingCoordinator::showStartFailure(const RecordingEngineError& error) {
  Notice notice;
  notice.style = Notice::Style::error;
  notice.title = deliveryText("Recording couldn't start");
  notice.message = engineErrorText(error);
  lastStartFailure_ = notice.message;
  notice.autoDismiss = 10;
  notice.key = QStringLiteral("recording.failed");
  notify(notice);
}

void RecordingCoordinator::showRecoveredPrompt(const QUuid& entryID, double duration, std::function<void()> onDelete) {
  Notice notice;
  notice.style = Notice::Style::info;
  notice.title = deliveryText("Found an unfinished recording");
  notice.message = L10n::localized(QStringLiteral("Pictavo was recording when it last quit. The %@ recorded was "
                                                  "repaired into a playable video and added to your history."),
                                   {Format::duration(duration)});
  notice.key = QStringLiteral("recording.recovered");
  notice.actions.push_back({deliveryText("Delete"), false, std::move(onDelete)});
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  notice.actions.push_back({deliveryText("Open"), true, [this, alive, entryID] {
                              if (!alive.expired() && hooks.openRecording) hooks.openRecording(entryID);
                            }});
  notify(notice);
}

void RecordingCoordinator::scheduleFinishingCard() {
  if (finishingWork_.isPending() || finishingShown_) return;
  const std::weak_ptr<RecordingCoordinator*> alive = alive_;
  auto build = [this, alive] {
    if (alive.expired() || !state_.is(Kind::finishing)) return;
    finishingShown_ = true;
    chrome_->showFinishingCard(finishingAnchor_, target_ ? target_->rect : QRectF(), finishingProgress_);
  };
  if (finishingCardDelay <= 0) return build();
  finishingWork_ = MainTimers::shared().schedule(
      std::chrono::milliseconds(std::llround(finishingCardDelay * 1000)), std::move(build));
}

void RecordingCoordinator::hideFinishingCard() {
  finishingWork_.cancel();
  finishingAnchor_.reset();
  finishingProgress_.reset();
  if (finishingShown_) chrome_->hideFinishingCard();
  finishingShown_ = false;
}

void RecordingCoordinator::setFinishingProgress(std::optional<double> progress) {
  finishingProgress_ = progress;
  if (finishingShown_) chrome_->setFinishingProgress(progress);
}

}  // namespace pictavo
