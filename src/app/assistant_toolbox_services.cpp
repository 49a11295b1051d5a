#include "app/assistant_toolbox_services.h"

#include "app/recording_session_launch.h"
#include "app/phone_installation.h"
#include "app/scrolling_installation.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "assistant/server/mcp_service.h"
#include "assistant/tools/mcp_client_notice.h"
#include "assistant/tools/mcp_live_capture_source.h"
#include "assistant/tools/mcp_live_interactive_capture.h"
#include "assistant/tools/mcp_toolbox.h"
#include "capture/delivery/capture_actions.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/session/model/capture_options.h"
#include "capture/session/screenshot_coordinator.h"
#include "capture/store/capture_store.h"
#include "capture/store/pasted_image.h"
#include "capture/store/recording_actions.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/toast.h"
#include "assistant/video/video_edit_json.h"
#include "recognition/capture_recognition.h"
#include "recording/interface/recording_devices.h"
#include "recording/session/recording_settings.h"

#include <QClipboard>
#include <QGuiApplication>

namespace pictavo {

namespace {

CaptureActions::Completion toPlatformCompletion(MCPToolboxActions::Completion completion) {
  return [completion = std::move(completion)](std::optional<PlatformError> error) {
    completion(error ? std::optional<QString>(error->message()) : std::nullopt);
  };
}

}  // namespace

MCPToolboxActions assistantToolboxActions(ShellServices& services) {
  MCPToolboxActions actions;
  actions.announceClient = [](const QString& name) {
    MCPClientNotice::showAssistantClientNotice(name, [] {
      ShellServices::shared().showSettings(QStringLiteral("settings.section.automation"));
    });
  };
  actions.copyToClipboard = [](const CaptureDocument& document, MCPToolboxActions::Completion completion) {
    CaptureActions::copy(document, toPlatformCompletion(std::move(completion)));
  };
  actions.copyCapture = [](const QUuid& id, CaptureStore& store, MCPToolboxActions::Completion completion) {
    CaptureActions::copy(id, store, toPlatformCompletion(std::move(completion)));
  };
  actions.pinDocument = [](const CaptureDocument& document, MCPToolboxActions::Completion completion) {
    CaptureActions::pin(document, toPlatformCompletion(std::move(completion)));
  };
  if (services.pinClipboard) {
    actions.pinClipboard = [] {
      if (!PastedImage::read(QGuiApplication::clipboard())) return false;
      if (const auto& pin = ShellServices::shared().pinClipboard) pin();
      return true;
    };
  }
  if (services.openEditor) {
    // The document the toolbox read is the one opened: a screenshot whose project is gone opens from its picture.
    actions.openEditor = [](const CaptureDocument& document) {
      if (const auto& open = DeliveryHooks::shared().openEditor) open(document);
    };
  }
  actions.openRecording = [](const QUuid& id) { RecordingActions::openInEditor(id, CaptureStore::shared()); };
  if (services.showMainWindow) {
    actions.openWindow = [](const QString& page) -> std::optional<QString> {
      ShellServices& shell = ShellServices::shared();
      if (page == QLatin1String("settings")) {
        shell.showSettings(QStringLiteral("settings.section.general"));
        return std::nullopt;
      }
      shell.showMainWindow(page == QLatin1String("history") ? MainPage::library : MainPage::home);
      return std::nullopt;
    };
  }
  actions.showCountdown = [](int seconds) {
    Toast::show(L10n::localized(QStringLiteral("Capturing in %d s"), {seconds}), std::nullopt, QStringLiteral("timer"), 0.95);
  };
  actions.frontmostApp = [] { return MCPLiveCaptureSource::frontmostApp(); };
  actions.showPermissionNeeded = [] { CaptureUI::showScreenRecordingNotice(true); };
  actions.recognize = [](const QImage& image, const RecognitionLanguages& languages) {
    return CaptureRecognition::recognize(image, languages);
  };
  actions.recognitionLanguages = [] { return RecognitionLanguages::automatic(); };
  actions.lastCaptureArea = [] { return CaptureOptions(AppSettings::shared()).lastCaptureArea(); };
  actions.recordingOptions = [] { return RecordingSettings::recordingOptions(AppSettings::shared()); };
  // The first input the sound server listed; the listing runs at launch, off the main thread.
  actions.defaultMicrophone = []() -> std::optional<QString> {
    const auto devices = RecordingDevices::snapshot();
    if (!devices || devices->microphones.empty()) return std::nullopt;
    return devices->microphones.front().id;
  };
  MCPScreenshotSession& session = actions.screenshotSession;
  session.isCapturing = [] { return ScreenshotCoordinator::shared().isCapturing(); };
  session.hasCountdown = [] { return ScreenshotCoordinator::shared().isCountingDown(); };
  session.isOverlayOpen = [] { return ScreenshotCoordinator::shared().isActive(); };
  session.startArea = [](bool copyToClipboard, double delay) {
    ScreenshotCoordinator::shared().start(CaptureMode::area,
                                          copyToClipboard ? std::optional(AfterCapture::copy) : std::nullopt, delay);
  };
  session.cancelCountdown = [] { ScreenshotCoordinator::shared().cancelCountdown(); };
  session.cancelOverlay = [] { ScreenshotCoordinator::shared().canvasDidCancel(); };
  if (services.recordingBusy) session.recordingBusy = services.recordingBusy;
  actions.scrollingSession = scrollingAssistantSession();
  actions.phones = phoneAssistantServices();
  actions.videoEdit = [](const MCPToolCall& call, MCPToolboxActions::Reply reply) {
    VideoEditJSON(CaptureStore::shared()).perform(call, std::move(reply));
  };
  return actions;
}

void installAssistantToolbox(ShellServices& services) {
  ShellServices* shell = &services;
  MCPService::shared().setToolboxFactory([shell]() -> std::unique_ptr<MCPRequestHandler> {
    static MCPLiveCaptureSource source;
    static std::unique_ptr<MCPLiveInteractiveCapture> interactive;
    MCPToolboxActions actions = assistantToolboxActions(*shell);
    if (actions.screenshotSession.isComplete()) {
      interactive = std::make_unique<MCPLiveInteractiveCapture>(actions.screenshotSession, nullptr, actions.scrollingSession);
    }
    return std::make_unique<MCPToolbox>(AppSettings::shared(), CaptureStore::shared(), source, &recordingMCPRecorder(),
                                        interactive.get(), std::move(actions));
  });
}

}  // namespace pictavo
