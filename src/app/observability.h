#pragma once

#include "foundation/actions/app_action.h"
#include "app/shell_settings.h"
#include "foundation/errors/platform_error.h"
#include "capture/store/capture_kind.h"
#include "platform/notifications/notification_center.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pictavo {

// The telemetry client as the facade drives it; the telemetry library's client is the real one.
class ObservabilityBackend {
 public:
  virtual ~ObservabilityBackend() = default;
  virtual void configure(bool analytics, bool diagnostics, const std::string& token, const std::string& host,
                         const std::string& dsn) = 0;
  virtual void capture(const std::string& event, const std::map<std::string, std::string>& properties) = 0;
  virtual std::optional<std::string> report(std::int64_t code, const std::string& kind) = 0;
  virtual void close() = 0;
};

struct ObservabilityConfiguration {
  std::string token;
  std::string host;
  std::string dsn;
  bool operator==(const ObservabilityConfiguration&) const = default;
};

// An error as it is reported: where it comes from and its stable integer code. No text leaves the machine.
struct ReportedError {
  enum class Domain { capture, recognition, videoExport, files, posix, network, other };
  Domain domain = Domain::other;
  std::int64_t code = 0;

  // By the error's domain: capture, recognition and export errors are told apart by their own domains, the file and
  // POSIX domains are "io", Qt Network's is "network".
  static ReportedError from(const PlatformError& error);
  QString kind() const;
};

// The application's only door to telemetry. Both consents default to off; nothing is configured, captured or
// reported without them, and a missing or invalid configuration turns telemetry off for the whole run.
class Observability {
 public:
  enum class Event { appOpened, featureInvoked, settingsOpened, captureCompleted };
  static QString rawValue(Event event);
  static std::optional<Event> eventFromRaw(const QString& raw);

  // The configuration file's keys, and the analytics service's project-token prefix.
  static constexpr const char* tokenKey = "AnalyticsToken";
  static constexpr const char* hostKey = "AnalyticsHost";
  static constexpr const char* dsnKey = "DiagnosticsDSN";
  static constexpr const char* tokenPrefix = "phc_";

  static Observability& shared();

  Observability(ShellSettings& settings, std::optional<ObservabilityConfiguration> config,
                std::unique_ptr<ObservabilityBackend> client = nullptr);
  ~Observability();

  // The configuration beside the executable ("Observability.json", or share/pictavo/ one folder up);
  // nothing when it is missing or invalid.
  static std::optional<ObservabilityConfiguration> loadConfiguration();
  static std::optional<ObservabilityConfiguration> loadConfiguration(const std::filesystem::path& file);
  static std::optional<ObservabilityConfiguration> parseConfiguration(const std::string& text);

  // "com.tessarine.quensor@<version>+<build>"; a missing build repeats the version.
  static std::string release(const QString& version, const QString& build);
  static std::filesystem::path cacheFolder();

  void start();
  void track(Event event, std::optional<AppAction> action = std::nullopt,
             std::optional<CaptureKind> kind = std::nullopt, const QString& section = {});
  std::optional<std::string> report(const ReportedError& error);
  void close();

  bool started() const { return started_; }
  // A valid configuration was found, so consents can send something.
  bool configured() const { return config_.has_value(); }
  bool collectsUsage() const { return collectsUsage_; }
  bool reportsErrors() const { return reportsErrors_; }

 private:
  void applyConsents();

  ShellSettings& settings_;
  std::unique_ptr<ObservabilityBackend> client_;
  std::optional<ObservabilityConfiguration> config_;
  NotificationCenter::Observation observer_;
  bool started_ = false;
  bool reportsErrors_ = false;
  bool collectsUsage_ = false;
};

}  // namespace pictavo
