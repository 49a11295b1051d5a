#pragma once

#include "assistant/server/mcp_tool_call.h"
#include "assistant/server/mcp_tool_result.h"
#include "assistant/tools/mcp_live_interactive_capture.h"
#include "capture/engine/recording/recording_models.h"
#include "phone/phone_source.h"
#include "recognition/capture_recognition_result.h"
#include "recognition/recognition_error.h"
#include "recognition/recognition_languages.h"

#include <QImage>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pictavo {

class CaptureStore;
struct CaptureDocument;

// What the phone tools reach of phone capture; empty until phone capture is part of the build.
struct MCPPhoneServices {
  struct Live {
    std::shared_ptr<PhoneSource> source;
    PhoneDevice device;
  };
  // The phone the phone window shows now, if any.
  std::function<std::optional<Live>()> livePhone;
  // A new source over every kind of phone; it discovers phones by itself once made.
  std::function<std::shared_ptr<PhoneSource>()> makePhoneSource;
  // The phone's picture inside its drawn device frame; none when it can't be drawn. Any thread.
  std::function<std::optional<QImage>(const QImage&, const PhoneDevice&, const QColor&)> framed;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("livePhone", livePhone);
    visit("makePhoneSource", makePhoneSource);
    visit("framed", framed);
  }
};

// What the toolbox does through the rest of the application. The application fills the table at start-up;
// an empty entry makes the tool that needs it answer "<tool> isn't available in this build yet.".
struct MCPToolboxActions {
  using Reply = std::function<void(const MCPToolResult&)>;
  // None when the action worked; otherwise the reason, shown to the caller.
  using Completion = std::function<void(std::optional<QString> error)>;

  std::function<void(const QString& clientName)> announceClient;
  std::function<void()> showPermissionNeeded;
  std::function<void(const CaptureDocument&, Completion)> copyToClipboard;
  std::function<void(const QUuid& id, CaptureStore&, Completion)> copyCapture;
  std::function<void(const CaptureDocument&, Completion)> pinDocument;
  std::function<bool()> pinClipboard;
  std::function<void(const CaptureDocument&)> openEditor;
  std::function<void(const QUuid& id)> openRecording;
  // None when the page opened; otherwise why not, answered as the tool's failure.
  std::function<std::optional<QString>(const QString& page)> openWindow;
  std::function<void(int seconds)> showCountdown;
  std::function<std::optional<QString>()> frontmostApp;
  std::function<std::optional<QString>()> defaultMicrophone;
  // The user's recording options, which a recording started by a tool call starts from.
  std::function<RecordingOptions()> recordingOptions;
  // Blocks; called on the recognition queue.
  std::function<Recognized<CaptureRecognitionResult>(const QImage&, const RecognitionLanguages&)> recognize;
  std::function<RecognitionLanguages()> recognitionLanguages;
  // The last area the user selected in the capture overlay, bottom-left global points.
  std::function<std::optional<QRectF>()> lastCaptureArea;

  // The screenshot session behind capture_area_interactive; incomplete until that session is part of the build.
  MCPScreenshotSession screenshotSession;
  // The scrolling capture behind scrolling_capture; incomplete until it is part of the build.
  MCPScrollingSession scrollingSession;
  MCPPhoneServices phones;

  // A whole tool whose service answers by itself.
  std::function<void(const MCPToolCall&, Reply)> videoEdit;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("announceClient", announceClient);
    visit("showPermissionNeeded", showPermissionNeeded);
    visit("copyToClipboard", copyToClipboard);
    visit("copyCapture", copyCapture);
    visit("pinDocument", pinDocument);
    visit("pinClipboard", pinClipboard);
    visit("openEditor", openEditor);
    visit("openRecording", openRecording);
    visit("openWindow", openWindow);
    visit("showCountdown", showCountdown);
    visit("frontmostApp", frontmostApp);
    visit("defaultMicrophone", defaultMicrophone);
    visit("recordingOptions", recordingOptions);
    visit("recognize", recognize);
    visit("recognitionLanguages", recognitionLanguages);
    visit("lastCaptureArea", lastCaptureArea);
    visit("videoEdit", videoEdit);
  }
};

namespace MCPToolboxText {
std::string notAvailable(std::string_view tool);
}

}  // namespace pictavo
