// Quitting the built `Pictavo` from its tray menu while the main window is open, as a user does; ending it right
// after a capture whose text is still being read, or right after reading text, with its helpers.
#include "app/recording_e2e_support.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/removed_paths.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pictavo {
namespace {

using namespace testsupport;

// A page of black words on white, as large as the screen.
QImage textPage(QSize size) {
  QImage page(size, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  QFont font = painter.font();
  font.setPixelSize(16);
  painter.setFont(font);
  const QStringList words = {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
                             QStringLiteral("delta"), QStringLiteral("echo"), QStringLiteral("foxtrot")};
  for (int line = 0, y = 24; y < size.height() - 8; ++line, y += 22) {
    QString text;
    for (int word = 0; word < 24; ++word) text += words[(line * 5 + word) % words.size()] + QLatin1Char(' ');
    painter.drawText(10, y, text);
  }
  return page;
}

// The text a capture's history entry holds; empty while it has not been read.
std::string recognizedText(const std::filesystem::path& metadata) {
  std::ifstream file(metadata);
  const auto fields = nlohmann::json::parse(file, nullptr, false);
  if (!fields.is_object() || !fields.contains("recognizedText") || !fields["recognizedText"].is_string()) return {};
  return fields["recognizedText"].get<std::string>();
}

// The text recognition helpers `application` runs now: its children started to read text.
std::vector<pid_t> recognitionHelpers(qint64 application) {
  std::vector<pid_t> helpers;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string leaf = entry.path().filename().string();
    if (leaf.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // "pid (name) state ppid …": the name ends at the last ')'.
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    long parent = -1;
    rest >> state >> parent;
    if (parent != application) continue;
    std::ifstream command(entry.path() / "cmdline", std::ios::binary);
    const std::string arguments{std::istreambuf_iterator<char>(command), {}};
    if (arguments.find("--recognize") != std::string::npos) helpers.push_back(pid_t(std::stol(leaf)));
  }
  return helpers;
}

// Another program's window of text over the whole screen, mapped and drawn.
struct TextPageOnScreen {
  QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  testing::OtherXClient other;
  xcb_window_t page = other.pictureWindow(QRect(QPoint(0, 0), screen), textPage(screen));

  bool shown() {
    other.map(page);
    return eventually([&] { return other.screenPixel({screen.width() - 4, screen.height() - 4}) == 0xffffff; },
                      std::chrono::seconds(30));
  }
  ~TextPageOnScreen() { other.unmap(page); }
};

// Ended by the desktop (SIGTERM) right after a full-screen capture of a page of text, while its text is still being
// read for search: it ends, the capture is filed whole, and the next start reads its text.
TEST(QuitWmTest, EndedWhileACapturesTextIsReadTheCaptureIsKeptAndReadAtTheNextStart) {
  // The history as a fresh launch finds it, whatever earlier tests left there, and left as found.
  const testing::RemovedPaths history{{CaptureStore::defaultDirectory()}};
  TextPageOnScreen text;
  ASSERT_TRUE(text.shown());
  const QSize screen = text.screen;
  const std::filesystem::path captures = CaptureStore::defaultDirectory();
  std::optional<std::filesystem::path> entry;
  {
    RunningApplication running;
    ASSERT_TRUE(running.start()) << running.output();
    ASSERT_TRUE(pressShortcut(QStringLiteral("ctrl+alt+z"))) << running.output();
    ASSERT_TRUE(eventually([&] {
      const std::vector<std::filesystem::path> filed = filesNamed(captures, "metadata.json");
      if (!filed.empty()) entry = filed.front();
      return entry.has_value();
    }, std::chrono::seconds(60))) << running.output();
    running.terminate();
    EXPECT_TRUE(running.exitsCleanly(60'000)) << running.output();
  }
  const QImage filed(QString::fromStdString((entry->parent_path() / "image.png").string()));
  EXPECT_EQ(filed.size(), screen);

  RunningApplication next;
  ASSERT_TRUE(next.start()) << next.output();
  EXPECT_TRUE(eventually([&] { return recognizedText(*entry).find("charlie") != std::string::npos; },
                         std::chrono::seconds(120)))
      << next.output();
}

// Ended by the desktop right after Capture Text read part of the screen: the helper that read it, kept for the
// next capture, and any other reading text are gone with the application, none left running or unreaped.
TEST(QuitWmTest, NoTextRecognitionHelperOutlivesTheApplication) {
  const testing::RemovedPaths history{{CaptureStore::defaultDirectory()}};
  TextPageOnScreen text;
  ASSERT_TRUE(text.shown());
  const QSize screen = text.screen;
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+t"))) << running.output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << running.output();
  drag(QPoint(8, 8), QPoint(std::min(screen.width() - 8, 700), 120));
  ASSERT_TRUE(eventually([&] {
    return !visibleWindows({QStringLiteral("--name"), QStringLiteral("^Recognized Text$")}).isEmpty();
  }, std::chrono::seconds(60))) << running.output();
  std::vector<pid_t> helpers;
  ASSERT_TRUE(eventually([&] { return !(helpers = recognitionHelpers(running.pid())).empty(); },
                         std::chrono::seconds(60)))
      << running.output();

  running.terminate();
  ASSERT_TRUE(running.exitsCleanly(60'000)) << running.output();
  // Reaped by the application itself: not even a zombie is left for whoever inherits it.
  for (const pid_t helper : helpers)
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(helper))) << helper;
}

TEST(QuitWmTest, QuitFromTheTrayEndsTheApplicationWhileTheMainWindowIsOpen) {
  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();

  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.openPictavo"))) << running.output();
  ASSERT_TRUE(eventually([&] { return windowWhere(running.pid(), [](const QRect& r) { return r.width() >= 800; }).has_value(); },
                         std::chrono::seconds(30)))
      << running.output();
  // Shown and active, as a user sees it before reaching for the tray again.
  const auto mainWindowActive = [&] {
    QProcess active;
    active.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")});
    return active.waitForFinished(10'000) && active.readAllStandardOutput().trimmed().toLongLong() == running.pid();
  };
  eventually(mainWindowActive, std::chrono::seconds(30));

  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("statusMenu.quit"))) << running.output();
  EXPECT_TRUE(running.exitsCleanly(60'000)) << running.output();
}

}  // namespace
}  // namespace pictavo
