// A notice card that stays until it is closed (the command line's first-use card) and a recording's editor
// moved under it, as a user drags a window to the top-right corner: the card moves below the editor's header
// and pane tabs, whose Share, Copy and Export… show on the screen as they do with no card at all.
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "app/video_editor_e2e_support.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "media/export/movie_export_test_support.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/private_session_bus.h"
#include "platform/testing/removed_paths.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using namespace std::chrono_literals;

// The frame on the screen of the window of `pid` whose name matches `name`; none while it is not shown.
std::optional<ShownWindow> shownWindow(qint64 pid, const QString& name) {
  const QStringList ids = visibleWindows({QStringLiteral("--all"), QStringLiteral("--pid"), QString::number(pid),
                                          QStringLiteral("--name"), name});
  if (ids.isEmpty()) return std::nullopt;
  for (const ShownWindow& window : shownWindows(pid))
    if (window.id == ids.front()) return window;
  return std::nullopt;
}

bool fileRecording() {
  const fs::path work = fs::path(std::getenv("TMPDIR")) / "under-card";
  fs::create_directories(work);
  const QString movie = QString::fromStdString((work / "take.mp4").string());
  if (!exporttest::makeRecording(movie, {.size = QStringLiteral("1280x720"), .seconds = 4})) return false;
  CaptureStore store(CaptureStore::defaultDirectory(), false);
  return store
      .addRecording({.fileURL = movie.toStdString(), .duration = 4, .pixelSize = {1280, 720}, .hasMicrophone = true},
                    QStringLiteral("Take"), std::nullopt)
      .has_value();
}

TEST(NoticeOverEditorWmTest, TheCommandLinesCardStandsBelowTheHeaderAndTabsOfAnEditorMovedUnderIt) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  testing::PrivateSessionBus bus;
  ASSERT_TRUE(bus.startAsSession()) << "no session bus";
  AppSettings::shared().setAllowMCP(true);
  AppSettings::shared().setAllowMCPRecording(true);
  AppSettings::shared().setMcpKnownClients({});
  ASSERT_TRUE(fileRecording());
  testing::OtherXClient screen;
  TrayHost tray;
  ASSERT_TRUE(tray.ready());

  RunningApplication running;
  ASSERT_TRUE(running.startReadable()) << running.output();
  const auto output = [&] { return running.output(); };
  const QString cardName = QStringLiteral("is using Pictavo$");
  // The first command of the command line is announced with a card that stays until it is closed.
  ASSERT_EQ(pictavoCommand({QStringLiteral("record"), QStringLiteral("status")}).exitCode, 0) << output();
  ASSERT_TRUE(eventually([&] { return shownWindow(running.pid(), cardName).has_value(); }, 30s)) << output();

  // Tray › History, then one double-click on the take's tile once it stands still.
  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.history"), 1)) << output();
  AccessibilityBus screenReader;
  const QString app = QStringLiteral("Pictavo");
  std::optional<AccessibleElement> tile;
  ASSERT_TRUE(eventually([&] {
    const std::optional<AccessibleElement> again = screenReader.find(
        app, [](const AccessibleElement& read) { return read.name.startsWith(QStringLiteral("Take, ")); });
    if (!again) return false;
    const std::optional<AccessibleElement> before = std::exchange(tile, again);
    return before && before->extents == again->extents;
  }, 30s)) << output();
  ASSERT_TRUE(videoe2e::clickOn(tile->extents.center(), 1, 2));
  std::optional<ShownWindow> editor;
  ASSERT_TRUE(eventually([&] { return (editor = shownWindow(running.pid(), QStringLiteral("^Take"))).has_value(); }, 30s))
      << output();

  // The user drags the editor into the top-right corner, under the card.
  const QRect desktop = QGuiApplication::primaryScreen()->geometry();
  ASSERT_TRUE(videoe2e::user({QStringLiteral("windowmove"), editor->id, QString::number(desktop.width() - editor->frame.width()),
                              QStringLiteral("0")}));
  const auto controls = [&] {
    std::vector<AccessibleElement> found;
    for (const QString& name : {QStringLiteral("Share"), QStringLiteral("Copy"), QStringLiteral("Export…"),
                                QStringLiteral("Inspector")})
      if (auto element = screenReader.find(app, [&](const AccessibleElement& read) {
            return read.name == name && read.window.startsWith(QStringLiteral("Take"));
          }))
        found.push_back(*element);
    return found;
  };
  std::vector<AccessibleElement> shown;
  std::optional<ShownWindow> card;
  const bool clear = eventually([&] {
    editor = shownWindow(running.pid(), QStringLiteral("^Take"));
    card = shownWindow(running.pid(), cardName);
    shown = controls();
    if (!editor || !card || shown.size() != 4 || editor->frame.right() < desktop.right() - 2) return false;
    return std::none_of(shown.begin(), shown.end(),
                        [&](const AccessibleElement& control) { return control.extents.intersects(card->frame); });
  }, 30s);
  const QImage withCard = screen.screenArea(desktop);
  ASSERT_TRUE(withCard.save(testing::picturePath(QStringLiteral("notice-over-editor.png"))));
  ASSERT_TRUE(clear) << "card at " << (card ? card->frame.y() : -1) << ", " << shown.size() << " controls\n" << output();
  for (const AccessibleElement& control : shown)
    EXPECT_TRUE(desktop.contains(control.extents)) << control.name.toStdString();

  // The card closed: the header and tabs look on the screen as they did beside it.
  // Aimed at the card's close button where it rests: the stack follows the editor's move, and a button aimed at
  // while its card still moves is missed for the card itself.
  std::optional<AccessibleElement> close;
  ASSERT_TRUE(eventually([&] {
    const std::optional<AccessibleElement> again = screenReader.find(app, [](const AccessibleElement& read) {
      return read.name == QStringLiteral("Close") && read.window.endsWith(QStringLiteral("is using Pictavo"));
    });
    if (!again) return false;
    const std::optional<AccessibleElement> before = std::exchange(close, again);
    return before && before->extents == again->extents;
  }, 30s)) << output();
  ASSERT_TRUE(videoe2e::clickOn(close->extents.center()));
  ASSERT_TRUE(eventually([&] { return !shownWindow(running.pid(), cardName); }, 20s)) << output();
  for (const AccessibleElement& control : shown) {
    EXPECT_TRUE(eventually([&] { return screen.screenArea(control.extents) == withCard.copy(control.extents); }, 10s))
        << control.name.toStdString() << " looked otherwise beside the card";
  }
}

}  // namespace
}  // namespace pictavo
