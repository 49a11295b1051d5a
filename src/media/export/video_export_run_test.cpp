#include "media/export/video_export.h"

#include "foundation/files/disk_space.h"
#include "foundation/media_work/media_work.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/partial_exports.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/read_only_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& file, const char* text) {
  QFile f(QString::fromStdString(file.string()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

QByteArray readText(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names in a folder, hidden ones included.
QStringList entries(const fs::path& folder) {
  return QDir(QString::fromStdString(folder.string()))
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct ExportRun {
  std::vector<VideoExport::Result> results;
  std::vector<double> progress;
  std::atomic<bool> writerRan{false};

  void start(const fs::path& source, const fs::path& destination, VideoExport::Writer writer,
             std::shared_ptr<VideoExportTask> task = std::make_shared<VideoExportTask>()) {
    std::thread([=, this] {
      VideoExport::exportTask(
          destination, source, task,
          [this, writer](VideoExportTask& t, const fs::path& partial, const std::function<void(double)>& p) {
            writerRan = true;
            return writer(t, partial, p);
          },
          [this](double v) { progress.push_back(v); }, [this](VideoExport::Result r) { results.push_back(r); });
    }).detach();
    ASSERT_TRUE(processEventsUntil([&] { return !results.empty(); }));
    processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  }
};

VideoExport::Writer writing(const char* text) {
  return [text](VideoExportTask&, const fs::path& partial, const std::function<void(double)>& progress)
             -> std::expected<void, VideoExportError> {
    writeText(partial, text);
    progress(0.5);
    return {};
  };
}

TEST(VideoExportRun, ExportingOntoTheRecordingIsRefusedWhateverThePathLooksLike) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  const fs::path recording = folder / "video.mp4";
  writeText(recording, "recording");
  fs::create_directory(folder / "sub");
  fs::create_symlink(recording, folder / "link.mp4");
  for (const fs::path& destination : {recording, folder / "link.mp4", folder / "sub" / ".." / "video.mp4"}) {
    SCOPED_TRACE(destination.string());
    ExportRun run;
    run.start(recording, destination, writing("new"));
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].error(), VideoExportError::wouldOverwriteSource());
    EXPECT_FALSE(run.writerRan);
    EXPECT_EQ(readText(recording), "recording");
  }
}

// A disk that can't be written to is named in the user's words, whether the export's folder is to be made there
// or already stands there, for a movie and a GIF alike.
TEST(VideoExportRun, AFolderOnADiskThatCannotBeWrittenIsSaidInTheUsersWords) {
  const auto readOnly = testing::readOnlyFolder();
  if (!readOnly) return;
  QTemporaryDir writable;
  const fs::path recording = fs::path(writable.path().toStdString()) / "video.mp4";
  writeText(recording, "recording");
  const struct {
    fs::path destination;
    const char* named;
  } rows[] = {
      {*readOnly / "new" / "take.mp4", "new"},
      {*readOnly / "new" / "take.gif", "new"},
      {*readOnly / "take.mp4", "take.mp4"},
      {*readOnly / "take.gif", "take.gif"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.destination.string());
    ExportRun run;
    run.start(recording, row.destination, writing("new"));
    ASSERT_EQ(run.results.size(), 1u);
    ASSERT_FALSE(run.results[0]);
    EXPECT_EQ(run.results[0].error().errorDescription(),
              QStringLiteral("“%1” is on a disk that can't be written to. Choose another place, then try again.")
                  .arg(QString::fromUtf8(row.named)));
    ASSERT_TRUE(run.results[0].error().cause);
    EXPECT_TRUE(run.results[0].error().cause->is(PlatformError::posixDomain, EROFS));
    EXPECT_FALSE(run.writerRan);
  }
}

// The partial file is noted while it is written, so that a start after a kill takes it away, and forgotten after.
TEST(VideoExportRun, ThePartialFileIsNotedOnlyWhileItIsWritten) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  const fs::path recording = folder / "video.mp4";
  writeText(recording, "recording");
  std::atomic<bool> noted = false;
  ExportRun run;
  run.start(recording, folder / "chosen" / "take.mp4",
            [&](VideoExportTask&, const fs::path& partial, const std::function<void(double)>&)
                -> std::expected<void, VideoExportError> {
              noted = fs::exists(PartialExports::ledgerFolder() / partial.filename());
              writeText(partial, "new");
              return {};
            });
  ASSERT_TRUE(run.results.at(0));
  EXPECT_TRUE(noted);
  std::error_code none;
  EXPECT_TRUE(fs::is_empty(PartialExports::ledgerFolder(), none) || none);
}

TEST(VideoExportRun, AnExistingFileIsReplacedOnlyByACompleteExport) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  const fs::path recording = folder / "video.mp4";
  writeText(recording, "recording");
  const fs::path destination = folder / "out" / "deeper" / "export.mp4";
  ExportRun first;
  first.start(recording, destination, writing("first"));
  ASSERT_TRUE(first.results.at(0));
  EXPECT_EQ(readText(destination), "first");
  ASSERT_FALSE(first.progress.empty());
  EXPECT_EQ(first.progress.back(), 1.0);

  ExportRun failing;
  failing.start(recording, destination,
                [](VideoExportTask&, const fs::path& partial, const std::function<void(double)>&)
                    -> std::expected<void, VideoExportError> {
                  writeText(partial, "half");
                  return std::unexpected(VideoExportError::failed(QStringLiteral("The video couldn't be written.")));
                });
  ASSERT_FALSE(failing.results.at(0));
  EXPECT_EQ(readText(destination), "first");
  EXPECT_EQ(entries(destination.parent_path()), QStringList{QStringLiteral("export.mp4")});

  ExportRun second;
  second.start(recording, destination, writing("second"));
  ASSERT_TRUE(second.results.at(0));
  EXPECT_EQ(readText(destination), "second");
  EXPECT_EQ(entries(destination.parent_path()), QStringList{QStringLiteral("export.mp4")});
}

// A caller that asks hears the result from the export's own thread, the file in place, before the completion.
TEST(VideoExportRun, TheExportsThreadTellsTheResultBeforeTheCompletion) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  const fs::path recording = folder / "video.mp4";
  writeText(recording, "recording");
  const fs::path destination = folder / "export.mp4";
  std::optional<VideoExport::Result> finished, completed;
  std::thread::id finishedOn;
  QByteArray finishedText;
  bool completedBeforeFinished = false;
  std::thread([&] {
    VideoExport::exportTask(
        destination, recording, std::make_shared<VideoExportTask>(), writing("movie"), {},
        [&](VideoExport::Result r) { completed = r; }, std::nullopt,
        [&](const VideoExport::Result& r) {
          completedBeforeFinished = completed.has_value();
          finishedOn = std::this_thread::get_id();
          finishedText = readText(destination);
          finished = r;
        });
  }).join();
  ASSERT_TRUE(processEventsUntil([&] { return completed.has_value(); }));
  ASSERT_TRUE(finished);
  EXPECT_EQ(*finished, VideoExport::Result(destination));
  EXPECT_NE(finishedOn, std::this_thread::get_id());
  EXPECT_EQ(finishedText, "movie");
  EXPECT_FALSE(completedBeforeFinished);
  EXPECT_EQ(*completed, *finished);
}

TEST(VideoExportRun, ACancelAtAnyPointLeavesNoPartialFileAndOneCancelled) {
  enum class When { beforeStart, whileWriting, afterWriting };
  for (When when : {When::beforeStart, When::whileWriting, When::afterWriting}) {
    SCOPED_TRACE(int(when));
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const fs::path recording = folder / "video.mp4";
    writeText(recording, "recording");
    auto task = std::make_shared<VideoExportTask>();
    if (when == When::beforeStart) task->cancel();
    ExportRun run;
    run.start(recording, folder / "export.mp4",
              [when](VideoExportTask& t, const fs::path& partial, const std::function<void(double)>&)
                  -> std::expected<void, VideoExportError> {
                writeText(partial, "data");
                if (when == When::whileWriting) {
                  t.cancel();
                  return std::unexpected(VideoExportError::failed(QStringLiteral("reader stopped")));
                }
                if (when == When::afterWriting) t.cancel();
                return {};
              },
              task);
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].error(), VideoExportError::cancelled());
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("video.mp4")});
  }
}

TEST(VideoExportRun, TooLittleSpaceStopsBeforeWriting) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  writeText(folder / "video.mp4", "recording");
  DiskSpace::setCapacityProvider([](const fs::path&, std::int64_t) { return std::optional<std::int64_t>(1000); });
  ExportRun run;
  run.start(folder / "video.mp4", folder / "export.mp4", writing("x"));
  DiskSpace::setCapacityProvider({});
  ASSERT_FALSE(run.results.at(0));
  EXPECT_FALSE(run.writerRan);
  EXPECT_EQ(entries(folder), QStringList{QStringLiteral("video.mp4")});
}

TEST(VideoExportRun, CancellingARealMovieExportWhilePumpingEndsCancelled) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  const QString recording = QString::fromStdString((folder / "video.mp4").string());
  ASSERT_TRUE(exporttest::makeRecording(recording, {.seconds = 20}));
  std::vector<VideoExport::Result> results;
  std::shared_ptr<VideoExportTask> task;
  bool cancelled = false;
  task = VideoExport::export_(
      recording.toStdString(), VideoEdit{}, nullptr, VideoExportSettings{}, folder / "export.mp4",
      [&](double fraction) {
        if (!cancelled && fraction > 0) {
          cancelled = true;
          task->cancel();
        }
      },
      [&](VideoExport::Result r) { results.push_back(r); });
  ASSERT_TRUE(processEventsUntil([&] { return !results.empty(); }, std::chrono::seconds(120)));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].error(), VideoExportError::cancelled());
  EXPECT_EQ(entries(folder), QStringList{QStringLiteral("video.mp4")});
}

// Quitting mid-export: the export and its pumps are cancelled and joined before `main` returns, and the partial
// file is gone by then.
TEST(VideoExportRun, EndingTheApplicationMidExportCancelsItAndLeavesNoPartialFile) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  const QString recording = QString::fromStdString((folder / "video.mp4").string());
  ASSERT_TRUE(exporttest::makeRecording(recording, {.seconds = 20}));
  std::vector<VideoExport::Result> results;
  std::atomic<bool> writing{false};
  VideoExport::export_(
      recording.toStdString(), VideoEdit{}, nullptr, VideoExportSettings{}, folder / "export.mp4",
      [&](double fraction) { writing = writing || fraction > 0; }, [&](VideoExport::Result r) { results.push_back(r); });
  ASSERT_TRUE(processEventsUntil([&] { return writing.load(); }, std::chrono::seconds(120)));
  EXPECT_GT(MediaWork::count(), 0);
  MediaWork::cancelAndJoin();
  EXPECT_EQ(entries(folder), QStringList{QStringLiteral("video.mp4")});
  ASSERT_TRUE(processEventsUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results[0].error(), VideoExportError::cancelled());
  EXPECT_EQ(MediaWork::count(), 0);
}

}  // namespace
}  // namespace pictavo
