// The built `Pictavo` executable, run as a user would on the private display.
#include "app/shell_settings.h"
#include "app/built_application.h"
#include "app/single_instance.h"
#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "platform/paths/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>

namespace pictavo {
namespace {

using testsupport::eventually;
using testsupport::windowNamed;

class RunningApplicationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (running.state() == QProcess::NotRunning) return;
    running.terminate();
    if (!running.waitForFinished(10'000)) running.kill();
    running.waitForFinished(5'000);
  }
  std::string output() { return QString::fromLocal8Bit(running.readAll()).toStdString(); }

  QProcess running;
};

TEST_F(RunningApplicationTest, LaunchSweepsExpiredHistoryAndASecondStartHandsOverItsLink) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";

  ShellSettings& settings = ShellSettings::shared();
  settings.setRetentionDays(1);
  settings.setAllowURLAutomation(true);
  settings.setConfirmUnattendedURLActions(false);

  CaptureStore& store = CaptureStore::shared();
  auto capture = [&](const QDateTime& created) {
    CaptureDocument document = testsupport::documentWith({40, 20}, {20, 10});
    document.createdAt = created;
    EXPECT_TRUE(store.performSave(document, store.nextTicket()));
    return document.id;
  };
  const QUuid expired = capture(QDateTime(QDate(2001, 3, 1), QTime(12, 0), Qt::UTC));
  const QUuid recent = capture(QDateTime::currentDateTimeUtc().addSecs(-60));
  ASSERT_TRUE(std::filesystem::exists(store.folderURL(expired)));

  running.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
  running.setProcessEnvironment(environment);
  running.start(application, {QStringLiteral("--autostart")});
  ASSERT_TRUE(running.waitForStarted(30'000));

  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(store.folderURL(expired)); })) << output();
  EXPECT_TRUE(std::filesystem::exists(store.folderURL(recent)));
  ASSERT_TRUE(eventually([] { return std::filesystem::exists(SingleInstance::socketPath()); })) << output();

  // Recording steps puts its hint on the running application's screen.
  ASSERT_FALSE(windowNamed(QStringLiteral("Click anywhere to record a step"))) << "a quiet launch shows nothing";
  QProcess second;
  second.setProcessChannelMode(QProcess::MergedChannels);
  second.start(application, {QStringLiteral("pictavo://record")});
  ASSERT_TRUE(second.waitForFinished(60'000));
  EXPECT_EQ(second.exitCode(), 0) << QString::fromLocal8Bit(second.readAll()).toStdString();
  EXPECT_TRUE(eventually([] { return windowNamed(QStringLiteral("Click anywhere to record a step")); },
                         std::chrono::seconds(30)))
      << output();
  EXPECT_EQ(running.state(), QProcess::Running) << output();
}

// A mistyped or unreadable link handed to the running copy: the copy says what is wrong on the screen, and the
// start that handed it over says so where it was typed and ends with status 2. Each link meets a fresh copy, so
// the card on screen is its own.
TEST_F(RunningApplicationTest, AMistypedLinkIsExplainedOnScreenAndWhereItWasTyped) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  ShellSettings::shared().setAllowURLAutomation(true);
  struct Row {
    QString link;
    QString said;
  };
  const Row rows[] = {
      {QStringLiteral("pictavo://capture?delay=abc"), QStringLiteral("“delay” must be a number of seconds, such as 3 or 2.5.")},
      // Links that do not read at all: a stray percent sign, and 128 KB of a name no host can have.
      {QStringLiteral("pictavo://capture?mode=%zz"), QStringLiteral("The link isn't written correctly.")},
      {QStringLiteral("pictavo://") + QString(128'000, QLatin1Char('a')), QStringLiteral("The link isn't written correctly.")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.link.left(40).toStdString());
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.start(application, {QStringLiteral("--autostart")});
    ASSERT_TRUE(running.waitForStarted(30'000));
    ASSERT_TRUE(eventually([] { return std::filesystem::exists(SingleInstance::socketPath()); })) << output();

    QProcess second;
    second.start(application, {row.link});
    ASSERT_TRUE(second.waitForFinished(60'000));
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_EQ(QString::fromLocal8Bit(second.readAllStandardError()), QStringLiteral("Pictavo: ") + row.said + '\n');
    EXPECT_TRUE(eventually([] { return windowNamed(QStringLiteral("Pictavo can't follow this link")); },
                           std::chrono::seconds(30)))
        << output();
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(30'000)) << output();
    ASSERT_TRUE(eventually([] { return !windowNamed(QStringLiteral("Pictavo can't follow this link")); }));
  }
}

// Two starts at the same moment with the same home: whichever takes the lock files both pictures, and the other
// hands its own over and ends, even while the first is still starting.
TEST_F(RunningApplicationTest, TwoStartsAtOnceBothFileTheirPicture) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  const QString folder = QDir::home().filePath(QStringLiteral("To open"));
  ASSERT_TRUE(QDir().mkpath(folder));
  QStringList pictures;
  for (const Qt::GlobalColor color : {Qt::red, Qt::blue}) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(color);
    pictures << QDir(folder).filePath(QStringLiteral("%1.png").arg(pictures.size()));
    ASSERT_TRUE(picture.save(pictures.last()));
  }

  const auto filed = [] { return CaptureStore::shared().allEntries().value_or(std::vector<CaptureEntry>{}).size(); };
  const std::size_t before = filed();
  QProcess second;
  for (QProcess* start : {&running, &second}) start->setProcessChannelMode(QProcess::MergedChannels);
  running.start(application, {pictures[0]});
  second.start(application, {pictures[1]});
  ASSERT_TRUE(running.waitForStarted(30'000) && second.waitForStarted(30'000));
  ASSERT_TRUE(eventually([&] { return running.waitForFinished(50) || second.waitForFinished(50); }))
      << "neither start handed its picture over";
  QProcess& handedOver = running.state() == QProcess::NotRunning ? running : second;
  QProcess& holder = &handedOver == &running ? second : running;
  EXPECT_EQ(handedOver.exitCode(), 0) << QString::fromLocal8Bit(handedOver.readAll()).toStdString();
  EXPECT_TRUE(eventually([&] { return filed() == before + 2; })) << QString::fromLocal8Bit(holder.readAll()).toStdString();
  EXPECT_EQ(holder.state(), QProcess::Running);
  if (second.state() != QProcess::NotRunning) {
    second.terminate();
    if (!second.waitForFinished(10'000)) second.kill();
    second.waitForFinished(5'000);
  }
}

// Usage and version come from the starting process itself: no display is needed, and a running copy never hears
// of them.
TEST_F(RunningApplicationTest, HelpAndVersionArePrintedWithoutADisplayAndBesideARunningCopy) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  const auto ask = [&](const QString& word, bool display) {
    QProcess asked;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!display)
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    asked.setProcessEnvironment(environment);
    asked.start(application, {word});
    EXPECT_TRUE(asked.waitForFinished(60'000));
    const std::string printed = QString::fromLocal8Bit(asked.readAllStandardOutput()).toStdString();
    EXPECT_EQ(asked.exitStatus(), QProcess::NormalExit) << word.toStdString();
    EXPECT_EQ(asked.exitCode(), 0) << word.toStdString() << asked.readAllStandardError().toStdString();
    return printed;
  };
  const std::regex version("^Pictavo [0-9]+\\.[0-9]+[^\\n]*\\n$");
  for (const bool display : {false, true}) {
    if (display) {
      running.start(application, {QStringLiteral("--autostart")});
      ASSERT_TRUE(running.waitForStarted(30'000));
      ASSERT_TRUE(eventually([] { return std::filesystem::exists(SingleInstance::socketPath()); })) << output();
    }
    SCOPED_TRACE(display ? "a copy runs" : "no display");
    for (const QString& word : {QStringLiteral("--help"), QStringLiteral("-h")})
      EXPECT_TRUE(ask(word, display).starts_with("Usage: Pictavo ")) << word.toStdString();
    EXPECT_TRUE(std::regex_match(ask(QStringLiteral("--version"), display), version));
  }
  EXPECT_EQ(running.state(), QProcess::Running) << output();
}

// A session without a runtime folder (a root shell, `make run` over ssh): Pictavo starts in its data folder
// without a warning about the folder, and leaves no folder of Qt's in the temporary folder. A data folder deeper
// than a socket address holds (a long home) works as well.
TEST_F(RunningApplicationTest, StartsWithoutARuntimeFolderQuietly) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  std::filesystem::path deep = AppPaths::home() / "a data folder";
  while (deep.string().size() < 150) deep /= "deeper than a socket address holds";
  for (const std::filesystem::path& data : {AppPaths::applicationSupport().parent_path(), deep}) {
    SCOPED_TRACE(data.string());
    const std::filesystem::path support = data / AppPaths::folderName;
    // Made with the usual mode, as by an earlier start with a session runtime folder that filed a capture.
    std::filesystem::create_directories(support);
    std::filesystem::permissions(support, std::filesystem::perms(0755));
    running.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data.string()));
    running.setProcessEnvironment(environment);
    running.start(application, {QStringLiteral("--autostart")});
    ASSERT_TRUE(running.waitForStarted(30'000));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(support / "Pictavo.sock"); })) << output();
    // A second start is answered only once the first one runs.
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.setProcessEnvironment(environment);
    second.start(application, {});
    ASSERT_TRUE(second.waitForFinished(60'000));
    EXPECT_EQ(second.exitCode(), 0) << QString::fromLocal8Bit(second.readAll()).toStdString();
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(15'000));
    const std::string said = output();
    EXPECT_EQ(said.find("XDG_RUNTIME_DIR"), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot listen"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(support / "Pictavo.sock"));
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(QDir::tempPath().toStdString(), ignored))
      EXPECT_FALSE(entry.path().filename().string().starts_with("runtime-")) << entry.path();
  }
}

}  // namespace
}  // namespace pictavo
