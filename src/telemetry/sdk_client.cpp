#include "telemetry/sdk_client.h"

#include "telemetry/analytics_client.h"
#include "telemetry/error_reporter.h"
#include "telemetry/privacy_filter.h"

#include <mutex>
#include <system_error>

namespace pictavo::telemetry {
namespace {

constexpr std::chrono::seconds closeBudget{2};
constexpr std::chrono::seconds flushBudget{5};
constexpr const char* diagnosticsFolderName = "Diagnostics";

// The cache is removed recursively, so only a folder that is plainly ours qualifies.
bool isDeletableCache(const std::filesystem::path& cache) {
  if (!cache.is_absolute()) return false;
  std::filesystem::path normal = cache.lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();
  return normal.filename() == diagnosticsFolderName;
}

}  // namespace

struct SDKClientState {
  mutable std::recursive_mutex lock;
  std::shared_ptr<AnalyticsClient> analytics;
  std::shared_ptr<ErrorReporter> reporter;
  bool diagnosticsEnabled = false;
  std::filesystem::path cache;
  std::string environment;
  std::string release;
  std::optional<std::string> runID;

  // The observer has its own lock: the analytics filter reads it without taking `lock`.
  mutable std::mutex observerLock;
  std::shared_ptr<const SDKClient::EventObserver> observer;

  std::shared_ptr<const SDKClient::EventObserver> currentObserver() const {
    std::lock_guard guard(observerLock);
    return observer;
  }
  void tell(const std::string& event, const nlohmann::json& properties) const {
    if (auto current = currentObserver(); current && *current) (*current)(event, properties);
  }

  std::optional<nlohmann::json> scrub(nlohmann::json event) const {
    std::lock_guard guard(lock);
    if (!diagnosticsEnabled) return std::nullopt;
    PrivacyFilter::scrubErrorEvent(event, runID);
    tell(SDKClient::errorEventName, event);
    return event;
  }
};

SDKClient::SDKClient(std::string environment, std::string release, std::filesystem::path cache,
                     std::optional<std::string> acceptanceRunID)
    : state_(std::make_shared<SDKClientState>()) {
  state_->environment = std::move(environment);
  state_->release = std::move(release);
  state_->cache = std::move(cache);
  state_->runID = std::move(acceptanceRunID);
}

SDKClient::~SDKClient() {
  std::shared_ptr<AnalyticsClient> analytics;
  std::shared_ptr<ErrorReporter> reporter;
  {
    std::lock_guard guard(state_->lock);
    analytics = std::move(state_->analytics);
    reporter = std::move(state_->reporter);
  }
}

void SDKClient::configure(bool analytics, bool diagnostics, const std::string& token, const std::string& host,
                          const std::string& dsn) {
  SDKClientState& state = *state_;
  std::lock_guard guard(state.lock);

  if (analytics) {
    if (!state.analytics && !token.empty()) {
      std::weak_ptr<SDKClientState> weak = state_;
      AnalyticsClient::Configuration configuration;
      configuration.token = token;
      configuration.host = host;
      configuration.beforeSend = [weak](const std::string& event,
                                        nlohmann::json properties) -> std::optional<nlohmann::json> {
        std::shared_ptr<SDKClientState> owner = weak.lock();
        if (!owner || !PrivacyFilter::isAllowedEvent(event)) return std::nullopt;
        nlohmann::json kept = PrivacyFilter::allowedProperties(properties);
        owner->tell(event, kept);
        return kept;
      };
      state.analytics = std::make_shared<AnalyticsClient>(std::move(configuration));
      state.analytics->optIn();
    }
  } else if (state.analytics) {
    state.analytics->optOut();
    state.analytics->close(std::chrono::steady_clock::now());
    state.analytics.reset();
  }

  if (diagnostics) {
    if (!state.diagnosticsEnabled && !dsn.empty()) {
      std::weak_ptr<SDKClientState> weak = state_;
      ErrorReporter::Options options;
      options.dsn = dsn;
      options.environment = state.environment;
      options.release = state.release;
      options.cacheDirectory = state.cache;
      options.beforeSend = [weak](nlohmann::json event) -> std::optional<nlohmann::json> {
        std::shared_ptr<SDKClientState> owner = weak.lock();
        if (!owner) return std::nullopt;
        return owner->scrub(std::move(event));
      };
      state.reporter = ErrorReporter::start(std::move(options));
      state.diagnosticsEnabled = state.reporter != nullptr;
    }
  } else {
    if (state.diagnosticsEnabled) {
      state.diagnosticsEnabled = false;
      if (state.reporter) state.reporter->close(std::chrono::steady_clock::now() + closeBudget);
      state.reporter.reset();
    }
    if (isDeletableCache(state.cache)) {
      std::error_code ignored;
      std::filesystem::remove_all(state.cache, ignored);
    }
  }
}

void SDKClient::capture(const std::string& event, const Properties& properties) {
  SDKClientState& state = *state_;
  std::lock_guard guard(state.lock);
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : properties) values[key] = value;
  values["environment"] = state.environment;
  values["release"] = state.release;
  if (state.runID) values["acceptance_run_id"] = *state.runID;
  if (state.analytics) state.analytics->capture(event, std::move(values));
}

std::optional<std::string> SDKClient::report(std::int64_t code, const std::string& kind) {
  SDKClientState& state = *state_;
  std::lock_guard guard(state.lock);
  if (!state.diagnosticsEnabled || !state.reporter) return std::nullopt;
  const std::string codeText = std::to_string(code);
  nlohmann::json event = {{"level", "error"},
                          {"message", {{"formatted", PrivacyFilter::operationFailedMessage}}},
                          {"tags", {{"error_kind", kind}, {"error_code", codeText}}},
                          {"fingerprint", {"pictavo-operation", kind, codeText}}};
  return state.reporter->capture(std::move(event));
}

void SDKClient::flush() {
  std::shared_ptr<AnalyticsClient> analytics;
  std::shared_ptr<ErrorReporter> reporter;
  {
    std::lock_guard guard(state_->lock);
    analytics = state_->analytics;
    if (state_->diagnosticsEnabled) reporter = state_->reporter;
  }
  if (analytics) analytics->flush();
  if (reporter) reporter->flush(std::chrono::steady_clock::now() + flushBudget);
}

void SDKClient::close() {
  SDKClientState& state = *state_;
  std::lock_guard guard(state.lock);
  const auto deadline = std::chrono::steady_clock::now() + closeBudget;
  if (state.analytics) {
    state.analytics->close(deadline);
    state.analytics.reset();
  }
  if (state.diagnosticsEnabled && state.reporter) state.reporter->close(deadline);
  state.reporter.reset();
  state.diagnosticsEnabled = false;
}

std::optional<nlohmann::json> SDKClient::sanitize(nlohmann::json event) const {
  return state_->scrub(std::move(event));
}

SDKClient::EventObserver SDKClient::eventObserver() const {
  auto current = state_->currentObserver();
  return current ? *current : EventObserver{};
}

void SDKClient::setEventObserver(EventObserver observer) {
  auto shared = observer ? std::make_shared<const EventObserver>(std::move(observer)) : nullptr;
  std::lock_guard guard(state_->observerLock);
  state_->observer = std::move(shared);
}

bool SDKClient::analyticsEnabled() const {
  std::lock_guard guard(state_->lock);
  return state_->analytics != nullptr;
}

bool SDKClient::diagnosticsEnabled() const {
  std::lock_guard guard(state_->lock);
  return state_->diagnosticsEnabled;
}

}  // namespace pictavo::telemetry
