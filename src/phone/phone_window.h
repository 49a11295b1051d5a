#pragma once

// The phone window: a phone on the cable shown live, Ctrl+S for a framed screenshot delivered like any capture,
// Ctrl+R to record. One controller at most lives, from the first show until its window closes.

#include "capture/engine/recording/media_time.h"
#include "capture/store/capture_document.h"
#include "phone/phone_recording_flow.h"
#include "phone/phone_source.h"

#include <QPointer>
#include <QWidget>

#include <variant>

class QPropertyAnimation;
class QTimer;

namespace pictavo {

class AppSettings;

// What the window reaches of the rest of the application; filled at start-up.
struct PhoneWindowServices {
  std::function<std::shared_ptr<PhoneSource>()> makeSource;
  std::function<void(QWidget*)> showWindow;
  std::function<void(const CaptureDocument&)> deliverScreenshot;
  // The thumbnail card's Edit and Copy.
  std::function<void(const QUuid&)> openCapture;
  std::function<void(const CaptureDocument&)> copyScreenshot;
  PhoneRecordingServices recording;

  static PhoneWindowServices& shared();

  // Every seam by name, for the start-up check that each is filled.
  template <class V>
  void forEachHook(V&& visit) {
    visit("makeSource", makeSource);
    visit("showWindow", showWindow);
    visit("deliverScreenshot", deliverScreenshot);
    visit("openCapture", openCapture);
    visit("copyScreenshot", copyScreenshot);
  }
};

class PhoneRecorder;
class PhoneWindowView;

class PhoneCaptureWindowController {
 public:
  struct Empty {};
  struct Connecting {};
  struct Live {};
  using State = std::variant<PhoneError, Empty, Connecting, Live>;
  struct Status {
    std::shared_ptr<PhoneSource> source;
    PhoneDevice device;
  };

  // Opens the window (made on first use) and brings it forward.
  static void show(AppSettings& settings);
  static PhoneCaptureWindowController* current();
  // The shown phone while the window is visible and live.
  std::optional<Status> status() const;
  bool isRecording() const { return recorder_ || deviceRecording_; }
  bool isFinishing() const { return finishing_; }
  // Before quitting: a running recording is stopped; `reply` hears true once it is filed.
  void finishForQuit(std::function<void(bool)> reply);

  const State& state() const { return state_; }
  QWidget* window() const;
  void takeScreenshot();
  void toggleRecording();
  void togglePause();
  void connect(const PhoneDevice& device);
  // A phone picked from the device menu by its id; the one already shown is left as it is.
  void choose(const QString& id);
  // Seconds recorded so far, pauses left out.
  double recordedSeconds() const;

  ~PhoneCaptureWindowController();

 private:
  explicit PhoneCaptureWindowController(AppSettings& settings);
  void wireWindow();
  void layoutStage();
  // Into or out of compact mode; `remember` keeps the choice for the next opening.
  void setCompact(bool compact, bool remember);
  // The compact window takes the phone's new shape, keeping its area and centre.
  void placeCompact();
  void saveFrame();
  // The window takes `target`, in 0.2 s unless motion is reduced or it is not shown.
  void setWindowFrame(const QRect& target);
  double compactAspect() const;
  // The visible frame of the screen that overlaps `rect` most; none when no screen does.
  static std::optional<QRect> visibleScreenFrame(const QRect& rect);
  // The visible frame of the window's screen, else the main screen's.
  QRect workArea() const;
  std::optional<QRect> storedFrame(bool compact) const;
  void devicesChanged();
  // The phone went away: its recording is stopped and filed, and it is let go.
  void clearDevice();
  void sourceFailed(PhoneError error);
  // How to set up an Android phone: installing adb when it is missing, else turning on USB debugging.
  void showAndroidHelp(bool needsAdb);
  void applyState(State state);
  void stopRecording(RecordingStopReason reason, std::function<void()> then = {});
  void startTick();
  void recordingTick();
  void closed();

  AppSettings& settings_;
  std::shared_ptr<PhoneSource> source_;
  std::optional<PhoneDevice> device_;
  State state_ = Empty{};
  std::shared_ptr<PhoneRecorder> recorder_;
  PhoneDeviceRecording* deviceRecording_ = nullptr;
  MediaTime deviceRecordingStart_;
  bool finishing_ = false;
  bool capturing_ = false;  // a still is being fetched for a screenshot
  std::unique_ptr<QTimer> tick_;
  std::int64_t shows_ = 0;
  QPointer<PhoneWindowView> window_;
  std::optional<CaptureDocument> lastScreenshot_;
  bool placing_ = false;
  QPointer<QPropertyAnimation> frameAnimation_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace pictavo
