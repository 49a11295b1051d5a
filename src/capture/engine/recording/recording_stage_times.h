#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace pictavo {

// Where a recording's time goes, stage by stage, summed over every recording of the process: the benchmark
// reads it to tell which stage to make cheaper. Adding is a pair of relaxed atomics; safe from any thread.
namespace RecordingStageTimes {

enum class Stage { grab, composition, queueWait, conversion, encode };
inline constexpr int stageCount = 5;
const char* name(Stage stage);

void add(Stage stage, std::chrono::steady_clock::duration spent);

struct Totals {
  std::array<double, stageCount> seconds{};
  std::array<std::int64_t, stageCount> counts{};
};
// What was added since the last take.
Totals take();

// Adds the time from its making to its end to one stage.
class Scope {
 public:
  explicit Scope(Stage stage) : stage_(stage), start_(std::chrono::steady_clock::now()) {}
  ~Scope() { add(stage_, std::chrono::steady_clock::now() - start_); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  Stage stage_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace RecordingStageTimes
}  // namespace pictavo
