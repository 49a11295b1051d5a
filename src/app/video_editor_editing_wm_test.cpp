// The video editor's editing and export end to end, used as a user uses it (xdotool through XTest): a 12 s
// recording with speech from 3 s to 8 s opens from its History tile; the trim handles are dragged to about 2 s and
// 10 s, a zoom is added at the playhead with Z, captions are made and one line is retyped, and Export… writes the
// movie with its SRT and WebVTT files beside it. FFprobe, FFmpeg and tesseract then read what was written.
// Pictures: build/test/video-editor-editing.png, video-editor-captions.png and video-editor-export.png; the files
// stay in build/test/video-editor-e2e/.
#include "app/interface_services.h"
#include "app/shell_services.h"
#include "app/test_pictures.h"
#include "app/video_editor_e2e_support.h"
#include "capture/store/capture_store.h"
#include "foundation/media_work/media_work.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "library/library_collection_view.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/view/video_export_sheet.h"
#include "media/scene/video_time_map.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_services.h"
#include "speech/speech_test_support.h"
#include "video/captions/video_caption_lines.h"
#include "video/captions/video_captions_pane.h"
#include "video/editor/editing/video_export_pane.h"
#include "video/editor/video_editor_editing_host.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/timeline/video_timeline_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Editor = VideoEditorWindowController;

const QString typedLine = QStringLiteral("bright yellow boats");

using videoe2e::centreOf;
using videoe2e::clickOn;
using videoe2e::user;

bool drag(QPoint from, QPoint to) {
  return user({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
               "mousemove", "--sync", QString::number((from.x() + to.x()) / 2), QString::number(to.y()), "mousemove",
               "--sync", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
}

// As the user scrolls the inspector column until the view is in sight under the pointer.
bool scrolledIntoView(QWidget* view) {
  QScrollArea* column = nullptr;
  for (QWidget* up = view->parentWidget(); up && !column; up = up->parentWidget()) column = qobject_cast<QScrollArea*>(up);
  return processEventsUntil([&] {
    if (column) column->ensureWidgetVisible(view, 10, 40);
    const QWidget* under = QApplication::widgetAt(centreOf(view));
    return under && (under == view || view->isAncestorOf(under));
  }, std::chrono::seconds(10));
}

QString fileText(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The words tesseract reads in the lower half of the movie's frame at `time`; the caption's light text on dark is
// read negated.
QStringList wordsReadOnFrame(const fs::path& movie, double time, const fs::path& folder) {
  const QString frame = QString::fromStdString((folder / "frame.png").string());
  if (exporttest::ffmpeg({"-ss", QString::number(time), "-i", QString::fromStdString(movie.string()), "-frames:v",
                          "1", frame})
          .exitCode != 0)
    return {};
  QImage lower = QImage(frame).convertToFormat(QImage::Format_RGB32);
  lower = lower.copy(0, lower.height() / 2, lower.width(), lower.height() / 2);
  lower.invertPixels();
  const QString read = QString::fromStdString((folder / "frame-read.png").string());
  if (!lower.save(read)) return {};
  const auto ocr = exporttest::runTool(QStringLiteral("tesseract"), {read, "-", "--psm", "6"});
  QStringList words;
  for (QString word : ocr.out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    if (!(word = word.remove(QRegularExpression(QStringLiteral("[^A-Za-z']")))).isEmpty()) words << word.toLower();
  return words;
}

TEST(VideoEditorEditingWmTest, TrimZoomCaptionsAndExportWithSubtitleFiles) {
  installInterfaceServices();
  const fs::path kept = fs::path(testing::picturePath(QStringLiteral("video-editor-e2e")).toStdString());
  fs::remove_all(kept);
  fs::create_directories(kept);
  const fs::path work = AppPaths::caches() / "editing-e2e";
  fs::create_directories(work);
  const fs::path take = work / "take.mp4";
  ASSERT_TRUE(speechtest::makeSpeechMovie(QString::fromStdString(take.string()),
                                          {.offset = 3.0, .seconds = 12, .size = QStringLiteral("640x360")}));
  fs::copy_file(take, kept / "source.mp4");
  auto filed = CaptureStore::shared().addRecording(
      {.fileURL = take, .duration = 12, .pixelSize = {640, 360}, .hasMicrophone = true, .edit = nlohmann::json::object()},
      QStringLiteral("Spoken take"), std::nullopt);
  ASSERT_TRUE(filed);
  const QUuid id = filed->id;

  LibraryCollectionView* grid = videoe2e::historyShowing(id);
  ASSERT_NE(grid, nullptr);
  Editor* editor = videoe2e::openedFromTile(grid, id);
  ASSERT_NE(editor, nullptr);
  VideoTimelineView* timeline = editor->timeline();
  // Once the filmstrip is in, the window has its final layout.
  ASSERT_TRUE(processEventsUntil([&] { return timeline->frames().size() == 14; }));
  const auto at = [&](double t, double y) { return timeline->mapToGlobal(QPoint(int(std::round(timeline->xForTime(t))), int(y))); };
  const double handles = VideoTimelineView::filmstripBand.y + VideoTimelineView::filmstripBand.height / 2;

  // The trim handles sit 6 points outside the kept range.
  ASSERT_TRUE(drag(at(0, handles) + QPoint(-6, 0), at(2, handles) + QPoint(-6, 0)));
  ASSERT_TRUE(processEventsUntil([&] { return std::abs(editor->edit().start - 2) < 0.3; }));
  ASSERT_TRUE(drag(at(12, handles) + QPoint(6, 0), at(10, handles) + QPoint(6, 0)));
  ASSERT_TRUE(processEventsUntil([&] { return editor->edit().end && std::abs(*editor->edit().end - 10) < 0.3; }));
  const double start = editor->edit().start;
  const double end = *editor->edit().end;

  // A click on the ruler inside the speech, then Z.
  ASSERT_TRUE(clickOn(at(5, 8)));
  ASSERT_TRUE(processEventsUntil([&] { return std::abs(editor->currentTime() - 5) < 0.2; }));
  ASSERT_TRUE(user({"key", "z"}));
  ASSERT_TRUE(processEventsUntil([&] { return editor->edit().zooms && editor->edit().zooms->size() == 1; }));
  EXPECT_TRUE(editor->window()->grab().save(testing::picturePath(QStringLiteral("video-editor-editing.png"))));

  // Sound tab › Make Captions, then the first line retyped.
  ASSERT_TRUE(clickOn(centreOf(editor->tabControl()->segment(int(Editor::Tab::sound)))));
  VideoCaptionsPane* pane = editor->editing().captionsPane();
  ASSERT_TRUE(processEventsUntil([&] { return pane->makeButton()->isVisible() && pane->makeButton()->isEnabled(); }, 60s));
  ASSERT_TRUE(scrolledIntoView(pane->makeButton()));
  ASSERT_TRUE(clickOn(centreOf(pane->makeButton())));
  ASSERT_TRUE(processEventsUntil([&] { return editor->captions() && !editor->captions()->lines.empty(); }, 240s));
  VideoCaptionTable* table = pane->lines()->table();
  ASSERT_TRUE(processEventsUntil([&] { return table->isVisible() && table->model()->rowCount() > 0; }));
  // The user scrolls the inspector column to the first line and clicks it.
  QScrollArea* column = nullptr;
  for (QWidget* up = table->parentWidget(); up && !column; up = up->parentWidget()) column = qobject_cast<QScrollArea*>(up);
  ASSERT_NE(column, nullptr);
  const auto firstLine = [&] {
    const QRect row = table->visualRect(table->model()->index(0, 0));
    return QRect(table->viewport()->mapTo(column->widget(), row.topLeft()), row.size());
  };
  column->ensureVisible(firstLine().center().x(), firstLine().center().y(), 10, 60);
  const auto lineOnScreen = [&] {
    const QRect row = table->visualRect(table->model()->index(0, 0));
    const QRect onScreen(table->viewport()->mapToGlobal(row.topLeft()), row.size());
    return QRect(column->viewport()->mapToGlobal(QPoint(0, 0)), column->viewport()->size()).contains(onScreen.center());
  };
  ASSERT_TRUE(processEventsUntil(lineOnScreen));
  const auto firstLineCentre = [&] {
    return table->viewport()->mapToGlobal(table->visualRect(table->model()->index(0, 0)).center());
  };
  // The list takes its height from its lines once laid out.
  EXPECT_TRUE(processEventsUntil([&] {
    column->ensureVisible(firstLine().center().x(), firstLine().center().y(), 10, 60);
    return QApplication::widgetAt(firstLineCentre()) == table->viewport();
  }, 10s))
      << "the list is " << table->height() << " points high in a section of " << pane->lines()->height();
  ASSERT_TRUE(clickOn(table->viewport()->mapToGlobal(table->visualRect(table->model()->index(0, 0)).center())));
  ASSERT_TRUE(processEventsUntil([&] { return table->selectionModel()->selectedRows().size() == 1; }));
  ASSERT_TRUE(user({"key", "Return"}));
  ASSERT_TRUE(processEventsUntil([&] { return table->isEditing(); }));
  ASSERT_TRUE(user({"key", "ctrl+a"}));
  ASSERT_TRUE(user({"type", "--delay", "30", typedLine}));
  ASSERT_TRUE(user({"key", "Return"}));
  ASSERT_TRUE(processEventsUntil([&] { return editor->captions()->lines[0].text() == typedLine; }));
  const CaptionLine line = editor->captions()->lines[0];
  EXPECT_TRUE(editor->window()->grab().save(testing::picturePath(QStringLiteral("video-editor-captions.png"))));

  // Export tab › "Save SRT and WebVTT Beside It" › Export…, a typed name and Return.
  ASSERT_TRUE(clickOn(centreOf(editor->tabControl()->segment(int(Editor::Tab::export_)))));
  VideoExportPane* exportPane = editor->editing().exportPane();
  ASSERT_TRUE(processEventsUntil([&] { return exportPane->captionFilesBox()->isVisible(); }));
  ASSERT_TRUE(scrolledIntoView(exportPane->captionFilesBox()));
  ASSERT_TRUE(clickOn(centreOf(exportPane->captionFilesBox())));
  ASSERT_TRUE(processEventsUntil([&] { return editor->edit().captions && editor->edit().captions->writesFiles; }));
  ASSERT_TRUE(clickOn(centreOf(exportPane->exportButton())));
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    dialog = editor->window()->findChild<QFileDialog*>(QStringLiteral("video.export.savePanel"));
    return dialog && dialog->isVisible();
  }));
  const fs::path exported = work / "export.mp4";
  ASSERT_TRUE(user({"key", "ctrl+a"}));
  ASSERT_TRUE(user({"type", "--delay", "20", QString::fromStdString(exported.string())}));
  ASSERT_TRUE(user({"key", "Return"}));
  ASSERT_TRUE(processEventsUntil([&] {
    const VideoExportSheet* sheet = editor->editing().exports().exportSheet();
    return sheet && sheet->isFinished();
  }, 240s));
  EXPECT_TRUE(testing::sideBySide({editor->window()->grab().toImage(),
                                   editor->editing().exports().exportSheet()->grab().toImage()})
                  .save(testing::picturePath(QStringLiteral("video-editor-export.png"))));
  for (const char* name : {"export.mp4", "export.srt", "export.vtt"}) fs::copy_file(work / name, kept / name);

  // FFprobe: the trimmed length within a frame, the picture's size, the kept microphone.
  const auto probed = exporttest::probe(QString::fromStdString(exported.string()));
  const auto* video = exporttest::stream(probed, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_NEAR(exporttest::number(probed["format"], "duration"), end - start, 1.0 / 30 + 0.05);
  EXPECT_EQ((*video)["width"], 640);
  EXPECT_NE(exporttest::stream(probed, "audio"), nullptr);

  // The subtitle files hold the typed line at its time in the trimmed video, and FFmpeg reads them.
  const VideoTimeMap map(editor->edit(), editor->info()->duration);
  const double cueStart = map.outputTime(line.start);
  for (const char* name : {"export.srt", "export.vtt"}) {
    EXPECT_TRUE(fileText(work / name).contains(typedLine)) << name;
    const auto read = exporttest::ffmpeg({"-i", QString::fromStdString((work / name).string()), "-f", "srt", "-"});
    EXPECT_EQ(read.exitCode, 0) << name;
    const QRegularExpression cue(QStringLiteral("(\\d\\d):(\\d\\d):(\\d\\d),(\\d\\d\\d) -->"));
    const auto match = cue.match(read.out);
    ASSERT_TRUE(match.hasMatch()) << read.out.toStdString();
    const double seconds = match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 +
                           match.captured(3).toInt() + match.captured(4).toInt() / 1000.0;
    EXPECT_NEAR(seconds, cueStart, 0.01) << name;
  }

  // Tesseract reads the line burned into the picture during its cue.
  const double during = cueStart + 0.6 * (map.outputTime(line.end) - cueStart);
  EXPECT_GE(speechtest::heardShare(typedLine.split(u' '), wordsReadOnFrame(exported, during, work)), 0.6);

  // The History's entry carries the edit.
  const VideoEdit stored = RecordingLibraryCalls::videoEdit(RecordingServices::library(), id);
  EXPECT_NEAR(stored.start, start, 1e-6);
  ASSERT_TRUE(stored.zooms);
  EXPECT_EQ(stored.zooms->size(), 1u);
  ASSERT_TRUE(stored.captions);
  EXPECT_TRUE(stored.captions->writesFiles);
  editor->window()->close();
  MediaWork::cancelAndJoin();
}

}  // namespace
}  // namespace pictavo
