#include "app/observability.h"

#include "foundation/format/https_url.h"
#include "foundation/presentation/capture_ui.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"
#include "platform/paths/app_paths.h"
#include "recognition/recognition_error.h"
#include "telemetry/sdk_client.h"

#include <QCoreApplication>
#include <QUrl>

namespace pictavo {
namespace {

class LibraryBackend final : public ObservabilityBackend {
 public:
  LibraryBackend()
      : client_("production",
                Observability::release(QCoreApplication::applicationVersion(), QString()),
                Observability::cacheFolder()) {}
  void configure(bool analytics, bool diagnostics, const std::string& token, const std::string& host,
                 const std::string& dsn) override {
    client_.configure(analytics, diagnostics, token, host, dsn);
  }
  void capture(const std::string& event, const std::map<std::string, std::string>& properties) override {
    client_.capture(event, properties);
  }
  std::optional<std::string> report(std::int64_t code, const std::string& kind) override {
    return client_.report(code, kind);
  }
  void close() override { client_.close(); }

 private:
  telemetry::SDKClient client_;
};

bool isHttpsURL(const std::string& text, bool needsUser) {
  const std::optional<QUrl> url = httpsURL(QString::fromStdString(text));
  return url && (!needsUser || !url->userName().isEmpty());
}

}  // namespace

QString ReportedError::kind() const {
  switch (domain) {
    case Domain::capture: return QStringLiteral("capture");
    case Domain::recognition: return QStringLiteral("recognition");
    case Domain::videoExport: return QStringLiteral("export");
    case Domain::files:
    case Domain::posix: return QStringLiteral("io");
    case Domain::network: return QStringLiteral("network");
    case Domain::other: return QStringLiteral("other");
  }
  return QStringLiteral("other");
}

ReportedError ReportedError::from(const PlatformError& error) {
  static const std::pair<const char*, Domain> domains[] = {
      {CaptureUI::captureErrorDomain, Domain::capture},   {recognitionErrorDomain, Domain::recognition},
      {CaptureUI::videoExportErrorDomain, Domain::videoExport}, {PlatformError::cocoaDomain, Domain::files},
      {PlatformError::posixDomain, Domain::posix},        {PlatformError::networkDomain, Domain::network},
  };
  for (const auto& [name, domain] : domains)
    if (error.domain == QLatin1StringView(name)) return {domain, error.code};
  return {Domain::other, error.code};
}

QString Observability::rawValue(Event event) {
  switch (event) {
    case Event::appOpened: return QStringLiteral("app_opened");
    case Event::featureInvoked: return QStringLiteral("feature_invoked");
    case Event::settingsOpened: return QStringLiteral("settings_opened");
    case Event::captureCompleted: return QStringLiteral("capture_completed");
  }
  return {};
}

std::optional<Observability::Event> Observability::eventFromRaw(const QString& raw) {
  for (Event event : {Event::appOpened, Event::featureInvoked, Event::settingsOpened, Event::captureCompleted})
    if (rawValue(event) == raw) return event;
  return std::nullopt;
}

Observability& Observability::shared() {
  static Observability observability(ShellSettings::shared(), loadConfiguration());
  return observability;
}

Observability::Observability(ShellSettings& settings, std::optional<ObservabilityConfiguration> config,
                             std::unique_ptr<ObservabilityBackend> client)
    : settings_(settings),
      client_(client ? std::move(client) : std::make_unique<LibraryBackend>()),
      config_(std::move(config)) {}

Observability::~Observability() { observer_.reset(); }

std::optional<ObservabilityConfiguration> Observability::parseConfiguration(const std::string& text) {
  const nlohmann::json json = json::parseOrDiscarded(text, json::recordLimits);
  if (!json.is_object() || json.empty()) return std::nullopt;
  for (const auto& [key, value] : json.items())
    if (!value.is_string()) return std::nullopt;
  if (!json.contains(tokenKey) || !json.contains(hostKey) || !json.contains(dsnKey)) return std::nullopt;
  ObservabilityConfiguration config{json[tokenKey], json[hostKey], json[dsnKey]};
  if (!config.token.starts_with(tokenPrefix)) return std::nullopt;
  if (!isHttpsURL(config.host, false) || !isHttpsURL(config.dsn, true)) return std::nullopt;
  return config;
}

std::optional<ObservabilityConfiguration> Observability::loadConfiguration(const std::filesystem::path& file) {
  const auto bytes = FileOps::readFile(file, AppPaths::configurationFileLimit);
  if (!bytes) return std::nullopt;
  return parseConfiguration(*bytes);
}

std::optional<ObservabilityConfiguration> Observability::loadConfiguration() {
  const auto file = AppPaths::configurationFile("Observability.json");
  return file ? loadConfiguration(*file) : std::nullopt;
}

std::string Observability::release(const QString& version, const QString& build) {
  const QString shortVersion = version.isEmpty() ? QStringLiteral("unknown") : version;
  const QString number = build.isEmpty() ? shortVersion : build;
  return (QStringLiteral("com.tessarine.quensor@") + shortVersion + QLatin1Char('+') + number).toStdString();
}

std::filesystem::path Observability::cacheFolder() {
  // The user's caches folder, then "Pictavo/Diagnostics".
  return AppPaths::caches().parent_path() / "Pictavo" / "Diagnostics";
}

void Observability::applyConsents() {
  collectsUsage_ = settings_.sendsUsageStatistics();
  reportsErrors_ = settings_.sendsCrashReports();
  client_->configure(collectsUsage_, reportsErrors_, config_->token, config_->host, config_->dsn);
}

void Observability::start() {
  if (started_) return;
  started_ = true;
  if (config_) applyConsents();
  observer_ = NotificationCenter::defaultCenter().addObserver(
      ShellSettings::didChangeNotification, [this](const Notification&) {
        // Delivered on the main queue; the facade lives for the process.
        auto apply = [this] {
          if (started_ && config_) applyConsents();
        };
        if (MainQueue::isMainThread()) apply();
        else MainQueue::async(apply);
      });
  if (collectsUsage_) client_->capture(rawValue(Event::appOpened).toStdString(), {});
}

void Observability::track(Event event, std::optional<AppAction> action, std::optional<CaptureKind> kind,
                          const QString& section) {
  if (!started_ || !collectsUsage_) return;
  std::map<std::string, std::string> properties;
  if (action) properties["action"] = pictavo::rawValue(*action).toStdString();
  if (kind) properties["kind"] = pictavo::rawValue(*kind).toStdString();
  if (!section.isEmpty()) properties["section"] = section.toStdString();
  client_->capture(rawValue(event).toStdString(), properties);
}

std::optional<std::string> Observability::report(const ReportedError& error) {
  if (!started_ || !reportsErrors_) return std::nullopt;
  return client_->report(error.code, error.kind().toStdString());
}

void Observability::close() {
  observer_.reset();
  started_ = false;
  reportsErrors_ = false;
  collectsUsage_ = false;
  client_->close();
}

}  // namespace pictavo
