#pragma once

// A screenshot session over a fake display, manual timers, a fake keyboard grab and recording services.

#include "capture/engine/capture_platform.h"
#include "capture/session/keyboard_grab.h"
#include "capture/session/model/session_settings_fixture.h"
#include "capture/session/overlay_panel.h"
#include "capture/session/screenshot_coordinator.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "capture/store/capture_document.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/display/fake_display_server.h"

#include <QCoreApplication>

#include <atomic>
#include <memory>

namespace pictavo {

class SessionFixture : public SessionSettingsFixture {
 protected:
  struct Grab {
    ScreenInfo screen;
    std::function<void(ScreenCaptureManager::ScreenResult)> completion;
  };
  struct Failure {
    bool ownWindows;
    std::function<void()> retry;
  };
  struct Delivery {
    CaptureDocument document;
    std::optional<AfterCapture> then;
    bool autoBeautify;
  };

  SessionFixture()
      : keyboard_(KeyboardGrab::Backend{[this](std::uint32_t) { return refusals_-- <= 0; }, [this] { ++ungrabs_; }},
                  std::chrono::hours(1)) {
    MainTimers::setShared(&timers_);
    display_->setMonitors({{1, QStringLiteral("A"), QRect(0, 0, 1920, 1080), true}});
    CapturePlatform::install(display_);
    services_ = SessionServices::defaults();
    services_.pointerLocation = [this] { return pointer_; };
    services_.cursorSnapshot = {};
    services_.visibleWindows = [](const ScreenInfo&) { return std::vector<DetectedWindow>{}; };
    services_.grabScreen = [this](const ScreenInfo& screen, bool, std::function<void(ScreenCaptureManager::ScreenResult)> done) {
      grabs_.push_back({screen, std::move(done)});
    };
    services_.grabWindow = [this](std::uint32_t, bool cursor, bool, std::function<void(ScreenCaptureManager::WindowImage)> done) {
      windowGrabs_.push_back(std::move(done));
      windowGrabCursors_.push_back(cursor);
    };
    services_.inputFocus = [this] { return focused_; };
    services_.focusWindow = [this](std::uint32_t window) { focusedBack_.push_back({window, windowGrabs_.size()}); };
    services_.hasCompositor = [] { return true; };
    services_.closeRecordingSelection = {};
    services_.scrollingActive = {};
    services_.primeTextRecognition = {};
    services_.showToast = [this](const QString& title, const QString&, const QString&, double) { toasts_.push_back(title); };
    services_.hideToast = [this] { ++toastHides_; };
    services_.presentError = [this](const PlatformError& error) { errors_.push_back(error.message()); };
    services_.showCaptureFailure = [this](bool own, std::function<void()> retry) { failures_.push_back({own, retry}); };
    services_.notAvailable = [this](const QString& feature) { unavailable_.push_back(feature); };
    services_.deliver = [this](const CaptureDocument& d, std::optional<AfterCapture> then, const ClipboardRequest&, bool b) {
      delivered_.push_back({d, then, b});
    };
    services_.record = [this](const CaptureDocument& d, std::function<void(std::optional<PlatformError>)> done) {
      recorded_.push_back(d);
      done(std::nullopt);
    };
    services_.pin = [this](const QImage&, const QRectF&, const QUuid& id) { pinned_.push_back(id); };
    services_.copyText = [this](const QImage&, const ClipboardRequest&) { ++textCopies_; };
    services_.showRecognizedText = [this](const QImage&) { ++textWindows_; };
    services_.openBeautify = [this](const CaptureDocument& d) { beautified_.push_back(d); };
    services_.startScrolling = {};
    services_.startStepRecording = {};
    services_.openRecordingSelection = {};
    coordinator_ = std::make_unique<ScreenshotCoordinator>(settings_, services_, &keyboard_);
  }

  ~SessionFixture() override {
    coordinator_.reset();
    drain();
    MainTimers::setShared(nullptr);
    CapturePlatform::install(nullptr);
  }

  void twoMonitors() {
    display_->setMonitors({{1, QStringLiteral("A"), QRect(0, 0, 1920, 1080), true},
                           {2, QStringLiteral("B"), QRect(1920, 0, 1920, 1080), false}});
  }

  static QImage picture(QSize size = {1920, 1080}, QColor colour = Qt::darkCyan) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
  }

  void completeGrab(std::size_t index, ScreenCaptureManager::ScreenResult result = picture()) {
    ASSERT_LT(index, grabs_.size());
    grabs_[index].completion(std::move(result));
  }

  // Runs posted work, including panels retired after a tear-down and deferred deletes.
  static void drain() {
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  ScreenshotCanvasModel& canvas(std::size_t index = 0) { return coordinator_->panels().at(index)->canvas()->model(); }

  // A frozen session on every monitor, its pictures in.
  void openSession(CaptureMode mode = CaptureMode::area) {
    const std::size_t first = grabs_.size();
    coordinator_->begin(mode, true);
    for (std::size_t i = first; i < grabs_.size(); ++i) completeGrab(i);
  }

  ManualMainTimers timers_;
  std::shared_ptr<display::FakeDisplayServer> display_ = std::make_shared<display::FakeDisplayServer>(QSize(3840, 1080));
  SessionServices services_;
  int refusals_ = 0;
  std::atomic<int> ungrabs_{0};
  KeyboardGrab keyboard_;
  std::unique_ptr<ScreenshotCoordinator> coordinator_;
  std::optional<QPointF> pointer_ = QPointF(500, 500);
  std::vector<Grab> grabs_;
  std::vector<std::function<void(ScreenCaptureManager::WindowImage)>> windowGrabs_;
  std::vector<bool> windowGrabCursors_;
  // The window holding the keyboard focus, and each window given it back with the window grabs asked before.
  std::uint32_t focused_ = 0;
  std::vector<std::pair<std::uint32_t, std::size_t>> focusedBack_;
  std::vector<QString> toasts_;
  int toastHides_ = 0;
  std::vector<QString> errors_;
  std::vector<Failure> failures_;
  std::vector<QString> unavailable_;
  std::vector<Delivery> delivered_;
  std::vector<CaptureDocument> recorded_;
  std::vector<QUuid> pinned_;
  int textCopies_ = 0;
  int textWindows_ = 0;
  std::vector<CaptureDocument> beautified_;
};

}  // namespace pictavo
