#pragma once

#include "telemetry/delivery_worker.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pictavo::telemetry {

// The parts of an error-reporting project address: "https://<public key>@<host>/<project id>".
struct Dsn {
  std::string text;
  std::string publicKey;
  std::string envelopeURL;  // <scheme>://<host>[/<prefix>]/api/<project id>/envelope/

  static std::optional<Dsn> parse(const std::string& text);
};

// Error events for the error-reporting service's envelope endpoint. Events that cannot be delivered wait as
// files in the cache folder and are sent again at the next start. No breadcrumbs, sessions, tracing or
// personal data are collected: the only events are the ones handed to capture().
class ErrorReporter {
 public:
  // Sees every event before it leaves; answers the event to send, or nothing to drop it.
  using BeforeSend = std::function<std::optional<nlohmann::json>(nlohmann::json event)>;

  struct Options {
    std::string dsn;
    std::string environment;
    std::string release;
    std::filesystem::path cacheDirectory;
    BeforeSend beforeSend;
    std::chrono::milliseconds requestTimeout{10'000};
  };

  static constexpr const char* sdkName = "pictavo.telemetry";
  static constexpr const char* sdkVersion = "1.0";

  // Nothing when the project address does not parse.
  static std::unique_ptr<ErrorReporter> start(Options options);
  ~ErrorReporter();

  // Fills the event's id, time, platform, environment, release and base contexts, runs the before-send hook on
  // this thread and queues what it returns. Answers the event id, or nothing when the hook dropped it.
  std::optional<std::string> capture(nlohmann::json event);
  bool flush(DeliveryWorker::Clock::time_point deadline);
  void close(DeliveryWorker::Clock::time_point deadline);

 private:
  ErrorReporter(Options options, Dsn dsn);
  void send(const std::string& id, const std::string& envelope, const std::atomic<bool>& abort, bool stored);
  void store(const std::string& id, const std::string& envelope) const;
  void resendStored();
  std::filesystem::path storedFolder() const { return options_.cacheDirectory / "envelopes"; }

  Options options_;
  Dsn dsn_;
  std::unique_ptr<DeliveryWorker> worker_;
};

}  // namespace pictavo::telemetry
