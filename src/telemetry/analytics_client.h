#pragma once

#include "telemetry/delivery_worker.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pictavo::telemetry {

// Usage events for the analytics service's batch endpoint (POST <host>/batch/ with the project token and a
// list of events). Nothing automatic: no lifecycle events, screen views, feature flags or person profiles;
// geolocation is switched off in every event. Events wait in memory and leave in batches.
class AnalyticsClient {
 public:
  // Sees every event just before it is queued; answers the properties to send, or nothing to drop it.
  using BeforeSend = std::function<std::optional<nlohmann::json>(const std::string& event, nlohmann::json properties)>;

  struct Configuration {
    std::string token;
    std::string host;
    BeforeSend beforeSend;
    std::size_t flushAt = 20;
    std::size_t maxQueued = 1000;
    std::chrono::milliseconds flushInterval{30'000};
    std::chrono::milliseconds requestTimeout{10'000};
  };

  static constexpr const char* libraryName = "pictavo-telemetry";
  static constexpr const char* libraryVersion = "1.0";

  explicit AnalyticsClient(Configuration configuration);
  ~AnalyticsClient();

  void optIn();
  // Drops everything queued; later events are ignored until the next opt-in.
  void optOut();
  void capture(const std::string& event, nlohmann::json properties);
  // Hands the queued events to the sender.
  void flush();
  // Sends what it holds and stops, waiting at most until `deadline`.
  void close(DeliveryWorker::Clock::time_point deadline);

 private:
  void send(std::vector<nlohmann::json> batch, const std::atomic<bool>& abort);

  Configuration configuration_;
  std::string distinctID_;
  nlohmann::json standardProperties_;
  std::mutex mutex_;
  bool optedOut_ = true;
  bool closed_ = false;
  std::vector<nlohmann::json> queued_;
  std::unique_ptr<DeliveryWorker> worker_;
};

}  // namespace pictavo::telemetry
