#include "recognition/recognition_helper_pool.h"

#include "platform/log/log.h"
#include "recognition/recognition_cancellation.h"
#include "recognition/recognition_wire.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace pictavo::RecognitionHelper {

namespace {

using namespace std::chrono_literals;

struct PoolState {
  std::vector<std::shared_ptr<Helper>> pool;
  std::optional<QString> fallbackReason;
  std::optional<std::string> executable;
};

PoolState& poolState() {
  static auto* state = new PoolState;
  return *state;
}

std::atomic<bool> helperProcess = false;

constexpr auto idleReuse = 50s;
constexpr auto helloWait = 15s;

}  // namespace

std::mutex& lock() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

bool isHelperProcess() { return helperProcess; }
void setHelperProcess() { helperProcess = true; }

std::optional<QString> fallbackReason() {
  std::lock_guard guard(lock());
  return poolState().fallbackReason;
}

bool isAvailable() { return !isHelperProcess() && !fallbackReason(); }

void stopUsingHelpers(const QString& reason) {
  Log(QStringLiteral("Recognition"))
      .error(QStringLiteral("Text recognition runs in Pictavo itself: a helper isn't used because %1").arg(reason));
  std::lock_guard guard(lock());
  poolState().fallbackReason = reason;
}

void putBack(std::shared_ptr<Helper> helper) {
  helper->lastUsed = std::chrono::steady_clock::now();
  ++helper->readings;
  std::lock_guard guard(lock());
  poolState().pool.push_back(std::move(helper));
}

void letIdleHelpersGo() {
  std::vector<std::shared_ptr<Helper>> pool;
  {
    std::lock_guard guard(lock());
    pool.swap(poolState().pool);
  }
  for (const auto& helper : pool) helper->end();
}

std::shared_ptr<Helper> acquireHelper(HelperPriority priority, RecognitionCancellation* cancellation) {
  std::string executable;
  for (;;) {
    std::shared_ptr<Helper> idle;
    {
      std::lock_guard guard(lock());
      auto& pool = poolState().pool;
      const auto found = std::find_if(pool.rbegin(), pool.rend(),
                                      [priority](const auto& helper) { return helper->priority() == priority; });
      if (found == pool.rend()) {
        executable = poolState().executable.value_or("/proc/self/exe");
        break;
      }
      idle = std::move(*found);
      pool.erase(std::next(found).base());
    }
    if (!idle->isClosedOrEnded() && std::chrono::steady_clock::now() - idle->lastUsed < idleReuse) return idle;
    idle->end();
  }
  // Writes to a child that died fail with EPIPE instead of ending the application.
  ::signal(SIGPIPE, SIG_IGN);
  auto started = Helper::start(executable, priority);
  if (!started && Helper::endingAll()) return nullptr;
  if (!started) {
    stopUsingHelpers(QStringLiteral("it couldn't start: ") + started.error());
    return nullptr;
  }
  std::shared_ptr<Helper> helper = *started;
  const auto deadline = std::chrono::steady_clock::now() + helloWait;
  // A child at idle priority on a busy machine may take seconds to say hello: a cancel ends the wait at once.
  const ScopedWaker waking(cancellation, [child = helper.get()] { child->wake(); });
  for (;;) {
    // Ended with the application's children: helpers are not given up for it.
    if ((cancellation && cancellation->isCancelled()) || Helper::endingAll()) {
      helper->end();
      return nullptr;
    }
    Helper::Next next = helper->next();
    if (std::holds_alternative<Helper::Nothing>(next)) {
      helper->waitForArrival(250ms);
      next = helper->next();
    }
    if (const auto* message = std::get_if<RecognitionMessage>(&next)) {
      if (message->kind != RecognitionMessage::Kind::hello) continue;
      if (message->build && *message->build == build()) return helper;
      helper->end();
      stopUsingHelpers(QStringLiteral("it's another build (%1)").arg(message->build.value_or(QStringLiteral("?"))));
      return nullptr;
    }
    if (std::holds_alternative<Helper::Closed>(next)) {
      helper->end();
      if (Helper::endingAll()) return nullptr;
      stopUsingHelpers(QStringLiteral("it exited at once"));
      return nullptr;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      helper->end();
      stopUsingHelpers(QStringLiteral("it didn't answer"));
      return nullptr;
    }
  }
}

void setExecutableForTesting(std::optional<std::string> executable) {
  std::lock_guard guard(lock());
  poolState().executable = std::move(executable);
}

void resetForTesting() {
  letIdleHelpersGo();
  Helper::resumeStartsForTesting();
  helperProcess = false;
  std::lock_guard guard(lock());
  poolState().fallbackReason.reset();
}

}  // namespace pictavo::RecognitionHelper
