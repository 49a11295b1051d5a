#include "app/phone_installation.h"

#include "app/app_windows.h"
#include "app/shell_services.h"
#include "assistant/tools/mcp_toolbox_actions.h"
#include "capture/delivery/capture_actions.h"
#include "capture/engine/recording/recording_writer.h"
#include "capture/store/capture_store.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/settings/app_settings.h"
#include "capture/store/recording_actions.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "imagelib/bridge/image_compressor.h"
#include "phone/combined_phone_source.h"
#include "phone/phone_bezel.h"
#include "phone/phone_window.h"
#include "recording/interface/coordinator/recording_coordinator.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_services.h"
#include "video/editor/video_editor_window_controller.h"

namespace pictavo {

void installPhoneCapture(ShellServices& services) {
  PhoneWindowServices& phone = PhoneWindowServices::shared();
  phone.makeSource = [] { return CombinedPhoneSource::makeDefault(); };
  phone.showWindow = [](QWidget* window) { WorkWindowController(window).showWindow(); };
  phone.deliverScreenshot = [](const CaptureDocument& document) {
    CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), true, CaptureStore::shared(),
                            AppSettings::shared());
  };
  phone.openCapture = [](const QUuid& id) { CaptureActions::openEditor(id, CaptureStore::shared()); };
  phone.copyScreenshot = [](const CaptureDocument& document) {
    CaptureActions::copy(document, [](std::optional<PlatformError> error) {
      if (error) return CaptureUI::present(*error);
      ImageCompressor::showCopiedToast(std::nullopt, QStringLiteral("doc.on.doc"));
    });
  };
  PhoneRecordingServices& recording = phone.recording;
  recording.file = [](const RecordingResult& result, const QString& title) -> std::expected<QUuid, StoreError> {
    const auto entry = RecordingLibraryCalls::addRecording(RecordingServices::library(), result, title, title);
    if (!entry) return std::unexpected(entry.error());
    return entry->id;
  };
  // After-recording delivery as for screen recordings, through the coordinator's own hooks.
  recording.deliver = [](const QUuid& id) {
    const AppSettings& settings = AppSettings::shared();
    const RecordingCoordinator::Hooks& hooks = RecordingCoordinator::shared().hooks;
    if (settings.recordingSavesToFolder() && hooks.saveRecording) hooks.saveRecording(id);
    if (settings.recordingCopiesToClipboard() && hooks.copyRecording) hooks.copyRecording(id);
    const auto entry = CaptureStore::shared().entry(id);
    if (!settings.recordingShowsQuickOverlay() || settings.recordingOpensEditor() || !entry) {
      if (hooks.captureCompleted) hooks.captureCompleted(id);
    } else if (hooks.presentRecording) {
      hooks.presentRecording(*entry);
    }
    if (settings.recordingOpensEditor() && hooks.openRecording) hooks.openRecording(id);
    if (hooks.warmUp) hooks.warmUp();
  };
  recording.convertToGIF = [](const std::filesystem::path& movie,
                              std::function<void(std::expected<std::filesystem::path, QString>)> done) {
    const auto& makeGIF = RecordingHooks::makeGIF();
    if (!makeGIF) return done(std::unexpected(L10n::notAvailable(L10n::localized(QStringLiteral("Save as GIF")))));
    makeGIF(movie, RecordingLibrary::defaultVideoEdit(),
            [done](std::expected<std::filesystem::path, PlatformError> gif) {
              if (!gif) return done(std::unexpected(gif.error().message()));
              done(*gif);
            });
  };
  recording.openRecording = [](const QUuid& id) { RecordingActions::openInEditor(id, CaptureStore::shared()); };
  recording.defaultLook = [] { return VideoEditorWindowController::defaultLook(AppSettings::shared()); };
  recording.showNotice = [](const Notice& notice) { NoticeCenter::shared().show(notice); };
  recording.showToast = [](const QString& title, const QString& detail, const QString& symbol, double seconds) {
    Toast::show(title, detail, symbol, seconds);
  };
  services.showPhoneCapture = [] { PhoneCaptureWindowController::show(AppSettings::shared()); };
  // A phone recording holds back the encoder's warm-up (and the editor's, which asks the same question).
  RecordingWriter::phoneIsRecording() = [] {
    const PhoneCaptureWindowController* window = PhoneCaptureWindowController::current();
    return window && window->isRecording();
  };
}

void finishPhoneForQuit(std::function<void(bool)> reply) {
  PhoneCaptureWindowController* controller = PhoneCaptureWindowController::current();
  if (!controller) return reply(true);
  controller->finishForQuit(std::move(reply));
}

MCPPhoneServices phoneAssistantServices() {
  MCPPhoneServices phones;
  phones.livePhone = []() -> std::optional<MCPPhoneServices::Live> {
    const PhoneCaptureWindowController* controller = PhoneCaptureWindowController::current();
    const auto status = controller ? controller->status() : std::nullopt;
    if (!status) return std::nullopt;
    return MCPPhoneServices::Live{status->source, status->device};
  };
  phones.makePhoneSource = []() -> std::shared_ptr<PhoneSource> { return CombinedPhoneSource::makeDefault(); };
  phones.framed = [](const QImage& image, const PhoneDevice& device, const QColor& color) -> std::optional<QImage> {
    PhoneFrameColor frame = PhoneFrameColor::graphite;
    for (PhoneFrameColor candidate : {PhoneFrameColor::silver, PhoneFrameColor::gold}) {
      if (phoneFrameColorValue(candidate) == color) frame = candidate;
    }
    QImage framed = PhoneScreenshot::render(image, device, true, frame);
    if (framed.isNull()) return std::nullopt;
    return framed;
  };
  return phones;
}

}  // namespace pictavo
