#pragma once

#include "capture/engine/own_windows_aside.h"
#include "capture/engine/screen_capture_manager.h"
#include "capture/engine/screen_info.h"
#include "capture/session/model/screenshot_canvas_delegate.h"
#include "capture/session/session_outcome.h"
#include "capture/session/session_services.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/timing/main_timers.h"

#include <QPointer>

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class KeyboardGrab;
class OverlayPanel;
class ScreenshotCanvasView;

// One screenshot session at a time: from an action's request, through one overlay panel per monitor showing
// its frozen picture, to the moment the overlay is gone and the selection is on its way. Main thread only.
class ScreenshotCoordinator final : public ScreenshotCanvasDelegate {
 public:
  enum class FailureResponse { dropDisplay, retryWithoutEarlyOverlay, giveUp };
  using InsertionCompletion = std::function<void(std::expected<std::optional<CaptureDocument>, CaptureError>)>;

  static constexpr std::chrono::seconds spareLifetime{120};
  static constexpr std::chrono::milliseconds countdownTick{1000};
  static constexpr double countdownToastSeconds = 0.95;
  static constexpr std::chrono::milliseconds liveGrabPause{100};

  static ScreenshotCoordinator& shared();
  ScreenshotCoordinator(AppSettings& settings, SessionServices& services, KeyboardGrab* keyboard = nullptr);
  ~ScreenshotCoordinator() override;
  ScreenshotCoordinator(const ScreenshotCoordinator&) = delete;
  ScreenshotCoordinator& operator=(const ScreenshotCoordinator&) = delete;

  bool isCapturing() const { return isCapturing_; }
  bool isActive() const { return !panels_.empty(); }
  bool isCountingDown() const { return delayTimer_.isPending(); }

  void start(CaptureMode mode, std::optional<AfterCapture> then, double delay);
  void cancelCountdown();
  void begin(CaptureMode mode, bool earlyOverlay);
  bool captureForInsertion(InsertionCompletion completion);
  void capturePreviousArea(std::optional<AfterCapture> then, double delay);
  void tearDown(bool keepingInsertion);
  void switchToRecording();
  void warmUp();
  // The time between two steps of the warm-up.
  static constexpr std::chrono::milliseconds warmUpStepGap{100};

  // The screen under a global point: containing it, else within a point of it, else the first (the main one).
  static std::optional<ScreenInfo> screen(QPointF at, const std::vector<ScreenInfo>& screens);
  // Which way a failed or mismatched grab goes; `matters`: the pointer's screen, or its panel is in use.
  static FailureResponse failureResponse(bool matters, bool hasEarlyPanel, bool grabFailed);
  // Seconds of a self-timer: the delay rounded up.
  static int countdownSeconds(double delay);

  // The panel pool.
  // A panel for `screen` whose native window is made and drawn directly.
  OverlayPanel* newPanel(const ScreenInfo& screen, bool seeThrough);
  OverlayPanel* takeSpare(const ScreenInfo& screen);
  // A screen's model frame in Qt's logical coordinates, below the current primary screen.
  QRect logicalFrame(const QRectF& frame) const;
  void recyclePanel(OverlayPanel* panel);
  void retirePanel(OverlayPanel* panel);
  void expireSpares();
  // Runs the warm-up's steps from `next` on, one a step gap apart, while no session since `session` has begun.
  void warmUpStep(std::shared_ptr<const std::vector<std::function<void()>>> steps, std::size_t next, int session);
  // Drives a hidden canvas once so the first session pays no first-drag costs.
  void rehearsePointerLater(int session);

  void dispatch(const Outcome& outcome, bool allowsAutoBeautify);

  // ScreenshotCanvasDelegate
  void canvasDidCancel() override;
  void canvasDidFinish(const CaptureSelection& selection) override;
  void canvasDidRequestSave(const CaptureSelection& selection) override;
  void canvasDidRequestPin(const CaptureSelection& selection, const QRectF& screenRect) override;
  void canvasDidRequestText(const CaptureSelection& selection) override;
  void canvasDidRequestBeautify(const CaptureSelection& selection) override;
  void canvasDidRequestScrolling(const QRectF& region, const QImage& first) override;
  void canvasDidPickWindow(const DetectedWindow& window) override;
  void canvasDidRequestDelay(CaptureMode mode, double seconds) override;
  void canvasDidRequestStepRecording() override;
  void canvasDidRequestPhone() override;
  bool canvasShouldBecomeActive(ScreenshotCanvasModel& canvas) override;
  void canvasPointerDidEnter(ScreenshotCanvasModel& canvas) override;
  void canvasDidChangeMode(ScreenshotCanvasModel& canvas, CaptureMode mode) override;
  void canvasNeedsLiveImage(ScreenshotCanvasModel& canvas, bool hidingOverlay) override;

  // What the session holds, for the application's checks and tests.
  const std::vector<OverlayPanel*>& panels() const { return panels_; }
  OverlayPanel* activeWindow() const { return activeWindow_; }
  std::optional<ScreenInfo> overlayScreen() const { return overlayScreen_; }
  int session() const { return session_; }
  CaptureMode mode() const { return mode_; }
  std::optional<AfterCapture> pendingThen() const { return pendingThen_; }
  const std::vector<OverlayPanel*>& spares() const { return spares_; }
  struct Dormant {
    OverlayPanel* panel;
    QRectF frame;
  };
  const std::vector<Dormant>& dormant() const { return dormant_; }
  ScreenshotCanvasView* canvasOf(OverlayPanel* panel) const;

 private:
  struct PendingGrab;
  struct Display {
    ScreenInfo screen;
  };

  void runCountdown(int seconds, std::function<void()> done);
  bool passesGate();
  void beginFullScreen(const ScreenInfo& screen);
  void openLiveOverlay(const ScreenInfo& screen, bool isPointerScreen, std::optional<QPointF> pointer);
  void requestFrozenScreen(const ScreenInfo& screen, bool isPointerScreen, std::optional<QPointF> pointer,
                           bool earlyOverlay);
  OverlayPanel* makeOverlayPanel(const ScreenInfo& screen, const std::vector<DetectedWindow>& windows,
                                 std::optional<CursorSnapshot> cursor, bool isPointerScreen,
                                 std::optional<QImage> image);
  void grabCompleted(const std::shared_ptr<PendingGrab>& pending, ScreenCaptureManager::ScreenResult result);
  // The overlay learned where the pointer is, which the window system told wrong when the session began
  // (XWayland under sway): the arrow the pictures show moves there.
  void pointerPlaceLearned();
  void showPanel(OverlayPanel* panel);
  // The overlay never got the keyboard: without its keys the session could not even be cancelled.
  void keyboardRefused();
  void dropDisplay(OverlayPanel* panel);
  void makeActive(OverlayPanel* panel);
  OverlayPanel* panelOf(const ScreenshotCanvasModel& canvas) const;
  void screensChanged();
  void retryNewSession(CaptureMode mode);
  void grabPreviousArea();
  bool takeInsertion(const CaptureSelection& selection);
  void failed(bool ownWindows, std::function<void()> retry);
  void presentError(const PlatformError& error);
  void unavailable(const char* feature);
  void finishArea(const CaptureSelection& selection, std::optional<AfterCapture> then, bool marksDocument,
                  bool allowsAutoBeautify);
  void finishWindowSelection(const CaptureSelection& selection, std::optional<AfterCapture> then,
                             bool marksDocument, bool allowsAutoBeautify);
  // The live grab of a picked window, taken once the window looks again as `seen` (its cut of the frozen
  // picture, may be null) showed it, or at the settle limit: the focus the overlay took goes back first.
  void grabAsSeen(std::uint32_t window, const QImage& seen, bool showsCursor, bool shadow,
                  std::function<void(ScreenCaptureManager::WindowImage)> completion);
  void renderThen(const CaptureDocument& document, std::function<void(QImage)> done);
  std::vector<QRectF> currentFrames() const;
  ScreenshotCanvasModel* activeCanvas() const;

  AppSettings& settings_;
  SessionServices& services_;
  KeyboardGrab* keyboard_;
  // Our windows set aside for the screens' pictures stay off while the overlay stands.
  std::unique_ptr<OwnWindowsAside::Hold> asideHold_;

  OverlayPanel* activeWindow_ = nullptr;
  std::vector<OverlayPanel*> panels_;
  std::map<OverlayPanel*, Display> panelDisplays_;
  int session_ = 0;
  std::vector<OverlayPanel*> spares_;
  // Panels of an ended session waiting to be retired.
  std::vector<OverlayPanel*> retiring_;
  std::vector<Dormant> dormant_;
  MainTimers::Handle spareTimer_;
  std::optional<ScreenInfo> overlayScreen_;
  std::shared_ptr<void> screenObserver_;
  bool isCapturing_ = false;
  // Where the pointer was said to be when the arrow's picture was taken, until an overlay learns the true place.
  std::optional<QPointF> cursorTakenAt_;
  CaptureMode mode_ = CaptureMode::area;
  std::optional<AfterCapture> pendingThen_;
  MainTimers::Handle delayTimer_;
  InsertionCompletion insertion_;
  std::optional<int> liveCaptureSession_;
  bool compositor_ = false;
  // Who had the keyboard focus before the overlay took it; 0 when nobody did or it went back.
  std::uint32_t focusBefore_ = 0;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace pictavo
