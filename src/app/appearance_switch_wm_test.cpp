// The desktop turns dark while every kind of window and menu is open: each is painted dark on the screen after the
// switch, as the desktop's own settings file tells it, the menus and tool tips opened by the real press and hover.
#include "app/interface_services.h"
#include "app/recording_e2e_support.h"
#include "app/status_bar_controller.h"
#include "app/test_pictures.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "capture/store/capture_store.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editor_window.h"
#include "editor/window/project_editor_controller.h"
#include "guides/editor/tutorial_editor_window.h"
#include "mainwindow/main_window_controller.h"
#include "guides/guide_test_support.h"
#include "foundation/theme/desktop_appearance.h"
#include "pins/pin_manager.h"
#include "pins/pin_panel.h"
#include "platform/paths/app_paths.h"
#include "pins/pin_window_controller.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "recognition/window/ocr_window_controller.h"
#include "settings/settings_window_controller.h"
#include "video/editor/video_editor_window_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <filesystem>
#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using testsupport::click;
using testsupport::movePointer;
using testsupport::TrayHost;
using testsupport::xdotool;

// What the screen shows of `frame`.
QImage screenShows(const QRect& frame) {
  return QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
}

// The lightness most of a picture has (its median, 0 to 255): a light window is over 200, a dark one far under
// 128 even with a light picture in it.
int usualLightness(const QImage& picture) {
  std::vector<int> seen;
  for (int y = 0; y < picture.height(); y += 3)
    for (int x = 0; x < picture.width(); x += 3) seen.push_back(QColor(picture.pixel(x, y)).lightness());
  if (seen.empty()) return 255;
  std::nth_element(seen.begin(), seen.begin() + seen.size() / 2, seen.end());
  return seen[seen.size() / 2];
}

// The desktop's GTK settings, as a user's theme switch writes them.
void writeDesktopTheme(bool dark) {
  const fs::path file = DesktopAppearance::configHome() / "gtk-3.0" / "settings.ini";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "[Settings]\ngtk-application-prefer-dark-theme=" << (dark ? 1 : 0) << "\n";
}

// Where the tray shows this process's icon, as another program finds it, once two reads agree: the tray lays its
// icons out again as one joins.
std::optional<QPoint> iconInTray() {
  std::optional<QRect> last;
  std::optional<QPoint> centre;
  processEventsUntil(
      [&] {
        const auto icon = testsupport::windowWhere(
            QCoreApplication::applicationPid(), [](const QRect& r) { return r.width() <= 64 && r.height() <= 64 && r.top() < 64; });
        if (icon && last == icon->frame) centre = icon->frame.center();
        last = icon ? std::optional(icon->frame) : std::nullopt;
        return centre.has_value();
      },
      std::chrono::seconds(20));
  return centre;
}

QMenu* shownMenu() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) return menu;
  return nullptr;
}

QWidget* shownToolTip() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
  return nullptr;
}

// A popup shows on the screen as it draws itself: read from the screen before, it would be what lies under it.
bool onScreenAsDrawn(QWidget* popup) {
  if (!popup || !popup->isVisible()) return false;
  const QImage drawn = popup->grab().toImage().scaled(popup->size());
  const QImage shown = screenShows(popup->geometry());
  if (shown.size() != drawn.size()) return false;
  for (int y = 2; y < drawn.height(); y += std::max(1, drawn.height() / 6))
    for (int x = 2; x < drawn.width(); x += std::max(1, drawn.width() / 6)) {
      const QColor a(drawn.pixel(x, y)), b(shown.pixel(x, y));
      if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24) return false;
    }
  return true;
}

// A short movie filed as a recording, for the video editor.
QUuid filedTake() {
  const fs::path movie = AppPaths::caches() / "switch-take.mp4";
  fs::create_directories(movie.parent_path());
  const int made = QProcess::execute(QStringLiteral("ffmpeg"),
                                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=2",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p", QString::fromStdString(movie.string())});
  EXPECT_EQ(made, 0);
  const auto filed = CaptureStore::shared().addRecording({.fileURL = movie, .duration = 2, .pixelSize = {320, 180}},
                                                         QStringLiteral("Take"), std::nullopt);
  return filed ? filed->id : QUuid();
}

// With and without a compositing manager: translucent popups take another road to the screen with one.
class AppearanceSwitchWmTest : public ::testing::TestWithParam<bool> {};

TEST_P(AppearanceSwitchWmTest, EveryWindowMenuAndToolTipTurnsDarkWhenTheDesktopDoes) {
  std::optional<testsupport::CompositingManager> compositor;
  if (GetParam()) {
    compositor.emplace();
    ASSERT_TRUE(processEventsUntil([&] { return compositor->ready(); }, std::chrono::seconds(20)));
  }
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  const auto lightAgain = qScopeGuard([] { writeDesktopTheme(false); });
  writeDesktopTheme(false);
  installInterfaceServices();
  ASSERT_TRUE(processEventsUntil([] { return !SystemAppearance::current().dark; }));
  TrayHost tray;
  ASSERT_TRUE(processEventsUntil([&] { return tray.ready() && QSystemTrayIcon::isSystemTrayAvailable(); },
                                 std::chrono::seconds(20)));
  StatusBarController& status = StatusBarController::shared();
  status.install([] {});
  const auto hideIcon = qScopeGuard([&] { status.statusItem()->hide(); });
  // The tray menu opened and closed once in the light, as a user does before the evening comes.
  const std::optional<QPoint> icon = iconInTray();
  ASSERT_TRUE(icon);
  click(*icon);
  ASSERT_TRUE(processEventsUntil([&] { return onScreenAsDrawn(status.menu()); },
                                 std::chrono::seconds(10)));
  ASSERT_GT(usualLightness(screenShows(status.menu()->frameGeometry())), 200);
  testsupport::pressKeys(QStringLiteral("Escape"));
  ASSERT_TRUE(processEventsUntil([&] { return !status.menu()->isVisible(); }));

  // Each window the user can have open, opened while the desktop is light.
  struct Shown {
    const char* name;
    QWidget* window;
  };
  std::vector<Shown> shown;
  MainWindowController::shared().show(MainPage::library);
  shown.push_back({"history", MainWindowController::shared().window()});
  SettingsWindowController::shared().show(SettingsSection::general);
  shown.push_back({"settings", SettingsWindowController::shared().window()});

  const QUuid take = filedTake();
  ASSERT_FALSE(take.isNull());
  VideoEditorWindowController* video = VideoEditorWindowController::open(take);
  ASSERT_NE(video, nullptr);
  shown.push_back({"video-editor", video->window()});

  OCRWindowController ocr(AppSettings::shared(), [](const QImage&, const RecognitionLanguages&, RecognitionCancellation&) {
    return Recognized<CaptureRecognitionResult>(CaptureRecognitionResult::empty());
  });
  QImage page(480, 200, QImage::Format_RGB32);
  page.fill(Qt::white);
  ocr.show(page, QStringLiteral("Page"));
  shown.push_back({"recognized-text", ocr.window()});

  TutorialEditorWindow* guide = TutorialEditorWindow::open(guidetest::guide(QStringLiteral("Guide"), 2), true);
  ASSERT_NE(guide, nullptr);
  shown.push_back({"guide-editor", guide});

  ProjectEditorController* editor = ProjectEditorController::openUnsaved(testsupport::releaseNotesDocument());
  editor->selectTab(EditorInspectorTab::info);
  shown.push_back({"image-editor-info", editor->window()});

  QImage pinned(240, 160, QImage::Format_RGB32);
  pinned.fill(QColor(30, 30, 30));
  PinWindowController* pin = PinManager::shared().pin(pinned, QSizeF(240, 160), QUuid::createUuid(), QRectF(60, 500, 240, 160));
  const auto closeAll = qScopeGuard([&] {
    PinManager::shared().closeAll();
    editor->window()->closeNow();
    guide->close();
    video->window()->close();
    ocr.window()->close();
    SettingsWindowController::shared().window()->close();
    MainWindowController::shared().window()->close();
  });
  for (const Shown& window : shown)
    ASSERT_TRUE(processEventsUntil([&] { return window.window->isVisible(); }, std::chrono::seconds(20))) << window.name;
  processEventsUntil([] { return false; }, std::chrono::milliseconds(500));

  writeDesktopTheme(true);
  ASSERT_TRUE(processEventsUntil([] { return SystemAppearance::current().dark; }, std::chrono::seconds(10)));

  std::vector<QImage> shots;
  const auto darkOnScreen = [&](const char* name, const QRect& frame) {
    QImage shot;
    const bool dark = processEventsUntil([&] { return usualLightness(shot = screenShows(frame)) < 128; });
    shots.push_back(shot.scaledToHeight(std::min(shot.height(), 360)));
    EXPECT_TRUE(dark) << name << " is painted at lightness " << usualLightness(shot);
  };
  for (const Shown& window : shown) {
    window.window->raise();
    window.window->activateWindow();
    processEventsUntil([&] { return window.window->isActiveWindow(); });
    darkOnScreen(window.name, window.window->frameGeometry());
  }
  // The image editor's title field, the one field of the Info tab.
  editor->window()->raise();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  const auto* title = editor->window()->findChild<QLineEdit*>(QStringLiteral("editor.info.title"));
  ASSERT_NE(title, nullptr);
  darkOnScreen("the Info tab's title field", QRect(title->mapToGlobal(QPoint()), title->size()));

  // A tool tip of History, hovered as a hand does.
  QWidget* history = MainWindowController::shared().window();
  // Qt shows tool tips in the active window only.
  history->raise();
  history->activateWindow();
  ASSERT_TRUE(processEventsUntil([&] { return history->isActiveWindow(); }));
  QWidget* tipped = nullptr;
  for (QWidget* widget : history->findChildren<QAbstractButton*>())
    if (widget->isVisible() && !widget->toolTip().isEmpty() && widget->width() >= 16) tipped = widget;
  ASSERT_NE(tipped, nullptr);
  SCOPED_TRACE(tipped->objectName().toStdString());
  movePointer(tipped->mapToGlobal(tipped->rect().center()) + QPoint(1, 0));
  movePointer(tipped->mapToGlobal(tipped->rect().center()));
  ASSERT_TRUE(processEventsUntil([&] { return onScreenAsDrawn(shownToolTip()); },
                                 std::chrono::seconds(10)));
  const QRect tip = shownToolTip()->geometry();
  darkOnScreen("a tool tip", tip);
  const std::optional<double> tipContrast = paintedTextContrast(screenShows(tip), QRect(QPoint(), tip.size()));
  ASSERT_TRUE(tipContrast);
  EXPECT_GE(*tipContrast, 4.5) << "the tool tip's text";

  // The pin's menu, at a right click on the pin.
  pin->window()->raise();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  movePointer(pin->window()->frameGeometry().center());
  xdotool({QStringLiteral("click"), QStringLiteral("3")});
  ASSERT_TRUE(processEventsUntil([&] { return onScreenAsDrawn(shownMenu()); }, std::chrono::seconds(10)));
  darkOnScreen("the pin menu", shownMenu()->frameGeometry());
  shownMenu()->hide();

  // The tray menu again, shown light before.
  click(*icon);
  ASSERT_TRUE(processEventsUntil([&] { return onScreenAsDrawn(status.menu()); },
                                 std::chrono::seconds(10)));
  darkOnScreen("the tray menu", status.menu()->frameGeometry());
  // Its symbols are drawn for the dark menu too: the brightest pixel left of "Capture Area" is the symbol's.
  QAction* area = status.menu()->findChild<QAction*>(QStringLiteral("menu.captureArea"));
  ASSERT_NE(area, nullptr);
  const QRect row = status.menu()->actionGeometry(area).translated(status.menu()->geometry().topLeft());
  const QImage symbol = screenShows(QRect(row.topLeft(), QSize(24, row.height())));
  int brightest = 0;
  for (int y = 0; y < symbol.height(); ++y)
    for (int x = 0; x < symbol.width(); ++x) brightest = std::max(brightest, QColor(symbol.pixel(x, y)).lightness());
  EXPECT_GT(brightest, 150) << "the Capture Area symbol is drawn for a light menu";
  status.menu()->hide();

  testing::sideBySide(shots).save(testing::picturePath(
      GetParam() ? QStringLiteral("appearance-switch-dark-composited.png") : QStringLiteral("appearance-switch-dark.png")));
}

INSTANTIATE_TEST_SUITE_P(, AppearanceSwitchWmTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Composited" : "Plain";
                         });

}  // namespace
}  // namespace pictavo
