#include "app/gnome_shortcuts.h"
#include "settings/system_screenshot_shortcut.h"

#include "app/built_application.h"
#include "app/desktop_shortcuts.h"
#include "app/hot_key_manager.h"
#include "app/permissions.h"
#include "app/shell_services.h"
#include "app/shortcut_command.h"
#include "capture/engine/capture_platform.h"
#include "platform/display/fake_display_server.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_environment.h"

#include "platform/paths/app_paths.h"
#include "platform/testing/scratch_user_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace pictavo {
namespace {

using testsupport::eventually;

// The two schemas of GNOME's keyboard settings that custom shortcuts use, as GNOME declares them.
constexpr const char* mediaKeysSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<schemalist>
  <schema id="org.gnome.settings-daemon.plugins.media-keys" path="/org/gnome/settings-daemon/plugins/media-keys/">
    <key name="custom-keybindings" type="as"><default>[]</default></key>
  </schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys.custom-keybinding">
    <key name="name" type="s"><default>''</default></key>
    <key name="binding" type="s"><default>''</default></key>
    <key name="command" type="s"><default>''</default></key>
  </schema>
</schemalist>
)";

// The application on a GNOME Wayland session with Capture Full Screen bound, its notices collected.
struct GnomeSession {
  explicit GnomeSession(const char* desktop) {
    ::setenv("XDG_SESSION_TYPE", "wayland", 1);
    ::setenv("XDG_CURRENT_DESKTOP", desktop, 1);
    // The permission checks and the display server read the session once a process: here they are this
    // Wayland one's (the portal: no window list, our own windows not left out), afterwards what they were.
    Permissions::probe() = Permissions::liveProbe();
    portal->setCapabilities({});
    CapturePlatform::install(portal);
    ShellServices::shared().showNotice = [this](const Notice& notice) { notices.push_back(notice); };
    manager.setShortcut(KeyCombo{20, KeyCombo::command | KeyCombo::shift}, AppAction::captureFullscreen);
  }
  ~GnomeSession() {
    ShellServices::shared().showNotice = nullptr;
    CapturePlatform::install(nullptr);
    Permissions::probe() = keptProbe;
    std::filesystem::remove(defaults.file());
  }

  testing::KeptEnvironment keptEnvironment{"XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"};
  Permissions::Probe keptProbe = Permissions::probe();
  std::shared_ptr<display::FakeDisplayServer> portal = std::make_shared<display::FakeDisplayServer>();
  std::vector<Notice> notices;
  testing::ScratchUserDefaults defaults{"gnome-shortcuts.json"};
  AppSettings settings{defaults};
  HotKeyManager manager{settings};
};

// A private keyfile settings store with a compiled copy of the schemas (or none), read back through the
// `gsettings` tool as GNOME's own settings would be.
class GnomeShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(withSchema.isValid() && withoutSchema.isValid());
    QFile file(withSchema.filePath(QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.gschema.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(mediaKeysSchema);
    file.close();
    for (const QString& folder : {withSchema.path(), withoutSchema.path()}) {
      QProcess compile;
      compile.start(QStringLiteral("glib-compile-schemas"), {folder});
      ASSERT_TRUE(compile.waitForFinished(30'000));
      ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();
    }
  }

  void TearDown() override { std::filesystem::remove(keyfile.toStdString()); }

  // GIO's keyfile store, where the tool keeps it.
  static QString keyfilePath() {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    return config + QStringLiteral("/glib-2.0/settings/keyfile");
  }
  GnomeShortcuts::Store store(const QString& schemas) const { return {schemas, keyfile}; }

  QString gsettings(const QStringList& arguments) { return gsettingsIn(withSchema.path(), arguments); }
  QString gsettingsIn(const QString& schemas, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    environment.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), schemas);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("gsettings"), arguments);
    EXPECT_TRUE(tool.waitForFinished(30'000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
  }
  QString entry(const QString& id, const char* key) {
    return gsettings({QStringLiteral("get"),
                      GnomeShortcuts::entrySchema + QLatin1Char(':') + GnomeShortcuts::entryFolder + id + QLatin1Char('/'),
                      QString::fromLatin1(key)});
  }
  QString list() { return gsettings({QStringLiteral("get"), GnomeShortcuts::schema, QStringLiteral("custom-keybindings")}); }

  const QString keyfile = keyfilePath();
  QTemporaryDir withSchema;
  QTemporaryDir withoutSchema;
};

// GNOME's own schema of its shell's key bindings, as Debian installs it.
TEST_F(GnomeShortcutsTest, TheShellsScreenshotKeysAreWhatGsettingsSetThem) {
  const QString installed = QStringLiteral("/usr/share/glib-2.0/schemas");
  gsettingsIn(installed, {QStringLiteral("set"), GnomeShortcuts::shellSchema, QStringLiteral("screenshot"),
                          QStringLiteral("['<Primary><Shift>3', '<Shift>Print']")});
  gsettingsIn(installed, {QStringLiteral("set"), GnomeShortcuts::shellSchema, QStringLiteral("screenshot-window"),
                          QStringLiteral("[]")});
  const auto read = GnomeShortcuts::shellKeyBindings(SystemScreenshotShortcut::gnomeKeys(), store(installed));
  ASSERT_TRUE(read);
  using Bindings = std::vector<std::pair<QString, QStringList>>;
  EXPECT_EQ(*read, (Bindings{{QStringLiteral("show-screenshot-ui"), {QStringLiteral("Print")}},
                             {QStringLiteral("screenshot"), {QStringLiteral("<Primary><Shift>3"), QStringLiteral("<Shift>Print")}},
                             {QStringLiteral("screenshot-window"), {}}}));
  EXPECT_EQ(GnomeShortcuts::shellKeyBindings(SystemScreenshotShortcut::gnomeKeys(), store(withoutSchema.path())), std::nullopt);
}

TEST_F(GnomeShortcutsTest, OurEntriesFollowTheBindingsAndTheUsersOwnStay) {
  // One the user made in GNOME's settings.
  const QString own = GnomeShortcuts::entryFolder + QStringLiteral("custom0/");
  // And one that only looks like ours: left as it is.
  const QString lookalike = GnomeShortcuts::entryFolder + QStringLiteral("pictavo-x//");
  gsettings({QStringLiteral("set"), GnomeShortcuts::schema, QStringLiteral("custom-keybindings"),
             QStringLiteral("['%1', '%2']").arg(own, lookalike)});
  gsettings({QStringLiteral("set"), GnomeShortcuts::entrySchema + QLatin1Char(':') + own, QStringLiteral("binding"),
             QStringLiteral("<Super>t")});

  const std::vector<GnomeShortcuts::Binding> both = {
      {QStringLiteral("captureArea"), QStringLiteral("Pictavo: Capture Area"),
       QStringLiteral("'/opt/my apps/Pictavo' --shortcut captureArea"), QStringLiteral("<Alt>z")},
      {QStringLiteral("captureFullscreen"), QStringLiteral("Pictavo: Capture Full Screen"),
       QStringLiteral("/usr/bin/Pictavo --shortcut captureFullscreen"), QStringLiteral("<Primary><Shift>3")},
  };
  ASSERT_TRUE(GnomeShortcuts::install(both, store(withSchema.path())));
  EXPECT_EQ(list(), QStringLiteral("['%1', '%3', '%2pictavo-captureArea/', '%2pictavo-captureFullscreen/']")
                        .arg(own, GnomeShortcuts::entryFolder, lookalike));
  EXPECT_EQ(entry(QStringLiteral("pictavo-captureArea"), "binding"), QStringLiteral("'<Alt>z'"));
  EXPECT_EQ(entry(QStringLiteral("pictavo-captureArea"), "command"),
            QStringLiteral("\"'/opt/my apps/Pictavo' --shortcut captureArea\""));
  EXPECT_EQ(entry(QStringLiteral("pictavo-captureFullscreen"), "name"), QStringLiteral("'Pictavo: Capture Full Screen'"));
  EXPECT_EQ(entry(QStringLiteral("pictavo-captureFullscreen"), "binding"), QStringLiteral("'<Primary><Shift>3'"));

  // Capture Full Screen unbound since: its entry goes, the others stay, nothing is listed twice.
  ASSERT_TRUE(GnomeShortcuts::install({both[0]}, store(withSchema.path())));
  EXPECT_EQ(list(), QStringLiteral("['%1', '%3', '%2pictavo-captureArea/']").arg(own, GnomeShortcuts::entryFolder, lookalike));
  EXPECT_EQ(entry(QStringLiteral("pictavo-captureFullscreen"), "binding"), QStringLiteral("''"));
  EXPECT_EQ(entry(QStringLiteral("custom0"), "binding"), QStringLiteral("'<Super>t'"));
}

TEST_F(GnomeShortcutsTest, WithoutGnomesKeyboardSettingsItSaysSoAndChangesNothing) {
  const QString before = list();
  const std::expected<void, QString> written = GnomeShortcuts::install(
      {{QStringLiteral("captureArea"), QStringLiteral("Pictavo: Capture Area"), QStringLiteral("Pictavo --shortcut captureArea"),
        QStringLiteral("<Alt>z")}},
      store(withoutSchema.path()));
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().contains(GnomeShortcuts::schema)) << written.error().toStdString();
  EXPECT_EQ(list(), before);
}

// The application on a GNOME Wayland session: its bound actions become GNOME's custom shortcuts, and no
// notice asks the user to bind anything.
TEST_F(GnomeShortcutsTest, OnGnomeTheBoundActionsBecomeCustomShortcuts) {
  GnomeSession session("ubuntu:GNOME");
  HotKeyManager& manager = session.manager;
  ASSERT_TRUE(manager.bindsInDesktop());

  // This test's own folder stands for an installed one.
  DesktopShortcuts::publish(manager, {QCoreApplication::applicationDirPath()}, store(withSchema.path()));
  const QString full = GnomeShortcuts::entryFolder + QStringLiteral("pictavo-captureFullscreen/");
  EXPECT_TRUE(eventually([&] { return list().contains(full); })) << list().toStdString();
  // Window and Scrolling capture cannot work without a window list there, nor Record Steps without the
  // clicks: they get no key.
  for (const AppAction action : allCases<AppAction>())
    EXPECT_EQ(list().contains(QStringLiteral("pictavo-%1/").arg(rawValue(action))),
              manager.shortcut(action).has_value() && action != AppAction::captureWindow &&
                  action != AppAction::captureScrolling && action != AppAction::recordSteps)
        << rawValue(action).toStdString();
  EXPECT_EQ(entry(QStringLiteral("pictavo-captureFullscreen"), "binding"), QStringLiteral("'<Primary><Shift>3'"));
  EXPECT_EQ(entry(QStringLiteral("pictavo-captureFullscreen"), "name"), QStringLiteral("'Pictavo: Capture Full Screen'"));
  // gsettings shows a text in single quotes, or in double ones when it holds one (a folder with a space).
  const QString command = ShortcutCommand::command(
      AppAction::captureFullscreen, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
  const QChar mark = command.contains(u'\'') ? u'"' : u'\'';
  EXPECT_EQ(entry(QStringLiteral("pictavo-captureFullscreen"), "command"), mark + command + mark);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));  // the writer's answer
  EXPECT_TRUE(session.notices.empty());
}

// A copy in a build folder must not leave GNOME running commands that point into it: it adds nothing and
// shows the commands with the reason.
TEST_F(GnomeShortcutsTest, ACopyThatIsNotInstalledAddsNoGnomeShortcutsAndSaysWhy) {
  GnomeSession session("GNOME");
  HotKeyManager& manager = session.manager;
  const std::vector<Notice>& notices = session.notices;
  ASSERT_TRUE(manager.bindsInDesktop());
  const QString before = list();

  DesktopShortcuts::publish(manager, {QStringLiteral("/nonexistent/installed")}, store(withSchema.path()));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].message.startsWith(QStringLiteral("This Pictavo runs from a build folder")))
      << notices[0].message.toStdString();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));  // a writer would have answered
  EXPECT_EQ(list(), before);
  EXPECT_FALSE(list().contains(GnomeShortcuts::entryPrefix));
}

}  // namespace
}  // namespace pictavo
