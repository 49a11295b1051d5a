// One screen recording made with the built `Pictavo` as a user makes it: the record shortcut opens the
// selection, Return starts the full screen, the shortcut stops it, and the movie reaches the history.
#include "app/built_application.h"
#include "app/single_instance.h"
#include "foundation/settings/app_settings.h"
#include "platform/paths/app_paths.h"
#include "recording/session/recording_recovery.h"
#include "recording/session/recording_settings.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace pictavo {
namespace {

bool eventuallyTrue(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    QThread::msleep(100);
  }
  return condition();
}

void pressKeys(const QString& keys) {
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

// Movies filed in the history, never those still being written.
std::vector<std::filesystem::path> filedMovies() {
  std::vector<std::filesystem::path> movies;
  const auto root = AppPaths::applicationSupport();
  const auto inProgress = RecordingRecovery::directory();
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().string().starts_with(inProgress.string())) continue;
    if (it->path().extension() == ".mp4" && it->path().filename() != "camera.mp4") movies.push_back(it->path());
  }
  return movies;
}

double probedDuration(const std::filesystem::path& movie) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                         QStringLiteral("format=duration"), QStringLiteral("-of"),
                                         QStringLiteral("csv=p=0"), QString::fromStdString(movie.string())});
  if (!probe.waitForFinished(30'000)) return -1;
  return probe.readAllStandardOutput().trimmed().toDouble();
}

TEST(RecordingSessionWmTest, TheRecordShortcutRecordsTheScreenIntoTheHistory) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  AppSettings& settings = AppSettings::shared();
  RecordingOptions options;
  options.countdown = 0;
  options.recordsSystemAudio = false;
  options.microphoneID.reset();
  RecordingSettings::setRecordingOptions(settings, options);
  RecordingSettings::setRecordingLastSource(settings, RecordingLastSource{});
  settings.setRecordingShowsQuickOverlay(false);
  settings.setRecordingSavesToFolder(false);

  QProcess running;
  running.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
  running.setProcessEnvironment(environment);
  running.start(application, {QStringLiteral("--autostart")});
  ASSERT_TRUE(running.waitForStarted(30'000));
  const auto output = [&] {
    running.waitForReadyRead(200);
    return QString::fromLocal8Bit(running.readAll()).toStdString();
  };
  ASSERT_TRUE(eventuallyTrue([] { return std::filesystem::exists(SingleInstance::socketPath()); },
                             std::chrono::seconds(60)))
      << output();
  QThread::msleep(3000);  // the shortcuts are grabbed once the launch has settled

  pressKeys(QStringLiteral("super+alt+m"));
  QThread::msleep(3000);
  pressKeys(QStringLiteral("Return"));
  // Writing has started once the in-progress folder holds a movie.
  ASSERT_TRUE(eventuallyTrue(
      [] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(RecordingRecovery::directory(), error))
          if (std::filesystem::exists(entry.path() / RecordingRecovery::videoFileName)) return true;
        return false;
      },
      std::chrono::seconds(30)))
      << output();
  QThread::msleep(3000);
  pressKeys(QStringLiteral("super+alt+m"));

  ASSERT_TRUE(eventuallyTrue([] { return !filedMovies().empty(); }, std::chrono::seconds(60))) << output();
  const auto movies = filedMovies();
  ASSERT_EQ(movies.size(), 1u);
  const double duration = probedDuration(movies.front());
  EXPECT_GT(duration, 2.0);
  EXPECT_LT(duration, 10.0);
  // Filed: the recording's in-progress folder is gone.
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_empty(RecordingRecovery::directory(), error) || error);

  running.terminate();
  if (!running.waitForFinished(15'000)) running.kill();
}

}  // namespace
}  // namespace pictavo
