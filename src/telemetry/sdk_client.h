#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#if defined(PICTAVO_TELEMETRY_BUILDING)
#define PICTAVO_TELEMETRY_EXPORT __attribute__((visibility("default")))
#else
#define PICTAVO_TELEMETRY_EXPORT
#endif

namespace pictavo::telemetry {

struct SDKClientState;

// The telemetry library's client: usage events for a product-analytics service and error reports for an
// error-reporting service, both off until configure() turns them on with the user's consent. Every event
// passes the privacy filter before it leaves the process. Safe to call from any thread.
class PICTAVO_TELEMETRY_EXPORT SDKClient {
 public:
  using Properties = std::map<std::string, std::string>;
  // Told about every event that the privacy filter lets through, in its final form.
  using EventObserver = std::function<void(const std::string& event, const nlohmann::json& properties)>;

  // The name under which error events reach the observer.
  static constexpr const char* errorEventName = "error_report";

  // Starts nothing and touches no file.
  SDKClient(std::string environment, std::string release, std::filesystem::path cache,
            std::optional<std::string> acceptanceRunID = std::nullopt);
  // Releases the components without flushing (pending transfers are aborted).
  ~SDKClient();
  SDKClient(const SDKClient&) = delete;
  SDKClient& operator=(const SDKClient&) = delete;

  // Brings both components into the requested state. A running analytics client keeps its token and host
  // until analytics is turned off once. Every call with diagnostics off deletes the cache folder.
  void configure(bool analytics, bool diagnostics, const std::string& token, const std::string& host,
                 const std::string& dsn);
  void capture(const std::string& event, const Properties& properties);
  // The error report's event id, or nothing while error reporting is off.
  std::optional<std::string> report(std::int64_t code, const std::string& kind);
  // Asks both components to send what they hold; waits at most 5 s for the error reporter.
  void flush();
  // Sends what is queued and shuts both components down, within a bounded time.
  void close();

  // The scrubber every error event passes; nothing (drop) while error reporting is off.
  std::optional<nlohmann::json> sanitize(nlohmann::json event) const;

  EventObserver eventObserver() const;
  void setEventObserver(EventObserver observer);

  bool analyticsEnabled() const;
  bool diagnosticsEnabled() const;


 private:
  std::shared_ptr<SDKClientState> state_;
};

}  // namespace pictavo::telemetry
