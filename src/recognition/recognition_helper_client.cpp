#include "recognition/recognition_helper_client.h"

#include "platform/dispatch/processor_wait.h"
#include "platform/log/log.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/recognition_helper_pool.h"
#include "recognition/recognition_helper_request.h"
#include "recognition/recognition_pixels.h"
#include "recognition/vision_guard.h"

#include <unistd.h>

#include <semaphore>

namespace pictavo::RecognitionHelper {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t utilityClass = 0x11;
constexpr std::uint32_t backgroundClass = 0x09;

struct ClientState {
  std::int64_t stallCount = 0;
  bool isWarm = false;
  std::uint64_t lastID = 0;
  std::optional<double> stallWait;
  bool endsCancelledAtOnce = false;
};

ClientState& clientState() {
  static auto* state = new ClientState;
  return *state;
}

bool endsCancelledAtOnce() {
  std::lock_guard guard(lock());
  return clientState().endsCancelledAtOnce;
}

std::counting_semaphore<>& slots(HelperPriority priority) {
  static auto* user = new std::counting_semaphore<>(2);
  static auto* background = new std::counting_semaphore<>(VisionGuard::historyPages());
  return priority == HelperPriority::background ? *background : *user;
}

struct Finished {
  CaptureRecognitionResult result;
};
struct Cancelled {
  bool reusable;
};
struct Failed {
  std::optional<QString> message;
};
struct Lost {
  bool counted;
};
using Outcome = std::variant<Finished, Cancelled, Failed, Lost>;

Outcome exchange(const Request& request, Helper& helper, const QStringList& languages, bool detects, bool retry,
                 RecognitionCancellation& cancellation) {
  const bool background = helper.priority() == HelperPriority::background;
  RecognitionMessage read = RecognitionMessage::make(RecognitionMessage::Kind::read, 0);
  bool warm;
  std::optional<double> override;
  {
    std::lock_guard guard(lock());
    read.id = ++clientState().lastID;
    warm = clientState().isWarm && !retry;
    override = clientState().stallWait;
  }
  read.image = request.pixels;
  read.languages = languages;
  read.detectsLanguage = detects;
  read.qos = background ? backgroundClass : utilityClass;
  read.warm = warm;
  const double seconds = override.value_or(
      (background ? VisionGuard::idlePriorityStretch : 1) *
          (warm ? VisionGuard::timeout(request.pixels.width, request.pixels.height) : VisionGuard::firstRunMinimum) +
      10);
  const auto wait = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  if (!helper.send(read, RecognitionPixelLayout::bytes(request.packed))) return Lost{helper.readings <= 0};
  auto deadline = Clock::now() + wait;
  // The limit counts only time the helper could run: at idle priority on a busy machine it waits for a processor
  // for minutes, and is not stalled.
  ProcessorWait waitedForProcessor(helper.pid());
  bool cancelSent = false;
  // A cancel is sent on at once, not at the next look.
  const ScopedWaker waking(&cancellation, [&helper] { helper.wake(); });
  for (;;) {
    if (!cancelSent && cancellation.isCancelled()) {
      helper.send(RecognitionMessage::make(RecognitionMessage::Kind::cancel, read.id), {});
      cancelSent = true;
      if (endsCancelledAtOnce()) return Cancelled{false};
      deadline = Clock::now() + 3s;
    }
    Helper::Next next = helper.next();
    if (std::holds_alternative<Helper::Nothing>(next)) {
      helper.waitForArrival(250ms);
      next = helper.next();
    }
    if (std::holds_alternative<Helper::Nothing>(next)) {
      if (!cancelSent && Clock::now() >= deadline) deadline += waitedForProcessor.sinceLast();
      if (Clock::now() < deadline) continue;
    }
    const auto* message = std::get_if<RecognitionMessage>(&next);
    if (!message) return cancelSent ? Outcome(Cancelled{false}) : Outcome(Lost{true});
    using Kind = RecognitionMessage::Kind;
    if (message->id != read.id || message->kind == Kind::hello || message->kind == Kind::read ||
        message->kind == Kind::cancel)
      continue;
    if (message->kind == Kind::progress) {
      if (!cancelSent) {
        deadline = Clock::now() + wait;
        (void)waitedForProcessor.sinceLast();
      }
      continue;
    }
    if (message->kind == Kind::result) {
      if (cancelSent) return Cancelled{true};
      return Finished{message->result.value_or(CaptureRecognitionResult::empty())};
    }
    if (message->failure == RecognitionMessage::Failure::stalled)
      return cancelSent ? Outcome(Cancelled{false}) : Outcome(Lost{true});
    if (cancelSent) return Cancelled{true};
    return Failed{message->message};
  }
}

}  // namespace

bool isStalling() {
  std::lock_guard guard(lock());
  return clientState().stallCount > 1;
}

std::optional<Recognized<CaptureRecognitionResult>> recognize(const QImage& image, const QStringList& languages,
                                                              bool detectsLanguage,
                                                              RecognitionCancellation& cancellation,
                                                              HelperPriority priority) {
  if (isHelperProcess() || fallbackReason()) return std::nullopt;
  auto& slot = slots(priority);
  while (!slot.try_acquire_for(250ms)) {
    if (cancellation.isCancelled()) return std::unexpected(RecognitionError::cancelled());
  }
  // Packing a screen's pixels takes a while on a busy machine; a cancel meanwhile needs none.
  if (cancellation.isCancelled()) return std::unexpected(RecognitionError::cancelled());
  std::optional<Request> request =
      Request::make(image, priority == HelperPriority::background ? backgroundInlinePixelLimit : inlinePixelLimit);
  // Every way out releases the slot and removes the pixel file.
  struct Release {
    std::optional<Request>& request;
    std::counting_semaphore<>& slot;
    ~Release() {
      if (request && request->pixels.file) ::unlink(request->pixels.file->toStdString().c_str());
      slot.release();
    }
  } release{request, slot};
  if (!request) return std::nullopt;
  bool retry = false;
  for (;;) {
    if (cancellation.isCancelled()) return std::unexpected(RecognitionError::cancelled());
    std::shared_ptr<Helper> helper = acquireHelper(priority, &cancellation);
    // Once the application ends its children, a reading is given up, not moved into the application.
    if (!helper && (cancellation.isCancelled() || Helper::endingAll()))
      return std::unexpected(RecognitionError::cancelled());
    if (!helper) return std::nullopt;
    const Outcome outcome = exchange(*request, *helper, languages, detectsLanguage, retry, cancellation);
    if (const auto* finished = std::get_if<Finished>(&outcome)) {
      putBack(helper);
      std::lock_guard guard(lock());
      clientState().stallCount = 0;
      clientState().isWarm = true;
      return finished->result;
    }
    if (const auto* cancelled = std::get_if<Cancelled>(&outcome)) {
      if (cancelled->reusable) {
        putBack(helper);
      } else {
        helper->end();
      }
      return std::unexpected(RecognitionError::cancelled());
    }
    if (const auto* failed = std::get_if<Failed>(&outcome)) {
      putBack(helper);
      return std::unexpected(failed->message ? RecognitionError::failed(*failed->message)
                                             : RecognitionError::imageUnavailable());
    }
    helper->end();
    if (Helper::endingAll()) return std::unexpected(RecognitionError::cancelled());
    if (!std::get<Lost>(outcome).counted) continue;
    {
      std::lock_guard guard(lock());
      ++clientState().stallCount;
    }
    Log(QStringLiteral("Recognition"))
        .error(QStringLiteral("Text recognition stalled in helper %1 on a %2 × %3 image; %4")
                   .arg(helper->pid())
                   .arg(request->pixels.width)
                   .arg(request->pixels.height)
                   .arg(retry ? QStringLiteral("giving up") : QStringLiteral("trying a new one")));
    if (retry) return std::unexpected(RecognitionError::notResponding());
    retry = true;
  }
}

void endCancelledReadingsAtOnce() {
  std::lock_guard guard(lock());
  clientState().endsCancelledAtOnce = true;
}

std::uint64_t lastIDForTesting() {
  std::lock_guard guard(lock());
  return clientState().lastID;
}

void setStallWaitForTesting(std::optional<double> seconds) {
  std::lock_guard guard(lock());
  clientState().stallWait = seconds;
}

void resetClientForTesting() {
  std::lock_guard guard(lock());
  clientState() = ClientState{};
}

}  // namespace pictavo::RecognitionHelper
