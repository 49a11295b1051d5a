// Recording steps with the built `Pictavo` as a user does: another program shows a "Save" button and a text
// field; the tray's Record Steps, clicks on both through XTest and Stop & Edit in the capsule make a guide of
// two steps titled from the accessibility bus, each picture cropped to that program's window with its marker
// where the click fell; in the editor a deleted step comes back with Ctrl+Z from its picture, and the Export
// button writes a PDF through the save panel and has the file manager show it; the guide also exports as a PDF
// and a Markdown folder that other readers accept; quitting from the tray during an export waits for its file.
#include "app/recording_e2e_support.h"
#include "capture/overlay/hud/rec_pill_button.h"
#include "guides/editor/tutorial_editor_window.h"
#include "guides/editor/tutorial_export_sheet.h"
#include "guides/editor/tutorial_step_canvas.h"
#include "guides/recorder/step_recorder_hud.h"
#include "guides/tutorial_export.h"
#include "guides/tutorial_library.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/stand_in_file_manager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

namespace pictavo {
namespace {
// Its own namespace: the display tests are built as one unit.
namespace step_recorder_e2e {

using namespace testsupport;
using namespace std::chrono_literals;

// A visible window whose name matches the regular expression, as another program finds it.
bool windowMatching(const QString& pattern) {
  return !visibleWindows({QStringLiteral("--name"), pattern}).isEmpty();
}

class StepRecorderWmTest : public ::testing::Test {
 protected:
  // The bus goes last, with the fixture.
  void TearDown() override { endProcess(host_); }

  PrivateSessionBus bus_;
  QProcess host_;
};

TEST_F(StepRecorderWmTest, TwoClicksBecomeATitledGuideThatExports) {
  const QString hostPath = testing::picturePath(QStringLiteral("src/guides/recorder/pictavo_step_element_host"));
  ASSERT_TRUE(QFileInfo(hostPath).isExecutable()) << "the other program is not built";
  const QString bus = bus_.start();
  ASSERT_FALSE(bus.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());
  std::filesystem::remove_all(TutorialLibrary::directory());

  // While this pipe exists, an export waits for the test to write to it: the quit below comes during one.
  const std::filesystem::path hold = std::filesystem::path(qgetenv("TMPDIR").toStdString()) / "guide-export-hold";
  std::filesystem::remove(hold);
  qputenv("PICTAVO_TEST_HOLD_GUIDE_EXPORT", QByteArray::fromStdString(hold.string()));

  TrayHost tray;
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
  environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
  host_.setProcessEnvironment(environment);
  host_.start(hostPath, {});
  ASSERT_TRUE(host_.waitForStarted(10'000));
  QPoint save, field;
  qint64 hostPid = 0;
  ASSERT_TRUE(eventually([&] {
    host_.waitForReadyRead(100);
    while (host_.canReadLine()) {
      const QStringList words = QString::fromUtf8(host_.readLine()).trimmed().split(u' ');
      if (words.size() == 3 && words[0] == QLatin1String("save")) save = QPoint(words[1].toInt(), words[2].toInt());
      if (words.size() == 3 && words[0] == QLatin1String("field")) field = QPoint(words[1].toInt(), words[2].toInt());
      if (words.size() == 2 && words[0] == QLatin1String("ready")) hostPid = words[1].toLongLong();
    }
    return hostPid != 0;
  }, 30s));

  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.recordSteps"))) << output();
  ASSERT_TRUE(eventually([] { return windowMatching(QStringLiteral("^Recording controls$")); }, 30s)) << output();
  click(save);
  ASSERT_TRUE(eventually([] { return windowMatching(QStringLiteral("^Step 1 · ")); }, 30s)) << output();
  click(field);
  // Within the first click's ripple, which lets it through.
  ASSERT_TRUE(eventually([] { return windowMatching(QStringLiteral("^Step 2 · ")); }, 30s)) << output();

  // Stop & Edit stands before the trash button at the right end of the capsule's body, inside its shadow's room.
  const QMargins room = StepRecorderHUD::capsuleShadowMargins;
  std::optional<ShownWindow> capsule;
  ASSERT_TRUE(eventually([&] {
    return (capsule = windowWhere(running.pid(), [&](const QRect& r) {
              return r.height() == StepRecorderHUD::capsuleHeight + room.top() + room.bottom() && r.top() < 80;
            })).has_value();
  }, 10s));
  const QRect body = capsule->frame.marginsRemoved(room);
  const RecPillButton finish(QStringLiteral("Stop & Edit"), RecPillButton::Kind::primary, QStringLiteral("stop.fill"), 32);
  click(QPoint(body.right() - 6 - 30 - 4 - finish.sizeHint().width() / 2, body.center().y()));

  // The editor opens on the saved guide.
  std::vector<TutorialSummary> guides;
  ASSERT_TRUE(eventually([&] { return (guides = TutorialLibrary::summaries(TutorialLibrary::directory())).size() == 1; },
                         30s)) << output();
  ASSERT_TRUE(eventually([&] { return windowMatching(QStringLiteral("^") + guides[0].title); }, 30s)) << output();
  const auto guide = TutorialLibrary::load(guides[0].id, TutorialLibrary::directory());
  ASSERT_TRUE(guide) << guide.error().message().toStdString();
  ASSERT_EQ(guide->steps.size(), 2u);
  EXPECT_EQ(guide->steps[0].title, QStringLiteral("Click “Save”"));
  EXPECT_EQ(guide->steps[1].title, QStringLiteral("Click “Search”")) << "the field by its placeholder, not its text";
  for (const TutorialStep& step : guide->steps) {
    EXPECT_TRUE(step.appName.has_value());
    // The other program's window, not the screen.
    EXPECT_LT(step.logicalSize.width(), 500);
    EXPECT_LT(step.logicalSize.height(), 300);
    EXPECT_TRUE(QRectF(QPointF(), step.logicalSize).contains(step.clickPoint));
    // The application's own ripple, drawn in the marker's red around the click, is left out of the picture.
    const QImage picture = QImage::fromData(step.imagePNG).convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QColor pixel = picture.pixelColor(x, y);
        red += pixel.red() > 180 && pixel.green() < 110 && pixel.blue() < 110;
      }
    EXPECT_EQ(red, 0);
  }
  // The markers lie as far apart as the clicks did (the picture's y runs up).
  EXPECT_EQ(guide->steps[1].clickPoint - guide->steps[0].clickPoint, QPointF(field.x() - save.x(), save.y() - field.y()));

  // In the editor, Delete in the step list removes the second step; Ctrl+Z with the picture focused (where a
  // click on it leaves the focus) brings it back. Where the row and the picture are comes from the same
  // window built here, unshown, at the editor's size.
  std::optional<ShownWindow> editorWindow;
  ASSERT_TRUE(eventually([&] {
    return (editorWindow = windowWhere(running.pid(), [](const QRect& r) { return r.width() >= 900 && r.height() >= 580; }))
        .has_value();
  }, 10s));
  // The window built here goes with the test, closed as a user closes it (its changes written first); the
  // editor's windows show on the screen again. Left open, it outlived the application object.
  struct Built {
    std::function<void(QWidget*)> show;
    QUuid id;
    ~Built() {
      if (TutorialEditorWindow* window = TutorialEditorWindow::editor(id)) window->close();
      processEventsUntil([this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !TutorialEditorWindow::editor(id);
      }, 30s);
      TutorialEditorWindow::hooks().showWindow = std::move(show);
    }
  } built{std::exchange(TutorialEditorWindow::hooks().showWindow,
                        [](QWidget* window) {
                          window->setAttribute(Qt::WA_DontShowOnScreen);
                          window->show();
                        }),
          guide->id};
  TutorialEditorWindow* layout = TutorialEditorWindow::open(*guide);
  layout->resize(editorWindow->frame.size());
  QCoreApplication::processEvents();
  auto* list = layout->findChild<QListWidget*>(QStringLiteral("tutorial.steps"));
  const QPoint row = editorWindow->frame.topLeft() +
                     list->viewport()->mapTo(layout, list->visualItemRect(list->item(1)).center());
  const QPoint picture = editorWindow->frame.topLeft() + layout->canvas()->mapTo(layout, layout->canvas()->rect().center());
  const auto savedSteps = [&] {
    const auto saved = TutorialLibrary::load(guides[0].id, TutorialLibrary::directory());
    return saved ? int(saved->steps.size()) : -1;
  };
  click(row);
  pressKeys(QStringLiteral("Delete"));
  ASSERT_TRUE(eventually([&] { return savedSteps() == 1; }, 30s)) << output();
  click(picture);
  pressKeys(QStringLiteral("ctrl+z"));
  ASSERT_TRUE(eventually([&] { return savedSteps() == 2; }, 30s)) << "Ctrl+Z with the picture focused" << output();

  // The first row dragged onto the lower edge of the second moves its step below it.
  const auto rowPoint = [&](int index, int fromBottom) {
    const QRect rect = list->visualItemRect(list->item(index));
    const QPoint inList = fromBottom ? QPoint(rect.center().x(), rect.bottom() - fromBottom) : rect.center();
    return editorWindow->frame.topLeft() + list->viewport()->mapTo(layout, inList);
  };
  drag(rowPoint(0, 0), rowPoint(1, 3));
  const auto savedFirstTitle = [&] {
    const auto saved = TutorialLibrary::load(guides[0].id, TutorialLibrary::directory());
    return saved && !saved->steps.empty() ? saved->steps[0].title : QString();
  };
  ASSERT_TRUE(eventually([&] { return savedFirstTitle() == QStringLiteral("Click “Search”"); }, 30s))
      << "the first row dragged below the second" << output();

  // Exported through its button as a user does: the sheet's Export PDF…, the save panel answered by typing a
  // path; a file manager on the session bus is then asked to show the file.
  testing::StandInFileManager fileManager;
  ASSERT_TRUE(fileManager.serveOn(bus));
  auto* exportButton = layout->findChild<QWidget*>(QStringLiteral("tutorial.export"));
  TutorialExportSheet sheet(*guide);
  sheet.setAttribute(Qt::WA_DontShowOnScreen);
  sheet.adjustSize();
  sheet.show();
  QCoreApplication::processEvents();
  // Clicks at places of the editor window's own coordinates; the sheet opens below the button, right-aligned.
  const auto clickInEditor = [&](QPoint at) {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), editorWindow->id, QString::number(at.x()),
             QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
  };
  const QPoint sheetAt = exportButton->mapTo(layout, QPoint(exportButton->width() - sheet.width(), exportButton->height() + 4));
  clickInEditor(exportButton->mapTo(layout, exportButton->rect().center()));
  ASSERT_TRUE(eventually([&] {
    return windowWhere(running.pid(), [&](const QRect& r) { return r.size() == sheet.size(); }).has_value();
  }, 30s)) << "the export sheet" << output();
  auto* confirm = sheet.findChild<QWidget*>(QStringLiteral("tutorial.export.confirm"));
  clickInEditor(sheetAt + confirm->mapTo(&sheet, confirm->rect().center()));
  ASSERT_TRUE(eventually([] { return windowMatching(QStringLiteral("^Save")); }, 30s)) << output();
  const std::filesystem::path exported =
      std::filesystem::path(qgetenv("TMPDIR").toStdString()) / "guide-by-button.pdf";
  std::filesystem::remove(exported);
  pressKeys(QStringLiteral("ctrl+a"));
  xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QString::fromStdString(exported.string())});
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(processEventsUntil([&] { return !fileManager.shown.isEmpty(); }, 60s)) << output();
  EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(exported.string())).toString(QUrl::FullyEncoded)});
  EXPECT_TRUE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QString::fromStdString(exported.string())}).ok);

  const std::filesystem::path exports = std::filesystem::path(qgetenv("TMPDIR").toStdString()) / "guide-exports";
  std::filesystem::create_directories(exports);
  const TutorialExportOptions options;
  ASSERT_TRUE(TutorialExport::pdf(*guide, exports / "guide.pdf", options));
  const QString pdf = QString::fromStdString((exports / "guide.pdf").string());
  EXPECT_TRUE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).ok);
  const ToolRun text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  EXPECT_TRUE(QString::fromUtf8(text.output).contains(QStringLiteral("Click “Save”"))) << text.output.toStdString();
  ASSERT_TRUE(TutorialExport::markdown(*guide, exports / "guide", options));
  const ToolRun readme = runTool(QStringLiteral("cmark"), {QString::fromStdString((exports / "guide" / "README.md").string())});
  EXPECT_TRUE(QString::fromUtf8(readme.output).contains(QStringLiteral("Click “Search”"))) << readme.output.toStdString();
  EXPECT_TRUE(std::filesystem::exists(exports / "guide" / "images" / "step-002.png"));

  // Quitting from the tray while an export runs waits for it: the file is whole, the file manager is asked to
  // show it, and only then does the application end.
  ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
  const std::filesystem::path held = std::filesystem::path(qgetenv("TMPDIR").toStdString()) / "guide-while-quitting.pdf";
  std::filesystem::remove(held);
  clickInEditor(exportButton->mapTo(layout, exportButton->rect().center()));
  ASSERT_TRUE(eventually([&] {
    return windowWhere(running.pid(), [&](const QRect& r) { return r.size() == sheet.size(); }).has_value();
  }, 30s)) << "the export sheet" << output();
  clickInEditor(sheetAt + confirm->mapTo(&sheet, confirm->rect().center()));
  ASSERT_TRUE(eventually([] { return windowMatching(QStringLiteral("^Save")); }, 30s)) << output();
  pressKeys(QStringLiteral("ctrl+a"));
  xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QString::fromStdString(held.string())});
  pressKeys(QStringLiteral("Return"));
  // The export has begun once it waits at the other end of the pipe; closing this end lets it go on.
  struct Release {
    int end = -1;
    ~Release() { close(); }
    void close() {
      if (end >= 0) ::close(std::exchange(end, -1));
    }
  } release;
  ASSERT_TRUE(eventually([&] { return (release.end = ::open(hold.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 60s))
      << output();
  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("statusMenu.quit"))) << output();
  const bool waits = eventually([&] { return output().find("quitting waits for") != std::string::npos; }, 60s);
  EXPECT_TRUE(running.isRunning());
  EXPECT_FALSE(std::filesystem::exists(held));
  release.close();
  ASSERT_TRUE(waits) << output();
  ASSERT_TRUE(processEventsUntil([&] { return fileManager.shown.size() == 2; }, 60s)) << output();
  EXPECT_EQ(fileManager.shown.back(), QUrl::fromLocalFile(QString::fromStdString(held.string())).toString(QUrl::FullyEncoded));
  EXPECT_TRUE(running.exitsCleanly(60'000)) << output();
  // A library the application misuses says so only in its log.
  EXPECT_EQ(output().find("-CRITICAL"), std::string::npos) << output();
  EXPECT_TRUE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QString::fromStdString(held.string())}).ok);
  std::filesystem::remove(hold);
}

}  // namespace step_recorder_e2e
}  // namespace
}  // namespace pictavo
