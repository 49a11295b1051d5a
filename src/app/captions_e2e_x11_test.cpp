// Captions end to end: a recording with speech on its microphone is filed in the history, its captions made on
// this computer and kept beside it; the built `Pictavo` burns them into the movie `pictavo record export`
// writes, and the History's Copy renders them too. tesseract reads the caption off a frame at its cue.
#include "app/built_application.h"
#include "app/share_cache_installation.h"
#include "app/test_pictures.h"
#include "app/video_export_installation.h"
#include "captions/caption_transcriber.h"
#include "captions/recording_caption_library.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/media_work/media_work.h"
#include "foundation/settings/app_settings.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "speech/speech_test_support.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

// The words tesseract reads in the lower part of the movie's frame at `time`; the pill's light text on dark is
// read negated. The frame is kept under the build folder for people to look at.
QStringList wordsOnFrame(const fs::path& movie, double time, const QString& name) {
  const QString frame = testing::picturePath(QStringLiteral("captions-e2e-%1.png").arg(name));
  if (exporttest::ffmpeg({"-ss", QString::number(time), "-i", pathText(movie), "-frames:v", "1", frame}).exitCode != 0)
    return {};
  QImage image(frame);
  QImage lower = image.copy(0, image.height() / 2, image.width(), image.height() / 2).convertToFormat(QImage::Format_RGB32);
  lower.invertPixels();
  const QString read = QDir(pathText(AppPaths::applicationSupport())).filePath(QStringLiteral("ocr-%1.png").arg(name));
  if (!lower.save(read)) return {};
  const auto ocr = exporttest::runTool(QStringLiteral("tesseract"), {read, "-", "--psm", "6"});
  QStringList words;
  for (QString word : ocr.out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    if (!(word = word.remove(QRegularExpression(QStringLiteral("[^A-Za-z']")))).isEmpty()) words << word;
  return words;
}

TEST(CaptionsE2E, CaptionsMadeHereAreBurnedIntoTheExportAndTheHistorysCopy) {
  ASSERT_FALSE(testsupport::builtApplication().isEmpty()) << "the Pictavo executable is not built";
  const fs::path work = AppPaths::caches() / "captions-e2e";
  fs::create_directories(work);
  const QString take = pathText(work / "take.mp4");
  ASSERT_TRUE(speechtest::makeSpeechMovie(take, {.offset = 1.0, .seconds = 8, .size = QStringLiteral("1280x720")}));

  CaptureStore& store = CaptureStore::shared();
  const auto filed = store.addRecording({.fileURL = take.toStdString(), .duration = 8, .pixelSize = {1280, 720},
                                         .hasMicrophone = true, .edit = nlohmann::json::object()},
                                        QStringLiteral("Spoken take"), std::nullopt);
  ASSERT_TRUE(filed);
  const QUuid id = filed->id;
  const auto movies = testsupport::filesNamed(store.folderURL(id), "video.mp4");
  ASSERT_EQ(movies.size(), 1u);

  std::atomic<bool> cancelled = false;
  const auto captions = CaptionTranscriber::transcribe({.recording = movies.front(), .locale = QStringLiteral("en-US")}, cancelled);
  ASSERT_TRUE(captions) << captions.error().message().toStdString();
  ASSERT_FALSE(captions->lines.empty());
  CaptureStoreCaptionLibrary library(store);
  ASSERT_TRUE(library.setCaptions(*captions, id));
  const CaptionLine cue = captions->lines.front();
  const QStringList spoken = cue.text().split(u' ');
  const double atCue = cue.start + 0.6 * (cue.end - cue.start);

  AppSettings::shared().setAllowMCP(true);
  const fs::path exported = work / "exported.mp4";
  {
    testsupport::RunningApplication running;
    ASSERT_TRUE(running.start()) << running.output();
    std::ofstream(work / "edit.json") << R"({"captions": {"shows": true, "burnsIn": true,
                                             "style": {"highlightsWords": false}}})";
    const QString capture = id.toString(QUuid::WithoutBraces);
    const testsupport::CommandRun edited =
        testsupport::pictavoCommand({"record", "edit", "--capture", capture, "--set", pathText(work / "edit.json")});
    ASSERT_EQ(edited.exitCode, 0) << edited.output << running.output();
    const testsupport::CommandRun made =
        testsupport::pictavoCommand({"record", "export", "--capture", capture, "--output", pathText(exported)});
    ASSERT_EQ(made.exitCode, 0) << made.output << running.output();
  }
  const QStringList fromExport = wordsOnFrame(exported, atCue, QStringLiteral("export"));
  EXPECT_GE(speechtest::heardShare(spoken, fromExport), 0.6)
      << "caption " << cue.text().toStdString() << ", read " << fromExport.join(u' ').toStdString();
  // Before the line starts the frame carries no caption.
  EXPECT_LT(speechtest::heardShare(spoken, wordsOnFrame(exported, cue.start / 2, QStringLiteral("before"))), 0.3);

  // The History's Copy renders the same edit for sharing, through what the application installs at start-up.
  installVideoExport();
  installShareCache();
  ASSERT_TRUE(store.loadEntry(id));
  std::optional<std::optional<PlatformError>> copied;
  RecordingActions::copy(id, store, AppSettings::shared(), [&](std::optional<PlatformError> error) { copied = error; });
  ASSERT_TRUE(processEventsUntil([&] { return copied.has_value(); }, 240s));
  ASSERT_FALSE(copied->has_value()) << (*copied)->message().toStdString();
  const fs::path shared = store.folderURL(id) / "shared.mp4";
  ASSERT_TRUE(fs::exists(shared));
  const QStringList fromCopy = wordsOnFrame(shared, atCue, QStringLiteral("copy"));
  EXPECT_GE(speechtest::heardShare(spoken, fromCopy), 0.6)
      << "caption " << cue.text().toStdString() << ", read " << fromCopy.join(u' ').toStdString();
  MediaWork::cancelAndJoin();
}

}  // namespace
}  // namespace pictavo
