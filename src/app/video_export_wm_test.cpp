// A recording made with the built `Pictavo` leaves the application the ways a user and an assistant take it out:
// as a movie and a GIF from the history, and as a movie through the assistants' export. A copy of an edited
// recording can be called off in its share pill without leaving anything behind.
#include "app/built_application.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/private_sound_server.h"
#include "app/recording_e2e_support.h"
#include "app/share_cache_installation.h"
#include "app/single_instance.h"
#include "app/video_export_installation.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/media_work/media_work.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/view/recording_share_pill.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "recording/session/recording_recovery.h"
#include "platform/testing/removed_paths.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace pictavo::exporte2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::filedMovies;

void settle(std::chrono::milliseconds time) { processEventsUntil([] { return false; }, time); }

void pressKeys(const QString& keys) { QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }

// Bars sweeping across the whole screen, so every recorded frame differs from the one before.
class MovingPattern : public QWidget {
 public:
  MovingPattern() {
    setWindowFlags(Qt::FramelessWindowHint);
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    clock_.start();
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    timer_.start(16);
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(20, 30, 60));
    const int offset = int(clock_.elapsed() / 4 % 240);
    for (int x = offset - 240; x < width(); x += 240) painter.fillRect(x, 0, 80, height(), QColor(240, 180, 40));
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
};

QUuid itemOf(const fs::path& file) {
  return QUuid::fromString(QString::fromStdString(file.parent_path().filename().string()));
}

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == extension) files.push_back(it->path());
  return files;
}

struct Probed {
  double duration = -1;  // the file's, as the history shows it
  double videoDuration = -1;
  double videoStart = 0;
  double frameRate = 0;
  std::optional<double> audioStart;
  std::string codec;
};

double rate(const std::string& fraction) {
  const auto slash = fraction.find('/');
  if (slash == std::string::npos) return std::atof(fraction.c_str());
  const double denominator = std::atof(fraction.c_str() + slash + 1);
  return denominator > 0 ? std::atof(fraction.c_str()) / denominator : 0;
}

// A field ffprobe wrote as a number, or -1 when it is absent or "N/A".
double number(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return -1;
  if (found->is_number()) return found->get<double>();
  if (!found->is_string()) return -1;
  const std::string text = found->get<std::string>();
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end != text.c_str() ? value : -1;
}

Probed probed(const fs::path& file) {
  const auto all = exporttest::probe(QString::fromStdString(file.string()));
  Probed result;
  if (all.contains("format")) result.duration = number(all["format"], "duration");
  if (const auto* video = exporttest::stream(all, "video")) {
    result.codec = video->value("codec_name", "");
    result.videoDuration = number(*video, "duration");
    // A GIF stream may carry no duration of its own: its file's is the sum of the delays.
    if (result.videoDuration < 0) result.videoDuration = result.duration;
    result.videoStart = std::max(0.0, number(*video, "start_time"));
    result.frameRate = rate(video->value("avg_frame_rate", "0/0"));
  }
  if (const auto* audio = exporttest::stream(all, "audio")) result.audioStart = number(*audio, "start_time");
  return result;
}

// The loudest sample of the file's sound in dBFS, as FFmpeg measures it; -inf when there is none.
double peakVolume(const fs::path& file) {
  const auto run = exporttest::runTool(
      QStringLiteral("ffmpeg"), {"-hide_banner", "-nostats", "-i", QString::fromStdString(file.string()), "-map", "0:a:0",
                                 "-af", "volumedetect", "-f", "null", "-"});
  const qsizetype at = run.err.indexOf(QStringLiteral("max_volume: "));
  if (at < 0) return -INFINITY;
  return run.err.mid(at + 12).section(QLatin1Char(' '), 0, 0).toDouble();
}

// Runs the command-line face of the assistant tools against the running application.
QString assistantCommand(const QString& application, const QStringList& arguments, int* exitCode) {
  QProcess command;
  command.setProcessChannelMode(QProcess::MergedChannels);
  command.start(application, QStringList{QStringLiteral("--cli")} + arguments);
  const bool finished = command.waitForStarted(10'000) && command.waitForFinished(240'000);
  *exitCode = finished ? command.exitCode() : -1;
  return QString::fromLocal8Bit(command.readAll());
}

TEST(VideoExportWmTest, ARecordingLeavesAsMovieAndGIFFromTheHistoryAndThroughTheAssistant) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  ASSERT_TRUE(sound.startTone());

  testsupport::setRecordingSettings(0, true);
  AppSettings::shared().setAllowMCP(true);

  MovingPattern pattern;
  QProcess running;
  running.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
  running.setProcessEnvironment(environment);
  running.start(application, {QStringLiteral("--autostart")});
  ASSERT_TRUE(running.waitForStarted(30'000));
  const auto output = [&] { return QString::fromLocal8Bit(running.readAll()).toStdString(); };
  const auto quit = [&] {
    if (running.state() == QProcess::NotRunning) return;
    running.terminate();
    if (!running.waitForFinished(15'000)) running.kill();
  };
  const auto quitAtEnd = qScopeGuard(quit);
  ASSERT_TRUE(processEventsUntil([] { return fs::exists(SingleInstance::socketPath()); }, 60s)) << output();

  // Writing has started once the in-progress folder holds a movie. The shortcut is pressed once the application
  // holds it (once its launch has settled), and Return once the selection holds the keyboard.
  const auto writtenBytes = [] {
    std::optional<std::uintmax_t> bytes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(RecordingRecovery::directory(), error)) {
      const auto size = fs::file_size(entry.path() / RecordingRecovery::videoFileName, error);
      if (!error) bytes = bytes.value_or(0) + size;
    }
    return bytes;
  };
  const auto writing = [&] { return writtenBytes().has_value(); };
  ASSERT_TRUE(testsupport::pressShortcut(QStringLiteral("super+alt+m"))) << "the shortcut was never taken\n"
                                                                         << output();
  ASSERT_TRUE(processEventsUntil(testsupport::keyboardTaken, 30s)) << "the selection did not open\n" << output();
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(processEventsUntil(writing, 60s)) << output();
  // Three seconds are enough to carry sound and picture; every later step renders what was recorded.
  settle(3s);
  // One press stops it.
  pressKeys(QStringLiteral("super+alt+m"));
  const auto filed = [] { return !filedMovies().empty(); };
  ASSERT_TRUE(processEventsUntil(filed, 60s)) << output();
  const auto movies = filedMovies();
  ASSERT_EQ(movies.size(), 1u);
  const QUuid id = itemOf(movies.front());
  const Probed recording = probed(movies.front());
  ASSERT_GT(recording.videoDuration, 2.0);
  ASSERT_TRUE(recording.audioStart) << "the recording took no system audio";

  // An assistant crops the recording, then exports it.
  const fs::path out = AppPaths::caches() / "exported";
  fs::create_directories(out);
  std::ofstream(out / "edit.json") << R"({"crop": [[0.1, 0.1], [0.8, 0.8]]})";
  int exitCode = -1;
  const QString captureID = id.toString(QUuid::WithoutBraces);
  QString said = assistantCommand(application,
                                  {"record", "edit", "--capture", captureID, "--set",
                                   QString::fromStdString((out / "edit.json").string())},
                                  &exitCode);
  ASSERT_EQ(exitCode, 0) << said.toStdString() << output();
  const fs::path assistantMovie = out / "assistant.mp4";
  said = assistantCommand(application,
                          {"record", "export", "--capture", captureID, "--output",
                           QString::fromStdString(assistantMovie.string())},
                          &exitCode);
  ASSERT_EQ(exitCode, 0) << said.toStdString() << output();
  quit();

  // The history's Save and Save as GIF, through the hooks the application installs at start-up.
  installVideoExport();
  installShareCache();
  CaptureStore& store = CaptureStore::shared();
  ASSERT_TRUE(store.loadEntry(id));
  const fs::path history = out / "history";
  AppSettings::shared().setRecordingFolder(history);
  std::optional<std::expected<fs::path, PlatformError>> saved;
  RecordingActions::saveToFolder(id, store, AppSettings::shared(),
                                 [&](std::expected<fs::path, PlatformError> result) { saved = result; });
  ASSERT_TRUE(processEventsUntil([&] { return saved.has_value(); }, 240s));
  ASSERT_TRUE(*saved) << saved->error().message().toStdString();
  RecordingActions::makeGIF(id, true, store, AppSettings::shared());
  ASSERT_TRUE(processEventsUntil([&] { return !filesIn(history, ".gif").empty(); }, 240s));
  const fs::path gif = filesIn(history, ".gif").front();

  struct Row {
    const char* what;
    fs::path file;
    bool movie;
  };
  constexpr double gifFrameRate = 15;
  for (const Row& row : {Row{"history movie", **saved, true}, Row{"assistant movie", assistantMovie, true},
                         Row{"history GIF", gif, false}}) {
    SCOPED_TRACE(row.what);
    const Probed exported = probed(row.file);
    EXPECT_EQ(exported.codec, row.movie ? "h264" : "gif");
    const double frameRate = row.movie ? exported.frameRate : gifFrameRate;
    ASSERT_GT(frameRate, 0) << row.file;
    EXPECT_LE(std::abs(exported.videoDuration - recording.duration), 1 / frameRate + 1e-3)
        << exported.videoDuration << " s against " << recording.duration << " s (video " << recording.videoDuration
        << " s, audio from " << *recording.audioStart << " s)";
    if (!row.movie) continue;
    ASSERT_TRUE(exported.audioStart) << "no audio in " << row.file;
    EXPECT_LE(std::abs(*exported.audioStart - exported.videoStart), 0.040);
    EXPECT_GT(peakVolume(row.file), -30) << "the tone is missing";
  }
}

TEST(VideoExportWmTest, CancelInTheSharePillOfACopyLeavesNoMovieAndNothingOnTheClipboard) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  installShareCache();
  const fs::path work = AppPaths::caches() / "copy-test";
  fs::create_directories(work);
  const QString movie = QString::fromStdString((work / "take.mp4").string());
  ASSERT_TRUE(exporttest::makeRecording(movie, {.size = QStringLiteral("1280x720"), .seconds = 60}));
  CaptureStore& store = CaptureStore::shared();
  auto filed = store.addRecording({.fileURL = movie.toStdString(), .duration = 60, .pixelSize = {1280, 720},
                                   .hasMicrophone = true, .edit = nlohmann::json::parse(R"({"crop": [[0.1, 0.1], [0.8, 0.8]]})")},
                                  QStringLiteral("Take"), std::nullopt);
  ASSERT_TRUE(filed);
  QGuiApplication::clipboard()->clear();

  std::optional<std::optional<PlatformError>> copied;
  RecordingActions::copy(filed->id, store, AppSettings::shared(),
                         [&](std::optional<PlatformError> error) { copied = error; });
  QWidget* pill = nullptr;
  QAbstractButton* cancel = nullptr;
  ASSERT_TRUE(processEventsUntil(
      [&] {
        const auto windows = RecordingSharePill::progressWindows();
        pill = windows.isEmpty() ? nullptr : windows.front();
        cancel = pill ? pill->findChild<QAbstractButton*>(QStringLiteral("recording.share.cancel")) : nullptr;
        return cancel && cancel->isVisible() && pill->windowHandle() && pill->windowHandle()->isExposed();
      },
      20s));
  EXPECT_FALSE(copied.has_value());
  settle(300ms);
  const QPoint spot = cancel->mapToGlobal(cancel->rect().center());
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(spot.x()),
                                                          QString::number(spot.y()), "click", "1"}),
            0);

  ASSERT_TRUE(processEventsUntil([&] { return copied.has_value(); }, 20s));
  ASSERT_TRUE(copied->has_value()) << "the copy reported success";
  EXPECT_TRUE((*copied)->is(CaptureUI::videoExportErrorDomain, CaptureUI::videoExportCancelledCode))
      << (*copied)->message().toStdString();
  EXPECT_TRUE(processEventsUntil([] { return RecordingSharePill::progressWindows().isEmpty(); }, 5s));
  EXPECT_FALSE(fs::exists(store.folderURL(filed->id) / "shared.mp4"));
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  EXPECT_TRUE(!clipboard || clipboard->formats().isEmpty()) << clipboard->formats().join(u',').toStdString();
  // What another application reads: xclip finds no text and no file list either.
  QProcess peer;
  peer.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-o", "-t", "TARGETS"});
  ASSERT_TRUE(peer.waitForFinished(10'000));
  EXPECT_FALSE(peer.readAllStandardOutput().contains("text/uri-list"));
  // As the application does at its end: the cancelled render's threads finish before Qt goes.
  MediaWork::cancelAndJoin();
}

}  // namespace
}  // namespace pictavo::exporte2e
