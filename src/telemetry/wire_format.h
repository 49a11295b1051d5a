#pragma once

#include <chrono>
#include <string>

namespace pictavo::telemetry {

// Random version-4 UUID text, lower case with dashes.
std::string randomUUID();
// The same 32 hex digits without dashes (the error-reporting service's event id).
std::string randomEventID();
// "2024-05-01T12:00:00.123Z"
std::string isoTimestamp(std::chrono::system_clock::time_point time);
// Operating-system name and release, for the properties both services expect.
struct SystemInfo {
  std::string name;
  std::string release;
  std::string version;
  std::string machine;
};
SystemInfo systemInfo();

}  // namespace pictavo::telemetry
