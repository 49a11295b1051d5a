#pragma once

#include "annotate/spoken_label_canvas.h"
#include "capture/engine/screen_capture_manager.h"
#include "capture/engine/screen_info.h"
#include "capture/session/model/capture_selection.h"
#include "foundation/actions/capture_mode.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/errors/platform_error.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

struct CaptureDocument;
namespace InstantText {
struct Feedback;
}

// What the screenshot session reaches outside itself: the screens and grabs below it, and the services a
// finished selection goes to. Defaults cover what the capture engine and delivery offer; the application
// fills the rest at start-up. An empty destination says "Not available yet".
struct SessionServices {
  static SessionServices& shared();
  // The defaults alone (tests start from these).
  static SessionServices defaults();
  // How instant text reports: the widget kit's toast, and "Show" opens the recognised-text window.
  static InstantText::Feedback instantTextFeedback();

  // screens, the pointer and grabs
  std::function<std::vector<ScreenInfo>()> screens;
  // Global model points; none when the pointer cannot be read.
  std::function<std::optional<QPointF>()> pointerLocation;
  std::function<std::optional<CursorSnapshot>(const ScreenInfo&, QPointF pointer)> cursorSnapshot;
  std::function<std::vector<DetectedWindow>(const ScreenInfo&)> visibleWindows;
  // Completions run later on the main thread.
  std::function<void(const ScreenInfo&, bool showsCursor, std::function<void(ScreenCaptureManager::ScreenResult)>)>
      grabScreen;
  std::function<void(std::uint32_t window, bool showsCursor, bool includesShadow,
                     std::function<void(ScreenCaptureManager::WindowImage)>)>
      grabWindow;
  // The window that has the keyboard focus (0: none), and giving it back once the overlay has gone: the overlay
  // takes the focus, and a window without it draws itself inactive.
  std::function<std::uint32_t()> inputFocus;
  std::function<void(std::uint32_t window)> focusWindow;
  // Calls back on the main thread when the monitors change, until the handle goes.
  std::function<std::shared_ptr<void>(std::function<void()>)> watchScreenChanges;
  // Translucent early panels need a compositing manager.
  std::function<bool()> hasCompositor;
  // An overlay panel's native window, drawn straight to the screen: no grab reads its pixels back.
  std::function<void(std::uint32_t window)> drawDirectly;
  // Whether screen pictures can leave the application's windows out; where they cannot, no overlay may wait
  // on screen for its picture.
  std::function<bool()> leavesOwnWindowsOut;
  // Modes that cannot work on this display server (window modes where no windows are listed, scrolling where
  // pictures cannot leave our windows out): the overlay leaves them out.
  std::function<std::vector<CaptureMode>()> unavailableModes;
  // Whether clicks in every window reach us, so that steps can be recorded (not on Wayland): the mode bars
  // offer Record Steps only then. Empty: they do.
  std::function<bool()> recordsSteps;

  // where outcomes go
  std::function<void(const CaptureDocument&, std::optional<AfterCapture>, const ClipboardRequest&, bool autoBeautify)>
      deliver;
  // Files the capture in the history; the completion gets the failure, none on success.
  std::function<void(const CaptureDocument&, std::function<void(std::optional<PlatformError>)>)> record;
  std::function<void(const QImage&, const QRectF& screenRect, const QUuid& documentID)> pin;
  std::function<void(const QImage&, const ClipboardRequest&)> copyText;
  std::function<void(const QImage&)> showRecognizedText;
  std::function<void(const CaptureDocument&)> openBeautify;
  std::function<void(const ScreenInfo&, const QRectF& region, const QImage& first, std::optional<AfterCapture>)>
      startScrolling;
  std::function<void()> startStepRecording;
  // The phone window; the overlay's Phone button shows only when it is there.
  std::function<void()> showPhoneCapture;
  // True when a scrolling capture runs (its panel is brought forward).
  std::function<bool()> scrollingActive;
  std::function<void()> closeRecordingSelection;
  std::function<void(const ScreenInfo&)> openRecordingSelection;
  std::function<void()> primeTextRecognition;

  // feedback
  std::function<void(const QString& title, const QString& detail, const QString& symbol, double seconds)> showToast;
  std::function<void()> hideToast;
  std::function<void(const PlatformError&)> presentError;
  // The generic capture-failed notice, or (ownWindows) the one that says our windows are in the way.
  std::function<void(bool ownWindows, std::function<void()> retry)> showCaptureFailure;
  std::function<void(const QString& feature)> notAvailable;
  // Spoken labels for each canvas; filled when the voice library is installed.
  std::function<std::unique_ptr<SpokenLabelControl>(SpokenLabelCanvas&)> spokenLabels;
  // Gets on-device speech ready as a session opens, before any canvas makes its controller.
  std::function<void()> prepareSpokenLabels;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("screens", screens);
    visit("pointerLocation", pointerLocation);
    visit("cursorSnapshot", cursorSnapshot);
    visit("visibleWindows", visibleWindows);
    visit("grabScreen", grabScreen);
    visit("grabWindow", grabWindow);
    visit("inputFocus", inputFocus);
    visit("focusWindow", focusWindow);
    visit("watchScreenChanges", watchScreenChanges);
    visit("hasCompositor", hasCompositor);
    visit("drawDirectly", drawDirectly);
    visit("leavesOwnWindowsOut", leavesOwnWindowsOut);
    visit("unavailableModes", unavailableModes);
    visit("recordsSteps", recordsSteps);
    visit("deliver", deliver);
    visit("record", record);
    visit("pin", pin);
    visit("copyText", copyText);
    visit("showRecognizedText", showRecognizedText);
    visit("openBeautify", openBeautify);
    visit("startScrolling", startScrolling);
    visit("startStepRecording", startStepRecording);
    visit("showPhoneCapture", showPhoneCapture);
    visit("scrollingActive", scrollingActive);
    visit("closeRecordingSelection", closeRecordingSelection);
    visit("openRecordingSelection", openRecordingSelection);
    visit("primeTextRecognition", primeTextRecognition);
    visit("showToast", showToast);
    visit("hideToast", hideToast);
    visit("presentError", presentError);
    visit("showCaptureFailure", showCaptureFailure);
    visit("notAvailable", notAvailable);
    visit("spokenLabels", spokenLabels);
    visit("prepareSpokenLabels", prepareSpokenLabels);
  }
};

}  // namespace pictavo
