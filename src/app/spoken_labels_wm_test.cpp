// Spoken labels in the built application, as a user makes one: Alt+Z, a drag, the arrow tool by its key, an
// arrow drawn, a phrase spoken into the microphone (espeak-ng into a private sound server whose default source
// hears it), and Return: the picture on the clipboard carries the phrase beside the arrow, as tesseract reads it.
// Then the image editor of this process, on the same display: an arrow, the phrase, and Ctrl+S saves the label;
// a zoom while a label listens takes its capsule along; a microphone plugged in later turns its microphone on.
// And on a desktop where nothing can listen, an arrow says so.
#include "app/editor_e2e_support.h"
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "app/voice_installation.h"
#include "capture/store/document_test_support.h"
#include "editor/canvas/project_canvas_view.h"
#include "editor/window/editing_canvas.h"
#include "editor/window/editor_scroll_view.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/testing/kept_environment.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/private_sound_server.h"
#include "recording/interface/recording_devices.h"
#include "voice/spoken_label_controller.h"
#include "voice/spoken_label_views.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

// Whether a program records from the sound server now, as the listening microphone does; the remapping
// module's own stream names no application.
bool microphoneOpen() {
  return runTool(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")})
      .output.contains("application.name");
}

// A private sound server whose default microphone hears what plays into its sink (the sink's monitor, remapped
// so that it counts as an input), and a recogniser that expects one of a few phrases, since the free model reads
// synthetic speech badly.
struct SpeakingRoom {
  // A later test's recogniser hears with the free model again.
  const testing::KeptEnvironment keptGrammar{"PICTAVO_TEST_SPEECH_GRAMMAR"};
  testing::PrivateSoundServer pulse{{QStringLiteral("module-remap-source master=test.monitor source_name=microphone")}};
  QTemporaryDir sounds;

  SpeakingRoom() {
    qputenv("PICTAVO_TEST_SPEECH_GRAMMAR",
            "#JSGF V1.0; grammar label; public <label> = go forward ten meters | turn left here | stop;");
  }
  bool ready() {
    return pulse.ready() &&
           runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("microphone")}).ok;
  }
  // `text` made ready to say after 0.7 s of quiet, as a person draws breath, so that the listening hears it
  // whole. Made before the shape is drawn: a loaded machine takes seconds to make it, which a speaker does not.
  bool prepare(const QString& text) {
    const QString voice = sounds.filePath(QStringLiteral("voice.wav"));
    return runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us+klatt"), QStringLiteral("-s"),
                                                 QStringLiteral("150"), QStringLiteral("-w"), voice, text})
               .ok &&
           runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                                              QStringLiteral("-i"), voice, QStringLiteral("-af"), QStringLiteral("adelay=700"),
                                              sounds.filePath(QStringLiteral("spoken.wav"))})
               .ok;
  }
  // Says what was made ready; returns once it has played.
  bool say() { return runTool(QStringLiteral("paplay"), {sounds.filePath(QStringLiteral("spoken.wav"))}).ok; }
};

// What tesseract reads in `picture`, on one line.
QString readText(const QString& picture) {
  const ToolRun read = runTool(QStringLiteral("tesseract"), {picture, QStringLiteral("-")}, 60'000);
  return read.ok ? QString::fromUtf8(read.output).simplified() : QString();
}

TEST(SpokenLabelsWmTest, ASpokenPhraseBecomesTheArrowsLabelInTheCopiedPicture) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  SpeakingRoom room;
  if (!room.pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << room.pulse.log().toStdString();
  ASSERT_TRUE(room.ready());
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  CompressionSettings::setCompressImages(settings, false);

  testing::OtherXClient viewer;
  QImage white(900, 600, QImage::Format_RGB32);
  white.fill(Qt::white);
  const xcb_window_t page = viewer.pictureWindow(QRect(200, 200, 900, 600), white);
  viewer.setClassAndTitle(page, "Viewer", QStringLiteral("Page"));
  viewer.map(page);
  ASSERT_TRUE(eventually([&] { return viewer.framed(page); }));
  // Where the page shows, once the window manager has placed it and it is drawn: the words are then read on
  // white, never on what a page still moving leaves behind.
  QPoint origin;
  ASSERT_TRUE(eventually([&] {
    const auto placed = viewer.rootOrigin(page);
    if (!placed) return false;
    origin = *placed;
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), 900, 600).toImage();
    for (int y = 0; y < shown.height(); y += 25)
      for (int x = 0; x < shown.width(); x += 25)
        if (shown.pixelColor(x, y) != Qt::white) return false;
    return true;
  }));

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  ASSERT_TRUE(pressShortcut(QStringLiteral("alt+z"))) << running.output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << running.output();
  const QRect area(origin + QPoint(50, 50), QSize(800, 500));
  drag(area.topLeft(), area.bottomRight());
  const QPoint tail = area.topLeft() + QPoint(120, 380), head = area.topLeft() + QPoint(300, 260);
  // The label shows beside the arrow once the words are in: only then is Return sure to carry it (an export
  // waits for a label at most three seconds, which a loaded machine can take to transcribe).
  QTemporaryDir folder;
  const QString screen = folder.filePath(QStringLiteral("screen.png"));
  const auto labelShown = [&] {
    QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(screen);
    return readText(screen).contains(QStringLiteral("go forward ten meters"), Qt::CaseInsensitive);
  };
  // The arrow's end starts the listening (the microphone opens) and quiet after the phrase ends it.
  ASSERT_TRUE(room.prepare(QStringLiteral("go forward ten meters")));
  pressKeys(QStringLiteral("a"));
  drag(tail, head);
  ASSERT_TRUE(eventually(microphoneOpen, std::chrono::seconds(15))) << running.output();
  ASSERT_TRUE(room.say());
  eventually([] { return !microphoneOpen(); }, std::chrono::seconds(20));
  const bool shown = eventually(labelShown, std::chrono::seconds(30));
  ASSERT_TRUE(shown) << running.output() << readText(screen).toStdString();
  pressKeys(QStringLiteral("Return"));

  const QString copied = folder.filePath(QStringLiteral("copied.png"));
  ASSERT_TRUE(eventually([&] {
    const ToolRun png = runTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                          QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")});
    QImage image;
    return png.ok && image.loadFromData(png.output, "PNG") && image.save(copied);
  }, std::chrono::seconds(30))) << running.output();
  const QString read = readText(copied);
  EXPECT_TRUE(read.contains(QStringLiteral("go forward ten meters"), Qt::CaseInsensitive))
      << read.toStdString() << running.output();
}

// Runs a tool such as xdotool while this process goes on answering its windows; true when it succeeded.
bool serving(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A white capture filed and opened in this process's image editor, once the sound server's devices are
// listed as the application lists them at start. Call under ASSERT_NO_FATAL_FAILURE.
void openWhiteCapture(ProjectEditorController*& editor, CaptureDocument& document) {
  using namespace std::chrono_literals;
  installVoice();
  bool listed = false;
  RecordingDevices::refresh([&](const RecordingDevices::Snapshot&) { listed = true; });
  ASSERT_TRUE(processEventsUntil([&] { return listed; }, 30s));
  QImage white(800, 500, QImage::Format_ARGB32);
  white.fill(Qt::white);
  document = testsupport::documentWith(white.size(), QSizeF(white.size()));
  document.basePNG = testsupport::pngBytes(white);
  ASSERT_NO_FATAL_FAILURE(openFiledInEditor(document, editor));
  auto& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  ASSERT_TRUE(processEventsUntil([&] { return canvas.hasFocus(); }, 10s));
}

// The same, once the recogniser on this computer is ready: without a relay a shape is listened to only then.
void openWhiteCaptureToListen(ProjectEditorController*& editor, CaptureDocument& document) {
  using namespace std::chrono_literals;
  ASSERT_NO_FATAL_FAILURE(openWhiteCapture(editor, document));
  LocalSpeechSource* local = SpokenLabelController::liveServices().local;
  ASSERT_TRUE(processEventsUntil([&] { return local && local->isReady(); }, 30s));
}

// The arrow tool by its key and an arrow dragged from `from` to `to` (canvas widget points), as a hand does.
// Call under ASSERT_NO_FATAL_FAILURE.
void drawArrow(ProjectCanvasView& canvas, QPoint from, QPoint to) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(serving(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")}));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.tool() == AnnotationTool::arrow; }, 10s));
  const std::size_t before = canvas.document().annotations.size();
  from = canvas.mapToGlobal(from);
  to = canvas.mapToGlobal(to);
  QStringList steps{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()), QString::number(from.y()),
                    QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int i = 1; i <= 8; ++i) {
    const QPoint at = from + (to - from) * i / 8;
    steps << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(at.x()) << QString::number(at.y());
  }
  steps << QStringLiteral("mouseup") << QStringLiteral("1");
  ASSERT_TRUE(serving(QStringLiteral("xdotool"), steps));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.document().annotations.size() == before + 1; }, 10s));
}

TEST(SpokenLabelsWmTest, TheImageEditorSavesTheSpokenLabelWithTheArrow) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  using namespace std::chrono_literals;
  SpeakingRoom room;
  if (!room.pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << room.pulse.log().toStdString();
  ASSERT_TRUE(room.ready());
  ProjectEditorController* editor = nullptr;
  CaptureDocument document;
  ASSERT_NO_FATAL_FAILURE(openWhiteCaptureToListen(editor, document));
  auto& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  ASSERT_TRUE(room.prepare(QStringLiteral("go forward ten meters")));

  ASSERT_NO_FATAL_FAILURE(drawArrow(canvas, QPoint(120, 380), QPoint(320, 250)));
  ASSERT_TRUE(processEventsUntil(microphoneOpen, 20s));
  // The microphone's audio waits in the event queue meanwhile; the listening counts audio time, not wall time.
  ASSERT_TRUE(room.say());
  ASSERT_TRUE(processEventsUntil([] { return !microphoneOpen(); }, 20s));
  ASSERT_TRUE(serving(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  ASSERT_TRUE(processEventsUntil([&] { return editor->views().statusLabel->text() == QStringLiteral("Saved"); }, 30s));

  const auto saved = CaptureStore::shared().document(document.id);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->annotations.size(), 2u);
  EXPECT_EQ(saved->annotations[1].tool, AnnotationTool::text);
  EXPECT_EQ(saved->annotations[1].text, QStringLiteral("go forward ten meters"));
  const QString read = readText(QString::fromStdString(CaptureStore::shared().imageURL(document.id).string()));
  EXPECT_TRUE(read.contains(QStringLiteral("go forward ten meters"), Qt::CaseInsensitive)) << read.toStdString();
}

// Zooming in while a label listens: its capsule goes along with the arrow and stays where it can be seen.
TEST(SpokenLabelsWmTest, ZoomingInWhileALabelListensKeepsTheCapsuleBesideTheArrowAndInSight) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  using namespace std::chrono_literals;
  SpeakingRoom room;
  if (!room.pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << room.pulse.log().toStdString();
  ASSERT_TRUE(room.ready());
  ProjectEditorController* editor = nullptr;
  CaptureDocument document;
  ASSERT_NO_FATAL_FAILURE(openWhiteCaptureToListen(editor, document));
  auto& canvas = static_cast<EditingCanvas&>(editor->canvas()).canvas();
  // A steady tone counts as speech, so the listening lasts while the editor is zoomed.
  ASSERT_TRUE(room.pulse.startTone());

  ASSERT_NO_FATAL_FAILURE(drawArrow(canvas, QPoint(500, 300), QPoint(620, 200)));
  ASSERT_TRUE(processEventsUntil(microphoneOpen, 20s));
  const auto capsule = [&]() -> QWidget* {
    for (auto* view : editor->window()->findChildren<QWidget*>(QStringLiteral("spokenLabels.capsule")))
      if (view->isVisible()) return view;
    return nullptr;
  };
  ASSERT_TRUE(processEventsUntil([&] { return capsule() != nullptr; }, 10s));
  // Ctrl and three notches of the wheel over the arrow, as a hand zooms in.
  const double magnification = canvas.magnification();
  const QPoint over = canvas.mapToGlobal(QPoint(560, 250));
  ASSERT_TRUE(serving(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(over.x()),
                       QString::number(over.y()), QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                       QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("--delay"), QStringLiteral("80"),
                       QStringLiteral("4"), QStringLiteral("keyup"), QStringLiteral("ctrl")}));
  ASSERT_TRUE(processEventsUntil([&] { return canvas.magnification() > magnification; }, 10s));

  // Where a user sees the arrow and the capsule, in screen points.
  const AnnotationItem arrow = canvas.document().annotations.at(0);
  const auto arrowShown = [&] {
    return canvas.widgetRect(canvas.imageToView(arrow.bounds())).translated(canvas.mapToGlobal(QPointF(0, 0)));
  };
  const auto capsuleShown = [&] {
    QWidget* view = capsule();
    return view ? QRectF(view->rect()).translated(view->mapToGlobal(QPointF(0, 0))) : QRectF();
  };
  const QRectF visible = QRectF(editor->views().scroll->viewport()->rect())
                             .translated(editor->views().scroll->viewport()->mapToGlobal(QPointF(0, 0)));
  const auto beside = [&] {
    const QRectF shown = capsuleShown();
    return !shown.isEmpty() && visible.adjusted(-1, -1, 1, 1).contains(shown) &&
           arrowShown().adjusted(-80, -80, 80, 80).intersects(shown);
  };
  EXPECT_TRUE(processEventsUntil(beside, 10s))
      << "arrow " << arrowShown().x() << "," << arrowShown().y() << " capsule " << capsuleShown().x() << ","
      << capsuleShown().y() << " " << capsuleShown().width() << "x" << capsuleShown().height();
  EXPECT_TRUE(microphoneOpen()) << "still listening";
  const QString path = testing::picturePath(QStringLiteral("spoken-labels-editor-zoomed.png"));
  ASSERT_TRUE(editor->window()->grab().save(path)) << path.toStdString();
  room.pulse.stopTone();
}

// With no microphone in the sound server the editor's microphone says so; one plugged in later counts once
// the editor is active again, without a restart.
TEST(SpokenLabelsWmTest, AMicrophoneAddedLaterTurnsTheEditorsMicrophoneOnOnceTheWindowIsActive) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  using namespace std::chrono_literals;
  testing::PrivateSoundServer pulse;
  if (!pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << pulse.log().toStdString();
  ProjectEditorController* editor = nullptr;
  CaptureDocument document;
  ASSERT_NO_FATAL_FAILURE(openWhiteCapture(editor, document));
  // The toggle is found by its button, the one with a name a screen reader can find.
  auto* button = editor->window()->findChild<QAbstractButton*>(QStringLiteral("spokenLabels.toggle"));
  ASSERT_TRUE(button);
  auto* toggle = static_cast<SpokenLabelToggle*>(button->parentWidget());
  ASSERT_TRUE(toggle->isVisible());
  EXPECT_TRUE(toggle->dot()->isVisible()) << "the warning dot";
  EXPECT_EQ(toggle->button()->accessibleDescription(), QStringLiteral("Off"));
  const QString path = testing::picturePath(QStringLiteral("spoken-labels-editor-no-microphone.png"));
  EXPECT_TRUE(editor->window()->grab().save(path)) << path.toStdString();

  // Another program in front, a microphone plugged in meanwhile, and the editor brought back.
  testing::OtherXClient other;
  QImage grey(300, 200, QImage::Format_RGB32);
  grey.fill(Qt::gray);
  const xcb_window_t front = other.pictureWindow(QRect(100, 100, 300, 200), grey);
  other.setClassAndTitle(front, "Other", QStringLiteral("Other"));
  other.map(front);
  ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 20s));
  ASSERT_TRUE(runTool(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                               QStringLiteral("source_name=microphone")})
                  .ok);
  ASSERT_TRUE(serving(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QString::number(editor->window()->winId())}));
  EXPECT_TRUE(processEventsUntil([&] { return toggle->button()->accessibleDescription() == QStringLiteral("On"); }, 30s))
      << "active " << (QGuiApplication::applicationState() == Qt::ApplicationActive) << ", microphones listed "
      << (RecordingDevices::snapshot() ? int(RecordingDevices::snapshot()->microphones.size()) : -1);
  EXPECT_FALSE(toggle->dot()->isVisible());
}

// On a Japanese desktop without a relay, neither way can listen: an arrow shows the note saying so, and the log
// tells why, instead of nothing happening at all.
TEST(SpokenLabelsWmTest, WithNoWayToListenAnArrowSaysSpokenLabelsAreUnavailable) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  SpeakingRoom room;
  if (!room.pulse.ready()) GTEST_SKIP() << "pulseaudio could not start here: " << room.pulse.log().toStdString();
  ASSERT_TRUE(room.ready());
  const QByteArray language = qgetenv("LANGUAGE"), lang = qgetenv("LANG");
  qputenv("LANGUAGE", "ja");
  qputenv("LANG", "ja_JP.UTF-8");
  RunningApplication running;
  const bool started = running.start();
  qputenv("LANGUAGE", language);
  qputenv("LANG", lang);
  ASSERT_TRUE(started) << running.output();
  // The area capture as a desktop's own binding starts it: the running copy takes it over its socket, which
  // answers from the start, unlike the key grabs that come a little later.
  QProcess shortcut;
  shortcut.start(builtApplication(), {QStringLiteral("--shortcut"), QStringLiteral("captureArea")});
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << running.output();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect area(screen.topLeft() + QPoint(200, 200), QSize(800, 500));
  drag(area.topLeft(), area.bottomRight());
  pressKeys(QStringLiteral("a"));
  drag(area.topLeft() + QPoint(120, 380), area.topLeft() + QPoint(300, 260));
  ASSERT_TRUE(eventually([&] { return running.output().contains("A shape can't listen: no voice relay is set"); },
                         std::chrono::seconds(30)))
      << running.output();
  EXPECT_TRUE(running.output().contains("no installed speech model serves any of the languages")) << running.output();
  EXPECT_FALSE(microphoneOpen());
}

}  // namespace
}  // namespace pictavo
