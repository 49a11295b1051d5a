#include "assistant/tools/mcp_toolbox.h"

#include "assistant/tools/mcp_capture_waiter.h"
#include "assistant/tools/mcp_toolbox_fields.h"
#include "foundation/widgets/timing/main_timers.h"

namespace pictavo {

void MCPToolbox::captureAreaInteractive(const MCPToolCall::CaptureAreaInteractive& call, Reply reply) {
  if (!interactive_->beginAreaCapture(call.copyToClipboard, double(call.delay))) {
    return reply(MCPToolResult::error("Pictavo is busy with another capture or recording. Try again when it's done.",
                                      MCPErrorKind::failed));
  }
  auto waiter = CaptureWaiter::make(store_, [](const CaptureEntry& entry) { return !entry.isRecording(); });
  const Clock::time_point grace = toolboxDeadline(double(call.delay) + 2);
  const Clock::time_point selectionDeadline = toolboxDeadline(double(call.delay + call.timeout));
  const std::int64_t timeout = call.timeout;
  const MCPOutput output = call.output;
  MCPInteractiveCapture* interactive = interactive_;
  std::weak_ptr<int> life = life_;

  auto finish = [this, life, waiter, interactive, timeout, output, reply] {
    if (life.expired()) return;
    waiter->stop();
    if (!waiter->hasCapture()) {
      if (interactive->isAreaCaptureBusy()) {
        interactive->cancelAreaCapture();
        return reply(MCPToolResult::error("The user didn't select an area within " + std::to_string(timeout) +
                                              " seconds, so the capture was cancelled.",
                                          MCPErrorKind::cancelled));
      }
      return reply(MCPToolResult::error("The user cancelled the capture.", MCPErrorKind::cancelled));
    }
    const QUuid id = *waiter->id();
    loadCapture(id, [this, life, id, output, reply](Outcome<Loaded> loaded) {
      if (life.expired()) return;
      historyAnswer(std::move(loaded), MCPValue::object(), id, output, reply);
    });
  };
  auto settle = [this, waiter, interactive, finish](bool) {
    waitUntil([waiter, interactive] { return waiter->hasCapture() || interactive->isAreaCaptureBusy(); },
              toolboxDeadline(settleTime), [finish](bool) { finish(); });
  };
  waitUntil(
      [waiter, interactive, grace] {
        return waiter->hasCapture() || (!interactive->isAreaCaptureBusy() && MainTimers::shared().now() > grace);
      },
      selectionDeadline, settle);
}

}  // namespace pictavo
