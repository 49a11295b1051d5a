#include "app/app_delegate.h"
#include "app/community.h"
#include "app/main_menu.h"
#include "app/opened_urls.h"
#include "app/shell_services.h"
#include "app/single_instance.h"
#include "app/session_end.h"
#include "app/whats_new.h"
#include "assistant/server/process_mode.h"
#include "foundation/media_work/stoppable_job_test_support.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_environment.h"
#include "platform/testing/scratch_user_defaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QMenu>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pictavo {
namespace {

struct LaunchFixture {
  testing::ScratchUserDefaults defaults{"launch.json"};
  ShellSettings settings{defaults};
  QStringList log;

  AppDelegate::LaunchSteps recorder(std::vector<AppDelegate::UnavailableShortcut> unavailable = {}) {
    AppDelegate::LaunchSteps steps;
    auto record = [this](const char* name) { return [this, name] { log << QString::fromUtf8(name); }; };
    steps.startTelemetry = record("telemetry");
    steps.syncLaunchAtLogin = record("launchAtLogin");
    steps.startUpdater = record("updater");
    steps.buildMainMenu = record("mainMenu");
    steps.installStatusItem = record("statusItem");
    steps.registerShortcuts = [this, unavailable] {
      log << QStringLiteral("shortcuts");
      return unavailable;
    };
    steps.runRetentionSweep = record("retention");
    steps.warmUpRecognition = record("recognitionWarmUp");
    steps.recogniseHistoryLater = record("historyRecognition");
    steps.checkUnfinishedRecordings = record("unfinishedRecordings");
    steps.reportCutExports = record("cutExports");
    steps.observeScreens = record("screens");
    steps.warmUpCaptureLater = record("captureWarmUp");
    steps.prepareTextModelsLater = record("textModels");
    steps.loadRecordingDevices = record("devices");
    steps.startAssistant = record("assistant");
    steps.installServices = record("services");
    steps.showOnboarding = record("onboarding");
    steps.showMainWindow = record("mainWindow");
    steps.route = [this](const QList<QUrl>& urls) {
      QStringList texts;
      for (const QUrl& url : urls) texts << url.toString();
      log << QStringLiteral("route[%1]").arg(texts.join(QLatin1Char(' ')));
    };
    steps.closeTelemetry = record("closeTelemetry");
    return steps;
  }
};

TEST(LaunchSequenceTest, RunsEveryStepInOrderAndRoutesWhatArrivedLast) {
  LaunchFixture f;
  f.settings.setOnboardingCompleted(true);
  AppDelegate delegate({}, &f.settings);
  delegate.setSteps(f.recorder());
  delegate.open({QUrl(QStringLiteral("pictavo://history"))});
  delegate.open({QUrl(QStringLiteral("pictavo://ocr"))});
  EXPECT_TRUE(f.log.isEmpty());
  delegate.applicationDidFinishLaunching();
  EXPECT_EQ(f.log, (QStringList{"telemetry", "launchAtLogin", "updater", "mainMenu", "statusItem", "shortcuts",
                                "retention", "recognitionWarmUp", "historyRecognition", "unfinishedRecordings",
                                "cutExports", "screens", "captureWarmUp", "textModels", "devices", "assistant", "services",
                                "route[pictavo://history pictavo://ocr]"}));
  EXPECT_TRUE(delegate.didFinishLaunching());
  EXPECT_TRUE(delegate.pendingURLs().isEmpty());
  ASSERT_NE(delegate.retentionTimer(), nullptr);
  EXPECT_EQ(delegate.retentionTimer()->interval(), 3'600'000);

  f.log.clear();
  delegate.open({QUrl(QStringLiteral("pictavo://restore"))});
  EXPECT_EQ(f.log, QStringList{QStringLiteral("route[pictavo://restore]")});
  delegate.applicationWillTerminate();
  EXPECT_EQ(f.log.last(), QStringLiteral("closeTelemetry"));
}

TEST(LaunchSequenceTest, TheFirstWindowDependsOnOnboardingAndQuietStarts) {
  struct Case {
    bool onboarded;
    QStringList arguments;
    bool withURL;
    const char* window;
  };
  const std::vector<Case> cases = {
      {false, {}, false, "onboarding"},
      {false, {"--autostart"}, false, nullptr},
      {false, {"--mcp-launch"}, false, "onboarding"},
      {false, {}, true, "onboarding"},
      {true, {}, false, "mainWindow"},
      {true, {"--autostart"}, false, nullptr},
      {true, {"x", "--mcp-launch"}, false, nullptr},
      {true, {}, true, nullptr},
  };
  for (const Case& c : cases) {
    LaunchFixture f;
    f.settings.setOnboardingCompleted(c.onboarded);
    AppDelegate delegate(c.arguments, &f.settings);
    delegate.setSteps(f.recorder());
    if (c.withURL) delegate.open({QUrl::fromLocalFile(QStringLiteral("/tmp/a.orbeni"))});
    delegate.applicationDidFinishLaunching();
    const bool onboarding = f.log.contains(QStringLiteral("onboarding"));
    const bool main = f.log.contains(QStringLiteral("mainWindow"));
    const QString shown = onboarding ? QStringLiteral("onboarding") : main ? QStringLiteral("mainWindow") : QString();
    EXPECT_EQ(shown, c.window ? QString::fromUtf8(c.window) : QString()) << c.arguments.join(' ').toStdString();
    EXPECT_FALSE(onboarding && main);
  }
}

TEST(LaunchSequenceTest, OneNoticeNamesEveryUnregisteredShortcutInRawValueOrder) {
  LaunchFixture f;
  std::vector<Notice> notices;
  ShellServices::shared().showNotice = [&](const Notice& notice) { notices.push_back(notice); };
  AppDelegate quiet({}, &f.settings);
  quiet.setSteps(f.recorder());
  quiet.applicationDidFinishLaunching();
  EXPECT_TRUE(notices.empty());

  AppDelegate delegate({}, &f.settings);
  delegate.setSteps(f.recorder({{AppAction::pickColor, QStringLiteral("Ctrl+Alt+C")},
                                {AppAction::captureArea, QStringLiteral("Alt+Z")},
                                {AppAction::openHistory, QString()}}));
  delegate.applicationDidFinishLaunching();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].key, QStringLiteral("shortcuts.conflict"));
  EXPECT_EQ(notices[0].title, QStringLiteral("Some shortcuts are in use by another app"));
  EXPECT_EQ(notices[0].message, QStringLiteral("These shortcuts weren't registered: Capture Area Alt+Z, Open History , "
                                               "Pick Color Ctrl+Alt+C. Choose different keys in Settings."));
  EXPECT_FALSE(notices[0].autoDismiss.has_value());
  ShellServices::shared() = ShellServices{};
}

TEST(LaunchSequenceTest, QuitWaitsForTheEditorsAndTheRunningWork) {
  LaunchFixture f;
  ShellServices& services = ShellServices::shared();
  bool asked = false;
  services.reviewUnsavedChanges = [] { return false; };
  services.prepareForQuit = [&](std::function<void(bool)>) { asked = true; };
  AppDelegate delegate({}, &f.settings);
  delegate.requestQuit();
  EXPECT_FALSE(asked);  // the save prompt was cancelled: nobody else is asked

  std::function<void(bool)> reply;
  services.reviewUnsavedChanges = [] { return true; };
  services.prepareForQuit = [&](std::function<void(bool)> answer) { reply = std::move(answer); };
  delegate.requestQuit();
  ASSERT_TRUE(reply);
  bool quit = false;
  QTimer::singleShot(0, [&] { reply(true); });
  const QObject safety;  // its timer goes with the test instead of ending a later test's loop
  QTimer::singleShot(5000, &safety, [] { QCoreApplication::exit(1); });
  quit = QCoreApplication::exec() == 0;
  EXPECT_TRUE(quit);
  ShellServices::shared() = ShellServices{};
}

// Logout and shutdown ask as Quit does: a refused review cancels the end of the session and asks nothing more.
TEST(LaunchSequenceTest, TheEndOfTheDesktopSessionRunsTheReviewAndTheQuitPreparation) {
  LaunchFixture f;
  ShellServices& services = ShellServices::shared();
  struct Case {
    bool mayAsk;
    bool reviewAccepts;
    bool sessionEnds;
    bool reviewed;
    bool prepared;
  } cases[] = {
      {true, false, false, true, false},
      {true, true, true, true, true},
      {false, false, true, false, true},  // nobody may be asked: the preparation alone decides
  };
  for (const Case& c : cases) {
    bool reviewed = false, prepared = false;
    services.reviewUnsavedChanges = [&] {
      reviewed = true;
      return c.reviewAccepts;
    };
    services.prepareForQuit = [&](std::function<void(bool)>) { prepared = true; };
    AppDelegate delegate({}, &f.settings);
    EXPECT_EQ(delegate.commitData(c.mayAsk), c.sessionEnds) << c.mayAsk << c.reviewAccepts;
    EXPECT_EQ(reviewed, c.reviewed) << c.mayAsk << c.reviewAccepts;
    EXPECT_EQ(prepared, c.prepared) << c.mayAsk << c.reviewAccepts;
  }
  ShellServices::shared() = ShellServices{};
}

// Another program may still cancel the logout after this one agreed: agreeing finishes the work and ends nothing.
TEST(LaunchSequenceTest, AgreeingToEndTheSessionLeavesTheApplicationRunningUntilAQuitFollows) {
  LaunchFixture f;
  ShellServices& services = ShellServices::shared();
  services.reviewUnsavedChanges = [] { return true; };
  services.prepareForQuit = [](std::function<void(bool)> reply) {
    QTimer::singleShot(0, [reply] {
      reply(true);
      QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
    });
  };
  AppDelegate delegate({}, &f.settings);
  EXPECT_TRUE(delegate.commitData(true));
  EXPECT_EQ(QCoreApplication::exec(), 3) << "ended by the quit that followed, not by the agreement";
  ShellServices::shared() = ShellServices{};
}

// Told to end, the application asks nobody, lets the running work finish and ends even when the preparation
// would have kept it running.
TEST(LaunchSequenceTest, TerminationEndsAfterThePreparationWhateverItAnswers) {
  LaunchFixture f;
  ShellServices& services = ShellServices::shared();
  bool reviewed = false;
  services.reviewUnsavedChanges = [&] { return reviewed = true; };
  std::function<void(bool)> reply;
  services.prepareForQuit = [&](std::function<void(bool)> answer) { reply = std::move(answer); };
  AppDelegate delegate({}, &f.settings);
  delegate.terminate();
  delegate.terminate();  // a second signal changes nothing
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reviewed);
  QTimer::singleShot(0, [&] { reply(false); });
  const QObject safety;  // its timer goes with the test instead of ending a later test's loop
  QTimer::singleShot(5000, &safety, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  ShellServices::shared() = ShellServices{};
}

// An export outlasts any wait after Die: with leave to speak, the logout is stopped and the user told why;
// without it the end of the session goes on as before.
TEST(LaunchSequenceTest, ARunningExportStopsTheLogoutWhenTheUserMayBeToldWhy) {
  LaunchFixture f;
  ShellServices& services = ShellServices::shared();
  services.reviewUnsavedChanges = [] { return true; };
  std::vector<Notice> notices;
  services.showNotice = [&](const Notice& notice) { notices.push_back(notice); };
  testsupport::StoppableJob exporting;
  exporting.spawn(QStringLiteral("Take.mp4"));
  for (const bool mayAsk : {true, false}) {
    notices.clear();
    bool prepared = false;
    services.prepareForQuit = [&](std::function<void(bool)>) { prepared = true; };
    AppDelegate delegate({}, &f.settings);
    EXPECT_EQ(delegate.commitData(mayAsk), !mayAsk) << mayAsk;
    EXPECT_EQ(prepared, !mayAsk) << "a logout that goes on finishes the work; one stopped leaves it be";
    ASSERT_EQ(notices.size(), mayAsk ? 1u : 0u);
    if (mayAsk) {
      EXPECT_EQ(notices[0].title, QStringLiteral("Finishing an export…"));
      EXPECT_TRUE(notices[0].message.contains(QStringLiteral("“Take.mp4”"))) << notices[0].message.toStdString();
      ASSERT_EQ(notices[0].actions.size(), 1u);
      notices[0].actions[0].handler();  // Cancel Export
      EXPECT_EQ(exporting.cancels(), 1);
    }
  }
  ASSERT_TRUE(processEventsUntil([] { return MediaWork::count() == 0; }));
  ShellServices::shared() = ShellServices{};
}

// Die with an export longer than the wait: the application ends within the wait, and the next start names the
// export that was cut short, once.
TEST(LaunchSequenceTest, AnExportCutByTheEndOfTheSessionIsNamedAtTheNextStart) {
  LaunchFixture f;
  ShellServices& services = ShellServices::shared();
  services.prepareForQuit = [](std::function<void(bool)>) {};  // still waiting for the export
  std::vector<Notice> notices;
  services.showNotice = [&](const Notice& notice) { notices.push_back(notice); };
  testsupport::StoppableJob exporting;
  exporting.spawn(QStringLiteral("Take.mp4"));
  {
    AppDelegate delegate({}, &f.settings);
    delegate.setTerminationWait(std::chrono::milliseconds(50));
    delegate.terminate();
    const QObject safety;
    QTimer::singleShot(20'000, &safety, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
  }
  MediaWork::cancelAll();
  ASSERT_TRUE(processEventsUntil([] { return MediaWork::count() == 0; }));
  EXPECT_EQ(f.settings.exportsCutBySessionEnd(), QStringList{QStringLiteral("Take.mp4")});

  AppDelegate next({}, &f.settings);
  for (int start = 0; start < 2; ++start) next.liveSteps().reportCutExports();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, QStringLiteral("The logout cut an export short"));
  EXPECT_TRUE(notices[0].message.contains(QStringLiteral("“Take.mp4”"))) << notices[0].message.toStdString();
  EXPECT_TRUE(f.settings.exportsCutBySessionEnd().isEmpty());
  ShellServices::shared() = ShellServices{};
}

// Qt ends the event loop for the session manager's Die as it does for quit(), from inside the reading of the
// manager's socket: only that one finishes the work first; the application's own quit() is left alone.
TEST(LaunchSequenceTest, OnlyTheSessionManagersDieEndsThroughTheTermination) {
  LaunchFixture f;
  testing::KeptEnvironment kept{"SESSION_MANAGER"};
  const QTemporaryDir folder;  // short enough for a socket's name
  const std::string address = QDir(folder.path()).filePath(QStringLiteral("sm")).toStdString();
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  std::strncpy(name.sun_path, address.c_str(), sizeof name.sun_path - 1);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
  ASSERT_EQ(::listen(listening, 1), 0);
  qputenv("SESSION_MANAGER", QByteArray("tcp/host:1,local/host:") + QByteArray::fromStdString(address));
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
  const int manager = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(manager, 0);

  ShellServices& services = ShellServices::shared();
  int prepared = 0;
  services.prepareForQuit = [&](std::function<void(bool)> reply) {
    ++prepared;
    reply(true);
  };
  AppDelegate delegate({}, &f.settings);
  delegate.followDesktopSession();
  const QObject safety;
  QTimer::singleShot(20'000, &safety, [] { QCoreApplication::exit(1); });
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_EQ(prepared, 0) << "quit() is not the session's end";

  // As Qt reads the manager's Die.
  QSocketNotifier reading(client, QSocketNotifier::Read);
  QObject::connect(&reading, &QSocketNotifier::activated, [&] {
    char byte;
    (void)::read(client, &byte, 1);
    QCoreApplication::quit();
  });
  ASSERT_EQ(::write(manager, "d", 1), 1);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_EQ(prepared, 1);
  reading.setEnabled(false);
  for (const int fd : {client, manager, listening}) ::close(fd);
  ShellServices::shared() = ShellServices{};
}

TEST(ProcessModeTableTest, OnlyTheFirstArgumentAndTheExactNameChooseAHelper) {
  struct Case {
    std::vector<std::string> arguments;
    ProcessRole role;
  };
  const std::vector<Case> cases = {
      {{"/usr/bin/Pictavo"}, ProcessRole::application},
      {{"/usr/bin/Pictavo", "--mcp"}, ProcessRole::assistantHelper},
      {{"/usr/bin/Pictavo", "x", "--mcp"}, ProcessRole::application},
      {{"/usr/bin/Pictavo", "--recognize"}, ProcessRole::recognitionHelper},
      {{"/usr/bin/Pictavo", "--cli"}, ProcessRole::commandLine},
      {{"/usr/local/bin/pictavo", "--mcp"}, ProcessRole::assistantHelper},
      {{"/usr/local/bin/pictavo", "capture"}, ProcessRole::commandLine},
      {{"/usr/bin/Pictavo", "--autostart"}, ProcessRole::application},
      {{"/usr/bin/Pictavo", "--mcp-launch"}, ProcessRole::application},
      {{"/usr/bin/Pictavo", "pictavo://history"}, ProcessRole::application},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessMode::choose(c.arguments).role, c.role) << c.arguments.back();
}

// ---- opened links and files ----

TEST(OpenedURLsTest, PicturesGoFirstThenEachOtherURLToItsOwnerInOrder) {
  testing::ScratchUserDefaults defaults{"router.json"};
  ShellSettings settings{defaults};
  settings.setAllowURLAutomation(true);
  const QString folder = QString::fromStdString(AppPaths::home().string());
  QDir(folder).mkpath(QStringLiteral("guide-folder.orbeniguide"));
  QFile guide(folder + QStringLiteral("/Steps.ORBENIGUIDE"));
  ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
  guide.close();
  ASSERT_EQ(::mkfifo((folder + QStringLiteral("/fifo.orbeniguide")).toLocal8Bit().constData(), 0600), 0);

  QStringList log;
  ShellServices& services = ShellServices::shared();
  services.openPictures = [&](const QList<QUrl>& urls) {
    QList<QUrl> others;
    QStringList pictures;
    for (const QUrl& url : urls) {
      if (url.path().endsWith(QLatin1StringView(".png"))) pictures << QFileInfo(url.path()).fileName();
      else others << url;
    }
    log << QStringLiteral("pictures ") + pictures.join(QLatin1Char(','));
    return others;
  };
  services.importProject = [&](const QString& path) { log << QStringLiteral("project ") + QFileInfo(path).fileName(); };
  services.importPreset = [&](const QString& path) { log << QStringLiteral("preset ") + QFileInfo(path).fileName(); };
  services.openGuide = [&](const QString& path) { log << QStringLiteral("guide ") + QFileInfo(path).fileName(); };
  services.presentError = [&](const QString& message) { log << QStringLiteral("error ") + message; };
  services.showMainWindow = [&](MainPage) { log << QStringLiteral("history"); };
  services.showNotice = [&](const Notice& notice) { log << QStringLiteral("ask ") + notice.title; };
  services.startCapture = [&](CaptureMode mode, std::optional<AfterCapture>, double) {
    log << QStringLiteral("capture ") + rawValue(mode);
  };

  OpenedURLs::route({QUrl::fromLocalFile(QStringLiteral("/p/a.png")), QUrl::fromLocalFile(QStringLiteral("/p/b.orbeni")),
                     QUrl(QStringLiteral("pictavo://capture?mode=area")), QUrl::fromLocalFile(QStringLiteral("/p/c.png")),
                     QUrl::fromLocalFile(QStringLiteral("/p/Look.PictavoPreset")),
                     QUrl::fromLocalFile(folder + QStringLiteral("/guide-folder.orbeniguide")),
                     QUrl::fromLocalFile(folder + QStringLiteral("/fifo.orbeniguide")),
                     QUrl::fromLocalFile(folder + QStringLiteral("/Steps.ORBENIGUIDE")),
                     QUrl::fromLocalFile(QStringLiteral("/p/notes.txt"))},
                    settings);
  // The pictures and the first link at once, the rest in later turns of the event loop.
  EXPECT_EQ(log.size(), 2);
  EXPECT_TRUE(processEventsUntil([&] { return log.size() >= 8; }));
  ASSERT_EQ(log.size(), 8);
  EXPECT_EQ(log[0], QStringLiteral("pictures a.png,c.png"));
  EXPECT_EQ(log[1], QStringLiteral("project b.orbeni"));
  EXPECT_EQ(log[2], QStringLiteral("capture area"));
  EXPECT_EQ(log[3], QStringLiteral("preset Look.PictavoPreset"));
  // What stands under a guide's name and is no file is not called a project.
  EXPECT_EQ(log[4], QStringLiteral("error The file “guide-folder.orbeniguide” couldn’t be opened because it’s a folder."));
  EXPECT_EQ(log[5], QStringLiteral("error The file “fifo.orbeniguide” couldn’t be opened because it isn’t a regular file."));
  EXPECT_EQ(log[6], QStringLiteral("guide Steps.ORBENIGUIDE"));
  EXPECT_EQ(log[7], QStringLiteral("project notes.txt"));
  ShellServices::shared() = ShellServices{};
}

// ---- single instance ----

TEST(SingleInstanceTest, ASecondStartHandsItsLinksToTheFirst) {
  std::unique_ptr<SingleInstance> first = SingleInstance::acquire();
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->listen());
  EXPECT_FALSE(SingleInstance::acquire());
  QList<QUrl> received;
  QObject::connect(first.get(), &SingleInstance::requested, [&](const QList<QUrl>& urls) { received = urls; });

  const QList<QUrl> sent = {QUrl(QStringLiteral("pictavo://capture?mode=area&then=copy")),
                            QUrl::fromLocalFile(QStringLiteral("/tmp/a b.png"))};
  bool handed = false;
  // The hand-over blocks, so it runs on its own thread while this one serves.
  std::thread second([&] { handed = SingleInstance::handOver(sent); });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!received.isEmpty()) loop.quit();
  });
  poll.start(10);
  QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
  loop.exec();
  second.join();
  EXPECT_TRUE(handed);
  EXPECT_EQ(received, sent);

  first.reset();
  EXPECT_TRUE(SingleInstance::acquire());
}

// What another process of this user may write to the socket: each request is answered "ok" with at most a dozen
// links, or cut off with nothing handed on.
TEST(SingleInstanceTest, HostileHandOversAreBoundedOrRefused) {
  std::unique_ptr<SingleInstance> first = SingleInstance::acquire();
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->listen());
  std::optional<QList<QUrl>> received;
  QObject::connect(first.get(), &SingleInstance::requested, [&](const QList<QUrl>& urls) { received = urls; });
  std::vector<ToastMessage> toasts;
  ShellServices::shared().showToast = [&](const ToastMessage& toast) { toasts.push_back(toast); };

  const auto links = [](int count) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) list.push_back("pictavo://history?n=" + std::to_string(i));
    return nlohmann::json{{"urls", list}}.dump() + "\n";
  };
  struct Case {
    const char* name;
    std::string line;
    std::optional<qsizetype> handedOn;  // none: cut off
    bool toast;
  };
  const std::vector<Case> cases = {
      {"5000 links", links(5000), 12, true},
      {"exactly twelve", links(12), 12, false},
      {"odd entries", R"({"urls": ["pictavo://a", 5, null, {"x": 1}, "no scheme", "file:///a.png"]})" "\n", 2, false},
      {"over a megabyte", R"({"urls": [")" + std::string(1 << 20, 'a') + "\"]}\n", std::nullopt, false},
      {"nested", std::string(250'000, '[') + std::string(250'000, ']') + "\n", std::nullopt, false},
      {"not json", "{{{\n", std::nullopt, false},
      {"no list", R"({"urls": "pictavo://a"})" "\n", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received.reset();
    toasts.clear();
    std::atomic<bool> done = false;
    QByteArray answer;
    // The sender blocks, so it runs on its own thread while this one serves.
    std::thread sender([&] {
      QLocalSocket socket;
      socket.connectToServer(QString::fromStdString(SingleInstance::socketPath().string()));
      if (socket.waitForConnected(10'000)) {
        socket.write(c.line.data(), qint64(c.line.size()));
        socket.waitForBytesWritten(10'000);
        while (socket.state() == QLocalSocket::ConnectedState && !socket.canReadLine() && socket.waitForReadyRead(10'000)) {
        }
        answer = socket.readAll();
      }
      done = true;
    });
    EXPECT_TRUE(processEventsUntil([&] { return done.load(); }));
    sender.join();
    processEventsUntil([&] { return received.has_value(); }, std::chrono::milliseconds(c.handedOn ? 10'000 : 0));
    if (!c.handedOn) {
      EXPECT_NE(answer, "ok\n");
      EXPECT_FALSE(received);
      continue;
    }
    EXPECT_EQ(answer, "ok\n");
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size(), *c.handedOn);
    ASSERT_EQ(toasts.size(), c.toast ? 1u : 0u);
    if (c.toast) {
      EXPECT_EQ(toasts[0].title, QStringLiteral("Opened 12 of 5000 links and files"));
    }
  }
  ShellServices::shared() = ShellServices{};
}

// A client of the socket that sends half a line and waits, as any process of this user may: one past the
// number kept at once closes the oldest of them, and each is closed once its time for a whole line has passed.
class HalfOpenClient {
 public:
  HalfOpenClient() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, SingleInstance::socketPath().c_str(), sizeof address.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::send(fd_, "{\"urls\":[", 9, MSG_NOSIGNAL) == 9;
  }
  ~HalfOpenClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // The instance closed its end: nothing more will come.
  bool isClosed() const {
    char byte;
    return ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST(SingleInstanceTest, HalfOpenClientsAreClosedAndAHandOverAfterThemWorks) {
  {
    std::unique_ptr<SingleInstance> first = SingleInstance::acquire();
    ASSERT_TRUE(first && first->listen());
    first->setLineTimeLimit(std::chrono::minutes(10));
    std::optional<QList<QUrl>> received;
    QObject::connect(first.get(), &SingleInstance::requested, [&](const QList<QUrl>& urls) { received = urls; });
    std::vector<std::unique_ptr<HalfOpenClient>> held;
    for (int i = 0; i < SingleInstance::maxPendingConnections; ++i) {
      held.push_back(std::make_unique<HalfOpenClient>());
      ASSERT_TRUE(held.back()->connected());
    }
    HalfOpenClient oneMore;
    ASSERT_TRUE(oneMore.connected());
    EXPECT_TRUE(processEventsUntil([&] { return held.front()->isClosed(); })) << "the oldest makes room";
    EXPECT_FALSE(oneMore.isClosed());
    EXPECT_TRUE(std::none_of(held.begin() + 1, held.end(), [](const auto& client) { return client->isClosed(); }));

    // While they are all held, a later start still hands its links over.
    std::atomic<bool> handed = false, done = false;
    std::thread second([&] {
      handed = SingleInstance::handOver({QUrl(QStringLiteral("pictavo://history"))});
      done = true;
    });
    EXPECT_TRUE(processEventsUntil([&] { return done.load() && received.has_value(); }));
    second.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, QList<QUrl>{QUrl(QStringLiteral("pictavo://history"))});
    EXPECT_TRUE(held[1]->isClosed());
    EXPECT_FALSE(oneMore.isClosed());
  }

  std::unique_ptr<SingleInstance> first = SingleInstance::acquire();
  ASSERT_TRUE(first && first->listen());
  first->setLineTimeLimit(std::chrono::seconds(1));
  std::optional<QList<QUrl>> received;
  QObject::connect(first.get(), &SingleInstance::requested, [&](const QList<QUrl>& urls) { received = urls; });
  HalfOpenClient stalled;
  ASSERT_TRUE(stalled.connected());
  EXPECT_TRUE(processEventsUntil([&] { return stalled.isClosed(); }));

  std::atomic<bool> handed = false, done = false;
  std::thread second([&] {
    handed = SingleInstance::handOver({QUrl(QStringLiteral("pictavo://history"))});
    done = true;
  });
  EXPECT_TRUE(processEventsUntil([&] { return done.load() && received.has_value(); }));
  second.join();
  EXPECT_TRUE(handed);
  EXPECT_EQ(received, QList<QUrl>{QUrl(QStringLiteral("pictavo://history"))});
}

TEST(SingleInstanceTest, ArgumentsBecomeLinksAndAbsoluteFiles) {
  const QList<QUrl> urls = SingleInstance::urlsFromArguments(
      {"--autostart", "pictavo://ocr", "shots/a.png", "/abs/b.png", "file:///c/d.png", ""}, QStringLiteral("/home/me"));
  EXPECT_EQ(urls, (QList<QUrl>{QUrl(QStringLiteral("pictavo://ocr")), QUrl::fromLocalFile("/home/me/shots/a.png"),
                               QUrl::fromLocalFile("/abs/b.png"), QUrl(QStringLiteral("file:///c/d.png"))}));
}

// ---- menus, what's new, community ----

QStringList titles(QMenu* menu) {
  QStringList list;
  for (QAction* action : menu->actions())
    list << (action->isSeparator() ? QStringLiteral("-")
                                   : action->text() + (action->shortcut().isEmpty()
                                                           ? QString()
                                                           : QLatin1Char('\t') + action->shortcut().toString()));
  return list;
}

TEST(MainMenuTest, HasTheThreeMenusAndNoUpdateItemWithoutAFeed) {
  MainMenu menu;
  int captures = 0;
  MainMenu::Targets targets;
  targets.updaterAvailable = [] { return false; };
  targets.captureArea = [&] { ++captures; };
  menu.build(targets);
  EXPECT_EQ(titles(menu.applicationMenu()),
            (QStringList{"About Pictavo", "Join Discord", "-", "Settings…\tCtrl+,", "-", "Capture Area",
                         "Open Image…\tCtrl+O", "Annotate Clipboard Image", "-", "Hide Window\tCtrl+W",
                         "Quit Pictavo\tCtrl+Q"}));
  EXPECT_EQ(titles(menu.editMenu()), (QStringList{"Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z", "-", "Cut\tCtrl+X",
                                                  "Copy\tCtrl+C", "Paste\tCtrl+V", "Select All\tCtrl+A", "-",
                                                  "Find…\tCtrl+F"}));
  EXPECT_EQ(titles(menu.windowMenu()).mid(0, 2), (QStringList{"Minimize\tCtrl+M", "Close"}));
  menu.applicationMenu()->findChild<QAction*>(QStringLiteral("menu.captureArea"))->trigger();
  EXPECT_EQ(captures, 1);

  MainMenu withFeed;
  targets.updaterAvailable = [] { return true; };
  withFeed.build(targets);
  EXPECT_EQ(titles(withFeed.applicationMenu())[1], QStringLiteral("Check for Updates…"));
}

TEST(WhatsNewTest, ShowsOncePerNotesVersionAfterOnboarding) {
  testing::ScratchUserDefaults defaults{"whatsnew.json"};
  ShellSettings settings{defaults};
  EXPECT_FALSE(WhatsNew::shouldShow(settings));
  settings.setOnboardingCompleted(true);
  EXPECT_TRUE(WhatsNew::shouldShow(settings));
  defaults.set(UserDefaults::Value(QStringLiteral("1.2")), WhatsNew::seenKey);
  EXPECT_TRUE(WhatsNew::shouldShow(settings));
  WhatsNew::markSeen(settings);
  EXPECT_FALSE(WhatsNew::shouldShow(settings));
  EXPECT_EQ(std::get<QString>(*defaults.value(QStringLiteral("Orbeni.WhatsNewSeen"))), QStringLiteral("1.3"));

  const std::vector<WhatsNew::Item> items = WhatsNew::items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].id, QStringLiteral("spokenLabels"));
  EXPECT_TRUE(items[1].destination ==
              (WhatsNew::Destination{WhatsNew::Destination::Kind::settings, QStringLiteral("settings.section.annotation")}));
  EXPECT_TRUE(items[2].destination == items[3].destination);

  WhatsNewCard card;
  card.hideButton()->click();  // no handler yet: nothing happens
  int hidden = 0;
  card.setOnHide([&] { ++hidden; });
  card.hideButton()->click();
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(card.hideButton()->objectName(), QStringLiteral("home.whatsNew.hide"));
}

TEST(CommunityTest, EveryItemSharesTheReplaceableOpener) {
  QList<QUrl> opened;
  const auto original = Community::opener();
  Community::opener() = [&](const QUrl& url) { opened << url; };
  QObject owner;
  QAction* first = Community::menuItem(&owner);
  QAction* second = Community::menuItem(&owner);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->text(), QStringLiteral("Join Discord"));
  EXPECT_EQ(first->objectName(), QStringLiteral("menu.discord"));
  first->trigger();
  second->trigger();
  Community::open();
  EXPECT_EQ(opened, (QList<QUrl>(3, Community::inviteURL())));
  Community::opener() = original;
}

}  // namespace
}  // namespace pictavo
