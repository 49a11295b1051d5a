// The settings window of the built, running `Pictavo`, used as a user does: the tray opens it, the keyboard and
// mouse (XTest) change settings, and the settings file and the application's behaviour follow.
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "foundation/actions/app_action.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/source_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

// What the settings file says now, read afresh as the application's next start would.
template <typename T>
bool eventuallyStored(const std::function<T(AppSettings&)>& read, const T& wanted) {
  return eventually([&] {
    UserDefaults defaults(AppPaths::configFolder() / "settings.json");
    AppSettings settings(defaults);
    return read(settings) == wanted;
  }, std::chrono::seconds(20));
}

// The section a settings window shows, by the title it gives the window.
bool shows(const ShownWindow& window, int row) {
  static const char* titles[] = {"General", "Capture", "Video Recording", "Shortcuts", "Annotation",
                                 "History & Storage", "Sharing", "Permissions", "Automation"};
  return eventually([&] {
    return testsupport::xdotool({QStringLiteral("getwindowname"), window.id}).startsWith(QString::fromUtf8(titles[row]));
  }, std::chrono::seconds(20));
}

// A click in the sidebar's first row; once it shows, the arrows go down to `row`.
void goToSection(const ShownWindow& window, int row) {
  click({window.frame.left() + 100, window.frame.top() + 8});
  ASSERT_TRUE(shows(window, 0));
  for (int i = 0; i < row; ++i) pressKeys(QStringLiteral("Down"));
  ASSERT_TRUE(shows(window, row));
}

// From a sidebar row, Tab passes the rows below it, then the page's controls in order.
void tabToControl(int row, int control) {
  for (int i = 0; i < (8 - row) + control; ++i) pressKeys(QStringLiteral("Tab"));
}

TEST(SettingsWindowWmTest, ChangesMadeInTheWindowTakeEffect) {
  // The shortcuts and switches the window writes would hold for a later test's launch.
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();

  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.settings"))) << running.output();
  const auto isSettings = [](const QRect& r) { return r.width() >= 760 && r.height() >= 520 && r.width() < 1200; };
  std::optional<ShownWindow> window;
  ASSERT_TRUE(eventually([&] { return (window = windowWhere(running.pid(), isSettings)).has_value(); },
                         std::chrono::seconds(30)))
      << running.output();

  // Capture › "Copy to clipboard", the page's first control.
  goToSection(*window, 1);
  tabToControl(1, 1);
  pressKeys(QStringLiteral("space"));
  EXPECT_TRUE(eventuallyStored<bool>([](AppSettings& s) { return s.copyAfterCapture(); }, false)) << running.output();

  // Shortcuts › Capture Area, after "Restore Defaults": Alt+Shift+Z, which Capture Window held.
  goToSection(*window, 3);
  tabToControl(3, 2);
  pressKeys(QStringLiteral("space"));
  // The recorder holds the keyboard while it records.
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(20))) << running.output();
  pressKeys(QStringLiteral("alt+shift+z"));
  using Shortcut = std::optional<KeyCombo>;
  const KeyCombo altShiftZ{6, KeyCombo::option | KeyCombo::shift};
  EXPECT_TRUE(eventuallyStored<Shortcut>([](AppSettings& s) { return s.shortcut(AppAction::captureArea); }, altShiftZ))
      << running.output();
  EXPECT_TRUE(eventuallyStored<Shortcut>([](AppSettings& s) { return s.shortcut(AppAction::captureWindow); }, std::nullopt));
  // The new keys start an area capture: its overlay covers the screen.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const auto overlayShown = [&] { return windowWhere(running.pid(), [&](const QRect& r) { return r == screen; }).has_value(); };
  ASSERT_TRUE(eventually([] { return !keyboardTaken(); }, std::chrono::seconds(20))) << running.output();
  ASSERT_TRUE(pressShortcut(QStringLiteral("alt+shift+z"))) << running.output();
  EXPECT_TRUE(eventually(overlayShown, std::chrono::seconds(30))) << running.output();
  pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(eventually([&] { return !windowWhere(running.pid(), [&](const QRect& r) { return r == screen; }); },
                         std::chrono::seconds(20)));

  // Automation › "Allow AI assistants and the command line", after the two link switches and three examples.
  ASSERT_TRUE(eventually([&] { return (window = windowWhere(running.pid(), isSettings)).has_value(); },
                         std::chrono::seconds(20)));
  goToSection(*window, 8);
  tabToControl(8, 6);
  pressKeys(QStringLiteral("space"));
  EXPECT_TRUE(eventuallyStored<bool>([](AppSettings& s) { return s.allowMCP(); }, true)) << running.output();
  // "Copy Configuration", the next control of the loop the page was built with (the recording switch was off
  // limits then): what another program reads off the clipboard starts the assistant helper.
  pressKeys(QStringLiteral("Tab"));
  pressKeys(QStringLiteral("space"));
  nlohmann::json configuration;
  QByteArray pastedText;
  ASSERT_TRUE(eventually([&] {
    const ToolRun pasted = runTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    pastedText = pasted.output;
    configuration = nlohmann::json::parse(pasted.output.toStdString(), nullptr, false);
    return configuration.is_object();
  }, std::chrono::seconds(20)));
  const nlohmann::json server = configuration["mcpServers"]["pictavo"];
  ASSERT_TRUE(server["command"].is_string()) << configuration.dump();
  EXPECT_EQ(server["args"], nlohmann::json::array({"--mcp"}));
  QProcess helper;
  QStringList arguments;
  for (const auto& argument : server["args"]) arguments << QString::fromStdString(argument.get<std::string>());
  helper.start(QString::fromStdString(server["command"].get<std::string>()), arguments);
  ASSERT_TRUE(helper.waitForStarted(30'000));
  helper.write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})"
               "\n");
  ASSERT_TRUE(eventually([&] { helper.waitForReadyRead(200); return helper.canReadLine(); }, std::chrono::seconds(60)));
  EXPECT_NE(helper.readLine().indexOf("\"serverInfo\""), -1);
  helper.closeWriteChannel();
  helper.waitForFinished(30'000);
  // The same text as an assistant uses it: its protocol client starts the helper with the few variables it
  // passes on by default and what the configuration adds, and a tool call reaches the running application.
  // What an application the helper starts needs to show: the display this one shows on.
  EXPECT_EQ(server["env"]["DISPLAY"], qgetenv("DISPLAY").toStdString()) << configuration.dump();
  const QString client = QString::fromStdString((testsupport::sourceFolder(__FILE__) / "../assistant/server/sdk_check").string());
  if (QFileInfo::exists(client + QStringLiteral("/node_modules/.installed-lock.json"))) {
    const auto callConfigured = [&](const QByteArray& configured) {
      QProcess node;
      node.setWorkingDirectory(client);
      node.start(QStringLiteral("node"), {QStringLiteral("call_configured.mjs"), QString::fromUtf8(configured),
                                          QStringLiteral("list_displays")});
      EXPECT_TRUE(node.waitForFinished(120'000)) << running.output();
      const QByteArray error = node.readAllStandardError();
      const nlohmann::json result = nlohmann::json::parse(node.readAllStandardOutput().toStdString(), nullptr, false);
      EXPECT_TRUE(result.is_object()) << error.toStdString();
      return result;
    };
    const nlohmann::json result = callConfigured(pastedText);
    EXPECT_EQ(result["isError"], false) << result.dump();
    EXPECT_NE(result["content"][0]["text"].get<std::string>().find("\"displays\""), std::string::npos) << result.dump();
    // Without the configuration's variables the helper can't find the open application, and says it is open.
    nlohmann::json bare = configuration;
    bare["mcpServers"]["pictavo"].erase("env");
    const nlohmann::json unreached = callConfigured(QByteArray::fromStdString(bare.dump()));
    EXPECT_EQ(unreached["isError"], true) << unreached.dump();
    EXPECT_TRUE(unreached["content"][0]["text"].get<std::string>().starts_with("Pictavo is open, but")) << unreached.dump();
  } else {
    std::cerr << "the protocol client is not installed in " << client.toStdString()
              << " (scripts/install-deps installs it with npm): the pasted configuration was not given to it\n";
  }

  QProcess history;
  history.start(builtApplication(), {QStringLiteral("--cli"), QStringLiteral("history")});
  ASSERT_TRUE(history.waitForFinished(120'000));
  EXPECT_EQ(history.exitCode(), 0) << history.readAll().toStdString();

  // Wider than 784 points of page: the groups stand in two columns.
  testsupport::xdotool({QStringLiteral("windowsize"), window->id, QStringLiteral("1400"), QStringLiteral("700")});
  // The window as it was seen: a second look can miss it while other windows come and go.
  std::optional<ShownWindow> wide;
  ASSERT_TRUE(eventually([&] { return (wide = windowWhere(running.pid(), [](const QRect& r) { return r.width() == 1400; })).has_value(); },
                         std::chrono::seconds(20)));
  const QImage shot = testsupport::settledGrab(wide->frame);
  ASSERT_TRUE(shot.save(testing::picturePath(QStringLiteral("settings-wide.png"))));
}

// "Open…" and "Show…" on the General page hand the installed texts to the desktop's default application (a
// stand-in xdg-open on PATH that notes what it was given), clicked where a screen reader finds them.
TEST(SettingsWindowWmTest, GeneralOpensThePrivacyStatementAndTheLicensesInTheDefaultApplication) {
  PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  QTemporaryDir bin;
  const QString opened = bin.filePath(QStringLiteral("opened"));
  {
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(opened).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toUtf8() + ':' + path);
  TrayHost tray;
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  const bool started = running.start();
  qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  qputenv("PATH", path);
  ASSERT_TRUE(started) << running.output();

  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.settings"))) << running.output();
  const auto isSettings = [](const QRect& r) { return r.width() >= 760 && r.height() >= 520; };
  std::optional<ShownWindow> window;
  ASSERT_TRUE(eventually([&] { return (window = windowWhere(running.pid(), isSettings)).has_value(); },
                         std::chrono::seconds(30)))
      << running.output();
  goToSection(*window, 0);
  // The whole page in sight.
  const QSize screen = QGuiApplication::primaryScreen()->size();
  const QSize large(screen.width() - 100, screen.height() - 100);
  testsupport::xdotool({QStringLiteral("windowsize"), window->id, QString::number(large.width()),
                        QString::number(large.height())});
  ASSERT_TRUE(eventually([&] { return (window = windowWhere(running.pid(), [&](const QRect& r) { return r.size() == large; })).has_value(); },
                         std::chrono::seconds(20)));
  testsupport::settledGrab(window->frame);
  AccessibilityBus screenReader;
  const auto lines = [&] {
    QFile file(opened);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                          : QStringList();
  };
  // Each button on its row: the page has another "Show…".
  const std::pair<QString, QString> rows[] = {{QStringLiteral("Privacy policy"), QStringLiteral("Open…")},
                                              {QStringLiteral("Open source licenses"), QStringLiteral("Show…")}};
  for (const auto& [row, button] : rows) {
    std::optional<AccessibleElement> found;
    ASSERT_TRUE(eventually([&] {
      const auto elements = screenReader.shownElements(QStringLiteral("Pictavo"));
      const auto title = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.name == row; });
      if (title == elements.end()) return false;
      for (const AccessibleElement& e : elements) {
        if (e.name == button && !e.extents.isEmpty() && window->frame.contains(e.extents) &&
            std::abs(e.extents.center().y() - title->extents.center().y()) < 24) {
          found = e;
          return true;
        }
      }
      return false;
    }, std::chrono::seconds(30))) << button.toStdString() << running.output();
    const qsizetype before = lines().size();
    click(found->extents.center());
    ASSERT_TRUE(eventually([&] { return lines().size() > before; }, std::chrono::seconds(20)))
        << button.toStdString() << running.output();
  }
  const QStringList handed = lines();
  ASSERT_EQ(handed.size(), 2);
  EXPECT_TRUE(handed[0].endsWith(QStringLiteral("/privacy-policy.txt"))) << handed[0].toStdString();
  EXPECT_TRUE(handed[1].endsWith(QStringLiteral("/open-source-licenses.txt"))) << handed[1].toStdString();
  for (const QString& text : handed) EXPECT_TRUE(QFileInfo(text).size() > 0) << text.toStdString();
  // The licenses name every library the application links.
  const std::filesystem::path packaging = testsupport::sourceFolder(__FILE__).parent_path().parent_path() / "packaging";
  QProcess check;
  check.setProcessChannelMode(QProcess::MergedChannels);
  const QDir build = QFileInfo(builtApplication()).dir();
  check.start(QString::fromStdString((packaging / "acknowledgements_test.sh").string()),
              {handed[1], builtApplication(), build.filePath(QStringLiteral("src/telemetry/libPictavoTelemetry.so"))});
  ASSERT_TRUE(check.waitForFinished(60'000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
}

}  // namespace
}  // namespace pictavo
