#include "app/phone_installation.h"

#include "app/app_windows.h"
#include "app/shell_services.h"
#include "assistant/tools/mcp_toolbox_actions.h"
#include "capture/delivery/capture_actions.h"
#include "capture/delivery/quickpanel/quick_capture_panel.h"
#include "capture/store/capture_store.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "phone/combined_phone_source.h"
#include "phone/phone_bezel.h"
#include "phone/phone_window.h"
#include "recording/session/recording_services.h"

namespace pictavo {

void installPhoneCapture(ShellServices& services) {
  PhoneWindowServices& phone = PhoneWindowServices::shared();
  phone.makeSource = [] { return CombinedPhoneSource::makeDefault(); };
  phone.showWindow = [](QWidget* window) { WorkWindowController(window).showWindow(); };
  phone.deliverScreenshot = [](const CaptureDocument& document) {
    CaptureActions::deliver(document, std::nullopt, ClipboardRequest::begin(), true, CaptureStore::shared(),
                            AppSettings::shared());
  };
  phone.fileRecording = [](const RecordingLibrary::Recording& recording,
                           const QString& title) -> std::optional<QString> {
    const auto entry = RecordingServices::library().addRecording(recording, title, title);
    if (!entry) return entry.error().message();
    if (AppSettings::shared().recordingShowsQuickOverlay()) QuickCapturePanel::shared().show(*entry);
    return std::nullopt;
  };
  phone.showNotice = [](const QString& title, const QString& message) {
    Notice notice;
    notice.style = Notice::Style::warning;
    notice.title = title;
    notice.message = message;
    notice.key = QStringLiteral("phone.recording.failed");
    NoticeCenter::shared().show(notice);
  };
  services.showPhoneCapture = [] { PhoneCaptureWindowController::show(AppSettings::shared()); };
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
