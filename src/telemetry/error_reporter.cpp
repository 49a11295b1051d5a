#include "telemetry/error_reporter.h"

#include "telemetry/http_post.h"
#include "telemetry/wire_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace pictavo::telemetry {
namespace {

constexpr std::size_t maxStoredEnvelopes = 30;

bool retryLater(int status) { return status == 0 || status == 429 || status >= 500; }

bool writePrivateFile(const std::filesystem::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool complete = written == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!complete) ::unlink(path.c_str());
  return complete;
}

}  // namespace

std::optional<Dsn> Dsn::parse(const std::string& text) {
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  const std::string scheme = text.substr(0, schemeEnd);
  if (scheme != "https" && scheme != "http") return std::nullopt;
  const std::string rest = text.substr(schemeEnd + 3);
  const std::size_t pathStart = rest.find('/');
  if (pathStart == std::string::npos) return std::nullopt;
  const std::string authority = rest.substr(0, pathStart);
  const std::size_t at = authority.rfind('@');
  if (at == std::string::npos || at == 0) return std::nullopt;
  const std::string user = authority.substr(0, at);
  const std::string hostPort = authority.substr(at + 1);
  if (hostPort.empty()) return std::nullopt;
  std::string path = rest.substr(pathStart);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t lastSlash = path.rfind('/');
  const std::string project = path.substr(lastSlash + 1);
  if (project.empty() || project.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const std::string prefix = path.substr(0, lastSlash);
  Dsn dsn;
  dsn.text = text;
  dsn.publicKey = user.substr(0, user.find(':'));
  if (dsn.publicKey.empty()) return std::nullopt;
  dsn.envelopeURL = scheme + "://" + hostPort + prefix + "/api/" + project + "/envelope/";
  return dsn;
}

std::unique_ptr<ErrorReporter> ErrorReporter::start(Options options) {
  std::optional<Dsn> dsn = Dsn::parse(options.dsn);
  if (!dsn) return nullptr;
  std::unique_ptr<ErrorReporter> reporter(new ErrorReporter(std::move(options), std::move(*dsn)));
  reporter->resendStored();
  return reporter;
}

ErrorReporter::ErrorReporter(Options options, Dsn dsn)
    : options_(std::move(options)), dsn_(std::move(dsn)), worker_(std::make_unique<DeliveryWorker>()) {}

ErrorReporter::~ErrorReporter() { worker_.reset(); }

std::optional<std::string> ErrorReporter::capture(nlohmann::json event) {
  if (!event.is_object()) event = nlohmann::json::object();
  const std::string id = randomEventID();
  const SystemInfo system = systemInfo();
  event["event_id"] = id;
  event["timestamp"] = isoTimestamp(std::chrono::system_clock::now());
  event["platform"] = "native";
  if (!event.contains("level")) event["level"] = "error";
  event["environment"] = options_.environment;
  event["release"] = options_.release;
  event["sdk"] = {{"name", sdkName}, {"version", sdkVersion}};
  nlohmann::json& contexts = event["contexts"];
  if (!contexts.is_object()) contexts = nlohmann::json::object();
  if (!contexts.contains("os"))
    contexts["os"] = {{"name", system.name}, {"version", system.release}, {"kernel_version", system.version}};
  if (!contexts.contains("device")) contexts["device"] = {{"arch", system.machine}, {"family", "Desktop"}};

  if (options_.beforeSend) {
    std::optional<nlohmann::json> kept = options_.beforeSend(std::move(event));
    if (!kept) return std::nullopt;
    event = std::move(*kept);
  }
  const nlohmann::json header = {{"event_id", id},
                                 {"dsn", dsn_.text},
                                 {"sent_at", isoTimestamp(std::chrono::system_clock::now())},
                                 {"sdk", {{"name", sdkName}, {"version", sdkVersion}}}};
  const std::string payload = event.dump();
  const nlohmann::json itemHeader = {
      {"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
  std::string envelope = header.dump() + "\n" + itemHeader.dump() + "\n" + payload + "\n";
  worker_->post([this, id, envelope = std::move(envelope)](const std::atomic<bool>& abort) {
    send(id, envelope, abort, false);
  });
  return id;
}

void ErrorReporter::send(const std::string& id, const std::string& envelope, const std::atomic<bool>& abort,
                         bool stored) {
  HttpRequest request{dsn_.envelopeURL,
                      {"Content-Type: application/x-sentry-envelope",
                       std::string("X-Sentry-Auth: Sentry sentry_version=7, sentry_client=") + sdkName + "/" +
                           sdkVersion + ", sentry_key=" + dsn_.publicKey},
                      envelope};
  const int status = httpPost(request, options_.requestTimeout, &abort);
  const std::filesystem::path file = storedFolder() / (id + ".envelope");
  if (retryLater(status)) {
    if (!stored) store(id, envelope);
    return;
  }
  if (stored) ::unlink(file.c_str());
}

void ErrorReporter::store(const std::string& id, const std::string& envelope) const {
  if (options_.cacheDirectory.empty() || !options_.cacheDirectory.is_absolute()) return;
  std::error_code error;
  std::filesystem::create_directories(storedFolder(), error);
  if (error) return;
  ::chmod(options_.cacheDirectory.c_str(), 0700);
  ::chmod(storedFolder().c_str(), 0700);
  std::size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(storedFolder(), error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++count;
  if (count >= maxStoredEnvelopes) return;
  writePrivateFile(storedFolder() / (id + ".envelope"), envelope);
}

void ErrorReporter::resendStored() {
  if (options_.cacheDirectory.empty() || !options_.cacheDirectory.is_absolute()) return;
  std::error_code error;
  std::size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(storedFolder(), error);
       !error && it != std::filesystem::directory_iterator() && count < maxStoredEnvelopes;
       it.increment(error)) {
    const std::filesystem::path path = it->path();
    if (path.extension() != ".envelope" || !it->is_regular_file(error) || it->is_symlink(error)) continue;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string id = path.stem().string();
    worker_->post([this, id, envelope = bytes.str()](const std::atomic<bool>& abort) {
      send(id, envelope, abort, true);
    });
    ++count;
  }
}

bool ErrorReporter::flush(DeliveryWorker::Clock::time_point deadline) { return worker_->drain(deadline); }

void ErrorReporter::close(DeliveryWorker::Clock::time_point deadline) { worker_->stop(deadline); }

}  // namespace pictavo::telemetry
