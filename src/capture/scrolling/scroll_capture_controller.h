#pragma once

#include "capture/engine/screen_info.h"
#include "capture/scrolling/scroll_stitch_worker.h"
#include "foundation/actions/capture_mode.h"
#include "foundation/errors/platform_error.h"
#include "foundation/widgets/timing/main_timers.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QBoxLayout;
class QLabel;
class QScrollArea;

namespace pictavo {

struct CaptureDocument;
class Label;
class ProgressLine;
class RecHUDSurface;
class RecPillButton;
class ScrollFrameListView;
class ScrollHUDPanel;
class ScrollHUDRootView;
class ScrollMaskView;
class ScrollMaskWindow;
class ScrollPreviewView;
class ScrollStatusChip;

// Runs one scrolling capture from its first frame to the delivered long picture: a heads-up panel beside the
// area and a mask over the rest of the screen, a frame grabbed whenever the user (button, Space, scrolling by
// hand) or automatic scrolling asks, every frame stitched on the worker, and the result delivered like any
// screenshot. One for the application, main thread only.
class ScrollCaptureController : public QObject {
 public:
  // One on-screen window, for the check that names a window covering the area.
  struct ListedWindow {
    std::int32_t pid = 0;
    int layer = 0;
    double alpha = 1;
    QString owner;
    QRectF bounds;  // model points
    bool operator==(const ListedWindow&) const = default;
  };

  // A scroll of the user's inside or outside the area, as the session's wheel reports it.
  struct WheelEvent {
    QPointF at;             // model points
    double dx = 0, dy = 0;  // positive: content moves down or right (scrolling back)
    bool precise = false;   // pixel deltas (touchpads); line-based wheels count ten times
    bool momentumBegan = false, momentumEnded = false, began = false;
  };

  // What the controller reaches outside itself; the application installs the real ones, tests fakes.
  struct Platform {
    // The pixels of `region` (the screen's own bottom-left points) without the pointer and without this
    // application's windows; none when that failed.
    std::function<void(const ScreenInfo&, const QRectF& region, std::function<void(std::optional<QImage>)>)> grab;
    std::function<bool()> canPostEvents;
    // Posts `clicks` wheel clicks at a model point, moving the content up (vertical) or left; false when
    // nothing could be posted.
    std::function<bool(QPointF at, ScrollAxis axis, int clicks)> postScroll;
    // The session's wheel; the subscription lasts while the returned handle lives.
    std::function<std::shared_ptr<void>(std::function<void(const WheelEvent&)>)> watchWheel;
    std::function<std::shared_ptr<void>(std::function<void()>)> watchScreens;
    std::function<std::vector<ScreenInfo>()> screens;
    std::function<std::vector<ListedWindow>()> listedWindows;
    // Files the document; `done` runs once it is in the history (or failed).
    std::function<void(const CaptureDocument&, std::optional<AfterCapture>, std::function<void()> done)> deliver;
    std::function<bool(const QString& title, const QString& message, const QString& confirmTitle)> confirm;
    std::function<void()> showEventPermissionNotice;
    std::function<void(const PlatformError&)> presentError;

    // Every seam by name, for the start-up check that each is filled.
    template <class V>
    void forEachHook(V&& visit) const {
      visit("grab", grab);
      visit("canPostEvents", canPostEvents);
      visit("postScroll", postScroll);
      visit("watchWheel", watchWheel);
      visit("watchScreens", watchScreens);
      visit("screens", screens);
      visit("listedWindows", listedWindows);
      visit("deliver", deliver);
      visit("confirm", confirm);
      visit("showEventPermissionNotice", showEventPermissionNotice);
      visit("presentError", presentError);
    }
  };

  enum class ProblemKind { noMatch, lowOverlap, limit, sizeChanged, captureFailed };
  struct Problem {
    ProblemKind kind;
    int frame = 0;
    int percent = 0;
    bool operator==(const Problem&) const = default;
  };

  // The real platform (X11 grabs and XTest wheels) unless one was installed first.
  static ScrollCaptureController& shared();
  static void setPlatform(Platform platform);
  const Platform& platform() const { return platform_; }
  explicit ScrollCaptureController(Platform platform);
  ~ScrollCaptureController() override;

  void start(const ScreenInfo& screen, const QRectF& region, const QImage& first, std::optional<AfterCapture> then,
             std::optional<ScrollAxis> axis = std::nullopt);
  bool isActive() const { return stitched_.has_value() && screen_.has_value(); }
  bool isWorking() const { return automatic_ || finishWhenIdle_; }
  // The warning card's sentence for the running capture's problem; empty without one.
  QString problemText() const;
  void startAutoScroll();
  void finishCapture() { finish(); }
  void bringToFront();
  // Answers true once a running capture has been delivered (filed in the history) or discarded.
  void prepareToQuit(std::function<void(bool)> reply);

  // HUD actions.
  void toggleAuto();
  void addFrame() { captureFrame(1.5); }
  void retake();
  void showOverlapField();
  void applyOverlap();
  void finish();
  void cancel();

  // The covering-window check: the owner of another process's window over `region` (model points), if any.
  static std::vector<ListedWindow> listedWindows();
  static std::optional<QString> coveringWindow(const std::vector<ListedWindow>& windows, const QRectF& region,
                                               std::int32_t excluding);
  // The wheel distance of one automatic step in points: half the area, truncated, negative (content up/left).
  static int autoScrollDistance(const QRectF& region, ScrollAxis axis);
  // Where the panel goes (top-left points): beside the area, its top level with the area's, inside `visible`.
  static QRectF hudFrame(const QRectF& visible, const QRectF& area);

  // For tests and the pictures.
  const std::optional<Problem>& problem() const { return problem_; }
  const std::optional<ScrollStitchState>& stitched() const { return stitched_; }
  bool automatic() const { return automatic_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& note() const { return note_; }
  ScrollHUDPanel* panel() const { return panel_; }
  ScrollMaskView* maskView() const { return maskView_; }
  ScrollMaskWindow* maskWindow() const { return mask_; }
  std::optional<ScrollAxis> motionAxis() const;
  std::optional<ScrollAxis> displayAxis() const;
  void wheelMoved(const WheelEvent& event);
  void screensChanged();

 private:
  struct Motion {
    double horizontal = 0, vertical = 0, down = 0, right = 0;
    std::optional<double> lastEvent;
    bool coasting = false;
  };
  using Operation = ScrollStitchWorker::Operation;

  void buildHUD();
  void placeHUD();
  void setShowsStrip(bool shows);
  void refresh();
  void refreshWarning();
  void refreshButtons();
  void refreshMask();
  void captureFrame(double maxWait);
  void grab(QUuid generation, double deadline);
  void frameCaptured(QUuid generation, std::optional<QImage> image, std::optional<ScrollAxis> scrolled);
  void submit(Operation operation);
  void handle(const ScrollStitchWorker::Result& result, const Operation& operation);
  void report(Problem problem);
  void closeOverlapRow();
  void reset();
  void deliver(const QImage& image, QSizeF size, int frameCount, std::optional<AfterCapture> then,
               std::vector<std::function<void(bool)>> waiters);
  void autoStep();
  void followScroll();
  void after(double seconds, std::function<void()> work);
  double now() const;
  std::optional<ScrollAxis> motionDirection() const;
  int frameLength() const;
  QRectF globalRegion() const;
  void learnClickShift(const ScrollStitchWorker::Result& result);

  Platform platform_;
  // Session.
  std::optional<ScreenInfo> screen_;
  QRectF region_;
  std::shared_ptr<void> screenObserver_;
  std::shared_ptr<ScrollStitchWorker> worker_;
  std::optional<ScrollStitchState> stitched_;
  QImage thumbnail_;
  QUuid generation_ = QUuid::createUuid();
  bool busy_ = false;
  std::optional<int> busyFrame_;
  int stitchesInFlight_ = 0;
  bool automatic_ = false;
  bool paused_ = false;
  bool reachedEnd_ = false;
  int duplicates_ = 0;
  std::optional<Problem> problem_;
  QImage failedFrame_;
  std::optional<QString> coveredBy_;
  bool editingOverlap_ = false;
  std::optional<QString> note_;
  std::optional<AfterCapture> then_;
  bool finishWhenIdle_ = false;
  std::vector<std::function<void(bool)>> quitWaiters_;
  QUuid autoStep_ = QUuid::createUuid();
  bool scrolledSinceFrame_ = false;
  Motion motion_;
  std::shared_ptr<void> scrollMonitor_;
  ScrollAxis autoAxis_ = ScrollAxis::vertical;
  std::optional<ScrollAxis> failedScrolled_;
  bool personScrolled_ = false;
  QUuid followStep_ = QUuid::createUuid();
  // Wheel clicks of the automatic step in flight, and the longest shift a click was seen to give.
  int clicksPosted_ = 0;
  std::optional<double> pixelsPerClick_;
  // Deliveries still being filed; quitting waits for them.
  int deliveriesInFlight_ = 0;

  // HUD, made once.
  ScrollHUDPanel* panel_ = nullptr;
  ScrollMaskView* maskView_ = nullptr;
  ScrollMaskWindow* mask_ = nullptr;
  ScrollHUDRootView* root_ = nullptr;
  Label* titleLabel_ = nullptr;
  ScrollStatusChip* statusChip_ = nullptr;
  ScrollPreviewView* preview_ = nullptr;
  ScrollPreviewView* strip_ = nullptr;
  bool showsStrip_ = false;
  QWidget* column_ = nullptr;
  QBoxLayout* middleRow_ = nullptr;
  ScrollFrameListView* frames_ = nullptr;
  QScrollArea* frameScroll_ = nullptr;
  RecHUDSurface* warning_ = nullptr;
  Label* warningText_ = nullptr;
  QWidget* warningButtons_ = nullptr;
  QBoxLayout* warningButtonsLayout_ = nullptr;
  RecPillButton* retakeButton_ = nullptr;
  RecPillButton* overlapButton_ = nullptr;
  QWidget* overlapRow_ = nullptr;
  QLineEdit* overlapField_ = nullptr;
  RecPillButton* overlapApply_ = nullptr;
  Label* noteLabel_ = nullptr;
  Label* sizeLabel_ = nullptr;
  Label* limitLabel_ = nullptr;
  ProgressLine* progress_ = nullptr;
  RecPillButton* autoButton_ = nullptr;
  RecPillButton* addButton_ = nullptr;
  RecPillButton* cancelButton_ = nullptr;
  RecPillButton* finishButton_ = nullptr;

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictavo
