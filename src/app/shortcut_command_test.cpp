#include "app/desktop_shortcuts.h"
#include "app/hot_key_manager.h"
#include "app/permissions.h"
#include "app/shell_services.h"
#include "app/shell_settings.h"
#include "app/shortcut_command.h"
#include "app/shortcut_commands_window.h"
#include "app/single_instance.h"
#include "app/status_menu.h"
#include "app/test_pictures.h"
#include "capture/engine/capture_platform.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/display/fake_display_server.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/scratch_user_defaults.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QCoreApplication>
#include <QLocalSocket>
#include <QMenu>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace pictavo {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ShortcutCommandTest, TakesOnlyOneRawValueOfAnAction) {
  struct Case {
    QStringList arguments;
    std::optional<AppAction> action;  // none: an error
  };
  const std::vector<Case> cases = {
      {{"--shortcut", "captureArea"}, AppAction::captureArea},
      {{"--shortcut", "openClipboard"}, AppAction::openClipboard},
      {{"--shortcut", "CaptureArea"}, std::nullopt},
      {{"--shortcut", "unknown"}, std::nullopt},
      {{"--shortcut", "pictavo://capture?mode=area"}, std::nullopt},
      {{"--shortcut", "/tmp/a.png"}, std::nullopt},
      {{"--shortcut", ""}, std::nullopt},
      {{"--shortcut"}, std::nullopt},
      {{"--shortcut", "captureArea", "--shortcut", "captureWindow"}, std::nullopt},
      {{"--shortcut", "captureArea", "pictavo://record"}, std::nullopt},
      {{"pictavo://record", "--shortcut", "captureArea"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = ShortcutCommand::fromArguments(c.arguments);
    ASSERT_TRUE(parsed) << c.arguments.join(u' ').toStdString();
    if (c.action) {
      ASSERT_TRUE(parsed->has_value()) << parsed->error().toStdString();
      EXPECT_EQ(**parsed, *c.action);
    } else {
      ASSERT_FALSE(parsed->has_value()) << c.arguments.join(u' ').toStdString();
      EXPECT_FALSE(parsed->error().isEmpty());
    }
  }
  EXPECT_FALSE(ShortcutCommand::fromArguments({}));
  EXPECT_FALSE(ShortcutCommand::fromArguments({"--autostart", "pictavo://record"}));
  EXPECT_TRUE(ShortcutCommand::fromArguments({"--shortcut", "nope"})->error().contains(QStringLiteral("captureArea")));
}

TEST(ShortcutCommandTest, KeysAreNamedAsSwayAndGnomeReadThem) {
  struct Case {
    KeyCombo combo;
    const char* sway;
    const char* gnome;
  };
  const std::vector<Case> cases = {
      {{20, KeyCombo::command | KeyCombo::shift}, "Ctrl+Shift+3", "<Primary><Shift>3"},
      {{6, KeyCombo::option}, "Alt+z", "<Alt>z"},
      {{6, KeyCombo::option | KeyCombo::command}, "Ctrl+Alt+z", "<Primary><Alt>z"},
      {{1, KeyCombo::control | KeyCombo::option}, "Alt+Mod4+s", "<Alt><Super>s"},
      {{96, 0}, "F5", "F5"},
      {{30, KeyCombo::command}, "Ctrl+bracketright", "<Primary>bracketright"},
      {{49, KeyCombo::option}, "Alt+space", "<Alt>space"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortcutCommand::swayKeys(c.combo).value_or(QString()).toStdString(), c.sway);
    EXPECT_EQ(ShortcutCommand::gnomeAccelerator(c.combo).value_or(QString()).toStdString(), c.gnome);
  }
  EXPECT_FALSE(ShortcutCommand::swayKeys({200, KeyCombo::command}));
  EXPECT_FALSE(ShortcutCommand::bindsym({200, KeyCombo::command}, AppAction::captureArea, QStringLiteral("/usr/bin/Pictavo")));
  EXPECT_EQ(ShortcutCommand::bindsym({20, KeyCombo::command | KeyCombo::shift}, AppAction::captureFullscreen,
                                     QStringLiteral("/usr/bin/Pictavo"))
                ->toStdString(),
            "bindsym Ctrl+Shift+3 exec /usr/bin/Pictavo --shortcut captureFullscreen");
  EXPECT_EQ(ShortcutCommand::bindsym({20, KeyCombo::command | KeyCombo::shift}, AppAction::captureFullscreen,
                                     QStringLiteral("/opt/with space/Pictavo"))
                ->toStdString(),
            "bindsym Ctrl+Shift+3 exec \"'/opt/with space/Pictavo' --shortcut captureFullscreen\"");
}

// sway itself checks a configuration made of a bindsym line for every key that has a name (root runs it in a
// user namespace: sway refuses root).
TEST(ShortcutCommandTest, SwayAcceptsTheBindsymLineOfEveryNamedKey) {
  // sway's runtime folder, where it makes its sockets: short enough for them, as the session's is.
  QTemporaryDir folder(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/sway-XXXXXX"));
  ASSERT_TRUE(folder.isValid());
  QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QStringList lines;
  const std::uint32_t modifiers[] = {KeyCombo::command, KeyCombo::option | KeyCombo::shift, KeyCombo::control,
                                     KeyCombo::command | KeyCombo::option | KeyCombo::shift | KeyCombo::control};
  int position = 0;
  for (std::uint32_t code = 0; code < 128; ++code) {
    if (!KeyCombo::keyName(code)) continue;
    const KeyCombo combo{code, modifiers[position++ % 4]};
    const std::optional<QString> line = ShortcutCommand::bindsym(combo, AppAction::captureArea, QStringLiteral("/usr/bin/Pictavo"));
    ASSERT_TRUE(line) << code;
    lines << *line;
  }
  EXPECT_GE(lines.size(), 80);
  QFile config(folder.filePath(QStringLiteral("config")));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write((lines.join(u'\n') + u'\n').toUtf8());
  config.close();

  QProcess sway;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : {std::pair{"XDG_RUNTIME_DIR", folder.path()}, {"WLR_BACKENDS", QStringLiteral("headless")},
                                    {"WLR_RENDERER", QStringLiteral("pixman")}, {"WLR_LIBINPUT_NO_DEVICES", QStringLiteral("1")}})
    environment.insert(QString::fromLatin1(name), value);
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  sway.setProcessEnvironment(environment);
  sway.setProcessChannelMode(QProcess::MergedChannels);
  const QStringList check = {QStringLiteral("sway"), QStringLiteral("-C"), QStringLiteral("-c"), config.fileName()};
  if (::geteuid() == 0)
    sway.start(QStringLiteral("unshare"),
               QStringList{QStringLiteral("--user"), QStringLiteral("--map-user=1000"), QStringLiteral("--map-group=1000")} + check);
  else
    sway.start(check.front(), check.mid(1));
  ASSERT_TRUE(sway.waitForFinished(60'000));
  const QString output = QString::fromLocal8Bit(sway.readAll());
  EXPECT_EQ(sway.exitCode(), 0) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("Unknown key"))) << output.toStdString();
}

TEST(ShortcutCommandTest, AShellRunsTheCommandWithTheExecutableAsOneWord) {
  for (const QString& executable : {QStringLiteral("/usr/bin/Pictavo"), QStringLiteral("/home/me/my apps/Pictavo"),
                                    QStringLiteral("/tmp/it's $HOME `x`/Pictavo")}) {
    const QString command = ShortcutCommand::command(AppAction::captureText, executable);
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + command});
    ASSERT_TRUE(shell.waitForFinished(10'000));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{executable, QStringLiteral("--shortcut"), QStringLiteral("captureText")}))
        << command.toStdString();
  }
}

TEST(ShortcutCommandTest, TheRunningInstancePerformsAHandedOverActionAndRefusesAnyOtherWord) {
  std::unique_ptr<SingleInstance> first = SingleInstance::acquire();
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->listen());
  std::vector<std::pair<AppAction, double>> received;
  QObject::connect(first.get(), &SingleInstance::actionRequested,
                   [&](AppAction action, double uptime) { received.emplace_back(action, uptime); });

  bool handed = false;
  std::thread second([&] { handed = SingleInstance::handOverAction(AppAction::captureWindow, 1234.5); });
  processEventsUntil([&] { return !received.empty(); }, std::chrono::seconds(10));
  second.join();
  EXPECT_TRUE(handed);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], std::make_pair(AppAction::captureWindow, 1234.5));

  // Another program of this user writing to the socket: a link where the action belongs gets no answer.
  for (const char* line : {R"({"urls":[],"action":"pictavo://capture"})", R"({"urls":[],"action":3})"}) {
    QByteArray answer;
    std::thread forged([&] {
      QLocalSocket socket;
      socket.connectToServer(QString::fromStdString(SingleInstance::socketPath().string()));
      if (!socket.waitForConnected(5000)) return;
      socket.write(line);
      socket.write("\n");
      socket.waitForBytesWritten(5000);
      while (socket.waitForReadyRead(2000)) answer += socket.readAll();
    });
    processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
    forged.join();
    EXPECT_TRUE(answer.isEmpty()) << line;
  }
  EXPECT_EQ(received.size(), 1u);
}

// Presses the notice's main button and reads the commands in the window it opens.
QString showCommandsFrom(const Notice& notice) {
  EXPECT_EQ(notice.actions.size(), 2u);
  if (notice.actions.empty()) return {};
  EXPECT_EQ(notice.actions.back().title, QStringLiteral("Show Commands"));
  notice.actions.back().handler();
  ShortcutCommandsWindow* window = ShortcutCommandsWindow::current();
  EXPECT_TRUE(window && window->isVisible());
  return window ? window->commands() : QString();
}

// The permission checks read the session once a process: here they read this Wayland one, and afterwards the
// one they read before.
struct KeptPermissionProbe {
  Permissions::Probe kept = Permissions::probe();
  ~KeptPermissionProbe() { Permissions::probe() = kept; }
};

struct WaylandFixture {
  KeptPermissionProbe keptProbe;
  ScopedEnvironment session{"XDG_SESSION_TYPE", "wayland"};
  testing::ScratchUserDefaults defaults{"desktop-shortcuts.json"};
  AppSettings settings{defaults};
  std::vector<Notice> notices;

  WaylandFixture() {
    Permissions::probe() = Permissions::liveProbe();
    ShellServices::shared().showNotice = [this](const Notice& notice) { notices.push_back(notice); };
    ShellSettings::shared().defaults().remove(QStringLiteral("Orbeni.ShortcutCommandsShown"));
  }
  ~WaylandFixture() { ShellServices::shared().showNotice = nullptr; }
};

TEST(DesktopShortcutsTest, OnWaylandEveryBoundActionIsHeldByTheDesktopAndItsCommandArrivesAsAPress) {
  WaylandFixture f;
  HotKeyManager manager(f.settings);
  manager.setShortcut(KeyCombo{20, KeyCombo::command | KeyCombo::shift}, AppAction::captureFullscreen);
  EXPECT_TRUE(manager.bindsInDesktop());
  EXPECT_TRUE(manager.hasGlobalShortcuts());
  EXPECT_TRUE(manager.unavailable().empty());
  for (const AppAction action : {AppAction::captureArea, AppAction::captureFullscreen, AppAction::phone})
    EXPECT_TRUE(manager.isRegistered(action)) << rawValue(action).toStdString();
  EXPECT_FALSE(manager.isRegistered(AppAction::openHistory));  // unbound

  std::vector<AppAction> performed;
  manager.onAction = [&](AppAction action) { performed.push_back(action); };
  manager.handleCommand(AppAction::captureFullscreen, std::nullopt);
  processEventsUntil([&] { return !performed.empty(); }, std::chrono::seconds(5));
  EXPECT_EQ(performed, std::vector<AppAction>{AppAction::captureFullscreen});

  // The application's own key grabs (the recording's) are refused there: no client may grab keys.
  EXPECT_FALSE(HotKeyGrabber::makeSystem()->grab(1, 6, KeyCombo::option));
}

TEST(DesktopShortcutsTest, OnSwayTheNoticeGivesABindsymLinePerBoundActionOnceUntilTheyChange) {
  WaylandFixture f;
  ScopedEnvironment desktop{"XDG_CURRENT_DESKTOP", "sway"};
  // The portal's display server, as a Wayland session has it (no window list, own windows not left out), even
  // where an earlier test in the process met another one first.
  auto portal = std::make_shared<display::FakeDisplayServer>();
  portal->setCapabilities({});
  CapturePlatform::install(portal);
  const auto uninstall = qScopeGuard([] { CapturePlatform::install(nullptr); });
  HotKeyManager manager(f.settings);
  manager.setShortcut(KeyCombo{20, KeyCombo::command | KeyCombo::shift}, AppAction::captureFullscreen);
  const QString executable = QCoreApplication::applicationFilePath();

  DesktopShortcuts::publish(manager);
  ASSERT_EQ(f.notices.size(), 1u);
  EXPECT_EQ(f.notices[0].title, QStringLiteral("Add Pictavo's shortcuts to sway"));
  QString commands = showCommandsFrom(f.notices[0]);
  const auto lineFor = [&](const KeyCombo& combo, AppAction action) {
    return ShortcutCommand::bindsym(combo, action, executable).value_or(QString());
  };
  EXPECT_TRUE(commands.contains(u'\n' + lineFor({20, KeyCombo::command | KeyCombo::shift}, AppAction::captureFullscreen)))
      << commands.toStdString();
  EXPECT_TRUE(commands.startsWith(lineFor({6, KeyCombo::option}, AppAction::captureArea) + u'\n'));
  EXPECT_FALSE(commands.contains(QStringLiteral("openHistory")));
  // Without a window list, Window and Scrolling capture get no line, nor Record Steps without shared clicks:
  // none would work.
  EXPECT_FALSE(commands.contains(QStringLiteral("captureWindow")));
  EXPECT_FALSE(commands.contains(QStringLiteral("captureScrolling")));
  EXPECT_FALSE(commands.contains(QStringLiteral("recordSteps")));
  EXPECT_EQ(commands.count(QStringLiteral("bindsym ")), 7);

  DesktopShortcuts::publish(manager);  // the next launch, nothing changed
  EXPECT_EQ(f.notices.size(), 1u);
  manager.setShortcut(KeyCombo{96, 0}, AppAction::openHistory);
  DesktopShortcuts::publish(manager);
  ASSERT_EQ(f.notices.size(), 2u);
  commands = showCommandsFrom(f.notices[1]);
  EXPECT_TRUE(commands.contains(lineFor({96, 0}, AppAction::openHistory)));

  // As the user sees the card and the window.
  {
    NoticeCenter center;
    HUDPanel* panel = center.show(f.notices[1]);
    ASSERT_TRUE(panel);
    processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    ShortcutCommandsWindow* window = ShortcutCommandsWindow::current();
    ASSERT_TRUE(window);
    ASSERT_TRUE(testing::sideBySide({panel->grab().toImage(), window->grab().toImage()})
                    .save(testing::picturePath(QStringLiteral("shortcut-commands.png"))));
  }

  // Copy puts the whole text on the clipboard.
  ShortcutCommandsWindow::current()->copyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), commands);
  ShortcutCommandsWindow::current()->close();
  processEventsUntil([] { return ShortcutCommandsWindow::current() == nullptr; }, std::chrono::seconds(5));

  // The tray item opens them whenever asked.
  StatusMenu::State state;
  state.now = QDateTime::currentDateTimeUtc();
  state.recent = std::vector<CaptureEntry>{};
  state.shortcutCommands = true;
  StatusMenu::Targets targets;
  targets.showShortcutCommands = [&] { DesktopShortcuts::showCommands(manager); };
  QMenu menu;
  StatusMenu::build(menu, state, targets);
  QAction* item = nullptr;
  for (QAction* action : menu.actions())
    if (action->objectName() == QStringLiteral("menu.shortcutCommands")) item = action;
  ASSERT_TRUE(item);
  item->trigger();
  ASSERT_TRUE(ShortcutCommandsWindow::current());
  EXPECT_EQ(ShortcutCommandsWindow::current()->commands(), commands);
  ShortcutCommandsWindow::current()->close();
}

TEST(DesktopShortcutsTest, ElsewhereTheNoticeNamesEachActionWithItsKeysAndCommand) {
  WaylandFixture f;
  ScopedEnvironment desktop{"XDG_CURRENT_DESKTOP", "KDE"};
  ScopedEnvironment sway{"SWAYSOCK", nullptr};
  HotKeyManager manager(f.settings);
  manager.registerAll();
  DesktopShortcuts::publish(manager);
  ASSERT_EQ(f.notices.size(), 1u);
  const QString commands = showCommandsFrom(f.notices[0]);
  EXPECT_TRUE(commands.startsWith(
      QStringLiteral("Capture Area (Alt+Z): %1\n")
          .arg(ShortcutCommand::command(AppAction::captureArea, QCoreApplication::applicationFilePath()))))
      << commands.toStdString();
  EXPECT_FALSE(commands.contains(QStringLiteral("bindsym")));
  ShortcutCommandsWindow::current()->close();
}

}  // namespace
}  // namespace pictavo
