#include "video/editor/editing/video_editor_exports.h"

#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/media_work/media_work.h"
#include "foundation/presentation/capture_ui.h"
#include "media/export/gif_export.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/view/video_export_sheet.h"
#include "media/scene/video_time_map.h"
#include "platform/testing/event_loop.h"
#include "recording/session/recording_services.h"
#include "video/editor/editing/video_edit_test_host.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pictavo {
namespace {

using namespace exporttest;

using testing::FakeExportHost;

class VideoEditorExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    host.movie = path("source.mp4");
    ASSERT_TRUE(makeRecording(QString::fromStdString(host.movie.string()), {}));
    auto info = VideoFileInfo::load(host.movie);
    ASSERT_TRUE(info);
    host.facts = *info;
    host.loaded = info->duration;
    host.shownWindow->resize(600, 400);
    host.shownWindow->show();
    VideoEditorExports::revealFile() = [this](const std::filesystem::path& file) { revealed.push_back(file); };
    // As the application installs it at start-up.
    savedGIFWriter = std::exchange(VideoExport::gifWriter(), VideoExport::writeGIF);
  }
  void TearDown() override {
    MediaWork::cancelAndJoin();
    VideoExport::gifWriter() = savedGIFWriter;
  }

  std::filesystem::path path(const char* name) const { return std::filesystem::path(folder.path().toStdString()) / name; }

  // Runs an export to `destination` and waits for its end; the error when it failed.
  std::optional<VideoExportError> exportTo(VideoEditorExports& exports, const std::filesystem::path& destination,
                                           bool writesCaptions = true) {
    bool ended = false;
    std::optional<VideoExportError> failure;
    exports.runExport(
        destination, QStringLiteral("Exporting…"), true, writesCaptions, [&](const auto&) { ended = true; },
        [&](const VideoExportError& error) {
          failure = error;
          ended = true;
        });
    EXPECT_TRUE(processEventsUntil([&] { return ended; }, std::chrono::seconds(120)));
    return failure;
  }

  QTemporaryDir folder;
  FakeExportHost host;
  std::vector<std::filesystem::path> revealed;
  VideoExport::GIFWriter savedGIFWriter;
};

RecordingCaptions oneLine(double start, double end, const QString& text) {
  RecordingCaptions captions;
  captions.lines.push_back({start, end, {text}});
  return captions;
}

std::vector<QString> namesIn(const std::filesystem::path& folder) {
  std::vector<QString> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(QString::fromStdString(entry.path().filename().string()));
  }
  std::ranges::sort(names);
  return names;
}

QByteArray readBytes(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString readText(const std::filesystem::path& file) { return QString::fromUtf8(readBytes(file)); }

TEST_F(VideoEditorExportsTest, ExportWritesTheMovieAndItsSubtitlesBesideItNeverOverIt) {
  VideoEdit edit;
  edit.start = 0.5;
  edit.captions.emplace();
  edit.captions->burnsIn = false;
  edit.captions->writesFiles = true;
  host.start(edit);
  host.recordingCaptions = oneLine(1.0, 1.5, QStringLiteral("Hello there"));
  VideoEditorExports exports(host);

  // The save dialog does not enforce the extension: a name ending in ".srt" still gets a movie of its own.
  const auto destination = VideoEditorExports::movieDestination(path("Demo.srt"), host.settings);
  EXPECT_EQ(destination.filename(), "Demo.srt.mp4");
  ASSERT_FALSE(exportTo(exports, destination));

  const auto probed = probe(QString::fromStdString(destination.string()));
  const auto* video = stream(probed, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_NEAR(number(probed["format"], "duration"), 1.5, 1.0 / 30 + 0.05);

  const QString srt = readText(path("Demo.srt.srt"));
  const QString vtt = readText(path("Demo.srt.vtt"));
  EXPECT_TRUE(srt.contains("00:00:00,500 --> 00:00:01,000")) << srt.toStdString();
  EXPECT_TRUE(srt.contains("Hello there"));
  EXPECT_TRUE(vtt.startsWith("WEBVTT"));
  EXPECT_TRUE(vtt.contains("00:00:00.500 --> 00:00:01.000")) << vtt.toStdString();
  // FFmpeg reads both as subtitles, with the line at its re-timed place.
  for (const char* name : {"Demo.srt.srt", "Demo.srt.vtt"}) {
    const auto read = ffmpeg({"-i", QString::fromStdString(path(name).string()), "-f", "srt", "-"});
    EXPECT_EQ(read.exitCode, 0) << name;
    EXPECT_TRUE(read.out.contains("00:00:00,500 --> 00:00:01,000\nHello there")) << read.out.toStdString();
  }

  ASSERT_NE(exports.exportSheet(), nullptr);
  EXPECT_TRUE(exports.exportSheet()->isFinished());
  exports.exportSheet()->onReveal();
  EXPECT_EQ(revealed, std::vector<std::filesystem::path>{destination});
}

TEST_F(VideoEditorExportsTest, SubtitleFilesAreWrittenOnlyWhenAskedForAMovieWithCaptionLines) {
  struct Case {
    const char* name;
    bool writesFiles;
    RecordingFormat format;
    bool lines;
  };
  const std::vector<Case> cases = {
      {"files off", false, RecordingFormat::video, true},
      {"a GIF", true, RecordingFormat::gif, true},
      {"no lines", true, RecordingFormat::video, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoEdit edit;
    edit.captions.emplace();
    edit.captions->writesFiles = c.writesFiles;
    host.start(edit);
    host.settings.format = c.format;
    host.recordingCaptions = c.lines ? oneLine(0.2, 0.8, "Hi") : RecordingCaptions{};
    std::filesystem::create_directory(path(c.name));
    auto destination = path(c.name) / "Clip";
    destination = VideoEditorExports::movieDestination(destination, host.settings);
    VideoEditorExports exports(host);
    ASSERT_FALSE(exportTo(exports, destination));
    EXPECT_EQ(namesIn(path(c.name)), std::vector<QString>{QString::fromStdString(destination.filename().string())});
  }
}

TEST_F(VideoEditorExportsTest, ASecondRunIsRefusedAsBusyAndTheFirstGoesOn) {
  VideoEditorExports exports(host);
  bool firstEnded = false;
  exports.runExport(path("first.mp4"), "Exporting…", true, false, [&](const auto&) { firstEnded = true; });
  std::optional<VideoExportError> refused;
  exports.runExport(path("second.mp4"), "Preparing to Share…", false, false, [](const auto&) {},
                    [&](const VideoExportError& error) { refused = error; });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, VideoExportError::Kind::busy);
  EXPECT_FALSE(refused->errorDescription().isEmpty());
  EXPECT_NE(toPlatformError(*refused).code, CaptureUI::videoExportCancelledCode) << "a busy refusal is shown";
  ASSERT_TRUE(processEventsUntil([&] { return firstEnded; }, std::chrono::seconds(120)));
  EXPECT_TRUE(std::filesystem::exists(path("first.mp4")));
  EXPECT_FALSE(std::filesystem::exists(path("second.mp4")));
}

TEST_F(VideoEditorExportsTest, ACancelledExportLeavesNoFileBehind) {
  // A recording long enough that a cancel made once the partial file exists lands long before the export ends.
  host.movie = path("long.mp4");
  ASSERT_TRUE(makeRecording(QString::fromStdString(host.movie.string()), {.seconds = 40}));
  auto info = VideoFileInfo::load(host.movie);
  ASSERT_TRUE(info);
  host.facts = *info;
  host.loaded = info->duration;
  // Cancelled before anything is written, and once the partial file exists.
  for (const bool waitsForPartial : {false, true}) {
    SCOPED_TRACE(waitsForPartial);
    const auto out = path(waitsForPartial ? "late" : "early");
    std::filesystem::create_directory(out);
    VideoEditorExports exports(host);
    bool ended = false;
    std::optional<VideoExportError> failure;
    exports.runExport(out / "Demo.mp4", "Exporting…", true, true, [&](const auto&) { ended = true; },
                      [&](const VideoExportError& error) {
                        failure = error;
                        ended = true;
                      });
    if (waitsForPartial) {
      ASSERT_TRUE(processEventsUntil([&] { return ended || !std::filesystem::is_empty(out); }, std::chrono::seconds(60)));
      ASSERT_FALSE(ended) << "the export ended before its partial file was seen";
    }
    ASSERT_NE(exports.exportSheet(), nullptr);
    exports.exportSheet()->onCancel();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, std::chrono::seconds(120)));
    ASSERT_TRUE(failure) << "the cancel landed";
    EXPECT_EQ(failure->kind, VideoExportError::Kind::cancelled);
    EXPECT_TRUE(std::filesystem::is_empty(out)) << namesIn(out).size();
    EXPECT_EQ(exports.exportSheet(), nullptr);
    EXPECT_FALSE(exports.isExporting());
  }
}

TEST_F(VideoEditorExportsTest, ShareMakesTheFileOnlyWhenAskedAndNotOnceTheEditorIsGone) {
  VideoEditorExports::MakeFile makeFile;
  QString sharedTitle;
  const auto saved = std::exchange(VideoEditorExports::sharePresenter(),
                                   [&](const QString& title, std::optional<QUuid>, VideoEditorExports::MakeFile make,
                                       QWidget*) {
                                     sharedTitle = title;
                                     makeFile = std::move(make);
                                   });
  std::optional<VideoEditorExports::FileResult> made;
  {
    VideoEditorExports exports(host);
    exports.share(host.shownWindow.get());
    ASSERT_TRUE(makeFile);
    EXPECT_EQ(sharedTitle, QStringLiteral("Demo"));
    EXPECT_FALSE(exports.isExporting()) << "nothing is made before the sharing side asks";
    makeFile([&](VideoEditorExports::FileResult result) { made = std::move(result); });
    ASSERT_TRUE(processEventsUntil([&] { return made.has_value(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(*made) << made->error().description.toStdString();
    EXPECT_TRUE(std::filesystem::exists(**made));
    exports.share(host.shownWindow.get());
  }
  // The editor closed before the sharing side asked for the file: it hears that the file was cancelled.
  made.reset();
  makeFile([&](VideoEditorExports::FileResult result) { made = std::move(result); });
  ASSERT_TRUE(made.has_value());
  ASSERT_FALSE(*made);
  EXPECT_EQ(made->error().code, CaptureUI::videoExportCancelledCode);
  VideoEditorExports::sharePresenter() = saved;
}

TEST_F(VideoEditorExportsTest, ExportCaptionsWritesTheChosenFormatOnTheEditsTimes) {
  VideoEdit edit;
  edit.start = 0.25;  // trimmed: the line moves a quarter second earlier
  host.start(edit);
  host.recordingCaptions = oneLine(0.5, 1.5, "Hello there");
  VideoEditorExports exports(host);
  exports.exportCaptions();
  auto* panel = host.shownWindow->findChild<QFileDialog*>(QStringLiteral("video.export.captionsPanel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->selectedFiles().value(0).section(u'/', -1), QStringLiteral("Demo.srt"));
  // The format choice as the user reads it: its label and the two formats' titles.
  auto* formats = panel->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(formats, nullptr);
  QStringList titles;
  for (int i = 0; i < formats->count(); ++i) titles << formats->itemText(i).trimmed();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("SubRip (.srt)"), QStringLiteral("WebVTT (.vtt)")}));
  EXPECT_EQ(formats->accessibleName(), QStringLiteral("Format"));
  auto* label = panel->findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Format:"));
  struct Case {
    const char* file;
    const char* expected;
  };
  for (const Case& c : {Case{"lines.srt", "00:00:00,250 --> 00:00:01,250\nHello there"},
                        Case{"lines.vtt", "WEBVTT"}}) {
    SCOPED_TRACE(c.file);
    Q_EMIT panel->fileSelected(QString::fromStdString(path(c.file).string()));
    QFile written(QString::fromStdString(path(c.file).string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains(c.expected));
  }
  panel->reject();
}

TEST_F(VideoEditorExportsTest, ANameTypedWithoutAnExtensionTakesTheChosenFormats) {
  host.start(VideoEdit{});
  host.recordingCaptions = oneLine(0.5, 1.5, "Hello there");
  struct Case {
    const char* typed;
    const char* filter;  // none: the format the panel opens with
    const char* file;
    const char* expected;
  };
  // The process's working folder holds a folder named as the typed name: the typed name still takes its extension.
  const QString startedIn = QDir::currentPath();
  const auto back = qScopeGuard([startedIn] { QDir::setCurrent(startedIn); });
  const QString working = QString::fromStdString(path("working").string());
  ASSERT_TRUE(QDir().mkpath(working + QStringLiteral("/notes")));
  ASSERT_TRUE(QDir::setCurrent(working));
  for (const Case& c : {Case{"notes", nullptr, "notes.srt", "Hello there"},
                        Case{"talk", "WebVTT (.vtt) (*.vtt)", "talk.vtt", "WEBVTT"},
                        Case{"shout.VTT", nullptr, "shout.VTT", "WEBVTT"}}) {
    SCOPED_TRACE(c.typed);
    VideoEditorExports exports(host);
    exports.exportCaptions();
    QPointer<QFileDialog> panel =
        host.shownWindow->findChild<QFileDialog*>(QStringLiteral("video.export.captionsPanel"));
    ASSERT_NE(panel, nullptr);
    if (c.filter) {
      panel->selectNameFilter(QString::fromUtf8(c.filter));
      Q_EMIT panel->filterSelected(QString::fromUtf8(c.filter));
    }
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromUtf8(c.typed));
    const QDir folder = panel->directory();
    auto* buttons = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Save), nullptr);
    buttons->button(QDialogButtonBox::Save)->click();
    QFile written(folder.filePath(QString::fromUtf8(c.file)));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << written.fileName().toStdString();
    EXPECT_TRUE(written.readAll().contains(c.expected));
    ASSERT_TRUE(processEventsUntil([&] { return !panel; }));
  }
}

// Without caption lines there is nothing to export: no panel opens and no file is written.
TEST_F(VideoEditorExportsTest, ExportCaptionsWithoutLinesDoesNothing) {
  host.start(VideoEdit{});
  RecordingCaptions noLines = oneLine(0.5, 1.5, "Hello there");
  noLines.lines.clear();
  for (const auto& captions : {std::optional<RecordingCaptions>(), std::optional(noLines)}) {
    SCOPED_TRACE(captions ? "no lines" : "no captions");
    host.recordingCaptions = captions;
    VideoEditorExports exports(host);
    exports.exportCaptions();
    EXPECT_EQ(host.shownWindow->findChild<QFileDialog*>(QStringLiteral("video.export.captionsPanel")), nullptr);
  }
}

TEST_F(VideoEditorExportsTest, SaveAsNewRecordingFilesASecondHistoryEntry) {
  auto& store = RecordingServices::store();
  const auto before = store.allEntries();
  ASSERT_TRUE(before);
  VideoEdit edit;
  edit.mutesMicrophone = true;
  edit.end = 1.0;
  host.start(edit);
  VideoEditorExports exports(host);
  exports.saveAsNewRecording();
  ASSERT_TRUE(exports.isExporting());
  ASSERT_TRUE(processEventsUntil([&] { return !exports.isExporting(); }, std::chrono::seconds(120)));
  const auto after = store.allEntries();
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), before->size() + 1);
  const auto& entry = after->front().title == "Demo" ? after->front() : after->back();
  EXPECT_EQ(entry.title, "Demo");
  const auto file = RecordingServices::library().mediaURL(entry.id);
  ASSERT_TRUE(file);
  const auto probed = probe(QString::fromStdString(file->string()));
  EXPECT_NEAR(number(probed["format"], "duration"), 1.0, 1.0 / 30 + 0.05);
  EXPECT_EQ(stream(probed, "audio"), nullptr) << "the muted microphone is left out";
  EXPECT_EQ(exports.exportSheet(), nullptr) << "a save never shows the finished sheet";
}

TEST_F(VideoEditorExportsTest, CopyOfAnUntouchedRecordingIsTheRecordingItself) {
  VideoEditorExports exports(host);
  exports.copyVideo();
  EXPECT_FALSE(exports.isExporting());
  const auto* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->urls().size(), 1);
  EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), host.movie.string());

  host.settings.quality = VideoQuality::high;
  exports.copyVideo();
  ASSERT_TRUE(exports.isExporting());
  exports.copyVideo();  // a second Copy while the first renders does nothing
  ASSERT_TRUE(processEventsUntil([&] { return !exports.isExporting(); }, std::chrono::seconds(120)));
  ASSERT_TRUE(processEventsUntil([&] {
    const auto* copied = QGuiApplication::clipboard()->mimeData();
    return copied && copied->urls().size() == 1 && copied->urls()[0].toLocalFile().endsWith("/Demo.mp4");
  }));
  EXPECT_NE(QGuiApplication::clipboard()->mimeData()->urls()[0].toLocalFile().toStdString(), host.movie.string());
}

TEST_F(VideoEditorExportsTest, CopyRightAfterAnExportHandsOutACopyOfTheExportedMovieWithoutRenderingAgain) {
  VideoEdit edit;
  edit.end = 1.0;
  host.start(edit);
  VideoEditorExports exports(host);
  const auto exported = path("Exported.mp4");
  ASSERT_EQ(exportTo(exports, exported, false), std::nullopt);
  auto copiedURL = [] {
    const auto* data = QGuiApplication::clipboard()->mimeData();
    return data && data->urls().size() == 1 ? data->urls()[0].toLocalFile().toStdString() : std::string();
  };

  QGuiApplication::clipboard()->clear();
  exports.copyVideo();
  EXPECT_FALSE(exports.isExporting()) << "the same edit and settings need no second render";
  // A file of its own, not the user's export, which they may move, change or delete.
  ASSERT_TRUE(processEventsUntil([&] { return copiedURL().ends_with("/Demo.mp4"); }));
  const std::filesystem::path copy = copiedURL();
  EXPECT_NE(copy, exported);
  EXPECT_EQ(readBytes(copy), readBytes(exported));

  bool shared = false;
  exports.makeShareFile([&](VideoEditorExports::FileResult file) {
    shared = true;
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, exported);
  });
  EXPECT_TRUE(shared);
  EXPECT_FALSE(exports.isExporting());

  // The exported file no longer as it was written, then other settings: each time a render of its own, which
  // the next Copy hands out again.
  auto copyRendersAnew = [&] {
    exports.copyVideo();
    ASSERT_TRUE(exports.isExporting());
    ASSERT_TRUE(processEventsUntil([&] { return !exports.isExporting(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(processEventsUntil([&] { return copiedURL().ends_with("/Demo.mp4"); }));
    QGuiApplication::clipboard()->clear();
    exports.copyVideo();
    EXPECT_FALSE(exports.isExporting());
    EXPECT_TRUE(copiedURL().ends_with("/Demo.mp4"));
  };
  std::filesystem::resize_file(exported, std::filesystem::file_size(exported) / 2);
  copyRendersAnew();
  host.settings.quality = VideoQuality::high;
  copyRendersAnew();
}

TEST_F(VideoEditorExportsTest, EverySavedFileTakesTheUsersUmaskWhateverTheRoad) {
  VideoExport::gifWriter() = VideoExport::writeGIF;
  VideoEdit edit;
  edit.end = 0.5;
  edit.captions.emplace();
  edit.captions->burnsIn = false;
  edit.captions->writesFiles = true;
  host.start(edit);
  host.recordingCaptions = oneLine(0.1, 0.4, QStringLiteral("Hello there"));
  // The history keeps its files private: a copy saved from it is the user's file all the same.
  const auto kept = path("kept.mp4");
  std::filesystem::copy_file(host.movie, kept);
  std::filesystem::permissions(kept, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  struct Road {
    const char* name;
    std::function<std::filesystem::path(const std::filesystem::path& folder)> save;
  };
  VideoEditorExports exports(host);
  const Road roads[] = {
      {"export", [&](const std::filesystem::path& folder) {
         host.settings.format = RecordingFormat::video;
         EXPECT_EQ(exportTo(exports, folder / "Movie.mp4", false), std::nullopt);
         return folder / "Movie.mp4";
       }},
      {"GIF", [&](const std::filesystem::path& folder) {
         host.settings.format = RecordingFormat::gif;
         EXPECT_EQ(exportTo(exports, folder / "Movie.gif", false), std::nullopt);
         host.settings.format = RecordingFormat::video;
         return folder / "Movie.gif";
       }},
      {"subtitles", [&](const std::filesystem::path& folder) {
         const auto written = VideoEditorExports::writeCaptionFiles(*host.recordingCaptions, VideoTimeMap(edit, 2.0),
                                                                    folder / "Movie.mp4");
         EXPECT_TRUE(written);
         return folder / "Movie.srt";
       }},
      {"saved from the history (auto-save, Save to folder)", [&](const std::filesystem::path& folder) {
         const auto saved = RecordingActions::copyUniquely(kept, folder, QStringLiteral("Saved"), QStringLiteral("mp4"));
         EXPECT_TRUE(saved);
         return saved.value_or(folder / "missing");
       }},
  };
  for (const mode_t mask : {mode_t(077), mode_t(002)}) {
    for (const auto& road : roads) {
      SCOPED_TRACE(::testing::Message() << road.name << ", umask " << std::oct << mask);
      const auto folder = path("out") / std::to_string(mask) / std::to_string(&road - roads);
      std::filesystem::create_directories(folder);
      const mode_t previous = ::umask(mask);
      const auto file = road.save(folder);
      ::umask(previous);
      struct stat info {};
      ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
      EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << std::oct << (info.st_mode & 0777);
    }
  }
}

TEST(VideoEditorExports, RecordingServesItselfOnlyWhenNothingChangesIt) {
  VideoFileInfo info;
  info.duration = 5;
  info.framesPerSecond = 30;
  struct Case {
    const char* name;
    std::function<void(VideoEdit&, VideoExportSettings&, VideoFileInfo&)> change;
    bool serves;
  };
  const std::vector<Case> cases = {
      {"untouched", [](auto&, auto&, auto&) {}, true},
      {"another codec", [](auto&, VideoExportSettings& s, auto&) { s.codec = VideoCodec::hevc; }, true},
      {"high quality", [](auto&, VideoExportSettings& s, auto&) { s.quality = VideoQuality::high; }, false},
      {"60 fps", [](auto&, VideoExportSettings& s, auto&) { s.framesPerSecond = 60; }, false},
      {"HDR not kept", [](auto&, auto&, VideoFileInfo& i) { i.isHDR = true; }, false},
      {"trimmed", [](VideoEdit& e, auto&, auto&) { e.start = 1; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoEdit edit;
    VideoExportSettings settings;
    VideoFileInfo facts = info;
    c.change(edit, settings, facts);
    EXPECT_EQ(VideoEditorExports::servesRecordingItself(edit, settings, facts, 30), c.serves);
  }
}

TEST(VideoEditorExports, FinishedDetailKeepsAGIFToItsLimit) {
  VideoFileInfo info;
  info.pixelSize = QSizeF(640, 360);
  struct Case {
    double duration;
    RecordingFormat format;
    QString length;
  };
  for (const auto& c : std::vector<Case>{{45, RecordingFormat::gif, "00:30.0"}, {75.34, RecordingFormat::video, "01:15.3"}}) {
    info.duration = c.duration;
    VideoExportSettings settings;
    settings.format = c.format;
    const auto detail = VideoEditorExports::exportedDetail("/nonexistent/file", VideoEdit{}, settings, info);
    EXPECT_TRUE(detail.startsWith("0 bytes · " + c.length + " · 640 × 360 · ")) << detail.toStdString();
  }
}

TEST(VideoEditorExports, MovieDestinationGetsItsFormatsExtension) {
  VideoExportSettings movie;
  VideoExportSettings gif;
  gif.format = RecordingFormat::gif;
  const std::vector<std::tuple<std::string, VideoExportSettings, std::string>> cases = {
      {"/a/Demo.mp4", movie, "/a/Demo.mp4"},  {"/a/Demo.MP4", movie, "/a/Demo.MP4"},
      {"/a/Demo.vtt", movie, "/a/Demo.vtt.mp4"}, {"/a/Demo", movie, "/a/Demo.mp4"},
      {"/a/Demo.gif", gif, "/a/Demo.gif"},     {"/a/Demo.mp4", gif, "/a/Demo.mp4.gif"},
  };
  for (const auto& [chosen, settings, expected] : cases) {
    EXPECT_EQ(VideoEditorExports::movieDestination(chosen, settings).string(), expected);
  }
}

}  // namespace
}  // namespace pictavo
