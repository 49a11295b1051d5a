#include "assistant/server/mcp_service.h"

#include "assistant/server/mcp_line_reader.h"
#include "assistant/server/mcp_socket.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/paths/app_paths.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include <sys/stat.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

struct ServiceHarness {
  bool allowed = false;
  std::vector<MCPService::Notice> notices;
  std::string path;
  MCPService service;

  ServiceHarness()
      : path((AppPaths::runtimeFolder() / "service" / "mcp.sock").string()),
        service(path, [this] { return allowed; }) {
    service.setNoticePresenter([this](const MCPService::Notice& notice) { notices.push_back(notice); });
  }
  void settingsChanged() { NotificationCenter::defaultCenter().post(AppSettings::didChangeNotification()); }
  std::uint64_t inode() const {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
  }
};

TEST(MCPServiceTest, TheListenerFollowsTheSetting) {
  ServiceHarness harness;
  harness.service.start();
  harness.service.start();  // a second start adds no second observer
  EXPECT_FALSE(fs::exists(harness.path));

  harness.allowed = true;
  harness.settingsChanged();
  const std::uint64_t inode = harness.inode();
  ASSERT_NE(inode, 0u);
  harness.settingsChanged();  // another setting changed: the same listener stays
  EXPECT_EQ(harness.inode(), inode);

  harness.allowed = false;
  harness.settingsChanged();
  EXPECT_FALSE(fs::exists(harness.path));
  EXPECT_EQ(harness.service.listener(), nullptr);
  EXPECT_TRUE(harness.notices.empty());
}

TEST(MCPServiceTest, AFailedStartShowsOneReplaceableNotice) {
  ServiceHarness harness;
  fs::create_directories(fs::path(harness.path).parent_path());
  std::ofstream(harness.path) << "not a socket";
  const auto removeIt = qScopeGuard([&] { fs::remove(harness.path); });
  harness.allowed = true;
  harness.service.start();
  harness.settingsChanged();
  ASSERT_EQ(harness.notices.size(), 2u);
  for (const MCPService::Notice& notice : harness.notices) {
    EXPECT_EQ(notice.key, "mcp.listen");
    EXPECT_EQ(notice.title, "AI assistants can't connect to Pictavo");
    EXPECT_EQ(notice.message, QString::fromStdString("Pictavo couldn't open its connection for AI assistants: "
                                                     "Something else is at " + harness.path));
    EXPECT_EQ(notice.autoDismissSeconds, 10);
  }
  EXPECT_EQ(harness.service.listener(), nullptr);
}

class RecordingToolbox final : public MCPRequestHandler {
 public:
  explicit RecordingToolbox(std::vector<bool>* onMain) : onMain_(onMain) {}
  void handle(const std::string& request, Reply reply) override {
    onMain_->push_back(MainQueue::isMainThread());
    // Answers later, from another thread, as a tool that waits would.
    std::thread([request, reply] {
      reply(MCPToolResult::error("handled " + request, MCPErrorKind::permission));
    }).detach();
  }

 private:
  std::vector<bool>* onMain_;
};

TEST(MCPServiceTest, RequestsRunThroughTheToolboxOnTheMainThread) {
  ServiceHarness harness;
  std::vector<bool> onMain;
  int made = 0;
  harness.service.setToolboxFactory([&] {
    ++made;
    return std::make_unique<RecordingToolbox>(&onMain);
  });
  harness.allowed = true;
  harness.service.start();

  for (const char* request : {"one", "two"}) {
    auto answer = std::async(std::launch::async, [&] {
      const auto fd = MCPSocket::connect(harness.path);
      if (!fd) return std::string("<no connection>");
      MCPSocket::writeAll(*fd, std::string(request) + "\n");
      MCPLineReader reader(*fd, 1 << 20);
      const auto line = reader.readLine();
      ::close(*fd);
      return line ? std::get<MCPLineReader::Message>(*line).bytes : std::string("<closed>");
    });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
      QCoreApplication::processEvents();
    EXPECT_EQ(answer.get(), R"({"content":[{"text":"handled )" + std::string(request) +
                                R"(","type":"text"}],"errorKind":"permission","isError":true})");
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
}

TEST(MCPServiceTest, WithoutToolboxRequestsAreAnsweredAsUnavailable) {
  ServiceHarness harness;
  std::optional<MCPToolResult> answer;
  harness.service.toolbox().handle("{}", [&](const MCPToolResult& result) { answer = result; });
  EXPECT_EQ(answer, MCPToolResult::error(MCPService::toolsUnavailableMessage));
}

TEST(MCPServiceTest, ClientConfigurationQuotesTheCommandAsJson) {
  EXPECT_EQ(MCPService::clientConfiguration("/usr/bin/Pictavo"),
            R"({"mcpServers":{"pictavo":{"command":"/usr/bin/Pictavo","args":["--mcp"]}}})");
  const std::string odd = *MCPService::clientConfiguration("/opt/My \"Apps\"\\x/Pictavo");
  EXPECT_EQ(odd, R"({"mcpServers":{"pictavo":{"command":"/opt/My \"Apps\"\\x/Pictavo","args":["--mcp"]}}})");
  EXPECT_EQ((*MCPJSON::parse(odd))["mcpServers"]["pictavo"]["command"], "/opt/My \"Apps\"\\x/Pictavo");
  EXPECT_FALSE(MCPService::executablePath().empty());
}

TEST(MCPServiceTest, ClientConfigurationCarriesTheFoldersThatFindTheApplication) {
  EXPECT_EQ(MCPService::clientConfiguration("/usr/bin/Pictavo", {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"HOME", "/home/u"}}),
            R"({"mcpServers":{"pictavo":{"command":"/usr/bin/Pictavo","args":["--mcp"],)"
            R"("env":{"HOME":"/home/u","XDG_RUNTIME_DIR":"/run/user/1000"}}}})");
  // What this process has: its runtime folder, where the socket is, the display an application started from
  // the helper opens on, and nothing unset.
  const QByteArray display = qgetenv("DISPLAY");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  const auto restore = qScopeGuard([&] {
    for (const auto& [name, value] : {std::pair{"DISPLAY", display}, std::pair{"WAYLAND_DISPLAY", wayland}})
      value.isNull() ? (void)qunsetenv(name) : (void)qputenv(name, value);
  });
  qputenv("DISPLAY", ":57");
  qunsetenv("WAYLAND_DISPLAY");
  const std::string here =
      *MCPService::clientConfiguration("/usr/bin/Pictavo", MCPService::configurationEnvironment());
  const MCPValue environment = (*MCPJSON::parse(here))["mcpServers"]["pictavo"]["env"];
  EXPECT_EQ(environment["XDG_RUNTIME_DIR"], std::getenv("XDG_RUNTIME_DIR"));
  EXPECT_EQ(environment["HOME"], std::getenv("HOME"));
  EXPECT_EQ(environment["DISPLAY"], ":57");
  EXPECT_FALSE(environment.contains("WAYLAND_DISPLAY")) << here;
}

TEST(MCPServiceTest, AConfigurationThatCannotBeWrittenSaysWhy) {
  EXPECT_EQ(MCPService::clientConfiguration("/opt/caf\xE9/Pictavo"),
            std::unexpected(std::string("Pictavo's path (/opt/caf\xE9/Pictavo) isn't valid UTF-8, so an assistant's "
                                        "configuration can't name it. Move it to a folder whose name is, then copy "
                                        "the configuration again.")));
  const auto folder = MCPService::clientConfiguration("/usr/bin/Pictavo", {{"XDG_RUNTIME_DIR", "/run/caf\xE9"}});
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().starts_with("The folder in XDG_RUNTIME_DIR (/run/caf\xE9) isn't valid UTF-8")) << folder.error();
}

}  // namespace
}  // namespace pictavo
