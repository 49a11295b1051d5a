#include "assistant/tools/mcp_toolbox.h"

#include "assistant/server/mcp_session.h"
#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/engine/screen_geometry.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

template <typename... F>
struct ToolVisitor : F... {
  using F::operator()...;
};

using Millis = std::chrono::milliseconds;

// One waitUntil: re-arms itself on the shared timers until its condition holds or its deadline passes.
struct ToolboxPoll : std::enable_shared_from_this<ToolboxPoll> {
  std::function<bool()> condition;
  MCPToolbox::Clock::time_point deadline;
  std::function<void(bool)> then;
  Millis interval{100};
  std::weak_ptr<int> life;

  void arm() {
    auto self = shared_from_this();
    MainTimers::shared().schedule(interval, [self] { self->tick(); });
  }
  void tick() {
    if (life.expired()) return;
    if (condition()) return then(true);
    if (MainTimers::shared().now() > deadline) return then(false);
    arm();
  }
};

}  // namespace

std::chrono::milliseconds toolboxDelay(double seconds) {
  return std::chrono::milliseconds(std::llround(std::max(0.0, seconds) * 1000));
}

MCPToolbox::Clock::time_point toolboxDeadline(double seconds) { return MainTimers::shared().now() + toolboxDelay(seconds); }

std::string MCPToolboxText::notAvailable(std::string_view tool) {
  return std::string(tool) + " isn't available in this build yet.";
}

MCPToolbox::MCPToolbox(AppSettings& settings, CaptureStore& store, MCPCaptureSource& source, MCPRecorder* recorder,
                       MCPInteractiveCapture* interactive, MCPToolboxActions actions)
    : readers_(std::make_unique<QThreadPool>()),
      workers_(std::make_unique<QThreadPool>()),
      settings_(settings),
      store_(store),
      source_(source),
      recorder_(recorder),
      interactive_(interactive),
      actions_(std::move(actions)) {
  readers_->setMaxThreadCount(1);
  workers_->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

MCPToolbox::~MCPToolbox() {
  workers_->waitForDone();
  readers_->waitForDone();
}

void MCPToolbox::onReader(std::function<void()> work) {
  readers_->start(std::move(work));
}

void MCPToolbox::onWorker(std::function<void()> work) { workers_->start(std::move(work)); }

void MCPToolbox::handle(const std::string& request, Reply reply) {
  const auto unreadable = [&reply](const std::string& why) {
    reply(MCPToolResult::error("The request couldn't be read" + why + ".", MCPErrorKind::usage));
  };
  const std::optional<MCPValue> parsed = MCPJSON::parse(request);
  if (!parsed || !parsed->is_object() || !parsed->contains("tool") || !(*parsed)["tool"].is_string())
    return unreadable("");
  const MCPValue& object = *parsed;
  const std::string tool = object["tool"].get<std::string>();
  // A member that is there must be what the relay writes: a request read another way would be answered as a
  // question its sender didn't ask.
  const MCPValue absent;
  const MCPValue& rawClient = object.contains("client") ? object["client"] : absent;
  if (!rawClient.is_null() && !rawClient.is_string()) return unreadable(": \"client\" must be text");
  std::string client = MCPSession::sanitizedClientName(rawClient.is_string() ? rawClient.get<std::string>() : "");
  if (client.empty()) client = "AI assistant";
  MCPChannel channel = MCPChannel::mcp;
  if (object.contains("channel")) {
    const MCPValue& named = object["channel"];
    const std::optional<MCPChannel> known =
        named.is_string() ? mcpChannelFromRawValue(named.get<std::string>()) : std::nullopt;
    if (!known) return unreadable(": \"channel\" must be \"mcp\" or \"cli\"");
    channel = *known;
  }
  const MCPValue& given = object.contains("arguments") ? object["arguments"] : absent;
  if (!given.is_null() && !given.is_object()) return unreadable(": \"arguments\" must be an object");
  const MCPValue arguments = given.is_object() ? given : MCPValue::object();

  if (!settings_.allowMCP()) return reply(MCPToolResult::error(MCPMessages::turnedOff, MCPErrorKind::disabled));
  const auto call = MCPToolCall::make(tool, arguments, channel);
  if (!call) return reply(MCPToolResult::error(call.error().message, MCPErrorKind::usage));
  announceIfNew(QString::fromStdString(client));
  if (call->isRecordingTool() && !settings_.allowMCPRecording()) {
    return reply(MCPToolResult::error(MCPMessages::recordingTurnedOff, MCPErrorKind::disabled));
  }
  if (call->needsScreenCapture() && !source_.canCaptureScreen()) {
    if (actions_.showPermissionNeeded) actions_.showPermissionNeeded();
    return reply(MCPToolResult::error(MCPMessages::noScreenRecordingPermission, MCPErrorKind::permission));
  }
  perform(*call, std::move(reply));
}

void MCPToolbox::announceIfNew(const QString& clientName) {
  // Decided and stored on the reader, one name after another: the settings file's write waits for a disk that
  // captures keep busy, and the interface must not wait with it.
  std::weak_ptr<int> life = life_;
  onReader([this, life, clientName] {
    QStringList known = settings_.mcpKnownClients();
    if (known.contains(clientName, Qt::CaseSensitive)) return;
    known.append(clientName);
    // The stored list keeps its first names: the oldest go, so the newest is remembered.
    if (known.size() > AppSettingsKeys::mcpKnownClientsLimit)
      known.erase(known.begin(), known.end() - AppSettingsKeys::mcpKnownClientsLimit);
    settings_.setMcpKnownClients(known);
    MainQueue::async([this, life, clientName] {
      if (!life.expired() && actions_.announceClient) actions_.announceClient(clientName);
    });
  });
}

bool MCPToolbox::answerUnavailable(bool missing, std::string_view tool, const Reply& reply) {
  if (missing) reply(MCPToolResult::error(MCPToolboxText::notAvailable(tool), MCPErrorKind::failed));
  return missing;
}

void MCPToolbox::perform(const MCPToolCall& call, Reply reply) {
  std::visit(
      ToolVisitor{
          [&](const MCPToolCall::ListDisplays&) { onReader([this, reply] { listDisplays(reply); }); },
          [&](const MCPToolCall::ListWindows& c) { onReader([this, c, reply] { listWindows(c, reply); }); },
          [&](const MCPToolCall::CaptureScreenshot& c) {
            if (c.delay < 1) return captureScreenshot(c, reply);
            countdown(int(c.delay), [this, c, reply] { captureScreenshot(c, reply); });
          },
          [&](const MCPToolCall::CaptureAreaInteractive& c) {
            if (answerUnavailable(!interactive_, "capture_area_interactive", reply)) return;
            captureAreaInteractive(c, reply);
          },
          [&](const MCPToolCall::ScrollingCapture& c) {
            if (answerUnavailable(!interactive_ || !actions_.scrollingSession.isComplete(), "scrolling_capture", reply)) return;
            scrollingCapture(c, reply);
          },
          [&](const MCPToolCall::RecognizeText& c) {
            if (answerUnavailable(!actions_.recognize, "recognize_text", reply)) return;
            const bool boxes = c.includeBoxes;
            recognizeImageSource(c.source, [reply, boxes](Outcome<Recognized> r) {
              reply(MCPToolboxAnswers::textAnswer(r, boxes));
            });
          },
          [&](const MCPToolCall::ReadQRCodes& c) {
            if (answerUnavailable(!actions_.recognize, "read_qr_codes", reply)) return;
            recognizeImageSource(c.source, [reply](Outcome<Recognized> r) { reply(MCPToolboxAnswers::codesAnswer(r)); });
          },
          [&](const MCPToolCall::ListRecentCaptures& c) { listRecentCaptures(c, reply); },
          [&](const MCPToolCall::GetCapture& c) {
            const MCPOutput output = c.output;
            loadCapture(c.captureID, [this, output, reply](Outcome<Loaded> loaded) {
              getCaptureAnswer(std::move(loaded), output, reply);
            });
          },
          [&](const MCPToolCall::PinImage& c) { pinImage(c.source, reply); },
          [&](const MCPToolCall::OpenInEditor& c) { openInEditor(c.source, reply); },
          [&](const MCPToolCall::CopyToClipboard& c) { copyCaptureToClipboard(c.captureID, reply); },
          [&](const MCPToolCall::StartScreenRecording& c) {
            if (!answerUnavailable(!recorder_, "start_screen_recording", reply)) startScreenRecording(c, reply);
          },
          [&](const MCPToolCall::StopScreenRecording& c) {
            if (!answerUnavailable(!recorder_, "stop_screen_recording", reply)) stopScreenRecording(c.outputPath, reply);
          },
          [&](const MCPToolCall::GetRecordingStatus&) { recordingStatus(reply); },
          [&](const MCPToolCall::GetVideoEdit&) {
            if (!answerUnavailable(!actions_.videoEdit, "get_video_edit", reply)) actions_.videoEdit(call, reply);
          },
          [&](const MCPToolCall::SetVideoEdit&) {
            if (!answerUnavailable(!actions_.videoEdit, "set_video_edit", reply)) actions_.videoEdit(call, reply);
          },
          [&](const MCPToolCall::ExportRecording&) {
            if (!answerUnavailable(!actions_.videoEdit, "export_recording", reply)) actions_.videoEdit(call, reply);
          },
          [&](const MCPToolCall::ListPhones&) {
            if (answerUnavailable(!actions_.phones.makePhoneSource, "list_phones", reply)) return;
            discoverPhones(true, reply, [](std::shared_ptr<PhoneSource> source, Reply answer) {
              MCPValue phones = MCPValue::array();
              for (const PhoneDevice& device : source->devices()) phones.push_back(phoneInfo(device));
              MCPValue list = {{"phones", phones}};
              if (source->needsAdb()) list["note"] = "Android phones need adb (sudo apt install adb), which isn't installed.";
              answer(MCPToolResult::json(list));
            });
          },
          [&](const MCPToolCall::CapturePhoneScreenshot& c) {
            if (answerUnavailable(!actions_.phones.makePhoneSource, "capture_phone_screenshot", reply)) return;
            capturePhoneScreenshot(c, reply);
          },
          [&](const MCPToolCall::OpenWindow& c) { openWindow(c, reply); },
      },
      call.kind);
}

void MCPToolbox::countdown(int seconds, std::function<void()> then) {
  if (seconds < 1) return then();
  if (actions_.showCountdown) actions_.showCountdown(seconds);
  std::weak_ptr<int> life = life_;
  MainTimers::shared().schedule(std::chrono::seconds(1), [this, life, seconds, then = std::move(then)] {
    if (!life.expired()) countdown(seconds - 1, then);
  });
}

void MCPToolbox::waitUntil(std::function<bool()> condition, Clock::time_point deadline,
                           std::function<void(bool)> then) {
  if (condition()) return then(true);
  auto poll = std::make_shared<ToolboxPoll>();
  poll->condition = std::move(condition);
  poll->deadline = deadline;
  poll->then = std::move(then);
  poll->interval = toolboxDelay(pollInterval);
  poll->life = life_;
  poll->arm();
}

double MCPToolbox::primaryHeight() const {
  std::vector<QRectF> frames;
  for (const MCPDisplay& display : source_.displays()) frames.push_back(display.frame);
  return ScreenGeometry::mainScreenHeight(frames);
}

}  // namespace pictavo
