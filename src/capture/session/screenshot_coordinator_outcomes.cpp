// What each finishing request of a canvas does, the one-shot grabs that need no overlay, and where each
// outcome goes.
#include "annotate/beautify_style.h"
#include "capture/session/model/capture_options.h"
#include "capture/session/model/previous_area.h"
#include "capture/session/model/screenshot_canvas_model.h"
#include "capture/session/model/selection_cut.h"
#include "capture/session/model/window_capture.h"
#include "capture/session/screenshot_coordinator.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "capture/store/capture_work.h"
#include "capture/store/step_timeline.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/timing/main_timers.h"

namespace pictavo {
namespace {

QString outcomeText(const char* english) { return L10n::localized(QString::fromUtf8(english)); }

// A picked window given the focus back draws itself active again within a few frames; it is looked at this
// often, and this many times at most, before its grab is taken as it is.
constexpr std::chrono::milliseconds settleInterval{30};
constexpr int settleLooks = 20;

struct SettlingGrab {
  SessionServices* services = nullptr;
  std::uint32_t window = 0;
  QImage seen;
  bool showsCursor = false;
  bool shadow = false;
  int looks = 0;
  std::function<void(ScreenCaptureManager::WindowImage)> completion;
};

void grabOnceSettled(const std::shared_ptr<SettlingGrab>& request);

void finishSettling(const std::shared_ptr<SettlingGrab>& request, ScreenCaptureManager::WindowImage grab) {
  if (!request->showsCursor || !grab.image) return request->completion(std::move(grab));
  request->services->grabWindow(request->window, true, request->shadow, request->completion);
}

void grabOnceSettled(const std::shared_ptr<SettlingGrab>& request) {
  // Looked at without the pointer: the frozen picture keeps it apart.
  request->services->grabWindow(request->window, false, request->shadow, [request](ScreenCaptureManager::WindowImage grab) {
    const bool comparable = grab.image && grab.image->size() == request->seen.size();
    if (!comparable || ++request->looks >= settleLooks) return finishSettling(request, std::move(grab));
    const QImage live = *grab.image;
    std::function<bool()> compare = [live, seen = request->seen] { return WindowCapture::looksAsSeen(live, seen); };
    std::function<void(bool)> compared = [request, grab = std::move(grab)](bool alike) mutable {
      if (alike) return finishSettling(request, std::move(grab));
      MainTimers::shared().schedule(settleInterval, [request] { grabOnceSettled(request); });
    };
    // A large window's look (two conversions and a pass over its pixels) is compared on the capture queue; the
    // caller's hold on capture work is its own.
    CaptureWork::perform<bool>(outcomeText("Preparing screenshot…"), double(live.width()) * live.height(), false,
                               std::move(compare), std::move(compared), 1);
  });
}

// A grab's document, made under the grab's own hold: at once when the picture is small and nothing else is
// pending, as capture work runs inline, else encoded on the capture queue, whose job counts once the hold goes.
using DocumentCompletion = std::function<void(std::expected<CaptureDocument, CaptureError>)>;
void makeGrabDocument(const QImage& image, QSizeF logicalSize, const QString& title, CaptureKind kind,
                      const std::optional<QString>& owner, const std::function<void()>& release,
                      DocumentCompletion completion) {
  if (CaptureWork::runsInline(double(image.width()) * image.height(), false, 1)) {
    completion(CaptureDocument::make(image, logicalSize, {}, title, kind, owner));
  } else {
    CaptureDocument::make(image, logicalSize, title, kind, owner, {}, std::move(completion));
  }
  release();
}

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

void ScreenshotCoordinator::dispatch(const Outcome& outcome, bool allowsAutoBeautify) {
  std::visit(
      Overloaded{
          [&](const SessionOutcome::Delivered& o) {
            if (!services_.deliver) return unavailable("Capture delivery");
            services_.deliver(o.document, o.then, o.clipboard, allowsAutoBeautify);
          },
          [&](const SessionOutcome::Recorded& o) {
            if (!services_.record) return unavailable("History");
            std::weak_ptr<int> alive = lifetime_;
            services_.record(o.document, [this, alive](std::optional<PlatformError> error) {
              if (error && alive.lock()) presentError(*error);
            });
          },
          [&](const SessionOutcome::Pinned& o) {
            if (!services_.pin) return unavailable("Pins");
            services_.pin(o.image, o.screenRect, o.documentID);
          },
          [&](const SessionOutcome::Recognized& o) {
            if (o.copiesText && !o.image.isNull() && services_.copyText) return services_.copyText(o.image, *o.copiesText);
            if (!services_.showRecognizedText) return unavailable("Recognized text");
            services_.showRecognizedText(o.image);
          },
          [&](const SessionOutcome::Beautified& o) {
            if (!services_.openBeautify) return unavailable("Image editor");
            services_.openBeautify(o.document);
          },
          [&](const SessionOutcome::Scrolling& o) {
            if (!services_.startScrolling) return unavailable("Scrolling capture");
            services_.startScrolling(o.screen, o.region, o.first, o.then);
          },
      },
      outcome);
}

bool ScreenshotCoordinator::takeInsertion(const CaptureSelection& selection) {
  if (!insertion_) return false;
  InsertionCompletion completion = std::exchange(insertion_, {});
  tearDown(false);
  selection.makeDocument(true, [completion](std::expected<CaptureDocument, CaptureError> document) {
    if (!document) return completion(std::unexpected(document.error()));
    completion(std::optional<CaptureDocument>(std::move(*document)));
  });
  return true;
}

void ScreenshotCoordinator::renderThen(const CaptureDocument& document, std::function<void(QImage)> done) {
  std::weak_ptr<int> alive = lifetime_;
  CaptureWork::perform<std::expected<QImage, CaptureError>>(
      outcomeText("Preparing screenshot…"), 0, true, [document] { return document.renderImage(); },
      [this, alive, done = std::move(done)](std::expected<QImage, CaptureError> image) {
        if (!alive.lock()) return;
        if (!image) return presentError(toPlatformError(image.error()));
        done(std::move(*image));
      });
}

void ScreenshotCoordinator::grabAsSeen(std::uint32_t window, const QImage& seen, bool showsCursor, bool shadow,
                                       std::function<void(ScreenCaptureManager::WindowImage)> completion) {
  if (focusBefore_ != 0 && services_.focusWindow) services_.focusWindow(std::exchange(focusBefore_, 0));
  if (seen.isNull()) return services_.grabWindow(window, showsCursor, shadow, std::move(completion));
  auto request = std::make_shared<SettlingGrab>();
  *request = {&services_, window, seen, showsCursor, shadow, 0, std::move(completion)};
  grabOnceSettled(request);
}

void ScreenshotCoordinator::finishArea(const CaptureSelection& selection, std::optional<AfterCapture> then,
                                       bool marksDocument, bool allowsAutoBeautify) {
  ClipboardRequest ticket = ClipboardRequest::begin();
  tearDown(false);
  std::weak_ptr<int> alive = lifetime_;
  selection.makeDocument(true, [this, alive, then, ticket, marksDocument,
                                allowsAutoBeautify](std::expected<CaptureDocument, CaptureError> document) {
    if (!alive.lock()) return;
    if (!document) return presentError(toPlatformError(document.error()));
    if (marksDocument) DeliveryLatency::mark("document");
    dispatch(SessionOutcome::Delivered{std::move(*document), then, ticket}, allowsAutoBeautify);
  });
}

void ScreenshotCoordinator::finishWindowSelection(const CaptureSelection& selection, std::optional<AfterCapture> then,
                                                  bool marksDocument, bool allowsAutoBeautify) {
  ClipboardRequest ticket = ClipboardRequest::begin();
  const double scale = activeWindow_ ? panelDisplays_[activeWindow_].screen.backingScaleFactor : 1.0;
  tearDown(false);
  isCapturing_ = true;
  std::function<void()> release = CaptureWork::hold();
  std::weak_ptr<int> alive = lifetime_;
  const auto deliverSelection = [this, alive, then, ticket, marksDocument,
                                 allowsAutoBeautify](const CaptureSelection& chosen) {
    chosen.makeDocument(true, [this, alive, then, ticket, marksDocument,
                               allowsAutoBeautify](std::expected<CaptureDocument, CaptureError> document) {
      if (!alive.lock()) return;
      if (!document) return presentError(toPlatformError(document.error()));
      if (marksDocument) DeliveryLatency::mark("document");
      dispatch(SessionOutcome::Delivered{std::move(*document), then, ticket}, allowsAutoBeautify);
    });
  };
  if (!services_.grabWindow) {
    isCapturing_ = false;
    deliverSelection(selection);
    return release();
  }
  grabAsSeen(*selection.windowID, selection.image, false, CaptureOptions(settings_).windowShadow(),
             [this, alive, selection, scale, release, deliverSelection](ScreenCaptureManager::WindowImage grab) {
                         if (alive.lock()) {
                           isCapturing_ = false;
                           std::optional<CaptureSelection> refitted;
                           if (grab.image) {
                             refitted = WindowCapture::refit(selection, *grab.image, grab.shape,
                                                             grab.scale > 0 ? grab.scale : scale);
                           }
                           deliverSelection(refitted.value_or(selection));
                         }
                         release();
                       });
}

void ScreenshotCoordinator::canvasDidCancel() {
  pendingThen_.reset();
  tearDown(false);
}

void ScreenshotCoordinator::canvasDidFinish(const CaptureSelection& selection) {
  if (takeInsertion(selection)) return;
  DeliveryLatency::begin(selection.windowID ? "window.done" : "done");
  const std::optional<AfterCapture> then = std::exchange(pendingThen_, std::nullopt);
  if (selection.windowID) return finishWindowSelection(selection, then, true, !selection.skipsAutoBeautify);
  finishArea(selection, then, true, !selection.skipsAutoBeautify);
}

void ScreenshotCoordinator::canvasDidRequestSave(const CaptureSelection& selection) {
  if (takeInsertion(selection)) return;
  pendingThen_.reset();
  if (selection.windowID) return finishWindowSelection(selection, AfterCapture::save, false, true);
  finishArea(selection, AfterCapture::save, false, true);
}

void ScreenshotCoordinator::canvasDidRequestPin(const CaptureSelection& selection, const QRectF& screenRect) {
  if (takeInsertion(selection)) return;
  pendingThen_.reset();
  tearDown(false);
  std::weak_ptr<int> alive = lifetime_;
  selection.makeDocument(true, [this, alive, screenRect](std::expected<CaptureDocument, CaptureError> document) {
    if (!alive.lock()) return;
    if (!document) return presentError(toPlatformError(document.error()));
    const QUuid id = document->id;
    renderThen(*document, [this, screenRect, id](QImage image) {
      dispatch(SessionOutcome::Pinned{std::move(image), screenRect, id}, false);
    });
    // The pin and its history entry share the document's id.
    dispatch(SessionOutcome::Recorded{std::move(*document)}, false);
  });
}

void ScreenshotCoordinator::canvasDidRequestText(const CaptureSelection& selection) {
  if (takeInsertion(selection)) return;
  const ScreenshotCanvasModel* canvas = activeCanvas();
  std::optional<ClipboardRequest> copiesText;
  bool keeps = true;
  if (canvas && canvas->mode() == CaptureMode::text) {
    if (CaptureOptions(settings_).copyTextAtOnce()) copiesText = ClipboardRequest::begin();
    keeps = false;
  }
  pendingThen_.reset();
  tearDown(false);
  std::weak_ptr<int> alive = lifetime_;
  selection.makeDocument(true, [this, alive, copiesText, keeps](std::expected<CaptureDocument, CaptureError> document) {
    if (!alive.lock()) return;
    if (!document) return presentError(toPlatformError(document.error()));
    renderThen(*document, [this, copiesText](QImage image) {
      dispatch(SessionOutcome::Recognized{std::move(image), copiesText}, false);
    });
    if (keeps) dispatch(SessionOutcome::Recorded{std::move(*document)}, false);
  });
}

void ScreenshotCoordinator::canvasDidRequestBeautify(const CaptureSelection& selection) {
  if (takeInsertion(selection)) return;
  pendingThen_.reset();
  tearDown(false);
  std::weak_ptr<int> alive = lifetime_;
  selection.makeDocument(true, [this, alive](std::expected<CaptureDocument, CaptureError> document) {
    if (!alive.lock()) return;
    if (!document) return presentError(toPlatformError(document.error()));
    document->beautify = settings_.beautify<BeautifyPreset>();
    if (!services_.record) {
      unavailable("History");
      return dispatch(SessionOutcome::Beautified{std::move(*document)}, false);
    }
    // The editor opens once the history save has landed, so it finds the entry and edits it as saved; a
    // failed save still opens it, unsaved, so the capture is not lost.
    services_.record(*document, [this, alive, opened = *document](std::optional<PlatformError> error) {
      if (!alive.lock()) return;
      if (error) presentError(*error);
      dispatch(SessionOutcome::Beautified{opened}, false);
    });
  });
}

void ScreenshotCoordinator::canvasDidRequestScrolling(const QRectF& region, const QImage& first) {
  if (!overlayScreen_) {
    pendingThen_.reset();
    return tearDown(false);
  }
  const ScreenInfo screen = *overlayScreen_;
  const std::optional<AfterCapture> then = std::exchange(pendingThen_, std::nullopt);
  tearDown(false);
  dispatch(SessionOutcome::Scrolling{screen, region, first, then}, false);
}

void ScreenshotCoordinator::canvasDidPickWindow(const DetectedWindow& window) {
  ScreenshotCanvasModel* canvas = activeCanvas();
  if (!canvas) return;
  DeliveryLatency::begin("window");
  std::optional<CaptureSelection> fallback;
  const SelectionCut::Source source{canvas->screenImage(), canvas->bounds().size(), canvas->cursorSnapshot(),
                                    settings_.showCursor(), {}};
  if (auto cut = SelectionCut::selection(source, window, {}, window.frame)) fallback = std::move(*cut);
  ClipboardRequest ticket = ClipboardRequest::begin();
  tearDown(false);
  isCapturing_ = true;
  std::function<void()> release = CaptureWork::hold();
  std::weak_ptr<int> alive = lifetime_;
  const auto finish = [this, alive, window, fallback, ticket, release](ScreenCaptureManager::WindowImage grab) {
    if (!alive.lock()) return release();
    const std::optional<AfterCapture> then = std::exchange(pendingThen_, std::nullopt);
    isCapturing_ = false;
    const auto useFallback = [this, alive, fallback, then, ticket] {
      const auto giveUp = [this] { failed(false, [this] { retryNewSession(CaptureMode::window); }); };
      if (!fallback) return giveUp();
      fallback->makeDocument(false, [this, alive, then, ticket, giveUp](std::expected<CaptureDocument, CaptureError> document) {
        if (!alive.lock()) return;
        if (!document) return giveUp();
        dispatch(SessionOutcome::Delivered{std::move(*document), then, ticket}, true);
      });
    };
    if (!grab.image || grab.scale <= 0) {
      useFallback();
      return release();
    }
    const QString title = window.title.isEmpty() ? window.ownerName : window.title;
    const std::optional<QString> owner =
        window.ownerName.isEmpty() ? std::nullopt : std::optional<QString>(window.ownerName);
    const QSizeF logical(grab.image->width() / grab.scale, grab.image->height() / grab.scale);
    const std::optional<WindowShadow> shadow =
        grab.shape ? std::optional(WindowCapture::windowShadow(*grab.shape, grab.image->height(), grab.scale))
                   : std::nullopt;
    makeGrabDocument(*grab.image, logical, title, CaptureKind::window, owner, release,
                     [this, alive, then, ticket, shadow, useFallback](std::expected<CaptureDocument, CaptureError> document) {
                       if (!alive.lock()) return;
                       if (!document) return useFallback();
                       document->windowShadow = shadow;
                       DeliveryLatency::mark("document");
                       dispatch(SessionOutcome::Delivered{std::move(*document), then, ticket}, true);
                     });
  };
  if (!services_.grabWindow) return finish({});
  grabAsSeen(window.windowID, fallback ? fallback->image : QImage(), settings_.showCursor(),
             CaptureOptions(settings_).windowShadow(), finish);
}

void ScreenshotCoordinator::canvasDidRequestDelay(CaptureMode mode, double seconds) {
  const std::optional<AfterCapture> then = pendingThen_;
  tearDown(false);
  start(mode, then, seconds);
}

void ScreenshotCoordinator::canvasDidRequestStepRecording() {
  pendingThen_.reset();
  tearDown(false);
  if (!services_.startStepRecording) return unavailable("Step recording");
  services_.startStepRecording();
}

void ScreenshotCoordinator::canvasDidRequestPhone() {
  pendingThen_.reset();
  tearDown(false);
  if (services_.showPhoneCapture) services_.showPhoneCapture();
}

void ScreenshotCoordinator::beginFullScreen(const ScreenInfo& screen) {
  ClipboardRequest ticket = ClipboardRequest::begin();
  std::function<void()> release = CaptureWork::hold();
  std::weak_ptr<int> alive = lifetime_;
  if (!services_.grabScreen) {
    isCapturing_ = false;
    return release();
  }
  services_.grabScreen(screen, settings_.showCursor(), [this, alive, screen, ticket,
                                                        release](ScreenCaptureManager::ScreenResult result) {
    if (!alive.lock()) return release();
    isCapturing_ = false;
    if (!result) {
      pendingThen_.reset();
      failed(result.error() == ScreenCaptureFailure::ownWindowsOnScreen,
             [this] { retryNewSession(CaptureMode::fullscreen); });
      return release();
    }
    const std::optional<AfterCapture> then = std::exchange(pendingThen_, std::nullopt);
    makeGrabDocument(*result, screen.frame.size(), outcomeText("Full Screen"), CaptureKind::fullscreen, std::nullopt,
                     release, [this, alive, then, ticket](std::expected<CaptureDocument, CaptureError> document) {
                       if (!alive.lock()) return;
                       if (!document) return presentError(toPlatformError(document.error()));
                       dispatch(SessionOutcome::Delivered{std::move(*document), then, ticket}, true);
                     });
  });
}

void ScreenshotCoordinator::capturePreviousArea(std::optional<AfterCapture> then, double delay) {
  if (isCapturing_ || isCountingDown()) return;
  if (services_.closeRecordingSelection) services_.closeRecordingSelection();
  mode_ = CaptureMode::area;
  pendingThen_ = then;
  const int seconds = countdownSeconds(delay);
  if (seconds > 0) return runCountdown(seconds, [this] { grabPreviousArea(); });
  grabPreviousArea();
}

void ScreenshotCoordinator::grabPreviousArea() {
  if (isCapturing_) return;
  const std::vector<ScreenInfo> screens = services_.screens ? services_.screens() : std::vector<ScreenInfo>{};
  QList<QRectF> frames;
  for (const ScreenInfo& s : screens) frames.push_back(s.frame);
  const std::optional<QRectF> stored = CaptureOptions(settings_).lastCaptureArea();
  const std::optional<PreviousArea::Located> located =
      stored ? PreviousArea::locate(*stored, frames) : std::nullopt;
  const auto screen = located ? std::find_if(screens.begin(), screens.end(),
                                             [&](const ScreenInfo& s) { return s.frame == located->screen; })
                              : screens.end();
  if (screen == screens.end()) {
    pendingThen_.reset();
    if (services_.showToast) {
      services_.showToast(outcomeText("No previous area"),
                          outcomeText("Select an area once, and this captures the same area again."),
                          QStringLiteral("arrow.counterclockwise"), 2);
    }
    return;
  }
  if (!passesGate()) return;
  isCapturing_ = true;
  ClipboardRequest ticket = ClipboardRequest::begin();
  std::function<void()> release = CaptureWork::hold();
  std::weak_ptr<int> alive = lifetime_;
  const auto retry = [this] { capturePreviousArea(std::nullopt, 0); };
  if (!services_.grabScreen) {
    isCapturing_ = false;
    return release();
  }
  services_.grabScreen(*screen, settings_.showCursor(), [this, alive, area = *located, ticket, release,
                                                         retry](ScreenCaptureManager::ScreenResult result) {
    if (!alive.lock()) return release();
    const std::optional<AfterCapture> then = std::exchange(pendingThen_, std::nullopt);
    isCapturing_ = false;
    const std::optional<QImage> crop = result ? PreviousArea::crop(*result, area.screen, area.area) : std::nullopt;
    if (!result) {
      failed(result.error() == ScreenCaptureFailure::ownWindowsOnScreen, retry);
      return release();
    }
    if (!crop) {
      failed(false, retry);
      return release();
    }
    makeGrabDocument(*crop, area.area.size(), outcomeText("Screenshot"), CaptureKind::area, std::nullopt, release,
                     [this, alive, then, ticket](std::expected<CaptureDocument, CaptureError> document) {
                       if (!alive.lock()) return;
                       if (!document) return presentError(toPlatformError(document.error()));
                       dispatch(SessionOutcome::Delivered{std::move(*document), then, ticket}, true);
                     });
  });
}

}  // namespace pictavo
