#include "assistant/tools/mcp_toolbox.h"

#include "capture/engine/screen_geometry.h"

#include <cmath>

namespace pictavo {

namespace {

std::string_view recordingPhaseName(MCPRecordingState::Phase phase) {
  switch (phase) {
    case MCPRecordingState::Phase::idle: return "idle";
    case MCPRecordingState::Phase::selecting: return "selecting";
    case MCPRecordingState::Phase::countdown: return "countdown";
    case MCPRecordingState::Phase::starting: return "starting";
    case MCPRecordingState::Phase::recording: return "recording";
    case MCPRecordingState::Phase::paused: return "paused";
    case MCPRecordingState::Phase::finishing: return "finishing";
  }
  return "idle";
}

}  // namespace

void MCPToolbox::listDisplays(const Reply& reply) {
  const std::vector<MCPDisplay> displays = source_.displays();
  std::vector<QRectF> frames;
  for (const MCPDisplay& display : displays) frames.push_back(display.frame);
  const double height = ScreenGeometry::mainScreenHeight(frames);
  MCPValue list = MCPValue::array();
  for (const MCPDisplay& display : displays) {
    list.push_back({{"id", display.id},
                    {"name", display.name.toStdString()},
                    {"frame", MCPToolboxAnswers::frameDictionary(ScreenGeometry::flipped(display.frame, height))},
                    {"scale", display.scale},
                    {"main", display.isMain},
                    {"pixel_width", std::llround(display.frame.width() * display.scale)},
                    {"pixel_height", std::llround(display.frame.height() * display.scale)}});
  }
  reply(MCPToolResult::json({{"displays", list}}));
}

void MCPToolbox::listWindows(const MCPToolCall::ListWindows& call, const Reply& reply) {
  if (!source_.canListWindows()) return reply(MCPToolResult::error(MCPMessages::windowListNeeded, MCPErrorKind::failed));
  const double height = primaryHeight();
  const QString app = call.app ? QString::fromStdString(*call.app) : QString();
  MCPValue list = MCPValue::array();
  for (const MCPWindow& window : source_.windows()) {
    if (call.app && !window.app.contains(app, Qt::CaseInsensitive)) continue;
    list.push_back({{"id", window.id},
                    {"app", window.app.toStdString()},
                    {"title", window.title.toStdString()},
                    {"frame", MCPToolboxAnswers::frameDictionary(ScreenGeometry::flipped(window.frame, height))}});
  }
  MCPValue answer = {{"windows", list}};
  if (!source_.canCaptureScreen()) answer["note"] = "Window titles are hidden until Pictavo has screen capture permission.";
  reply(MCPToolResult::json(answer));
}

void MCPToolbox::recordingStatus(const Reply& reply) {
  if (answerUnavailable(!recorder_, "get_recording_status", reply)) return;
  const MCPRecordingState state = recorder_->state();
  MCPValue answer = {{"state", recordingPhaseName(state.phase)}};
  if (!state.isIdle()) {
    // Not counting down: waiting for the user to answer a card. Counting down, nothing is recorded yet: what the
    // countdown has left is what changes.
    if (const std::string prompt = recorder_->waitingPrompt(); !prompt.empty()) answer["waiting_for"] = prompt;
    else if (state.phase == MCPRecordingState::Phase::countdown) answer["seconds_left"] = state.secondsLeft;
    answer["elapsed_seconds"] = std::round(recorder_->elapsed() * 10) / 10;
    answer["started_by"] = recording_ ? "assistant or command line" : "user";
    if (const RecordingTarget* target = recorder_->target()) {
      answer["frame"] = MCPToolboxAnswers::frameDictionary(ScreenGeometry::flipped(target->rect, primaryHeight()));
      if (target->sourceApp) answer["app"] = target->sourceApp->toStdString();
    }
  }
  reply(MCPToolResult::json(answer));
}

void MCPToolbox::openWindow(const MCPToolCall::OpenWindow& call, const Reply& reply) {
  if (answerUnavailable(!actions_.openWindow, "open_window", reply)) return;
  if (const std::optional<QString> failure = actions_.openWindow(QString::fromStdString(call.page)))
    return reply(MCPToolResult::error(failure->toStdString(), MCPErrorKind::failed));
  reply(MCPToolResult::json({{"opened", call.page}}));
}

}  // namespace pictavo
