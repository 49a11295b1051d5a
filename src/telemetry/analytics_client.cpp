#include "telemetry/analytics_client.h"

#include "telemetry/http_post.h"
#include "telemetry/wire_format.h"

namespace pictavo::telemetry {
namespace {

std::string batchURL(std::string host) {
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/batch/";
}

bool worthRetrying(int status) { return status == 0 || status == 429 || status >= 500; }

}  // namespace

AnalyticsClient::AnalyticsClient(Configuration configuration)
    : configuration_(std::move(configuration)), distinctID_(randomUUID()) {
  const SystemInfo system = systemInfo();
  standardProperties_ = {{"$lib", libraryName},
                         {"$lib_version", libraryVersion},
                         {"$os", system.name},
                         {"$os_version", system.release},
                         {"$process_person_profile", false},
                         {"$geoip_disable", true}};
  worker_ = std::make_unique<DeliveryWorker>(configuration_.flushInterval, [this] { flush(); });
}

AnalyticsClient::~AnalyticsClient() { worker_.reset(); }

void AnalyticsClient::optIn() {
  std::lock_guard lock(mutex_);
  optedOut_ = false;
}

void AnalyticsClient::optOut() {
  std::lock_guard lock(mutex_);
  optedOut_ = true;
  queued_.clear();
}

void AnalyticsClient::capture(const std::string& event, nlohmann::json properties) {
  {
    std::lock_guard lock(mutex_);
    if (optedOut_ || closed_) return;
  }
  if (!properties.is_object()) properties = nlohmann::json::object();
  for (const auto& [key, value] : standardProperties_.items()) properties[key] = value;
  if (configuration_.beforeSend) {
    std::optional<nlohmann::json> kept = configuration_.beforeSend(event, std::move(properties));
    if (!kept) return;
    properties = std::move(*kept);
  }
  nlohmann::json message = {{"event", event},
                            {"distinct_id", distinctID_},
                            {"uuid", randomUUID()},
                            {"timestamp", isoTimestamp(std::chrono::system_clock::now())},
                            {"properties", std::move(properties)}};
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    if (optedOut_ || closed_) return;
    if (queued_.size() < configuration_.maxQueued) queued_.push_back(std::move(message));
    full = queued_.size() >= configuration_.flushAt;
  }
  if (full) flush();
}

void AnalyticsClient::flush() {
  std::vector<nlohmann::json> batch;
  {
    std::lock_guard lock(mutex_);
    if (queued_.empty() || optedOut_) return;
    batch.swap(queued_);
  }
  worker_->post([this, batch = std::move(batch)](const std::atomic<bool>& abort) mutable {
    send(std::move(batch), abort);
  });
}

void AnalyticsClient::send(std::vector<nlohmann::json> batch, const std::atomic<bool>& abort) {
  const nlohmann::json body = {{"api_key", configuration_.token}, {"batch", batch}};
  HttpRequest request{batchURL(configuration_.host), {"Content-Type: application/json"}, body.dump()};
  const int status = httpPost(request, configuration_.requestTimeout, &abort);
  if (!worthRetrying(status)) return;
  // Kept for the next round; a client that is closing or opted out lets them go.
  std::lock_guard lock(mutex_);
  if (optedOut_ || closed_) return;
  for (nlohmann::json& message : batch)
    if (queued_.size() < configuration_.maxQueued) queued_.push_back(std::move(message));
}

void AnalyticsClient::close(DeliveryWorker::Clock::time_point deadline) {
  flush();
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  worker_->stop(deadline);
}

}  // namespace pictavo::telemetry
