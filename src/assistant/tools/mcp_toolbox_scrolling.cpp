#include "assistant/tools/mcp_toolbox.h"

#include "assistant/tools/mcp_capture_waiter.h"
#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/engine/screen_geometry.h"
#include "foundation/widgets/timing/main_timers.h"

namespace pictavo {

namespace {

constexpr double minimumVisiblePoints = 60;
constexpr double historyWaitAfterFinish = 120;
constexpr double historyWait = 10;

}  // namespace

// What one scrolling_capture call carries from step to step.
struct MCPToolbox::Scrolling {
  MCPDisplay display;
  QRectF visible;  // bottom-left global points
  MCPWindow window;
  std::int64_t maxSeconds = 90;
  MCPOutput output;
  Reply reply;
  std::shared_ptr<CaptureWaiter> waiter;
  bool finishRequested = false;
  bool accessibilityLost = false;
  // What stopped scrolling before the page's end, as the capture's panel warns.
  std::string problem;
  int firstFrameHeight = 0;  // pixels
};

bool MCPToolbox::isScrollingEntry(const CaptureEntry& entry) { return entry.kind == CaptureKind::scrolling; }

void MCPToolbox::scrollingCapture(const MCPToolCall::ScrollingCapture& call, Reply reply) {
  if (!source_.canPostEvents()) return reply(MCPToolResult::error(MCPMessages::accessibilityNeeded, MCPErrorKind::permission));

  std::optional<MCPWindow> window;
  const MCPTarget::Window* named = call.window ? std::get_if<MCPTarget::Window>(&call.window->kind) : nullptr;
  if (named) {
    const auto resolved = resolveWindow(named->id, named->app, named->title);
    if (!resolved) return reply(MCPToolResult::error(resolved.error().message, resolved.error().kind));
    window = *resolved;
  } else {
    const QPointF pointer = source_.pointerLocation();
    for (const MCPWindow& candidate : source_.windows()) {
      if (candidate.frame.contains(pointer)) {
        window = candidate;
        break;
      }
    }
    if (!window) {
      return reply(MCPToolResult::error("There's no window under the pointer. Give window_id or app.", MCPErrorKind::failed));
    }
  }

  const auto found = displayForRegion(window->frame);
  if (!found || found->second.width() < minimumVisiblePoints || found->second.height() < minimumVisiblePoints) {
    return reply(MCPToolResult::error("Window " + std::to_string(window->id) + " isn't visible enough on a display to scroll.",
                                      MCPErrorKind::failed));
  }

  auto scrolling = std::make_shared<Scrolling>();
  scrolling->display = found->first;
  scrolling->visible = found->second;
  scrolling->window = *window;
  scrolling->maxSeconds = call.maxSeconds;
  scrolling->output = call.output;
  scrolling->reply = std::move(reply);
  std::weak_ptr<int> life = life_;
  source_.captureDisplay(scrolling->display, false, [this, life, scrolling](std::expected<QImage, MCPFailure> grab) {
    onToolboxMain([this, life, scrolling, grab = std::move(grab)] {
      if (life.expired()) return scrolling->reply(MCPToolResult::error(MCPMessages::connectionLost));
      scrollingFirstFrame(grab, scrolling);
    });
  });
}

void MCPToolbox::scrollingFirstFrame(std::expected<QImage, MCPFailure> grab, std::shared_ptr<Scrolling> scrolling) {
  const MCPDisplay& display = scrolling->display;
  std::optional<QImage> firstFrame;
  if (grab) {
    const QRectF local = scrolling->visible.translated(-display.frame.topLeft());
    firstFrame = ScreenGeometry::crop(*grab, local, display.frame.size());
  }
  if (!firstFrame || firstFrame->isNull()) {
    return scrolling->reply(MCPToolResult::error("The window couldn't be captured. Try again.", MCPErrorKind::failed));
  }
  scrolling->firstFrameHeight = firstFrame->height();
  // Made before the capture starts, so a capture that files its picture at once is still seen.
  scrolling->waiter = CaptureWaiter::make(store_, isScrollingEntry);
  if (!interactive_->beginScrollingCapture(display, *firstFrame, scrolling->visible)) {
    scrolling->waiter.reset();
    return scrolling->reply(MCPToolResult::error("Pictavo is busy with another capture. Try again when it's done.",
                                                 MCPErrorKind::failed));
  }
  MCPInteractiveCapture* interactive = interactive_;
  waitUntil([interactive] { return !interactive->isScrollingCaptureBusy() || !interactive->isAutoScrolling(); },
            toolboxDeadline(double(scrolling->maxSeconds)),
            [this, scrolling](bool) { scrollingAutoScrollEnded(scrolling); });
}

void MCPToolbox::scrollingAutoScrollEnded(std::shared_ptr<Scrolling> scrolling) {
  scrolling->accessibilityLost = !source_.canPostEvents();
  // Read before the capture is finished: filing it ends its problem with it.
  scrolling->problem = interactive_->scrollingProblem();
  if (interactive_->isScrollingCaptureBusy() && !scrolling->waiter->hasCapture()) {
    scrolling->finishRequested = true;
    interactive_->finishScrollingCapture();
  }
  const double wait = scrolling->finishRequested ? historyWaitAfterFinish : historyWait;
  std::shared_ptr<CaptureWaiter> waiter = scrolling->waiter;
  waitUntil([waiter] { return waiter->hasCapture(); }, toolboxDeadline(wait),
            [this, scrolling](bool) { scrollingCaptureArrived(scrolling); });
}

void MCPToolbox::scrollingCaptureArrived(std::shared_ptr<Scrolling> scrolling) {
  scrolling->waiter->stop();
  const std::optional<QUuid> id = scrolling->waiter->id();
  scrolling->waiter.reset();
  if (!id) return scrolling->reply(MCPToolResult::error("The scrolling capture was cancelled.", MCPErrorKind::cancelled));

  MCPValue fields = MCPValue::object();
  fields["app"] = scrolling->window.app.toStdString();
  fields["window_id"] = scrolling->window.id;
  if (scrolling->accessibilityLost) {
    fields["note"] =
        "Scrolling stopped early: Pictavo could no longer send scroll events. The capture holds what was scrolled so "
        "far.";
  } else if (!scrolling->problem.empty()) {
    // A join that could not be made exactly: the picture misses what lies past it, which the caller must know.
    fields["note"] = "Scrolling stopped early: " + scrolling->problem + " The capture holds what was stitched so far.";
  }
  std::weak_ptr<int> life = life_;
  const QUuid captureID = *id;
  loadCapture(captureID, [this, life, fields, captureID, scrolling](Outcome<Loaded> loaded) mutable {
    if (life.expired()) return scrolling->reply(MCPToolResult::error(MCPMessages::connectionLost));
    // No taller than the first frame: nothing scrolled, which the caller would otherwise take for the whole page.
    if (loaded && loaded->image && loaded->image->height() <= scrolling->firstFrameHeight &&
        scrolling->problem.empty()) {
      const std::string unscrolled =
          "The window didn't scroll (already at its end, or nothing there scrolls), so the capture is what it showed.";
      fields["note"] = fields.contains("note") ? fields["note"].get<std::string>() + " " + unscrolled : unscrolled;
    }
    // The history reads the text of a new item a moment after filing it: read here when it is not there yet, as
    // the history will, so the answer carries the page's text.
    if (!loaded || !loaded->image || !loaded->entry.recognizedText.isEmpty() || !actions_.recognize)
      return historyAnswer(std::move(loaded), fields, captureID, scrolling->output, scrolling->reply);
    const QImage image = *loaded->image;
    recognize(image, std::nullopt, 0,
              [this, life, fields, captureID, scrolling, loaded = std::move(loaded)](Outcome<Recognized> read) mutable {
                onToolboxMain([this, life, fields, captureID, scrolling, loaded = std::move(loaded),
                               read = std::move(read)]() mutable {
                  if (life.expired()) return scrolling->reply(MCPToolResult::error(MCPMessages::connectionLost));
                  if (read) fields["recognized_text"] = read->result.searchText().toStdString();
                  historyAnswer(std::move(loaded), fields, captureID, scrolling->output, scrolling->reply);
                });
              });
  });
}

}  // namespace pictavo
