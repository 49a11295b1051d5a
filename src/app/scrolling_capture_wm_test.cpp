// A scrolling capture made with the built `Pictavo` as a user makes it: another application shows a long page
// with a sticky header and scrolls it on the wheel (all but its first click); the scrolling shortcut, a drag over
// the page and Return start the capture, Auto-Scroll stitches the page to its end, and Done files one picture of
// the whole page.
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "app/tk_window.h"
#include "capture/scrolling/scroll_page_fixture.h"
#include "imagelib/bridge/image_compression.h"
#include "foundation/settings/app_settings.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/source_path.h"

#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

constexpr int headerRows = 60;
constexpr int pixelsPerClick = 48;

// 300 rows of coloured words under a sticky 60-pixel header.
QImage longPage(int width) {
  QImage page(width, headerRows + 300 * 16, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  QRandomGenerator random(11);
  for (int row = 0; row < 300; ++row) {
    const int y = headerRows + row * 16 + 3;
    for (int x = 8 + int(random.bounded(30)); x < width - 60; x += 40 + int(random.bounded(50))) {
      painter.fillRect(QRect(x, y, 20 + int(random.bounded(30)), 6 + int(random.bounded(5))),
                       QColor::fromHsv(int(random.bounded(360)), 120 + int(random.bounded(120)), 90 + int(random.bounded(140))));
    }
  }
  painter.fillRect(QRect(0, 0, width, headerRows), QColor(30, 42, 66));
  painter.fillRect(QRect(16, 22, 180, 16), QColor(225, 230, 240));
  return page;
}

// Another application's window showing `page` with its header pinned, moving the rest on wheel clicks once it
// has let `ignoredClicks` go by.
class ScrollingPageClient : public testing::OtherXClient {
 public:
  ScrollingPageClient(QImage page, QRect rect, int ignoredClicks = 0)
      : page_(std::move(page)), rect_(rect), ignored_(ignoredClicks) {
    window_ = pictureWindow(rect, shown(0));
    const std::uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS;
    xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &events);
    setClassAndTitle(window_, "Reader", QStringLiteral("Long page"));
    map(window_);
    thread_ = std::thread([this] { listen(); });
  }
  ~ScrollingPageClient() {
    stop_ = true;
    thread_.join();
  }
  xcb_window_t window() const { return window_; }
  // The window's top-left pixel on the root.
  QPoint origin() { return rootOrigin(window_).value_or(QPoint()); }
  int offset() const { return offset_; }
  int lastOffset() const { return page_.height() - rect_.height(); }

  QImage shown(int offset) const {
    QImage view = page_.copy(0, offset, rect_.width(), rect_.height());
    QPainter painter(&view);
    painter.drawImage(QPoint(0, 0), page_, QRect(0, 0, rect_.width(), headerRows));
    return view;
  }

 private:
  // Clicks that arrived together are drawn once, as a real reader does: drawing each on a busy machine would
  // leave the page behind the wheel.
  void listen() {
    while (!stop_) {
      int clicks = 0;
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
          const auto button = reinterpret_cast<xcb_button_press_event_t*>(event)->detail;
          if ((button == 4 || button == 5) && ignored_ > 0) --ignored_;
          else if (button == 4 || button == 5) clicks += button == 5 ? 1 : -1;
        }
        std::free(event);
      }
      if (clicks != 0)
        scrollTo(offset_ + clicks * pixelsPerClick);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void scrollTo(int offset) {
    offset_ = std::clamp(offset, 0, lastOffset());
    const xcb_pixmap_t picture = pixmap(shown(offset_));
    xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXMAP, &picture);
    xcb_clear_area(c_, 0, window_, 0, 0, 0, 0);
    xcb_free_pixmap(c_, picture);
    sync();
  }

  QImage page_;
  QRect rect_;
  int ignored_ = 0;
  xcb_window_t window_ = 0;
  std::atomic<int> offset_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST(ScrollingCaptureWmTest, AutoScrollStitchesTheWholePageWithItsHeaderOnce) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);

  const QImage page = longPage(700);
  // The reader lets the first wheel click go by, as a page may: the capture scrolls down again, not sideways.
  ScrollingPageClient reader(page, QRect(300, 120, 700, 860), 1);
  ASSERT_TRUE(eventually([&] { return reader.framed(reader.window()); }));
  // Shown once the window manager has placed it and the server has painted it.
  ASSERT_TRUE(eventually([&] {
    const QPoint at = reader.origin();
    return reader.screenPixel(at + QPoint(5, 5)) == (page.pixel(5, 5) & 0xffffff) &&
           reader.screenPixel(at + QPoint(20, 30)) == (page.pixel(20, 30) & 0xffffff);
  }));

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  const auto logged = [&](const char* line) { return output().find(line) != std::string::npos; };
  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+s"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << output();
  // The overlay takes drags and keys once it has the screen's picture and windows.
  ASSERT_TRUE(eventually([&] { return logged("Shortcut to overlay"); }, std::chrono::seconds(30))) << output();
  // Where the window manager put the page's first pixel.
  const QPoint placed = reader.origin();
  const QRect area(placed + QPoint(100, 0), QSize(500, 800));
  drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(eventually([&] { return logged("Scrolling capture started"); }, std::chrono::seconds(30))) << output();

  std::optional<ShownWindow> hud;
  ASSERT_TRUE(eventually([&] {
    return (hud = windowWhere(running.pid(), [](const QRect& frame) { return frame.width() == 340; })).has_value();
  }, std::chrono::seconds(90))) << output();
  // Auto-Scroll is the first button of the panel's bottom grid.
  click(hud->frame.topLeft() + QPoint(91, hud->frame.height() - 74));
  ASSERT_TRUE(eventually([&] { return logged("Automatic scrolling reached the end"); }, std::chrono::seconds(90)))
      << "page at " << reader.offset() << "\n" << output();
  EXPECT_EQ(reader.offset(), reader.lastOffset());
  EXPECT_FALSE(logged("Scrolling capture problem")) << output();
  // Done is the second button of its last row.
  click(hud->frame.topLeft() + QPoint(249, hud->frame.height() - 33));

  std::vector<std::filesystem::path> entries;
  ASSERT_TRUE(eventually([&] {
    return !(entries = filesNamed(AppPaths::applicationSupport() / "Captures", "metadata.json")).empty();
  }, std::chrono::seconds(60))) << output();
  const QImage filed(QString::fromStdString((entries.front().parent_path() / "image.png").string()));
  // The page drawn in one piece under the area's columns, the header once.
  const QImage expected = page.copy(100, 0, 500, reader.lastOffset() + 800);
  EXPECT_EQ(filed.size(), expected.size());
  EXPECT_TRUE(samePicture(filed, expected)) << output();
  // ImageMagick, another reader of the filed picture, counts no differing pixel.
  const QString drawn = QString::fromLocal8Bit(qgetenv("TMPDIR")) + QStringLiteral("/page.png");
  ASSERT_TRUE(expected.save(drawn));
  const ToolRun compared = runTool(QStringLiteral("compare"),
                                   {QStringLiteral("-metric"), QStringLiteral("AE"),
                                    QString::fromStdString((entries.front().parent_path() / "image.png").string()), drawn,
                                    QStringLiteral("null:")});
  EXPECT_EQ(compared.output.trimmed(), "0") << compared.output.toStdString();
}

// Another toolkit's text window, picked whole in the overlay and scrolled by Auto-Scroll: the frozen first
// frame shows its tool bar as it was, the later ones grey, as the window shows itself once the panel has the
// focus, above lines that look alike; each wheel click moves them 50 pixels, ending mid-line. The filed picture holds every line once and
// in order, as the window itself shows them when scrolled afterwards.
TEST(ScrollingCaptureWmTest, AutoScrollStitchesAPickedTextWindowOfAnotherToolkit) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);

  TkWindow notes;
  ASSERT_NE(notes.start(QStringLiteral("Alike notes"), R"(wm title . "Alike notes"
wm geometry . 520x320+260+160
frame .bar -height 40 -background #3b6fb6
label .bar.name -text "Alike notes" -foreground white -background #3b6fb6
pack .bar.name -side left -padx 8
pack .bar -fill x
pack propagate .bar 0
proc unfocused {} { .bar configure -background #e4e4e4; .bar.name configure -background #e4e4e4 -foreground #555555 }
text .t -wrap none -borderwidth 0 -highlightthickness 0 -font {Courier 12}
pack .t -fill both -expand 1
for {set i 1} {$i <= 150} {incr i} { .t insert end "Line $i [string repeat {word } [expr {($i * 7) % 13}]]\n" }
.t configure -state disabled
)"), 0u) << notes.error;
  const auto ask = [&](const QByteArray& command) { return notes.ask(command); };
  // Where the window manager has placed the text: the same in two looks in a row.
  QStringList place;
  ASSERT_TRUE(eventually([&] {
    const QStringList before = place;
    place = ask("list [winfo rootx .t] [winfo rooty .t] [winfo width .t] [winfo height .t]").split(u' ');
    return place.size() == 4 && place == before;
  }));
  ASSERT_EQ(place.size(), 4);
  const QRect text(place[0].toInt(), place[1].toInt(), place[2].toInt(), place[3].toInt());
  ASSERT_GT(text.height(), 200);

  const std::vector<std::filesystem::path> filedBefore =
      filesNamed(AppPaths::applicationSupport() / "Captures", "metadata.json");
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  const auto logged = [&](const char* line) { return output().find(line) != std::string::npos; };
  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+s"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << output();
  // The overlay takes clicks and keys once it has the screen's picture and windows.
  ASSERT_TRUE(eventually([&] { return logged("Shortcut to overlay"); }, std::chrono::seconds(30))) << output();
  click(text.center());
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(eventually([&] { return logged("Scrolling capture started"); }, std::chrono::seconds(30))) << output();
  std::optional<ShownWindow> hud;
  ASSERT_TRUE(eventually([&] {
    return (hud = windowWhere(running.pid(), [](const QRect& frame) { return frame.width() == 340; })).has_value();
  }, std::chrono::seconds(90))) << output();
  // The panel took the focus: the window greys its bars, as toolkits show a window without it.
  ask("unfocused");
  click(hud->frame.topLeft() + QPoint(91, hud->frame.height() - 74));
  ASSERT_TRUE(eventually([&] { return logged("Automatic scrolling reached the end"); }, std::chrono::seconds(120)))
      << output();
  EXPECT_FALSE(logged("Scrolling capture problem")) << output();
  EXPECT_EQ(ask("lindex [.t yview] 1"), QStringLiteral("1.0"));
  click(hud->frame.topLeft() + QPoint(249, hud->frame.height() - 33));
  // The capture filed now, not one an earlier test left in the history.
  std::optional<std::filesystem::path> entry;
  ASSERT_TRUE(eventually([&] {
    for (const auto& found : filesNamed(AppPaths::applicationSupport() / "Captures", "metadata.json"))
      if (std::find(filedBefore.begin(), filedBefore.end(), found) == filedBefore.end()) entry = found;
    return entry.has_value();
  }, std::chrono::seconds(60))) << output();
  const QImage filed = QImage(QString::fromStdString((entry->parent_path() / "image.png").string()))
                           .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(filed.isNull());

  // The whole text as the window shows it, screen by screen from the top.
  // Once no window of the application (the panel, the mask over the screen) stands over the text.
  ASSERT_TRUE(eventually(
      [&] { return !windowWhere(running.pid(), [&](const QRect& f) { return f.intersects(text); }); }));
  const int total = ask(".t count -update -ypixels 1.0 end").toInt();
  ASSERT_GT(total, 150 * 14);
  QImage expected(text.width(), total, QImage::Format_RGB32);
  testing::OtherXClient screen;
  {
    QPainter painter(&expected);
    // The first rows of a screen scrolled to a pixel may be drawn short of the glyphs above them: each screen
    // after the first gives only its rows from the tenth on.
    constexpr int skipped = 10;
    for (int top = 0;; top = std::min(top + text.height() - 4 * skipped, total - text.height())) {
      ask(QByteArray(".t yview moveto 0; .t yview scroll ") + QByteArray::number(top) + " pixels; update idletasks");
      // Drawn once two looks a moment apart agree.
      QImage shown;
      ASSERT_TRUE(eventually([&] {
        QImage before = screen.screenArea(text);
        QThread::msleep(150);
        shown = screen.screenArea(text);
        return shown == before;
      }));
      const int from = top == 0 ? 0 : skipped;
      painter.drawImage(QPoint(0, top + from), shown.convertToFormat(QImage::Format_RGB32),
                        QRect(0, from, text.width(), text.height() - from));
      if (top == total - text.height()) break;
    }
  }
  // Where the text stands in the picked window's picture.
  std::optional<QPoint> at;
  for (int y = 0; y < 80 && !at; ++y)
    for (int x = 0; x < 40 && !at; ++x)
      if (x + expected.width() <= filed.width() && y + 60 <= filed.height() &&
          samePicture(filed.copy(x, y, expected.width(), 60), expected.copy(0, 0, expected.width(), 60)))
        at = QPoint(x, y);
  ASSERT_TRUE(at.has_value()) << "the first lines are not in the picture";
  EXPECT_LE(filed.height() - at->y() - total, 40) << "the picture is longer than the text";
  EXPECT_TRUE(samePicture(filed.copy(at->x(), at->y(), expected.width(), total), expected)) << output();
}

// A plain text window of a Python program (tkinter), 500 × 400 with 240 lines, each on a background of its own
// colour, scrolled to its end by `pictavo scroll --id`: the picture holds every line once, in order and whole,
// the first screen's last lines among them.
TEST(ScrollingCaptureWmTest, TheCommandScrollsAPlainTextWindowToItsEnd) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(false);
  settings.setAllowMCP(true);
  CompressionSettings::setCompressImages(settings, false);

  TkWindow notes;
  // Shown, not only made: the command scrolls what is on the screen. Colours as `colouredLine` reads them.
  const std::uint32_t shown = notes.startPython(QStringLiteral("Plain notes"), R"(import tkinter as tk
import tkinter.font as tkfont
root = tk.Tk()
root.title("Plain notes")
root.geometry("500x400+100+100")
font = ("DejaVu Sans Mono", 12)
text = tk.Text(root, font=font, borderwidth=0, highlightthickness=0, padx=0, pady=0)
text.pack(fill="both", expand=True)
for i in range(240):
    text.tag_configure("l%d" % i, background="#%02x%02x%02x" % (70 + 36 * (i % 6), 70 + 36 * (i // 6 % 6), 70 + 26 * (i // 36)))
    text.insert("end", "line %d\n" % i, "l%d" % i)
print(tkfont.Font(font=font).metrics("linespace"), flush=True)
def report():
    print(text.yview()[1], flush=True)
    root.after(200, report)
root.after(200, report)
root.mainloop()
)");
  ASSERT_NE(shown, 0u) << notes.error;
  const QString window = QString::number(shown);
  QByteArray said;
  ASSERT_TRUE(eventually([&] {
    notes.process().waitForReadyRead(100);
    said += notes.process().readAllStandardOutput();
    return said.count('\n') >= 2;
  }));
  const int lineHeight = said.split('\n').front().toInt();
  ASSERT_GT(lineHeight, 0);

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const QString path = QString::fromLocal8Bit(qgetenv("TMPDIR")) + QStringLiteral("/long.png");
  const CommandRun scrolled = pictavoCommand({QStringLiteral("scroll"), QStringLiteral("--id"), window,
                                              QStringLiteral("--max-seconds"), QStringLiteral("60"),
                                              QStringLiteral("-o"), path});
  ASSERT_EQ(scrolled.exitCode, 0) << scrolled.output << "\n" << running.output();
  said.clear();
  ASSERT_TRUE(eventually([&] {
    notes.process().waitForReadyRead(100);
    said += notes.process().readAllStandardOutput();
    return said.count('\n') >= 2;
  }));
  EXPECT_TRUE(said.trimmed().endsWith("1.0")) << "the window was left at " << said.right(40).toStdString();
  const QImage filed(path);
  ASSERT_FALSE(filed.isNull()) << scrolled.output;
  // Right of the text, where each row shows its line's colour alone.
  EXPECT_TRUE(holdsEveryLine(filed, filed.width() - 8, 240, lineHeight)) << scrolled.output << "\n" << running.output();
}

// A Tk text window as wish makes it, 520 × 420 with 300 lines, focused as a user leaves it after typing: its
// insertion cursor blinks, and its focus ring, border and the window manager's title bar are drawn as the active
// window's until the panel takes the focus. Colours as `colouredLine` reads them, in a right margin the text never
// reaches.
constexpr const char* focusedTkNotes = R"(wm title . "Focused Tk notes"
wm geometry . 520x420+140+110
text .t -font {{DejaVu Sans Mono} 12}
pack .t -fill both -expand 1
for {set i 0} {$i < 300} {incr i} {
  set blue [expr {$i < 288 ? 70 + 26 * ($i / 36) : 83 + 26 * ($i / 36 - 8)}]
  .t tag configure l$i -rmargin 12 -rmargincolor [format #%02x%02x%02x [expr {70 + 36 * ($i % 6)}] [expr {70 + 36 * ($i / 6 % 6)}] $blue]
  .t insert end "line $i\n" l$i
}
.t mark set insert 1.4
after 100 { focus -force .t }
)";

// Once the text has the focus and the window stands still: the line height.
int focusedTkLineHeight(TkWindow& notes) {
  QString place;
  const bool settled = eventually([&] {
    const QString before = place;
    place = notes.ask("list [winfo rootx .t] [winfo rooty .t] [focus]");
    return place.endsWith(QStringLiteral(" .t")) && place == before;
  });
  return settled ? notes.ask("font metrics {{DejaVu Sans Mono} 12} -linespace").toInt() : 0;
}

// Both an assistant's scrolling capture (through the official protocol client) and the command's stitch every
// line of the focused window once: its first frame shows it focused, the next ones not.
TEST(ScrollingCaptureWmTest, AFocusedTextWindowIsScrolledToItsEndByAnAssistantAndTheCommand) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  AppSettings& settings = AppSettings::shared();
  // Put back for the tests that run after this one in the same process.
  const auto restore = qScopeGuard([&settings, overlay = settings.showQuickOverlay(), copies = settings.copyAfterCapture(),
                                    allows = settings.allowMCP(), known = settings.mcpKnownClients(),
                                    compresses = CompressionSettings::compressImages(settings)] {
    settings.setShowQuickOverlay(overlay);
    settings.setCopyAfterCapture(copies);
    settings.setAllowMCP(allows);
    settings.setMcpKnownClients(known);
    CompressionSettings::setCompressImages(settings, compresses);
  });
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(false);
  settings.setAllowMCP(true);
  settings.setMcpKnownClients({QStringLiteral("configured-check")});
  CompressionSettings::setCompressImages(settings, false);

  TkWindow notes;
  const std::uint32_t shown = notes.start(QStringLiteral("Focused Tk notes"), focusedTkNotes);
  ASSERT_NE(shown, 0u) << notes.error;
  const QString window = QString::number(shown);
  const int lineHeight = focusedTkLineHeight(notes);
  ASSERT_GT(lineHeight, 0);

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const QString client = QString::fromStdString((sourceFolder(__FILE__) / "../assistant/server/sdk_check").string());
  if (QFileInfo::exists(client + QStringLiteral("/node_modules/.installed-lock.json"))) {
    nlohmann::json environment = nlohmann::json::object();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DISPLAY"})
      if (!qgetenv(name).isEmpty()) environment[name] = qgetenv(name).toStdString();
    const nlohmann::json configuration = {
        {"mcpServers", {{"pictavo", {{"command", builtApplication().toStdString()}, {"args", {"--mcp"}}, {"env", environment}}}}}};
    QProcess node;
    node.setWorkingDirectory(client);
    node.start(QStringLiteral("node"), {QStringLiteral("call_configured.mjs"), QString::fromStdString(configuration.dump()),
                                        QStringLiteral("scrolling_capture"),
                                        QStringLiteral(R"({"window_id":%1,"format":"png","max_dimension":8192,"max_seconds":60})").arg(window)});
    ASSERT_TRUE(node.waitForFinished(180'000)) << running.output();
    const QByteArray error = node.readAllStandardError();
    const nlohmann::json result = nlohmann::json::parse(node.readAllStandardOutput().toStdString(), nullptr, false);
    ASSERT_TRUE(result.is_object()) << error.toStdString();
    ASSERT_EQ(result["isError"], false) << result.dump().substr(0, 2000) << "\n" << running.output();
    const QImage answered = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(result["content"][0]["data"].get<std::string>())));
    ASSERT_FALSE(answered.isNull());
    answered.save(testing::picturePath(QStringLiteral("focused-notes-assistant.png")));
    EXPECT_TRUE(holdsEveryLine(answered, answered.width() - 8, 300, lineHeight)) << result["content"][1].dump();
  } else {
    std::cerr << "the protocol client is not installed in " << client.toStdString() << ": only the command scrolls\n";
  }
  // Back at its top and focused again, as the user leaves it.
  notes.ask(".t yview moveto 0; focus -force .t");
  ASSERT_GT(focusedTkLineHeight(notes), 0);

  const QString path = QString::fromLocal8Bit(qgetenv("TMPDIR")) + QStringLiteral("/focused.png");
  const CommandRun scrolled = pictavoCommand({QStringLiteral("scroll"), QStringLiteral("--id"), window,
                                              QStringLiteral("--max-seconds"), QStringLiteral("60"),
                                              QStringLiteral("-o"), path});
  ASSERT_EQ(scrolled.exitCode, 0) << scrolled.output << "\n" << running.output();
  const QImage filed(path);
  ASSERT_FALSE(filed.isNull()) << scrolled.output;
  EXPECT_TRUE(holdsEveryLine(filed, filed.width() - 8, 300, lineHeight)) << scrolled.output << "\n" << running.output();
}

// The focused window picked in the overlay by the user, who starts Auto-Scroll on the panel: the filed picture
// holds each of its lines once.
TEST(ScrollingCaptureWmTest, AutoScrollStitchesAFocusedTkTextWindowTheUserPicked) {
  AppSettings& settings = AppSettings::shared();
  const auto restore = qScopeGuard([&settings, overlay = settings.showQuickOverlay(), copies = settings.copyAfterCapture(),
                                    compresses = CompressionSettings::compressImages(settings)] {
    settings.setShowQuickOverlay(overlay);
    settings.setCopyAfterCapture(copies);
    CompressionSettings::setCompressImages(settings, compresses);
  });
  settings.setShowQuickOverlay(false);
  settings.setCopyAfterCapture(false);
  CompressionSettings::setCompressImages(settings, false);

  TkWindow notes;
  ASSERT_NE(notes.start(QStringLiteral("Focused Tk notes"), focusedTkNotes), 0u) << notes.error;
  const int lineHeight = focusedTkLineHeight(notes);
  ASSERT_GT(lineHeight, 0);
  const QStringList place = notes.ask("list [winfo rootx .t] [winfo rooty .t] [winfo width .t] [winfo height .t]").split(u' ');
  ASSERT_EQ(place.size(), 4);
  const QRect text(place[0].toInt(), place[1].toInt(), place[2].toInt(), place[3].toInt());

  const std::vector<std::filesystem::path> filedBefore =
      filesNamed(AppPaths::applicationSupport() / "Captures", "metadata.json");
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  const auto logged = [&](const char* line) { return output().find(line) != std::string::npos; };
  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+s"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(30))) << output();
  ASSERT_TRUE(eventually([&] { return logged("Shortcut to overlay"); }, std::chrono::seconds(30))) << output();
  click(text.center());
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(eventually([&] { return logged("Scrolling capture started"); }, std::chrono::seconds(30))) << output();
  std::optional<ShownWindow> hud;
  ASSERT_TRUE(eventually([&] {
    return (hud = windowWhere(running.pid(), [](const QRect& frame) { return frame.width() == 340; })).has_value();
  }, std::chrono::seconds(90))) << output();
  click(hud->frame.topLeft() + QPoint(91, hud->frame.height() - 74));
  ASSERT_TRUE(eventually([&] { return logged("Automatic scrolling reached the end") || logged("Scrolling capture problem"); },
                         std::chrono::seconds(120)))
      << output();
  EXPECT_FALSE(logged("Scrolling capture problem")) << output();
  EXPECT_EQ(notes.ask("lindex [.t yview] 1"), QStringLiteral("1.0"));
  click(hud->frame.topLeft() + QPoint(249, hud->frame.height() - 33));
  std::optional<std::filesystem::path> entry;
  ASSERT_TRUE(eventually([&] {
    for (const auto& found : filesNamed(AppPaths::applicationSupport() / "Captures", "metadata.json"))
      if (std::find(filedBefore.begin(), filedBefore.end(), found) == filedBefore.end()) entry = found;
    return entry.has_value();
  }, std::chrono::seconds(60))) << output();
  const QImage filed(QString::fromStdString((entry->parent_path() / "image.png").string()));
  ASSERT_FALSE(filed.isNull());
  filed.save(testing::picturePath(QStringLiteral("focused-tk-notes.png")));
  // Inside the window's right edge, its border and focus ring, where each row shows its line's colour alone.
  EXPECT_TRUE(holdsEveryLine(filed, filed.width() - 8, 300, lineHeight)) << output();
}

}  // namespace
}  // namespace pictavo
