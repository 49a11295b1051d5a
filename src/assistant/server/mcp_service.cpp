#include "assistant/server/mcp_service.h"

#include "assistant/server/mcp_relay.h"
#include "assistant/server/mcp_socket.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/log/log.h"
#include "platform/paths/app_paths.h"

#include <csignal>
#include <cstdlib>

namespace pictavo {

namespace {

class UnavailableToolbox final : public MCPRequestHandler {
 public:
  void handle(const std::string&, Reply reply) override {
    reply(MCPToolResult::error(MCPService::toolsUnavailableMessage, MCPErrorKind::failed));
  }
};

void logNotice(const MCPService::Notice& notice) {
  Log("Assistant").error(notice.title + QStringLiteral(": ") + notice.message);
}

}  // namespace

const std::string MCPService::toolsUnavailableMessage = "This copy of Pictavo can't run assistant tools yet.";

MCPService& MCPService::shared() {
  // Lives until the process ends: listeners and pending requests refer to it.
  static MCPService& service = *new MCPService(MCPSocket::path(), [] { return AppSettings::shared().allowMCP(); });
  return service;
}

MCPService::MCPService(std::string socketPath, AllowMCP allowMCP)
    : socketPath_(std::move(socketPath)), allowMCP_(std::move(allowMCP)), noticePresenter_(logNotice) {}

MCPService::~MCPService() {
  observer_.reset();
  if (listener_) listener_->stop();
}

void MCPService::setToolboxFactory(ToolboxFactory factory) { toolboxFactory_ = std::move(factory); }

void MCPService::setNoticePresenter(NoticePresenter presenter) { noticePresenter_ = std::move(presenter); }

void MCPService::start() {
  if (observer_) return;
  // Sockets are written with MSG_NOSIGNAL; this also covers any other write to a peer that hung up.
  std::signal(SIGPIPE, SIG_IGN);
  observer_ = NotificationCenter::defaultCenter().addObserver(AppSettings::didChangeNotification(), [this](const Notification&) {
    if (MainQueue::isMainThread())
      update();
    else
      MainQueue::async([this] { update(); });
  });
  update();
}

void MCPService::update() {
  if (!allowMCP_()) {
    if (listener_) listener_->stop();
    listener_.reset();
    return;
  }
  if (listener_ && listener_->isListening()) return;

  auto created = MCPListener::make(socketPath_, [this](const std::string& request, MCPListener::Reply reply) {
    handleRequest(request, std::move(reply));
  });
  const std::expected<void, MCPListenerError> started = created->start();
  if (started) {
    listener_ = std::move(created);
    return;
  }
  noticePresenter_({QString::fromLatin1(listenNoticeKey), QStringLiteral("AI assistants can't connect to Pictavo"),
                    QStringLiteral("Pictavo couldn't open its connection for AI assistants: %1")
                        .arg(QString::fromStdString(started.error().message)),
                    10});
}

MCPRequestHandler& MCPService::toolbox() {
  std::call_once(toolboxOnce_, [this] {
    if (toolboxFactory_) toolbox_ = toolboxFactory_();
    if (!toolbox_) toolbox_ = std::make_unique<UnavailableToolbox>();
  });
  return *toolbox_;
}

void MCPService::handleRequest(const std::string& request, MCPListener::Reply reply) {
  MainQueue::async([this, request, reply = std::move(reply)] {
    toolbox().handle(request, [reply](const MCPToolResult& result) { reply(MCPJSON::data(result.relayObject())); });
  });
}

std::string MCPService::executablePath() { return runningExecutablePath().value_or(fallbackExecutablePath); }

std::vector<std::pair<std::string, std::string>> MCPService::configurationEnvironment() {
  std::vector<std::pair<std::string, std::string>> variables = AppPaths::folderEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE",
                           "XDG_CURRENT_DESKTOP", "SWAYSOCK"}) {
    const char* value = std::getenv(name);
    if (value && value[0] != '\0') variables.emplace_back(name, value);
  }
  return variables;
}

std::expected<std::string, std::string> MCPService::clientConfiguration(
    const std::string& command, const std::vector<std::pair<std::string, std::string>>& environment) {
  const auto unwritable = [](const std::string& what) {
    return std::unexpected(what + " isn't valid UTF-8, so an assistant's configuration can't name it. Move it to a "
                                  "folder whose name is, then copy the configuration again.");
  };
  // "command" before "args", as assistants' own examples write it: not the sorted order MCPJSON writes.
  const std::optional<std::string> literal = MCPJSON::written(command);
  if (!literal) return unwritable("Pictavo's path (" + command + ")");
  std::string configuration = "{\"mcpServers\":{\"pictavo\":{\"command\":" + *literal + ",\"args\":[\"--mcp\"]";
  if (!environment.empty()) {
    MCPValue variables = MCPValue::object();
    for (const auto& [name, value] : environment) {
      if (!MCPJSON::written(MCPValue::array({name, value}))) return unwritable("The folder in " + name + " (" + value + ")");
      variables[name] = value;
    }
    configuration += ",\"env\":" + MCPJSON::string(variables);
  }
  return configuration + "}}}";
}

}  // namespace pictavo
