#include "app/recording_session_launch.h"

#include "app/app_actions.h"
#include "app/app_quit_preparation.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "assistant/server/mcp_capture_interfaces.h"
#include "capture/delivery/capture_actions.h"
#include "capture/delivery/delete_question.h"
#include "capture/delivery/quickpanel/quick_capture_panel.h"
#include "capture/session/session_services.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "media/export/quick_export.h"
#include "media/export/video_export.h"
#include "media/scene/video_edit.h"
#include "platform/notifications/notification_center.h"
#include "recording/interface/coordinator/recording_coordinator.h"
#include "recording/session/recording_recovery.h"
#include "recording/session/recording_services.h"
#include "recording/session/recording_settings.h"

namespace pictavo {
namespace {

MCPRecordingState::Phase mcpPhase(RecordingState::Kind kind) {
  using Phase = MCPRecordingState::Phase;
  switch (kind) {
    case RecordingState::Kind::idle: return Phase::idle;
    case RecordingState::Kind::selecting: return Phase::selecting;
    case RecordingState::Kind::countdown: return Phase::countdown;
    case RecordingState::Kind::starting: return Phase::starting;
    case RecordingState::Kind::recording: return Phase::recording;
    case RecordingState::Kind::paused: return Phase::paused;
    case RecordingState::Kind::finishing: return Phase::finishing;
  }
  return Phase::idle;
}

class CoordinatorMCPRecorder final : public MCPRecorder {
 public:
  MCPRecordingState state() const override {
    const RecordingState& state = RecordingCoordinator::shared().state();
    return {mcpPhase(state.kind), state.is(RecordingState::Kind::countdown) ? state.seconds : 0};
  }
  double elapsed() const override { return RecordingCoordinator::shared().elapsed(); }
  const RecordingTarget* target() const override {
    const auto& coordinator = RecordingCoordinator::shared();
    if (!coordinator.isBusy() || !coordinator.target()) return nullptr;
    return &*coordinator.target();
  }
  bool start(const RecordingTarget& target, const RecordingOptions& options) override {
    return RecordingCoordinator::shared().start(target, options);
  }
  void stop() override { RecordingCoordinator::shared().stop(); }
  void cancel() override { RecordingCoordinator::shared().cancel(); }
  std::string lastStartFailure() const override {
    return RecordingCoordinator::shared().lastStartFailure().toStdString();
  }
  std::string lastStopReason() const override { return RecordingCoordinator::shared().lastStopReason().toStdString(); }
  std::string waitingPrompt() const override { return RecordingCoordinator::shared().waitingPrompt().toStdString(); }
};

CaptureStore& recordingStore() { return RecordingServices::store(); }

// A GIF recording's conversion: the quick export of the movie as it was recorded, its progress shown on the
// finishing card.
void convertRecordingToGIF(const std::filesystem::path& movie, int framesPerSecond, std::function<void(double)> progress,
                           std::function<void(RecordingCoordinator::GIFResult)> completion) {
  const auto destination =
      QuickExport::quickExportURL(QString::fromLatin1(QuickExport::defaultExportTitle), QStringLiteral("gif"));
  VideoExport::startQuickExport(movie, VideoEdit{}, nullptr, framesPerSecond, VideoResolution::original, destination,
                                std::move(progress), [completion = std::move(completion)](VideoExport::Result made) {
                                  if (!made) return completion(std::unexpected(made.error().errorDescription()));
                                  completion(*made);
                                });
}

void installCoordinatorHooks() {
  RecordingCoordinator::Hooks& hooks = RecordingCoordinator::shared().hooks;
  hooks.isQuitting = AppQuitPreparation::isQuitting;
  hooks.presentRecording = [](const CaptureEntry& entry) {
    QuickCapturePanel::shared().show(entry);
    NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, entry.id);
  };
  hooks.openRecording = [](const QUuid& id) { RecordingActions::openInEditor(id, recordingStore()); };
  hooks.saveRecording = [](const QUuid& id) {
    AppSettings& settings = AppSettings::shared();
    RecordingActions::saveToFolder(id, recordingStore(), settings);
  };
  hooks.copyRecording = [](const QUuid& id) {
    RecordingActions::copyAndAnnounce(id, recordingStore(), AppSettings::shared());
  };
  hooks.captureCompleted = [](const QUuid& id) {
    NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, id);
  };
  hooks.revealFile = CaptureActions::revealFile;
  hooks.convertToGIF = convertRecordingToGIF;
  hooks.warmUp = [] {
    if (const auto& warm = RecordingServices::editorWarmUp()) warm();
  };
  hooks.startStepRecording = [] { AppActions::perform(AppAction::recordSteps); };
  hooks.openRecordingSettings = [] {
    ShellServices::shared().showSettings(QStringLiteral("settings.section.recording"));
  };
}

}  // namespace

MCPRecorder& recordingMCPRecorder() {
  static CoordinatorMCPRecorder recorder;
  return recorder;
}

void finishRecordingForQuit(std::function<void(bool)> reply) {
  // A repair still running from the launch is done again at the next one: quitting does not wait for it.
  RecordingRecovery::stopLaunchScan();
  RecordingCoordinator::shared().prepareForQuit(std::move(reply));
}

void installRecordingSession(ShellServices& services) {
  installCoordinatorHooks();
  services.toggleRecording = [] { RecordingCoordinator::shared().toggle(); };
  services.recordingBusy = [] { return RecordingCoordinator::shared().isBusy(); };
  services.addRecordingMarker = [] { RecordingCoordinator::shared().addMarker(); };
  services.stopRecording = [] { RecordingCoordinator::shared().stop(); };
  services.recordingElapsed = [] { return RecordingCoordinator::shared().elapsed(); };
  services.beginRecordingSelection = [](bool gif) {
    RecordingCoordinator::shared().beginSelection(gif ? RecordingFormat::gif : RecordingFormat::video, true);
  };
  SessionServices& session = SessionServices::shared();
  session.closeRecordingSelection = [] { RecordingCoordinator::shared().cancelSelection(); };
  session.openRecordingSelection = [](const ScreenInfo&) {
    RecordingCoordinator::shared().beginSelection(std::nullopt, false);
  };
  RecordingRecovery::Hooks& recovery = RecordingRecovery::hooks();
  recovery.announceRecovered = [](const CaptureEntry& entry, std::function<void()> remove, double duration) {
    RecordingCoordinator::shared().showRecoveredPrompt(entry.id, duration, std::move(remove));
  };
  recovery.confirmDelete = [](const QUuid&, std::function<void()> onConfirmed) {
    const DeleteQuestion question = DeleteQuestion::forCaptures(1, true);
    if (CaptureUI::confirm(question.title, question.message, L10n::localized(QStringLiteral("Delete"))))
      onConfirmed();
  };
}

}  // namespace pictavo
