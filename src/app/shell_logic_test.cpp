#include "app/app_actions.h"
#include "app/app_updater.h"
#include "app/app_windows.h"
#include "app/observability.h"
#include "app/permission_prompt.h"
#include "app/permissions.h"
#include "app/opened_urls.h"
#include "app/retention_sweep.h"
#include "app/open_image.h"
#include "capture/store/capture_error.h"
#include "capture/store/document_test_support.h"
#include "editor/window/editor_hooks.h"
#include "foundation/files/disk_space.h"
#include "sharing/share_error.h"
#include "foundation/presentation/capture_ui.h"
#include "media/export/video_export_error.h"
#include "recognition/recognition_error.h"
#include "capture/store/capture_store.h"
#include "platform/files/file_ops.h"
#include "foundation/settings/onboarding_prompts.h"
#include "platform/log/log.h"
#include "app/shell_services.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_sound_server.h"
#include "platform/testing/scratch_user_defaults.h"
#include "recording/interface/recording_devices.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QEventLoop>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct SettingsFixture {
  testing::ScratchUserDefaults defaults{"shell.json"};
  ShellSettings settings{defaults};
};

int countPosts(const QString& name, const std::function<void()>& work) {
  int posts = 0;
  auto observation =
      NotificationCenter::defaultCenter().addObserver(name, [&](const Notification&) { ++posts; });
  work();
  return posts;
}

class RecordingBackend final : public ObservabilityBackend {
 public:
  struct Log {
    std::vector<std::string> calls;
    std::vector<std::map<std::string, std::string>> properties;
  };
  explicit RecordingBackend(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void configure(bool analytics, bool diagnostics, const std::string& token, const std::string&,
                 const std::string&) override {
    log_->calls.push_back("configure " + std::to_string(analytics) + std::to_string(diagnostics) + " " + token);
  }
  void capture(const std::string& event, const std::map<std::string, std::string>& properties) override {
    log_->calls.push_back("capture " + event);
    log_->properties.push_back(properties);
  }
  std::optional<std::string> report(std::int64_t code, const std::string& kind) override {
    log_->calls.push_back("report " + kind + " " + std::to_string(code));
    return "id";
  }
  void close() override { log_->calls.push_back("close"); }

 private:
  std::shared_ptr<Log> log_;
};

const ObservabilityConfiguration validConfig{"phc_abc", "https://analytics.example", "https://key@errors.example/4"};

TEST(ObservabilityTest, ConfigurationIsRejectedWhole) {
  struct Case {
    const char* text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {R"({"AnalyticsToken":"phc_abc","AnalyticsHost":"https://a.example","DiagnosticsDSN":"https://k@e.example/4"})", true},
      {R"({"AnalyticsToken":"abc","AnalyticsHost":"https://a.example","DiagnosticsDSN":"https://k@e.example/4"})", false},
      {R"({"AnalyticsToken":"phc_abc","AnalyticsHost":"http://a.example","DiagnosticsDSN":"https://k@e.example/4"})", false},
      {R"({"AnalyticsToken":"phc_abc","AnalyticsHost":"https://a.example","DiagnosticsDSN":"https://e.example/4"})", false},
      {R"({"AnalyticsToken":"phc_abc","AnalyticsHost":"https://a.example"})", false},
      {R"({"AnalyticsToken":"phc_abc","AnalyticsHost":"https://a.example","DiagnosticsDSN":7})", false},
      {R"([])", false},
      {R"({})", false},
      {"not json", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Observability::parseConfiguration(c.text).has_value(), c.valid) << c.text;
  EXPECT_EQ(Observability::loadConfiguration(AppPaths::home() / "missing.json"), std::nullopt);
  EXPECT_EQ(Observability::release("1.3", "42"), "com.tessarine.quensor@1.3+42");
  EXPECT_EQ(Observability::release("1.3", ""), "com.tessarine.quensor@1.3+1.3");
  EXPECT_EQ(Observability::release("", ""), "com.tessarine.quensor@unknown+unknown");
}

TEST(ObservabilityTest, PresentedErrorsAreReportedByTheirKindAndAStableCode) {
  SettingsFixture f;
  f.settings.setSendsCrashReports(true);
  auto log = std::make_shared<RecordingBackend::Log>();
  Observability facade(f.settings, validConfig, std::make_unique<RecordingBackend>(log));
  facade.start();
  CaptureUI::setPresenter({.report = [&](const PlatformError& error) { facade.report(ReportedError::from(error)); }});
  const struct {
    std::function<void()> present;
    const char* report;
  } rows[] = {
      {[] { CaptureUI::present(CaptureError::imageUnavailable()); }, "report capture 2"},
      {[] { CaptureUI::present(RecognitionError::stalled()); }, "report recognition 1"},
      {[] { CaptureUI::present(VideoExportError::noVideo()); }, "report export 2"},
      {[] { CaptureUI::present(PlatformError::other(PlatformError::networkDomain, 3, QStringLiteral("No host."))); },
       "report network 3"},
      {[] { CaptureUI::present(StoreError(PosixError{EACCES, "mkdir", "/h"})); }, "report io 13"},
      {[] { CaptureUI::present(StoreError(PosixError{ENOSPC, "write", "/h"})); }, "report io 640"},
      {[] { CaptureUI::present(OpenImageError{OpenImageError::Kind::missing, QStringLiteral("a.png")}); },
       "report other 1"},
  };
  for (int run = 0; run < 2; ++run) {
    for (const auto& row : rows) {
      log->calls.clear();
      row.present();
      EXPECT_EQ(log->calls, std::vector<std::string>{row.report}) << "run " << run;
    }
  }
  CaptureUI::setPresenter({});
}

// An error keeps what happened on its way to the card and the report: an editor's save on a full disk, a guide's
// step in a folder it may not write, Insert Screenshot without a picture, a share with no connection, a file it
// may not read.
TEST(ObservabilityTest, ErrorsReachTheCardAndTheReportAsWhatHappened) {
  SettingsFixture f;
  f.settings.setSendsCrashReports(true);
  auto log = std::make_shared<RecordingBackend::Log>();
  Observability facade(f.settings, validConfig, std::make_unique<RecordingBackend>(log));
  facade.start();
  std::vector<CaptureNotice> cards;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { cards.push_back(notice); },
                           .report = [&](const PlatformError& error) { facade.report(ReportedError::from(error)); }});

  // The editor's save, as it goes, onto a disk without room for it.
  DiskSpace::setCapacityProvider([](const std::filesystem::path&, std::int64_t needed) {
    return std::optional<std::int64_t>(needed - 1);
  });
  const auto roomy = qScopeGuard([] { DiskSpace::setCapacityProvider({}); });
  CaptureStore store(AppPaths::home() / "full history", false);
  std::optional<std::optional<PlatformError>> saved;
  EditorHooks::shared().save(store, testsupport::documentWith({8, 8}, {8, 8}),
                             [&](std::optional<PlatformError> error) { saved = error; });
  ASSERT_TRUE(processEventsUntil([&] { return saved.has_value(); }));
  ASSERT_TRUE(*saved);

  const struct {
    const char* what;
    PlatformError error;
    const char* title;
    std::optional<QString> key;
    const char* sentence;  // a part of it
    const char* report;
  } rows[] = {
      {"editor save on a full disk", **saved, "Not enough disk space", QStringLiteral("disk.full"), "",
       "report io 640"},
      {"guide step in a read-only folder",
       toPlatformError(StoreError(PosixError{EACCES, "create", "/h/Guides/.A.json.x.tmp"})), "Something went wrong",
       std::nullopt, "Make the folder writable", "report io 13"},
      {"insert screenshot", toPlatformError(CaptureError::imageUnavailable()), "Something went wrong", std::nullopt, "",
       "report capture 2"},
      {"sharing offline", toPlatformError(ShareError::offline()), "Something went wrong", std::nullopt,
       "Check your internet connection", "report network 99"},
      {"unreadable picture", toPlatformError(StoreError(PosixError{EACCES, "open", "/h/Captures/A/image.png"})),
       "Something went wrong", std::nullopt, "“image.png”", "report io 13"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    cards.clear();
    log->calls.clear();
    CaptureUI::present(row.error);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, QString::fromUtf8(row.title));
    EXPECT_EQ(cards[0].key, row.key);
    EXPECT_TRUE(cards[0].message.contains(QString::fromUtf8(row.sentence))) << cards[0].message.toStdString();
    EXPECT_FALSE(cards[0].message.contains(QStringLiteral("Permission denied"))) << cards[0].message.toStdString();
    EXPECT_EQ(log->calls, std::vector<std::string>{row.report});
  }
  CaptureUI::setPresenter({});
}

TEST(ObservabilityTest, WithoutConfigurationNothingIsEverSent) {
  SettingsFixture f;
  f.settings.setSendsUsageStatistics(true);
  f.settings.setSendsCrashReports(true);
  auto log = std::make_shared<RecordingBackend::Log>();
  Observability facade(f.settings, std::nullopt, std::make_unique<RecordingBackend>(log));
  facade.start();
  facade.track(Observability::Event::featureInvoked, AppAction::captureArea);
  EXPECT_EQ(facade.report({ReportedError::Domain::posix, 2}), std::nullopt);
  f.settings.setSendsUsageStatistics(true);
  facade.close();
  EXPECT_EQ(log->calls, (std::vector<std::string>{"close"}));
}

TEST(ObservabilityTest, FollowsConsentsAndSendsAppOpenedOnlyAtStart) {
  SettingsFixture f;
  auto log = std::make_shared<RecordingBackend::Log>();
  Observability facade(f.settings, validConfig, std::make_unique<RecordingBackend>(log));
  facade.start();
  facade.track(Observability::Event::featureInvoked, AppAction::captureArea);
  EXPECT_EQ(facade.report({ReportedError::Domain::network, 7}), std::nullopt);
  f.settings.setSendsUsageStatistics(true);
  facade.track(Observability::Event::captureCompleted, std::nullopt, CaptureKind::window);
  facade.track(Observability::Event::settingsOpened, std::nullopt, std::nullopt, "settings.section.general");
  f.settings.setSendsCrashReports(true);
  EXPECT_EQ(facade.report(ReportedError::from(toPlatformError(StoreError(PosixError{2, "open", "/x"})))), "id");
  EXPECT_EQ(facade.report(ReportedError::from(toPlatformError(CaptureError::invalidProject()))), "id");
  facade.close();
  facade.track(Observability::Event::featureInvoked, AppAction::captureArea);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"configure 00 phc_abc", "configure 10 phc_abc",
                                                  "capture capture_completed", "capture settings_opened",
                                                  "configure 11 phc_abc", "report io 2", "report capture 1",
                                                  "close"}));
  EXPECT_EQ(log->properties[0], (std::map<std::string, std::string>{{"kind", "window"}}));
  EXPECT_EQ(log->properties[1], (std::map<std::string, std::string>{{"section", "settings.section.general"}}));

  auto second = std::make_shared<RecordingBackend::Log>();
  Observability opted(f.settings, validConfig, std::make_unique<RecordingBackend>(second));
  opted.start();
  opted.start();
  EXPECT_EQ(second->calls, (std::vector<std::string>{"configure 11 phc_abc", "capture app_opened"}));
}

TEST(AppActionsTest, EveryActionRecordsOneFeatureEventBeforeItRuns) {
  // The shared facade has no configuration in tests, so this checks the toasts of the empty paths.
  ShellServices::shared() = ShellServices{};
  std::vector<ToastMessage> toasts;
  ShellServices::shared().showToast = [&](const ToastMessage& toast) { toasts.push_back(toast); };
  ShellServices::shared().historyEntries = [](auto answer) { answer(std::vector<HistoryEntryRef>{}); };
  AppActions::perform(AppAction::editLastCapture);
  AppActions::perform(AppAction::restoreRecentlyClosed);
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].title, QStringLiteral("No captures yet"));
  EXPECT_EQ(toasts[0].symbol, QStringLiteral("pencil"));
  EXPECT_EQ(toasts[1].title, QStringLiteral("Nothing to restore"));
  ShellServices::shared() = ShellServices{};
}

// ---- permissions ----

class PermissionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Permissions::probe() = {.preflight = [this](Permission p) { return granted[static_cast<int>(p)]; },
                            .deviceStatus = [this](Permission p) { return devices[static_cast<int>(p)]; },
                            .wayland = false,
                            .askScreen = {}};
    Permissions::resetSnapshotForTesting();
  }
  void TearDown() override { Permissions::probe() = Permissions::liveProbe(); }

  bool granted[5] = {true, true, false, false, true};
  Permissions::DeviceStatus devices[5] = {};
};

TEST_F(PermissionsTest, SnapshotPostsOnlyChanges) {
  devices[2] = Permissions::DeviceStatus::authorized;
  EXPECT_EQ(countPosts(Permissions::didChangeNotification, [] {
              Permissions::snapshot();
              Permissions::snapshot();
            }),
            1);
  granted[0] = false;
  EXPECT_EQ(countPosts(Permissions::didChangeNotification, [] { Permissions::snapshot(); }), 1);
}

TEST_F(PermissionsTest, OnlyUndeterminedDevicesNeedARequest) {
  granted[0] = false;
  devices[2] = Permissions::DeviceStatus::denied;
  EXPECT_TRUE(Permissions::needsRequest(Permission::screenRecording));
  EXPECT_FALSE(Permissions::needsRequest(Permission::microphone));
  devices[3] = Permissions::DeviceStatus::notDetermined;
  EXPECT_TRUE(Permissions::needsRequest(Permission::camera));
  EXPECT_EQ(countPosts(Permissions::didChangeNotification,
                       [] { EXPECT_FALSE(Permissions::request(Permission::screenRecording)); }),
            1);
  EXPECT_EQ(Permissions::settingsURL(Permission::inputMonitoring), std::nullopt);
  EXPECT_EQ(rawValue(Permission::inputMonitoring), QStringLiteral("inputMonitoring"));
}

TEST_F(PermissionsTest, WhatIsMissingIsSaidOnlyWhereNothingCanTurnItOn) {
  devices[2] = Permissions::DeviceStatus::denied;
  devices[3] = Permissions::DeviceStatus::authorized;
  EXPECT_EQ(Permissions::missing(Permission::microphone), QStringLiteral("No microphone found."));
  EXPECT_EQ(Permissions::missing(Permission::camera), std::nullopt);
  EXPECT_EQ(Permissions::missing(Permission::screenRecording), std::nullopt);

  // Wayland: the portal can be asked for the screen; events and input are out of reach.
  Permissions::probe().wayland = true;
  Permissions::probe().askScreen = [](std::function<void(bool)>) {};
  granted[0] = granted[1] = granted[4] = false;
  EXPECT_EQ(Permissions::missing(Permission::screenRecording), std::nullopt);
  EXPECT_EQ(Permissions::missing(Permission::eventControl), QStringLiteral("Not available on Wayland."));
  EXPECT_EQ(Permissions::missing(Permission::inputMonitoring), QStringLiteral("Not available on Wayland."));
}

// The microphone counts as granted when the sound server lists an input, however the server is reached: here
// only through PULSE_SERVER, with no socket in the runtime folder and no /dev/snd.
TEST(MicrophonePermissionTest, TheSoundServerReachedThroughPulseServerAnswers) {
  struct Case {
    QStringList modules;
    Permissions::DeviceStatus status;
  };
  const Case cases[] = {{{QStringLiteral("module-null-source source_name=microphone")}, Permissions::DeviceStatus::authorized},
                        {{}, Permissions::DeviceStatus::denied}};  // a sink's monitor is no microphone
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  for (const Case& c : cases) {
    qputenv("XDG_RUNTIME_DIR", runtime);
    testing::PrivateSoundServer sound(c.modules);
    ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
    QTemporaryDir elsewhere;
    qputenv("PULSE_SERVER", "unix:" + runtime + "/pulse/native");
    qputenv("XDG_RUNTIME_DIR", elsewhere.path().toLocal8Bit());
    RecordingDevices::resetForTesting();
    const Permissions::Probe live = Permissions::liveProbe();
    EXPECT_EQ(live.deviceStatus(Permission::microphone), Permissions::DeviceStatus::notDetermined);
    bool listed = false;
    RecordingDevices::refresh([&](const RecordingDevices::Snapshot&) { listed = true; });
    ASSERT_TRUE(processEventsUntil([&] { return listed; }));
    EXPECT_EQ(live.deviceStatus(Permission::microphone), c.status) << c.modules.join(u' ').toStdString();
    qunsetenv("PULSE_SERVER");
  }
  qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(PermissionPromptTest, TurningOnRecordsAskWatchesAndButtonsFollowTheState) {
  SettingsFixture f;
  QStringList calls;
  std::function<void(std::optional<bool>)> watcher;
  bool granted = false;
  OnboardingSystem fake;
  fake.isGranted = [&](Permission) { return granted; };
  fake.canAsk = [](Permission p) -> std::optional<bool> {
    if (p == Permission::microphone) return true;
    return std::nullopt;
  };
  fake.request = [&](Permission p) { calls << QStringLiteral("request ") + rawValue(p); };
  fake.open = [&](const QUrl& url) { calls << QStringLiteral("open ") + url.toString(); };
  fake.promptShown = [&](std::function<void(std::optional<bool>)> callback) { watcher = std::move(callback); };

  std::vector<Notice> notices;
  ShellServices::shared().showNotice = [&](const Notice& notice) { notices.push_back(notice); };
  bool dismissed = false;
  PermissionPrompt::present(Permission::screenRecording, "Title", "Message", {}, "permission.screen", f.settings,
                            fake, [&] { dismissed = true; });
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].actions[0].title, QStringLiteral("Not Now"));
  EXPECT_EQ(notices[0].actions[1].title, QStringLiteral("Continue"));
  notices[0].actions[0].handler();
  EXPECT_TRUE(dismissed);
  EXPECT_FALSE(OnboardingPrompts::wasShown(Permission::screenRecording, f.settings.settings()));

  notices[0].actions[1].handler();
  EXPECT_TRUE(OnboardingPrompts::wasShown(Permission::screenRecording, f.settings.settings()));
  EXPECT_EQ(calls, QStringList{QStringLiteral("request screenRecording")});
  ASSERT_TRUE(watcher);
  watcher(false);  // nothing came forward: the settings page has no link here, so nothing opens
  EXPECT_EQ(calls.size(), 1);
  EXPECT_EQ(PermissionPrompt::openSettingsTitle(Permission::screenRecording, f.settings, fake),
            QStringLiteral("Open Desktop Settings"));

  watcher = nullptr;
  EXPECT_EQ(PermissionPrompt::turnOn(Permission::microphone, f.settings, fake), OnboardingPermissionAction::ask);
  EXPECT_FALSE(watcher);  // a device question is the system's own: no watch
  ShellServices::shared() = ShellServices{};
}

TEST(PermissionPromptTest, TheWatchCallsBackOnceAfterItsDelay) {
  int calls = 0;
  std::optional<bool> answer;
  PermissionPrompt::watchForReturn([&](std::optional<bool> shown) {
    ++calls;
    answer = shown;
  });
  QEventLoop loop;
  QTimer::singleShot(1700, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(answer, false);
}

// ---- retention ----

TEST(RetentionSweepTest, AsksTheStoreOnlyWhenAnEntryIsPastTheCutoff) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
  struct Case {
    std::optional<std::int64_t> stored;
    qint64 entryAge;
    bool changeWhileLoading;
    bool failLoading;
    std::optional<int> removal;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 999'999, false, false, std::nullopt},
      {0, 999'999, false, false, std::nullopt},
      {40000, 999'999, false, false, std::nullopt},
      {-3, 999'999, false, false, std::nullopt},
      {1, 86'401, false, false, 1},
      {1, 86'399, false, false, std::nullopt},
      {30, 40 * 86'400, false, false, 30},
      {30, 40 * 86'400, true, false, std::nullopt},
      {30, 40 * 86'400, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SettingsFixture f;
    if (c.stored) f.defaults.set(UserDefaults::Value(*c.stored), QStringLiteral("Orbeni.RetentionDays"));
    else f.defaults.remove(QStringLiteral("Orbeni.RetentionDays"));
    int dragSweeps = 0;
    bool asked = false;
    std::optional<int> removal;
    RetentionSweep::Hooks hooks;
    hooks.now = [&] { return now; };
    hooks.inBackground = [](std::function<void()> work) { work(); };
    hooks.sweepDragFiles = [&] { ++dragSweeps; };
    hooks.entries = [&](auto answer) {
      asked = true;
      if (c.changeWhileLoading) f.settings.setRetentionDays(7);
      if (c.failLoading) return answer(std::nullopt);
      answer(std::vector<HistoryEntryRef>{{QUuid::createUuid(), now.addSecs(-60)},
                                          {QUuid::createUuid(), now.addSecs(-c.entryAge)}});
    };
    hooks.submitRemoval = [&](int days) { removal = days; };
    RetentionSweep(f.settings, hooks).run();
    EXPECT_EQ(dragSweeps, 1);
    EXPECT_EQ(asked, f.settings.retentionDays() > 0 || c.changeWhileLoading);
    EXPECT_EQ(removal, c.removal) << (c.stored ? *c.stored : -1) << " " << c.entryAge;
  }
}

TEST(RetentionSweepTest, AnAnswerThatComesAfterTheSweepIsGoneStillWorks) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
  SettingsFixture f;
  f.settings.setRetentionDays(1);
  std::function<void(std::optional<std::vector<HistoryEntryRef>>)> later;
  std::optional<int> removal;
  {
    RetentionSweep::Hooks hooks;
    hooks.now = [now] { return now; };
    hooks.entries = [&](auto answer) { later = std::move(answer); };
    hooks.submitRemoval = [&](int days) { removal = days; };
    RetentionSweep(f.settings, std::move(hooks)).run();  // a temporary, as the launch runs it
  }
  ASSERT_TRUE(later);
  later(std::vector<HistoryEntryRef>{{QUuid::createUuid(), now.addSecs(-2 * 86'400)}});
  EXPECT_EQ(removal, 1);
}

// Left a day ago.
void ageByADay(const std::filesystem::path& path) {
  const timespec when{QDateTime::currentSecsSinceEpoch() - 86'400, 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(RetentionSweepTest, ALaunchSweepsTheHistorysLeftoversWhateverTheRetention) {
  SettingsFixture f;
  f.settings.setRetentionDays(0);
  CaptureStore& store = CaptureStore::shared();
  ASSERT_TRUE(store.ensureDirectory());
  const auto deleting = store.directory() / ".deleting-00000000-0000-4000-8000-000000000001";
  const auto staged = store.directory() / ".pending-00000000-0000-4000-8000-000000000002";
  const auto item = store.directory() / "00000000-0000-4000-8000-000000000003";
  const auto rename = store.directory() / ".rename-00000000-0000-4000-8000-000000000004";
  std::filesystem::create_directories(deleting);
  std::filesystem::create_directories(staged);
  std::filesystem::create_directories(item);
  ASSERT_TRUE(FileOps::writeAtomically(deleting / "video.mp4", std::string_view("a gigabyte, once")));
  ASSERT_TRUE(FileOps::writeAtomically(staged / "video.mp4", std::string_view("the only copy")));
  ASSERT_TRUE(FileOps::writeAtomically(rename, std::string_view("{}")));
  ageByADay(staged);
  ageByADay(rename);

  // Entries earlier tests of this process filed stay out of it.
  std::set<QUuid> earlier;
  const auto found = store.allEntries().value();
  for (const CaptureEntry& entry : found) earlier.insert(entry.id);

  RetentionSweep(f.settings, RetentionSweep::liveHooks()).run();
  ASSERT_TRUE(processEventsUntil([&] {
    return !std::filesystem::exists(deleting) && !std::filesystem::exists(staged) && !std::filesystem::exists(rename);
  }));
  std::vector<std::string> movies;
  const auto entries = store.allEntries().value();
  for (const CaptureEntry& entry : entries)
    if (const auto movie = store.mediaURL(entry.id); movie && !earlier.contains(entry.id))
      movies.push_back(FileOps::readFile(*movie).value());
  EXPECT_EQ(movies, std::vector<std::string>{"the only copy"}) << "the staged recording is filed";
}

std::vector<QString>& openedLogLines() {
  static std::vector<QString> lines;
  return lines;
}

TEST(OpenedURLsTest, TheLogNamesOnlyTheKindOfWhatWasOpened) {
  SettingsFixture f;
  Log::setTestSink([](const QString& line) { openedLogLines().push_back(line); });
  OpenedURLs::route({QUrl::fromLocalFile(QStringLiteral("/home/someone/Secret Plans.orbeni")),
                     QUrl(QStringLiteral("pictavo://open?path=/home/someone/secret.png")),
                     QUrl(QStringLiteral("x-private-secret://token"))},
                    f.settings);
  const auto openedLines = [] {
    return std::ranges::count_if(openedLogLines(), [](const QString& line) { return line.contains(QStringLiteral("opened: ")); });
  };
  EXPECT_TRUE(processEventsUntil([&] { return openedLines() >= 3; }));
  Log::setTestSink(nullptr);
  std::vector<QString> opened;
  for (const QString& line : openedLogLines()) {
    EXPECT_FALSE(line.contains(QStringLiteral("ecret"))) << line.toStdString();
    if (line.contains(QStringLiteral("opened: "))) opened.push_back(line.section(QStringLiteral("opened: "), 1));
  }
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("a file"), QStringLiteral("an automation link"),
                                          QStringLiteral("a link")}));
}

// ---- work windows ----

TEST(AppWindowsTest, ThePolicyFollowsPresentWindows) {
  std::vector<AppWindows::Policy> applied;
  AppWindows registry([&](AppWindows::Policy policy) { applied.push_back(policy); });
  auto first = std::make_unique<QWidget>();
  auto second = std::make_unique<QWidget>();
  registry.registerWindow(first.get());
  first->show();
  registry.registerWindow(second.get());
  second->show();
  EXPECT_EQ(applied, (std::vector{AppWindows::Policy::regular}));

  first->hide();
  registry.refresh();
  EXPECT_TRUE(registry.regular());
  EXPECT_TRUE(registry.reopen());  // the second, registered last
  second.reset();  // destroyed without a close
  registry.refresh();
  EXPECT_EQ(applied.back(), AppWindows::Policy::accessory);

  registry.registerHidden(first.get());
  registry.refresh();
  EXPECT_TRUE(registry.regular());
  EXPECT_EQ(registry.count(), 1u);
  QWidget stranger;
  stranger.show();
  first.reset();
  registry.refresh();
  EXPECT_FALSE(registry.regular());
  EXPECT_FALSE(registry.reopen());
}

// ---- updater ----

class FakeController final : public UpdateController {
 public:
  bool canCheckForUpdates() const override { return true; }
  bool automaticallyChecksForUpdates() const override { return checks; }
  void setAutomaticallyChecksForUpdates(bool on) override {
    checks = on;
    if (stateChanged) stateChanged();
  }
  bool automaticallyDownloadsUpdates() const override { return false; }
  void setAutomaticallyDownloadsUpdates(bool) override {}
  void checkForUpdates() override { ++checksRun; }
  bool checks = false;
  int checksRun = 0;
};

TEST(AppUpdaterTest, WithoutAFeedEverythingReadsFalse) {
  int made = 0;
  AppUpdater updater([] { return std::optional<QUrl>(); }, [&](const QUrl&) {
    ++made;
    return std::make_unique<FakeController>();
  });
  const int posts = countPosts(AppUpdater::stateChangedNotification, [&] {
    updater.start();
    updater.setAutomaticallyChecksForUpdates(true);
    updater.checkForUpdates();
  });
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(updater.isAvailable());
  EXPECT_FALSE(updater.canCheckForUpdates());
  EXPECT_FALSE(updater.automaticallyChecksForUpdates());
  EXPECT_EQ(AppUpdater::configuredFeed(), std::nullopt);
}

TEST(AppUpdaterTest, AFeedStartsOneControllerAndForwardsItsChanges) {
  FakeController* controller = nullptr;
  int made = 0;
  AppUpdater updater([] { return std::optional<QUrl>(QUrl(QStringLiteral("https://example.com/feed.json"))); },
                     [&](const QUrl&) {
                       ++made;
                       auto fake = std::make_unique<FakeController>();
                       controller = fake.get();
                       return fake;
                     });
  const int posts = countPosts(AppUpdater::stateChangedNotification, [&] {
    updater.start();
    updater.start();
    updater.setAutomaticallyChecksForUpdates(true);
  });
  EXPECT_EQ(made, 1);
  EXPECT_EQ(posts, 2);
  EXPECT_TRUE(updater.isAvailable());
  EXPECT_TRUE(updater.automaticallyChecksForUpdates());
  updater.checkForUpdates();
  EXPECT_EQ(controller->checksRun, 1);
}

// A local server that answers any request with 10 MB, with or without saying its length first.
class LongFeedServer {
 public:
  static constexpr qint64 bodyBytes = 10 * 1024 * 1024;

  explicit LongFeedServer(bool givesLength) : givesLength_(givesLength) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* peer = server_.nextPendingConnection()) serve(peer);
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server_.serverPort())); }

 private:
  void serve(QTcpSocket* peer) {
    auto request = std::make_shared<QByteArray>();
    auto sent = std::make_shared<qint64>(-1);
    // Writes on while the client takes it, a little ahead of it.
    auto more = [peer, sent] {
      while (*sent >= 0 && *sent < bodyBytes && peer->bytesToWrite() < 256 * 1024) {
        *sent += peer->write(QByteArray(64 * 1024, ' '));
      }
      if (*sent >= bodyBytes) peer->disconnectFromHost();
    };
    QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, request, sent, more] {
      request->append(peer->readAll());
      if (*sent >= 0 || !request->contains("\r\n\r\n")) return;
      QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
      if (givesLength_) head += "Content-Length: " + QByteArray::number(bodyBytes) + "\r\n";
      peer->write(head + "\r\n");
      *sent = 0;
      more();
    });
    QObject::connect(peer, &QTcpSocket::bytesWritten, peer, more);
    QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
  }

  QTcpServer server_;
  bool givesLength_;
};

TEST(AppUpdaterTest, AFeedFarPastItsLimitIsCutOffAsItComes) {
  for (const bool givesLength : {false, true}) {
    SCOPED_TRACE(givesLength ? "with its length" : "without a length");
    LongFeedServer server(givesLength);
    std::vector<ToastMessage> toasts;
    ShellServices::shared().showToast = [&](const ToastMessage& toast) { toasts.push_back(toast); };
    FeedUpdateController controller(server.url());
    controller.checkForUpdates();
    auto* reply = controller.findChild<QNetworkReply*>();
    ASSERT_NE(reply, nullptr);
    qint64 received = 0;
    QObject::connect(reply, &QNetworkReply::downloadProgress,
                     [&](qint64 bytes, qint64) { received = std::max(received, bytes); });
    ASSERT_TRUE(processEventsUntil([&] { return controller.canCheckForUpdates(); }, std::chrono::seconds(60)));
    // The limit, and at most one buffer of as much beyond it.
    EXPECT_LE(received, 2 * FeedUpdateController::feedLimitBytes);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Couldn't check for updates"));
    ShellServices::shared() = ShellServices{};
  }
}

}  // namespace
}  // namespace pictavo
