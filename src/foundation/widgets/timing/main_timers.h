#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pictavo {

// Cancellable work on the main queue after a delay, and the clock it is measured by. Toasts and notices
// schedule their hides through the shared instance; tests install a manual one and move time themselves.
class MainTimers {
 public:
  using Clock = std::chrono::steady_clock;
  using Work = std::function<void()>;

  // A scheduled piece of work; cancelling it means it will not run. Dropping the handle does not cancel.
  class Handle {
   public:
    Handle() = default;
    void cancel();
    bool isPending() const;

   private:
    friend class MainTimers;
    struct State;
    std::shared_ptr<State> state_;
  };

  virtual ~MainTimers() = default;

  virtual Clock::time_point now() const = 0;
  Handle schedule(std::chrono::milliseconds delay, Work work);

  static MainTimers& shared();
  // Replaces the shared instance (nullptr restores the real one). The caller keeps ownership.
  static void setShared(MainTimers* timers);

 protected:
  struct Entry {
    Clock::time_point due;
    std::uint64_t order;
    std::shared_ptr<Handle::State> state;
  };
  // Arranges for `fire(entry)` to be called on the main thread at `entry.due`.
  virtual void arm(Entry entry) = 0;
  static void fire(const Entry& entry);

 private:
  std::uint64_t nextOrder_ = 0;
};

// Time that moves only when told: due work runs, in order, inside advance().
class ManualMainTimers : public MainTimers {
 public:
  Clock::time_point now() const override { return now_; }
  void advance(std::chrono::milliseconds by);
  std::size_t pendingCount() const;

 protected:
  void arm(Entry entry) override;

 private:
  Clock::time_point now_ = Clock::time_point(std::chrono::hours(1000));
  std::vector<Entry> entries_;
};

}  // namespace pictavo
