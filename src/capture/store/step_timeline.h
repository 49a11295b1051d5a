#pragma once

#include <QString>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pictavo {

// Named step times of one run, in milliseconds since its start; a step that comes `limit` seconds or later
// ends the run. Safe from any thread.
class StepTimeline {
 public:
  struct Step {
    std::string name;
    double ms;
  };

  explicit StepTimeline(double limitSeconds) : limit_(limitSeconds) {}

  // `start` is on the uptime clock (seconds); a missing, non-positive or future start means now.
  void begin(std::optional<double> start, const char* step);
  bool mark(const char* step);
  void end();
  bool isOpen();
  std::vector<Step> steps();
  int count();

  // Seconds of monotonic uptime; tests replace it.
  static double uptime();
  static void setClockForTesting(double (*clock)());

 private:
  std::mutex lock_;
  std::optional<double> origin_;
  std::vector<Step> steps_;
  int count_ = 0;
  double limit_;
};

// Shortcut to a usable selection overlay: signposts per step and one log line when the overlay is usable.
namespace CaptureLatency {
void begin(std::optional<double> start = std::nullopt);
void mark(const char* step);
void cancel();
void overlayUsable();
StepTimeline& timeline();
}  // namespace CaptureLatency

// A capture from its grab to its delivery; held in memory only.
namespace DeliveryLatency {
void begin(const char* step, std::optional<double> start = std::nullopt);
void mark(const char* step);
void quickPanelShown();
StepTimeline& timeline();
}  // namespace DeliveryLatency

}  // namespace pictavo
