#include "platform/wayland/sway_ipc.h"

#include "platform/testing/event_loop.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pictavo::wayland {
namespace {

using namespace std::chrono_literals;

// A stand-in for sway's socket: answers each framed message with what `answer` returns for it, and keeps
// the messages it was sent. `answer` returning none leaves the message unanswered.
class StandInSway {
 public:
  struct Message {
    std::uint32_t type;
    QByteArray payload;
  };
  using Answer = std::function<std::optional<QByteArray>(const Message&)>;

  explicit StandInSway(Answer answer) : answer_(std::move(answer)) {
    path_ = dir_.filePath(QStringLiteral("sway-ipc.sock")).toStdString();
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInSway() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

  const std::string& path() const { return path_; }
  std::vector<Message> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<QString> commands() {
    std::vector<QString> result;
    for (const Message& message : messages())
      if (message.type == SwayIpc::runCommand) result.push_back(QString::fromUtf8(message.payload));
    return result;
  }

  static QByteArray framed(std::uint32_t type, const QByteArray& payload, const char* magic = "i3-ipc") {
    QByteArray bytes(magic, 6);
    const std::uint32_t header[2] = {std::uint32_t(payload.size()), type};
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    return bytes + payload;
  }

 private:
  static bool readAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::read(fd, data, size);
      if (n <= 0) return false;
      data += n;
      size -= std::size_t(n);
    }
    return true;
  }

  void serve() {
    while (!stopping_) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      for (;;) {
        char header[14];
        if (!readAll(client, header, sizeof header)) break;
        std::uint32_t length = 0;
        Message message{};
        std::memcpy(&length, header + 6, 4);
        std::memcpy(&message.type, header + 10, 4);
        message.payload.resize(length);
        if (!readAll(client, message.payload.data(), length)) break;
        {
          std::lock_guard lock(mutex_);
          messages_.push_back(message);
        }
        if (const std::optional<QByteArray> reply = answer_(message))
          if (::write(client, reply->constData(), std::size_t(reply->size())) != reply->size()) break;
      }
      ::close(client);
    }
  }

  // In the runtime folder, as sway's own: a socket path fits 107 bytes.
  QTemporaryDir dir_{qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/sway-XXXXXX")};
  std::string path_;
  int listener_ = -1;
  Answer answer_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<Message> messages_;
  std::thread thread_;
};

// Sway as it answers: the configuration it loaded, and success for every command.
StandInSway::Answer sway(const QString& config) {
  return [config](const StandInSway::Message& message) -> std::optional<QByteArray> {
    if (message.type == SwayIpc::getConfig)
      return StandInSway::framed(message.type,
                                 QByteArray::fromStdString(nlohmann::json{{"config", config.toStdString()}}.dump()));
    return StandInSway::framed(message.type, R"([{"success":true}])");
  };
}

class SessionSocket {
 public:
  explicit SessionSocket(const std::string& path) {
    if (const char* old = std::getenv("SWAYSOCK")) old_ = old;
    ::setenv("SWAYSOCK", path.c_str(), 1);
  }
  ~SessionSocket() {
    if (old_) {
      ::setenv("SWAYSOCK", old_->c_str(), 1);
    } else {
      ::unsetenv("SWAYSOCK");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(SwayIpcTest, AFramedRequestGetsItsReplysPayload) {
  StandInSway stand(sway(QStringLiteral("xwayland enable\n")));
  const std::unique_ptr<SwayIpc> ipc = SwayIpc::connect(stand.path(), 2s);
  ASSERT_TRUE(ipc);
  const std::optional<QByteArray> reply = ipc->request(SwayIpc::getConfig, {});
  ASSERT_TRUE(reply);
  EXPECT_EQ(nlohmann::json::parse(reply->toStdString(), nullptr, false).value("config", std::string()),
            "xwayland enable\n");
  EXPECT_TRUE(ipc->run(QStringLiteral("nop")));
  ASSERT_EQ(stand.commands().size(), 1u);
  EXPECT_EQ(stand.commands()[0], QStringLiteral("nop"));
}

TEST(SwayIpcTest, AnswersThatAreNotSwaysAreNone) {
  struct Case {
    const char* name;
    StandInSway::Answer answer;
  };
  const std::vector<Case> cases = {
      {"wrong magic", [](const auto& m) { return StandInSway::framed(m.type, "[]", "i4-ipc"); }},
      {"another type", [](const auto& m) { return StandInSway::framed(m.type + 1, "[]"); }},
      {"cut short", [](const auto& m) { return StandInSway::framed(m.type, "[]").left(8); }},
      {"huge length", [](const auto& m) {
         QByteArray bytes = StandInSway::framed(m.type, "");
         const std::uint32_t huge = 1u << 30;
         std::memcpy(bytes.data() + 6, &huge, 4);
         return std::optional(bytes);
       }},
  };
  for (const Case& c : cases) {
    StandInSway stand(c.answer);
    const std::unique_ptr<SwayIpc> ipc = SwayIpc::connect(stand.path(), 500ms);
    ASSERT_TRUE(ipc) << c.name;
    EXPECT_FALSE(ipc->request(SwayIpc::runCommand, "nop")) << c.name;
  }
}

TEST(SwayIpcTest, AFailedOrSilentCommandIsNoSuccess) {
  StandInSway refusing([](const auto& m) {
    return StandInSway::framed(m.type, R"([{"success":true},{"success":false,"error":"no"}])");
  });
  EXPECT_FALSE(SwayIpc::connect(refusing.path(), 2s)->run(QStringLiteral("nop; bogus")));

  StandInSway silent([](const auto&) { return std::nullopt; });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(SwayIpc::connect(silent.path(), 300ms)->run(QStringLiteral("nop")));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(SwayIpcTest, NoSocketIsNoConnection) {
  EXPECT_FALSE(SwayIpc::connect("/nonexistent/sway-ipc.sock", 1s));
  EXPECT_FALSE(SwayIpc::connect(std::string(200, 'x'), 1s));
  const SessionSocket none("");
  EXPECT_FALSE(SwayIpc::connectToSession(1s));
  EXPECT_FALSE(SwayPointerHidden::hide());
}

TEST(SwayIpcTest, APlaceAgainstAnOutputsEdgesMovesClearOfItsBars) {
  // Two outputs; the first has a bar on top (23 px) and one on the right (30 px), the second none.
  const QByteArray outputs = R"([
    {"name": "HEADLESS-1", "active": true, "current_workspace": "1", "rect": {"x": 0, "y": 0, "width": 1280, "height": 720}},
    {"name": "HEADLESS-2", "active": true, "current_workspace": "2", "rect": {"x": 1280, "y": 0, "width": 640, "height": 480}},
    {"name": "OFF", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}}])";
  const QByteArray workspaces = R"([
    {"name": "1", "rect": {"x": 0, "y": 23, "width": 1250, "height": 697}},
    {"name": "2", "rect": {"x": 1280, "y": 0, "width": 640, "height": 480}},
    {"name": "3", "rect": {"x": 0, "y": 50, "width": 1280, "height": 670}}])";
  struct Case {
    QPoint asked;
    QPoint placed;
  } cases[] = {
      {{900, 12}, {870, 35}},
      {{900, 300}, {870, 323}},
      {{1500, 12}, {1500, 12}},
      {{3000, 12}, {3000, 12}},
  };
  for (const Case& c : cases) EXPECT_EQ(insideWindowArea(outputs, workspaces, c.asked), c.placed) << c.asked.x();
  EXPECT_EQ(insideWindowArea("not json", workspaces, QPoint(900, 12)), QPoint(900, 12));
  EXPECT_EQ(insideWindowArea(R"({"rect": 1})", R"([{"name": 1}])", QPoint(900, 12)), QPoint(900, 12));
  EXPECT_EQ(insideWindowArea(R"([{"active": true, "current_workspace": "1", "rect": {"x": "0", "width": 1280}}])",
                             workspaces, QPoint(900, 12)),
            QPoint(900, 12));
}

TEST(SwayIpcTest, HideCursorTimeoutsReadEverySeatForm) {
  struct Case {
    const char* config;
    std::map<QString, int> timeouts;
  };
  const std::vector<Case> cases = {
      {"xwayland enable\n", {}},
      {"seat * hide_cursor 3000\n", {{"*", 3000}}},
      {"  seat seat0 hide_cursor 0\nseat seat1 hide_cursor 250\n", {{"seat0", 0}, {"seat1", 250}}},
      {"seat * {\n  hide_cursor 1500\n  xcursor_theme Adwaita 24\n}\n", {{"*", 1500}}},
      {"seat seat0 {\nhide_cursor when-typing enable\n}\n", {}},
      {"# seat * hide_cursor 100\nseat \"seat0\" hide_cursor 800\n", {{"seat0", 800}}},
      {"input * {\n  tap enabled\n}\nseat * hide_cursor 400\n", {{"*", 400}}},
      {"seat * hide_cursor 100\nseat * hide_cursor 900\n", {{"*", 900}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hideCursorTimeouts(QString::fromUtf8(c.config)), c.timeouts) << c.config;
}

TEST(SwayIpcTest, AttachesDevicesWhenASeatSaysWhereTheyGo) {
  EXPECT_FALSE(attachesDevices(QStringLiteral("xwayland enable\nseat * hide_cursor 3000\n")));
  EXPECT_TRUE(attachesDevices(QStringLiteral("seat seat0 fallback true\n")));
  EXPECT_TRUE(attachesDevices(QStringLiteral("seat seat1 {\n  attach \"1:1:keyboard\"\n}\n")));
}

TEST(SwayIpcTest, RestoreCommandsPutBackTheWildcardThenEachSeat) {
  EXPECT_EQ(SwayPointerHidden::restoreCommands({}), QStringLiteral("seat * hide_cursor 0"));
  EXPECT_EQ(SwayPointerHidden::restoreCommands({{"*", 3000}, {"seat1", 250}}),
            QStringLiteral("seat * hide_cursor 3000; seat seat1 hide_cursor 250"));
  // A name that could carry another command is left out.
  EXPECT_EQ(SwayPointerHidden::restoreCommands({{"a;exec x", 5}}), QStringLiteral("seat * hide_cursor 0"));
}

// Without a seat that devices go to, sway 1.7 takes them all off the seat at the first seat setting; the
// hiding names seat0 the fallback first, as sway treats it unasked, and puts the user's timeout back.
TEST(SwayIpcTest, HidingKeepsTheDevicesOnTheSeatAndPutsTheUsersTimeoutBack) {
  struct Case {
    const char* config;
    std::vector<QString> commands;
  };
  const std::vector<Case> cases = {
      {"xwayland enable\n", {"seat seat0 fallback true; seat * hide_cursor 100", "seat * hide_cursor 0"}},
      {"seat * hide_cursor 3000\n", {"seat seat0 fallback true; seat * hide_cursor 100", "seat * hide_cursor 3000"}},
      {"seat seat0 fallback true\n", {"seat * hide_cursor 100", "seat * hide_cursor 0"}},
  };
  for (const Case& c : cases) {
    StandInSway stand(sway(QString::fromUtf8(c.config)));
    const SessionSocket socket(stand.path());
    {
      const std::unique_ptr<SwayPointerHidden> hidden = SwayPointerHidden::hide();
      ASSERT_TRUE(hidden) << c.config;
      EXPECT_EQ(stand.commands().size(), 1u) << c.config;
    }
    EXPECT_EQ(stand.commands(), c.commands) << c.config;
  }
}

TEST(SwayIpcTest, OverlappingHoldersShareOneHiding) {
  StandInSway stand(sway(QStringLiteral("seat seat0 fallback true\n")));
  const SessionSocket socket(stand.path());
  std::unique_ptr<SwayPointerHidden> first = SwayPointerHidden::hide();
  std::unique_ptr<SwayPointerHidden> second = SwayPointerHidden::hide();
  ASSERT_TRUE(first && second);
  first.reset();
  // Still hidden for the second picture.
  EXPECT_EQ(stand.commands(), std::vector<QString>{QStringLiteral("seat * hide_cursor 100")});
  second.reset();
  EXPECT_EQ(stand.commands(),
            (std::vector<QString>{QStringLiteral("seat * hide_cursor 100"), QStringLiteral("seat * hide_cursor 0")}));
}

// An override-redirect window mapped late on a busy machine still hears of the resting pointer: sway is
// nudged until the window says it heard, not a fixed few times, each time a pixel aside and back.
TEST(SwayIpcTest, ThePointerIsResentUntilTheWindowHearsIt) {
  StandInSway stand(sway(QString()));
  const SessionSocket socket(stand.path());
  const std::optional<QByteArray> session =
      qEnvironmentVariableIsSet("XDG_SESSION_TYPE") ? std::optional(qgetenv("XDG_SESSION_TYPE")) : std::nullopt;
  qputenv("XDG_SESSION_TYPE", "wayland");
  const auto nudges = [&] {
    const std::vector<QString> commands = stand.commands();
    int pairs = 0;
    for (std::size_t i = 0; i + 1 < commands.size(); ++i)
      pairs += (commands[i] == u"seat - cursor move 1 0" && commands[i + 1] == u"seat - cursor move -1 0") ||
               (commands[i] == u"seat - cursor move -1 0" && commands[i + 1] == u"seat - cursor move 1 0");
    return pairs;
  };
  const auto heard = std::make_shared<std::atomic<bool>>(false);
  resendPointerPositionUntilHeard(heard, nullptr);
  EXPECT_TRUE(processEventsUntil([&] { return nudges() >= 6; }, 10s)) << nudges();
  *heard = true;
  if (session) {
    qputenv("XDG_SESSION_TYPE", *session);
  } else {
    qunsetenv("XDG_SESSION_TYPE");
  }
}

}  // namespace
}  // namespace pictavo::wayland

namespace pictavo::wayland {
namespace {

// sway's tree as get_tree gives it: an output, a workspace with a tiled and a floating X11 view, a Wayland view.
QByteArray treeWith(std::uint32_t tiled, std::uint32_t floating) {
  return QStringLiteral(R"({"id":1,"type":"root","nodes":[{"id":2,"type":"output","nodes":[{"id":3,
    "type":"workspace","nodes":[{"id":4,"type":"con","window":%1,"nodes":[]},{"id":5,"type":"con",
    "app_id":"foot","window":null,"nodes":[]}],"floating_nodes":[{"id":6,"type":"floating_con","window":%2,
    "nodes":[]}]}],"floating_nodes":[]}],"floating_nodes":[]})")
      .arg(tiled)
      .arg(floating)
      .toUtf8();
}

TEST(SwayIpcTest, TheTreesXWindowsAreItsTiledAndFloatingXWaylandViews) {
  EXPECT_EQ(xWindowsInTree(treeWith(0x400001, 0x400007)), (std::vector<std::uint32_t>{0x400001, 0x400007}));
  EXPECT_TRUE(xWindowsInTree("not a tree").empty());
  // Members of another type than sway's are no windows and no children.
  EXPECT_EQ(xWindowsInTree(R"({"window": "12", "nodes": {"window": 5}, "floating_nodes": [7, {"window": 9}]})"),
            (std::vector<std::uint32_t>{9}));
}

// Only a floating view is stacked by its map: a tiled one, one sway does not show, or a reply that is no tree
// floats nothing.
TEST(SwayIpcTest, AWindowFloatsWhenItsViewIsAFloatingContainer) {
  const struct {
    QByteArray tree;
    std::uint32_t window;
    bool floats;
  } cases[] = {
      {treeWith(0x400001, 0x400007), 0x400007, true},
      {treeWith(0x400001, 0x400007), 0x400001, false},
      {treeWith(0x400001, 0x400007), 0x400009, false},
      {"not a tree", 0x400007, false},
  };
  for (const auto& c : cases) EXPECT_EQ(floatsInTree(c.tree, c.window), c.floats) << std::hex << c.window;
}

// XWayland reports our windows unmapped before sway has taken them off: the wait lasts until sway's tree no
// longer holds them, and gives up at its bound.
TEST(SwayIpcTest, WindowsAreGoneOnceSwaysTreeNoLongerHoldsThem) {
  std::atomic<int> trees{0};
  StandInSway stand([&](const StandInSway::Message& message) -> std::optional<QByteArray> {
    if (message.type != SwayIpc::getTree) return std::nullopt;
    // The view leaves the tree at the fourth question.
    return StandInSway::framed(message.type, ++trees < 4 ? treeWith(0x400001, 0x400007) : treeWith(0x500001, 0x400007));
  });
  SessionSocket session(stand.path());
  EXPECT_TRUE(waitUntilWindowsGone({0x400001}, 5s));
  EXPECT_EQ(trees.load(), 4);
  EXPECT_FALSE(waitUntilWindowsGone({0x400007}, 100ms));
  EXPECT_TRUE(waitUntilWindowsGone({}, 100ms));
}

}  // namespace
}  // namespace pictavo::wayland
