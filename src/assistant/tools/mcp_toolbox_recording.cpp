#include "assistant/tools/mcp_toolbox.h"

#include "assistant/tools/mcp_image_output.h"
#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/engine/screen_geometry.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"
#include "platform/notifications/notification_center.h"


#include <cmath>

namespace pictavo {

// The one recording the tools started: the history item it became, and whether its time limit stopped it.
struct MCPToolbox::RecordingSession {
  std::optional<QUuid> entryID;
  bool stoppedByLimit = false;
  NotificationCenter::Observation observer;
  MainTimers::Handle limit;
};

namespace {

using Phase = MCPRecordingState::Phase;

constexpr auto recordingStopWait = std::chrono::seconds(150);
constexpr auto recordedEntryWait = std::chrono::seconds(2);

MCPToolResult recordingFailure(const char* message) { return MCPToolResult::error(message, MCPErrorKind::failed); }

// The copy to the output path answers by then even while it still runs, well inside an assistant's usual
// 60 s request time-out.
constexpr auto outputCopyBudget = std::chrono::seconds(15);
constexpr auto renderWait = std::chrono::seconds(30);

void appendNote(MCPValue& answer, const std::string& sentence) {
  answer["note"] = answer.contains("note") ? answer["note"].get<std::string>() + " " + sentence : sentence;
}

// Answers with `file`, copied to the output path when the call gave one. A copy that outlasts its budget goes on
// and the answer says so.
void deliverRecordingFile(const std::filesystem::path& file, const std::filesystem::path& master, MCPValue answer,
                          const std::optional<std::string>& outputPath, const MCPToolbox::Reply& reply,
                          const std::function<void(std::function<void()>)>& inBackground) {
  answer["path"] = file.string();
  if (file != master) answer["master_path"] = master.string();
  if (!outputPath) return reply(MCPToolResult::json(answer));
  auto pending = std::make_shared<bool>(true);
  auto budget = std::make_shared<MainTimers::Handle>();
  *budget = MainTimers::shared().schedule(outputCopyBudget, [pending, output = *outputPath, answer, reply]() mutable {
    if (!std::exchange(*pending, false)) return;
    appendNote(answer, "It is still being copied to " + output + ", which holds the whole recording once the copy "
                       "ends; path is the recording in the meantime.");
    reply(MCPToolResult::json(answer));
  });
  // A movie can be large: copied off the main thread, answered back on it.
  inBackground([file, master, output = *outputPath, answer, reply, pending, budget]() mutable {
    const auto copied = FileOps::copyOverRegularFile(file, std::filesystem::path(output));
    const std::optional<std::string> failure =
        copied ? std::nullopt : std::optional<std::string>(copied.error().message());
    onToolboxMain([failure, master, output, answer, reply, pending, budget]() mutable {
      if (!std::exchange(*pending, false)) return;
      budget->cancel();
      if (failure) {
        return reply(MCPToolResult::error("The recording is in history at " + master.string() +
                                              ", but it couldn't be copied to " + output + ": " + *failure,
                                          MCPErrorKind::failed));
      }
      answer["output_path"] = output;
      reply(MCPToolResult::json(answer));
    });
  });
}

}  // namespace

bool MCPToolbox::recorderIn(std::initializer_list<MCPRecordingState::Phase> phases) const {
  const Phase now = recorder_->state().phase;
  return std::find(phases.begin(), phases.end(), now) != phases.end();
}

void MCPToolbox::endRecordingSession() {
  if (!recording_) return;
  recording_->observer.reset();
  recording_->limit.cancel();
  recording_.reset();
}

MCPToolbox::Outcome<RecordingTarget> MCPToolbox::recordingTarget(const MCPTarget& target,
                                                                  const TargetLookup& lookup) const {
  const std::optional<QString> app = lookup.frontmostApp;
  const QString screenTitle = L10n::localized(QStringLiteral("Screen recording"));
  // A rectangle in bottom-left points, kept to the display it is mostly on and made whole points.
  auto area = [&](const QRectF& rect, RecordingTarget recorded) -> Outcome<RecordingTarget> {
    const auto found = displayForRegion(rect);
    if (!found) return std::unexpected(MCPFailure{"That area isn't on any display. Call list_displays.", MCPErrorKind::usage});
    recorded.displayID = found->first.id;
    recorded.rect = found->second.toAlignedRect().toRectF().intersected(found->first.frame);
    return recorded;
  };
  return std::visit(
      [&](const auto& kind) -> Outcome<RecordingTarget> {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, MCPTarget::Screen>) {
          const auto display = resolveDisplay(kind.displayID);
          if (!display) return std::unexpected(display.error());
          return RecordingTarget{display->id, display->frame, std::nullopt, screenTitle, app};
        } else if constexpr (std::is_same_v<K, MCPTarget::Window>) {
          const Outcome<MCPWindow>& window = *lookup.window;
          if (!window) return std::unexpected(window.error());
          const QString title = window->title.isEmpty() ? window->app : window->title;
          return area(window->frame, RecordingTarget{0, {}, window->id, title,
                                                     window->app.isEmpty() ? std::nullopt : std::optional(window->app)});
        } else if constexpr (std::is_same_v<K, MCPTarget::Region>) {
          return area(ScreenGeometry::flipped(QRectF(kind.x, kind.y, kind.width, kind.height), primaryHeight()),
                      RecordingTarget{0, {}, std::nullopt, screenTitle, app});
        } else {
          const std::optional<QRectF> last = actions_.lastCaptureArea ? actions_.lastCaptureArea() : std::nullopt;
          if (!last) {
            return std::unexpected(MCPFailure{
                "There's no previous area yet: the user hasn't selected an area in Pictavo's capture overlay.",
                MCPErrorKind::usage});
          }
          return area(*last, RecordingTarget{0, {}, std::nullopt, screenTitle, app});
        }
      },
      target.kind);
}

RecordingOptions MCPToolbox::effectiveRecordingOptions(const MCPRecordingOptions& call) const {
  RecordingOptions options = actions_.recordingOptions ? actions_.recordingOptions() : RecordingOptions{};
  options.format = call.gif ? RecordingFormat::gif : RecordingFormat::video;
  if (call.microphone) {
    if (!*call.microphone) options.microphoneID.reset();
    else if (!options.microphoneID) options.microphoneID = actions_.defaultMicrophone ? actions_.defaultMicrophone() : std::nullopt;
  }
  if (call.systemAudio) options.recordsSystemAudio = *call.systemAudio;
  if (call.camera) options.showsCamera = *call.camera;
  if (call.clicks) options.showsClicks = *call.clicks;
  if (call.keystrokes) options.showsKeystrokes = *call.keystrokes;
  return options;
}

void MCPToolbox::startScreenRecording(const MCPToolCall::StartScreenRecording& call, Reply reply) {
  lookUpTarget(call.target, [this, call, reply](const TargetLookup& lookup) { startLookedUpRecording(call, lookup, reply); });
}

void MCPToolbox::startLookedUpRecording(const MCPToolCall::StartScreenRecording& call, const TargetLookup& lookup,
                                        Reply reply) {
  if (recording_ && !recorder_->state().isIdle()) {
    return reply(recordingFailure(
        "A recording started by an assistant or the command line is already running. Call stop_screen_recording first."));
  }
  if (!recorder_->state().isIdle()) {
    return reply(recordingFailure("The user is recording the screen right now; Pictavo can record one thing at a time."));
  }
  const Outcome<RecordingTarget> target = recordingTarget(call.target, lookup);
  if (!target) return reply(MCPToolResult::error(target.error().message, target.error().kind));
  const RecordingOptions options = effectiveRecordingOptions(call.options);

  auto session = std::make_shared<RecordingSession>();
  std::weak_ptr<RecordingSession> weakSession = session;
  CaptureStore* store = &store_;
  session->observer = NotificationCenter::defaultCenter().addObserver(
      CaptureStore::completedNotification, [weakSession, store](const Notification& note) {
        const QUuid id = note.object.toUuid();
        MainQueue::async([weakSession, store, id] {
          const auto alive = weakSession.lock();
          if (!alive || alive->entryID) return;
          if (const auto entry = store->entry(id); entry && entry->isRecording()) alive->entryID = id;
        });
      });
  if (!recorder_->start(*target, options)) {
    session->observer.reset();
    return reply(recordingFailure("Pictavo is busy with another capture. Try again in a moment."));
  }
  recording_ = session;

  MCPValue answer = {{"recording", true},
                     {"max_duration_seconds", call.options.maxDuration},
                     {"format", call.options.gif ? "gif" : "video"},
                     {"frame", MCPToolboxAnswers::frameDictionary(ScreenGeometry::flipped(target->rect, primaryHeight()))},
                     {"microphone", options.microphoneID.has_value()},
                     {"system_audio", options.recordsSystemAudio},
                     {"camera", options.showsCamera},
                     {"clicks", options.showsClicks},
                     {"keystrokes", options.showsKeystrokes}};
  if (target->sourceApp) answer["app"] = target->sourceApp->toStdString();

  const auto wait = toolboxDelay(std::max(0, options.countdown) + 20.0);
  const std::int64_t limit = call.options.maxDuration;
  std::weak_ptr<int> life = life_;
  // A card the start waits on (no camera connected) is answered at once: the user may take long to answer it.
  waitUntil([this] { return recorderIn({Phase::recording, Phase::paused, Phase::idle}) || !recorder_->waitingPrompt().empty(); },
            MainTimers::shared().now() + wait,
            [this, life, session, answer, limit, reply](bool) {
              if (life.expired()) return reply(MCPToolResult::error(MCPMessages::connectionLost));
              confirmRecordingStarted(session, answer, limit, reply);
            });
}

void MCPToolbox::confirmRecordingStarted(std::shared_ptr<RecordingSession> session, const MCPValue& answer,
                                         std::int64_t limit, const Reply& reply) {
  // A stop (or a newer start) took the session over while this one waited.
  if (recording_ != session) return reply(recordingFailure("The recording was stopped before it started."));
  if (recorderIn({Phase::recording, Phase::paused})) {
    std::weak_ptr<int> life = life_;
    std::weak_ptr<RecordingSession> weakSession = session;
    session->limit = MainTimers::shared().schedule(toolboxDelay(double(limit)), [this, life, weakSession] {
      const auto alive = weakSession.lock();
      if (life.expired() || !alive || recording_ != alive) return;
      if (!recorderIn({Phase::recording, Phase::paused})) return;
      alive->stoppedByLimit = true;
      recorder_->stop();
    });
    return reply(MCPToolResult::json(answer));
  }
  if (recorder_->state().isIdle()) {
    endRecordingSession();
    // The reason the user was shown, where the recorder knows it.
    if (const std::string why = recorder_->lastStartFailure(); !why.empty())
      return reply(MCPToolResult::error("The recording didn't start. " + why, MCPErrorKind::failed));
    return reply(recordingFailure(
        "The recording didn't start. Pictavo showed the user why (for example a missing permission)."));
  }
  if (const std::string prompt = recorder_->waitingPrompt(); !prompt.empty()) {
    return reply(MCPToolResult::error("The recording hasn't started yet: Pictavo is asking the user \"" + prompt +
                                          "\" and waits for the answer. Call stop_screen_recording to cancel it.",
                                      MCPErrorKind::failed));
  }
  reply(recordingFailure("The recording hasn't started yet: Pictavo is waiting for the user to answer a prompt. Call "
                         "stop_screen_recording to cancel it."));
}

void MCPToolbox::stopScreenRecording(const std::optional<std::string>& outputPath, Reply reply) {
  if (!recording_) {
    if (recorder_->state().isIdle()) return reply(recordingFailure("Nothing is being recorded. Call start_screen_recording first."));
    return reply(recordingFailure("The recording on screen was started by the user, so Pictavo leaves stopping it to them."));
  }
  if (recorderIn({Phase::countdown, Phase::selecting})) {
    recorder_->cancel();
    endRecordingSession();
    return reply(MCPToolResult::text("The recording was cancelled before it started."));
  }
  if (recorderIn({Phase::recording, Phase::paused})) recorder_->stop();
  std::shared_ptr<RecordingSession> session = recording_;
  std::weak_ptr<int> life = life_;
  const auto ended = [this, session] { return session->entryID || recorder_->state().isIdle(); };
  waitUntil(ended, MainTimers::shared().now() + recordingStopWait, [this, life, session, outputPath, reply](bool) {
    if (life.expired()) return reply(MCPToolResult::error(MCPMessages::connectionLost));
    waitUntil([session] { return session->entryID.has_value(); }, MainTimers::shared().now() + recordedEntryWait,
              [this, life, session, outputPath, reply](bool) {
                if (life.expired()) return reply(MCPToolResult::error(MCPMessages::connectionLost));
                finishStoppedRecording(session, outputPath, reply);
              });
  });
}

void MCPToolbox::finishStoppedRecording(std::shared_ptr<RecordingSession> session,
                                        const std::optional<std::string>& outputPath, const Reply& reply) {
  if (recording_ != session) return reply(recordingFailure("Another request ended this recording first."));
  endRecordingSession();
  const std::optional<CaptureEntry> entry = session->entryID ? store_.entry(*session->entryID) : std::nullopt;
  if (!entry) {
    return reply(recordingFailure(
        "The recording ended but its file didn't reach Pictavo's history. Pictavo showed the user what happened."));
  }
  const std::filesystem::path master = recordPath(*entry);
  MCPValue answer = captureRecord(*entry, master, 0, false);
  answer["capture_id"] = captureIDText(entry->id);
  if (session->stoppedByLimit) answer["note"] = "It had already stopped at max_duration_seconds.";
  // A recording cut short (a full disk, a closed window) is filed with what was recorded; the answer says why.
  if (const std::string why = recorder_->lastStopReason(); !why.empty())
    appendNote(answer, why + "; what was recorded until then is in the history.");
  if (outputPath) {
    if (auto refused = MCPImageOutput::outputRefusal(*outputPath))
      return reply(MCPToolResult::error("The recording couldn't be copied to " + *outputPath + ": " + *refused,
                                        MCPErrorKind::usage));
  }
  // The copy with the pointer drawn in is waited for, within a bound that leaves the copy to the output path its
  // own budget inside an assistant's usual 60 s; past it the recording as captured is answered and the render goes
  // on for the share cache.
  auto pending = std::make_shared<bool>(true);
  auto bound = std::make_shared<MainTimers::Handle>();
  std::weak_ptr<int> life = life_;
  const auto deliver = [this, life, pending, bound, master, answer, outputPath, reply](std::filesystem::path file,
                                                                                       std::optional<std::string> note) {
    if (!std::exchange(*pending, false)) return;
    bound->cancel();
    if (life.expired()) return reply(MCPToolResult::error(MCPMessages::connectionLost));
    MCPValue delivered = answer;
    if (note) appendNote(delivered, *note);
    deliverRecordingFile(file, master, std::move(delivered), outputPath, reply,
                         [this](std::function<void()> work) { onWorker(std::move(work)); });
  };
  RecordingActions::deliverableFile(entry->id, store_, [deliver, master](RecordingActions::DeliverableResult deliverable) {
    if (deliverable) return deliver(deliverable->url, std::nullopt);
    deliver(master, "The pointer and camera recorded beside the video couldn't be drawn in (" +
                        deliverable.error().message().toStdString() +
                        "); path is the video as captured. The editor in Pictavo can still export it.");
  });
  if (!*pending) return;
  *bound = MainTimers::shared().schedule(renderWait, [deliver, master] {
    deliver(master, "The copy with the pointer and camera drawn in wasn't ready in time; path is the video as "
                    "captured. The editor in Pictavo can still export it.");
  });
}

}  // namespace pictavo
