#pragma once

#include <functional>
#include <string_view>

namespace pictavo {

// How long a recording takes to start and to stop, step by step: one log line per finished run (category
// "Recording"), e.g. "Recording start (ms): writer 12.3, frame 45.6". Safe from any thread.
namespace RecordingLatency {

enum class Run { start, stop };

void begin(Run run);
// The first mark of a step wins; a run older than 60 s is dropped without a line.
void mark(Run run, std::string_view step);
void end(Run run, std::string_view step);
void cancel(Run run);

// Seconds since boot by default; tests replace it.
void setUptimeSource(std::function<double()> uptime);

}  // namespace RecordingLatency
}  // namespace pictavo
