#pragma once

#include "assistant/server/mcp_listener.h"
#include "assistant/server/mcp_tool_result.h"
#include "platform/notifications/notification_center.h"

#include <QString>

#include <expected>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pictavo {

// Runs every relay request that reaches the application; the assistant tools implement it.
class MCPRequestHandler {
 public:
  using Reply = std::function<void(const MCPToolResult&)>;
  virtual ~MCPRequestHandler() = default;
  // Called on the main thread with one request line; `reply` may run on any thread, once.
  virtual void handle(const std::string& request, Reply reply) = 0;
};

// Keeps one listener alive while "Orbeni.AllowMCP" is on and none while it is off, and runs every request
// through the shared toolbox on the main thread.
class MCPService {
 public:
  struct Notice {
    QString key;
    QString title;
    QString message;
    int autoDismissSeconds = 0;
  };
  using ToolboxFactory = std::function<std::unique_ptr<MCPRequestHandler>()>;
  using NoticePresenter = std::function<void(const Notice&)>;
  using AllowMCP = std::function<bool()>;

  static constexpr const char* listenNoticeKey = "mcp.listen";
  static constexpr const char* fallbackExecutablePath = "/usr/bin/Pictavo";

  // The application's service: the socket at MCPSocket::path(), the setting from the shared settings file.
  static MCPService& shared();

  MCPService(std::string socketPath, AllowMCP allowMCP);
  ~MCPService();

  // Installed by the assistant tools before start(); until then every request is answered as unavailable.
  void setToolboxFactory(ToolboxFactory factory);
  void setNoticePresenter(NoticePresenter presenter);

  // Called once at the end of launch, on the main thread: follows the setting from then on.
  void start();
  // Brings the listener in line with the setting; main thread only.
  void update();

  MCPRequestHandler& toolbox();
  std::shared_ptr<MCPListener> listener() const { return listener_; }

  static std::string executablePath();
  // {"mcpServers":{"pictavo":{"command":<command>,"args":["--mcp"],"env":{<environment>}}}}, "env" only when
  // given: an assistant starts the helper with few variables of its own, and these let it find the running
  // application (configurationEnvironment()). Fails, saying why, when the command or a value isn't UTF-8.
  static std::expected<std::string, std::string> clientConfiguration(
      const std::string& command, const std::vector<std::pair<std::string, std::string>>& environment = {});
  // What a helper started with an assistant's few variables needs from this session: the folders
  // (AppPaths::folderEnvironment()) and, for an application it starts, the display and session it shows in.
  static std::vector<std::pair<std::string, std::string>> configurationEnvironment();

  // The answer every request gets while no toolbox is installed.
  static const std::string toolsUnavailableMessage;

 private:
  void handleRequest(const std::string& request, MCPListener::Reply reply);

  std::string socketPath_;
  AllowMCP allowMCP_;
  ToolboxFactory toolboxFactory_;
  NoticePresenter noticePresenter_;
  std::optional<NotificationCenter::Observation> observer_;
  std::shared_ptr<MCPListener> listener_;
  std::once_flag toolboxOnce_;
  std::unique_ptr<MCPRequestHandler> toolbox_;
};

}  // namespace pictavo
