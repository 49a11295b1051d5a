#include "telemetry/sdk_client.h"
#include "platform/testing/source_path.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pictavo::telemetry {
namespace {

struct ReceivedRequest {
  std::string target;
  std::string headers;
  std::string body;
};

// A plain HTTP/1.1 server on 127.0.0.1 that records every POST and answers 200 (or holds the connection
// forever when told to, like a server that stopped answering).
class LoopbackEndpoint {
 public:
  explicit LoopbackEndpoint(bool answers = true) : answers_(answers) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackEndpoint() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    std::vector<int> held;
    while (!stopping_) {
      pollfd fd{listener_, POLLIN, 0};
      if (::poll(&fd, 1, 20) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (!answers_) {
        held.push_back(client);
        continue;
      }
      handle(client);
      ::close(client);
    }
    for (int fd : held) ::close(fd);
  }

  void handle(int client) {
    std::string data;
    char buffer[4096];
    std::size_t headerEnd = std::string::npos;
    std::size_t contentLength = 0;
    while (true) {
      pollfd fd{client, POLLIN, 0};
      if (::poll(&fd, 1, 2000) <= 0) return;
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) return;
      data.append(buffer, static_cast<std::size_t>(n));
      if (headerEnd == std::string::npos) {
        headerEnd = data.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
          std::string lower = data.substr(0, headerEnd);
          for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          const std::size_t at = lower.find("content-length:");
          if (at != std::string::npos) contentLength = std::strtoul(lower.c_str() + at + 15, nullptr, 10);
          if (lower.find("expect: 100-continue") != std::string::npos) {
            const char* goOn = "HTTP/1.1 100 Continue\r\n\r\n";
            (void)!::write(client, goOn, std::strlen(goOn));
          }
        }
      }
      if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
    }
    ReceivedRequest request;
    const std::size_t lineEnd = data.find("\r\n");
    const std::string line = data.substr(0, lineEnd);
    const std::size_t firstSpace = line.find(' ');
    request.target = line.substr(firstSpace + 1, line.rfind(' ') - firstSpace - 1);
    request.headers = data.substr(0, headerEnd);
    request.body = data.substr(headerEnd + 4, contentLength);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(request));
    }
    const char* answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    (void)!::write(client, answer, std::strlen(answer));
  }

  bool answers_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  std::thread thread_;
};

std::filesystem::path diagnosticsFolder() {
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/tmp") / ".cache" / "Pictavo" / "Diagnostics";
}

std::string dsnFor(const LoopbackEndpoint& endpoint) {
  return "http://publickey@127.0.0.1:" + std::to_string(endpoint.port()) + "/42";
}

nlohmann::json batchOf(const ReceivedRequest& request) { return nlohmann::json::parse(request.body); }

std::vector<nlohmann::json> sentEvents(const LoopbackEndpoint& endpoint) {
  std::vector<nlohmann::json> events;
  for (const ReceivedRequest& request : endpoint.requests()) {
    EXPECT_EQ(request.target, "/batch/");
    const nlohmann::json batch = batchOf(request);
    for (const nlohmann::json& event : batch["batch"]) events.push_back(event);
  }
  return events;
}

// The envelope's three lines: header, item header, event.
std::vector<nlohmann::json> envelopeLines(const std::string& body) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

nlohmann::json fixtureEvent() {
  std::ifstream in(testsupport::sourceFolder(__FILE__) / "testdata" / "error_event.json");
  return nlohmann::json::parse(in);
}

TEST(SDKClientTest, NothingLeavesWithoutConsent) {
  LoopbackEndpoint endpoint;
  std::filesystem::create_directories(diagnosticsFolder());
  SDKClient client("production", "com.tessarine.quensor@1.3+42", diagnosticsFolder());
  client.configure(false, false, "phc_token", endpoint.url(), dsnFor(endpoint));
  client.capture("app_opened", {});
  EXPECT_EQ(client.report(2, "io"), std::nullopt);
  client.flush();
  client.close();
  EXPECT_TRUE(endpoint.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(diagnosticsFolder()));
}

TEST(SDKClientTest, OnlyAllowedEventsAndPropertiesReachTheAnalyticsEndpoint) {
  LoopbackEndpoint endpoint;
  SDKClient client("production", "com.tessarine.quensor@1.3+42", diagnosticsFolder(), "run-7");
  std::vector<std::string> observed;
  client.setEventObserver([&](const std::string& event, const nlohmann::json&) { observed.push_back(event); });
  client.configure(true, false, "phc_token", endpoint.url() + "/", "");

  client.capture("settings_opened", {{"section", "settings.section.general"},
                                     {"$os", "Plan 9"},
                                     {"user_name", "alice"},
                                     {"device_id", "ABC-123"},
                                     {"environment", "x"}});
  client.capture("file_opened", {{"path", "/home/alice/a.png"}});
  client.capture("feature_invoked", {{"action", "captureArea"}});
  client.close();

  const std::vector<nlohmann::json> events = sentEvents(endpoint);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(batchOf(endpoint.requests().front())["api_key"], "phc_token");
  EXPECT_EQ(observed, (std::vector<std::string>{"settings_opened", "feature_invoked"}));

  const nlohmann::json& settings = events[0];
  EXPECT_EQ(settings["event"], "settings_opened");
  EXPECT_TRUE(settings["distinct_id"].is_string());
  const nlohmann::json& properties = settings["properties"];
  EXPECT_EQ(properties["section"], "settings.section.general");
  EXPECT_EQ(properties["environment"], "production");
  EXPECT_EQ(properties["release"], "com.tessarine.quensor@1.3+42");
  EXPECT_EQ(properties["acceptance_run_id"], "run-7");
  EXPECT_EQ(properties["$geoip_disable"], true);
  EXPECT_EQ(properties["$process_person_profile"], false);
  const std::set<std::string> allowed = {"$lib", "$lib_version", "$os", "$os_version", "$app_version",
                                         "$app_build", "$process_person_profile", "$geoip_disable",
                                         "environment", "release", "action", "kind", "section",
                                         "acceptance_run_id"};
  for (const nlohmann::json& event : events)
    for (const auto& [key, value] : event["properties"].items()) EXPECT_TRUE(allowed.contains(key)) << key;
  EXPECT_EQ(events[1]["properties"]["action"], "captureArea");
}

TEST(SDKClientTest, ARunningAnalyticsClientKeepsItsHostUntilTurnedOff) {
  LoopbackEndpoint first;
  LoopbackEndpoint second;
  SDKClient client("production", "r", diagnosticsFolder());
  client.configure(true, false, "phc_a", first.url(), "");
  client.configure(true, false, "phc_b", second.url(), "");
  client.capture("app_opened", {});
  client.close();
  EXPECT_EQ(sentEvents(first).size(), 1u);
  EXPECT_TRUE(second.requests().empty());

  client.configure(true, false, "phc_b", second.url(), "");
  client.capture("app_opened", {});
  client.configure(false, false, "phc_b", second.url(), "");  // opting out drops what is queued
  client.configure(true, false, "phc_b", second.url(), "");
  client.capture("app_opened", {});
  client.close();
  EXPECT_EQ(sentEvents(first).size(), 1u);
  ASSERT_EQ(sentEvents(second).size(), 1u);
  EXPECT_EQ(batchOf(second.requests().front())["api_key"], "phc_b");
}

TEST(SDKClientTest, AnEmptyTokenOrAddressLeavesAComponentOff) {
  LoopbackEndpoint endpoint;
  SDKClient client("production", "r", diagnosticsFolder());
  client.configure(true, true, "", endpoint.url(), "");
  EXPECT_FALSE(client.analyticsEnabled());
  EXPECT_FALSE(client.diagnosticsEnabled());
  client.capture("app_opened", {});
  EXPECT_EQ(client.report(1, "other"), std::nullopt);
  client.close();
  EXPECT_TRUE(endpoint.requests().empty());
}

TEST(SDKClientTest, AReportReachesTheEnvelopeEndpointWithKindAndCodeOnly) {
  LoopbackEndpoint endpoint;
  SDKClient client("production", "com.tessarine.quensor@1.3+42", diagnosticsFolder(), "run-7");
  std::vector<nlohmann::json> observed;
  client.setEventObserver([&](const std::string& event, const nlohmann::json& payload) {
    EXPECT_EQ(event, SDKClient::errorEventName);
    observed.push_back(payload);
  });
  client.configure(false, true, "", "", dsnFor(endpoint));
  const std::optional<std::string> id = client.report(-13, "io");
  client.close();

  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->size(), 32u);
  ASSERT_EQ(endpoint.requests().size(), 1u);
  const ReceivedRequest request = endpoint.requests().front();
  EXPECT_EQ(request.target, "/api/42/envelope/");
  EXPECT_NE(request.headers.find("sentry_key=publickey"), std::string::npos);
  const std::vector<nlohmann::json> lines = envelopeLines(request.body);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event_id"], *id);
  EXPECT_EQ(lines[1]["type"], "event");
  const nlohmann::json& event = lines[2];
  EXPECT_EQ(event["event_id"], *id);
  EXPECT_EQ(event["level"], "error");
  EXPECT_EQ(event["message"]["formatted"], "Pictavo operation failed");
  EXPECT_EQ(event["tags"], (nlohmann::json{{"error_kind", "io"}, {"error_code", "-13"}, {"acceptance_run_id", "run-7"}}));
  EXPECT_EQ(event["fingerprint"], (nlohmann::json{"pictavo-operation", "io", "-13"}));
  EXPECT_EQ(event["environment"], "production");
  EXPECT_FALSE(event.contains("user"));
  EXPECT_FALSE(event.contains("server_name"));
  ASSERT_EQ(observed.size(), 1u);
  EXPECT_EQ(observed.front()["event_id"], *id);
}

TEST(SDKClientTest, CloseAndConfigureAgainTurnsBothBackOn) {
  LoopbackEndpoint endpoint;
  SDKClient client("production", "r", diagnosticsFolder());
  client.configure(true, true, "phc_t", endpoint.url(), dsnFor(endpoint));
  client.close();
  EXPECT_FALSE(client.analyticsEnabled());
  EXPECT_FALSE(client.diagnosticsEnabled());
  client.configure(true, true, "phc_t", endpoint.url(), dsnFor(endpoint));
  EXPECT_TRUE(client.analyticsEnabled());
  EXPECT_TRUE(client.diagnosticsEnabled());
  client.capture("app_opened", {});
  EXPECT_TRUE(client.report(3, "capture").has_value());
  client.close();
  EXPECT_EQ(endpoint.requests().size(), 2u);
}

TEST(SDKClientTest, CloseIsBoundedWhenTheServerNeverAnswers) {
  LoopbackEndpoint silent(false);
  SDKClient client("production", "r", diagnosticsFolder());
  client.configure(true, true, "phc_t", silent.url(), dsnFor(silent));
  client.capture("app_opened", {});
  client.report(1, "network");
  const auto started = std::chrono::steady_clock::now();
  client.close();
  // The transfers themselves would wait 10 s; quitting must not.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
}

TEST(SDKClientTest, TurningDiagnosticsOffDeletesOnlyTheDiagnosticsFolder) {
  const std::filesystem::path home = diagnosticsFolder().parent_path();
  struct Case {
    std::filesystem::path cache;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {home / "Diagnostics", true},
      {home / "Diagnostics/", true},
      {home / "Other", false},
      {home / "Diagnostics" / "..", false},
      {"Diagnostics", false},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(home / "Diagnostics" / "envelopes");
    std::filesystem::create_directories(home / "Other");
    std::filesystem::create_directories("Diagnostics");
    SDKClient client("production", "r", c.cache);
    client.configure(false, false, "", "", "");
    const std::filesystem::path target = c.cache.is_absolute() ? c.cache : std::filesystem::current_path() / c.cache;
    EXPECT_EQ(!std::filesystem::exists(target), c.deleted) << c.cache;
    std::filesystem::remove_all("Diagnostics");
  }
  SDKClient missing("production", "r", home / "Nothing" / "Diagnostics");
  missing.configure(false, false, "", "", "");  // a missing folder is no error
  EXPECT_FALSE(missing.diagnosticsEnabled());
}

TEST(SDKClientTest, TheScrubberRemovesEverythingPersonal) {
  SDKClient client("production", "r", diagnosticsFolder(), "run-7");
  client.configure(false, true, "", "", "http://key@127.0.0.1:9/1");
  const std::optional<nlohmann::json> scrubbed = client.sanitize(fixtureEvent());
  client.close();
  ASSERT_TRUE(scrubbed.has_value());
  const nlohmann::json& event = *scrubbed;

  for (const char* key : {"user", "request", "breadcrumbs", "extra", "server_name", "transaction", "modules"})
    EXPECT_FALSE(event.contains(key)) << key;
  EXPECT_EQ(event["message"], (nlohmann::json{{"formatted", "Pictavo native crash"}}));
  EXPECT_EQ(event["level"], "fatal");
  EXPECT_EQ(event["fingerprint"], (nlohmann::json{"pictavo-operation", "io", "2"}));
  EXPECT_EQ(event["tags"], (nlohmann::json{{"error_kind", "io"}, {"error_code", "2"}, {"acceptance_run_id", "run-7"}}));
  EXPECT_EQ(event["contexts"],
            (nlohmann::json{{"os", {{"name", "Linux"}, {"version", "6.1"}, {"kernel_version", "6.1.0-13-amd64"}}},
                            {"app", {{"app_identifier", "com.tessarine.quensor"}, {"app_version", "1.3"}, {"app_build", "42"}}},
                            {"device", {{"arch", "x86_64"}, {"family", "Desktop"}, {"model", "ThinkBook"}, {"memory_size", 16}}}}));

  const nlohmann::json& frame = event["stacktrace"]["frames"][0];
  EXPECT_EQ(frame, (nlohmann::json{{"function", "main"}, {"filename", "main.cpp"}, {"abs_path", "main.cpp"},
                                   {"lineno", 10}, {"package", "Pictavo"}, {"module", "libc.so.6"}}));
  const nlohmann::json& thread = event["threads"]["values"][0];
  EXPECT_FALSE(thread.contains("name"));
  EXPECT_EQ(thread["stacktrace"]["frames"][0]["filename"], "w.cpp");

  const nlohmann::json& exception = event["exception"]["values"][0];
  EXPECT_EQ(exception["type"], "SIGSEGV");
  EXPECT_EQ(exception["value"], "<redacted>");
  EXPECT_FALSE(exception.contains("module"));
  EXPECT_EQ(exception["mechanism"], (nlohmann::json{{"type", "signalhandler"}}));
  EXPECT_EQ(exception["stacktrace"]["frames"][0], (nlohmann::json{{"filename", "crash.cpp"}, {"lineno", 7}}));

  EXPECT_EQ(event["debug_meta"]["images"][0]["code_file"], "libPictavoTelemetry.so");
  EXPECT_EQ(event["debug_meta"]["images"][0]["debug_file"], "x.debug");
  EXPECT_EQ(event["debug_meta"]["images"][1], (nlohmann::json{{"type", "elf"}}));
  EXPECT_EQ(event.dump().find("alice"), std::string::npos) << event.dump(2);
}

TEST(SDKClientTest, TheScrubberNamesAnEventWithoutExceptionsAnOperationFailure) {
  SDKClient client("production", "r", diagnosticsFolder());
  client.configure(false, true, "", "", "http://key@127.0.0.1:9/1");
  nlohmann::json event = fixtureEvent();
  event.erase("exception");
  EXPECT_EQ(client.sanitize(event).value()["message"]["formatted"], "Pictavo operation failed");
  // Nothing to scrub at all still passes.
  const std::optional<nlohmann::json> bare = client.sanitize(nlohmann::json::object());
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ((*bare)["tags"], nlohmann::json::object());
  EXPECT_FALSE(bare->contains("acceptance_run_id"));

  client.configure(false, false, "", "", "");
  EXPECT_EQ(client.sanitize(fixtureEvent()), std::nullopt);
}

TEST(SDKClientTest, OnlyTheClientClassIsExported) {
  std::string library;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t at = line.find('/');
    if (at != std::string::npos && line.find("libPictavoTelemetry.so") != std::string::npos) {
      library = line.substr(at);
      break;
    }
  }
  ASSERT_FALSE(library.empty());
  FILE* pipe = ::popen(("nm -D --defined-only -C '" + library + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) symbols.emplace_back(line);
  ASSERT_EQ(::pclose(pipe), 0);
  ASSERT_FALSE(symbols.empty());
  bool configure = false;
  for (const std::string& symbol : symbols) {
    EXPECT_NE(symbol.find("pictavo::telemetry::SDKClient::"), std::string::npos) << symbol;
    configure |= symbol.find("SDKClient::configure(") != std::string::npos;
  }
  EXPECT_TRUE(configure);
}

}  // namespace
}  // namespace pictavo::telemetry
