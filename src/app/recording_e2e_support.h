#pragma once

// Shared by the end-to-end recording tests: a user at the keyboard and mouse through XTest (xdotool), the
// windows of a process, and what the history filed.

#include "app/built_application.h"
#include "app/status_menu.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/compositing_manager.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/private_session_bus.h"
#include "recording/session/recording_recovery.h"
#include "recording/session/recording_settings.h"

#include <QMenu>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo::testsupport {

// The recording settings of an end-to-end run, as a user sets them: no microphone or camera, the whole screen
// offered first, and nothing shown or saved after the recording is filed.
inline void setRecordingSettings(int countdown, bool recordsSystemAudio) {
  AppSettings& settings = AppSettings::shared();
  RecordingOptions options;
  options.countdown = countdown;
  options.recordsSystemAudio = recordsSystemAudio;
  options.microphoneID.reset();
  options.showsCamera = false;
  RecordingSettings::setRecordingOptions(settings, options);
  RecordingSettings::setRecordingLastSource(settings, RecordingLastSource{});
  settings.setRecordingShowsQuickOverlay(false);
  settings.setRecordingSavesToFolder(false);
}

inline void pressKeys(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }

inline void movePointer(QPoint at) {
  xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

inline void click(QPoint at) {
  movePointer(at);
  QThread::msleep(80);  // a hover first, as a hand makes it
  xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// A press at `from`, eight moves to `to`, and the release there, as a hand drags.
inline void drag(QPoint from, QPoint to) {
  movePointer(from);
  xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
  for (int step = 1; step <= 8; ++step) movePointer(from + (to - from) * step / 8);
  xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

struct ShownWindow {
  QString id;
  QRect frame;  // root coordinates
};

// The viewable windows carrying `pid` in _NET_WM_PID, with their frames on the screen.
inline std::vector<ShownWindow> shownWindows(qint64 pid) {
  std::vector<ShownWindow> windows;
  const QStringList ids = visibleWindows({QStringLiteral("--pid"), QString::number(pid)});
  for (const QString& id : ids) {
    QRect frame;
    for (const QString& line :
         xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}).split(u'\n', Qt::SkipEmptyParts)) {
      const QString value = line.section(u'=', 1);
      if (line.startsWith(QLatin1String("X="))) frame.moveLeft(value.toInt());
      else if (line.startsWith(QLatin1String("Y="))) frame.moveTop(value.toInt());
      else if (line.startsWith(QLatin1String("WIDTH="))) frame.setWidth(value.toInt());
      else if (line.startsWith(QLatin1String("HEIGHT="))) frame.setHeight(value.toInt());
    }
    if (!frame.isEmpty()) windows.push_back({id, frame});
  }
  return windows;
}

inline std::optional<ShownWindow> windowWhere(qint64 pid, const std::function<bool(const QRect&)>& wanted) {
  for (const ShownWindow& window : shownWindows(pid))
    if (wanted(window.frame)) return window;
  return std::nullopt;
}

// The tray menu as the application builds it once the history has loaded (`captures` captures, nothing
// running), so the place of an item is known.
struct TrayMenuLayout {
  QMenu menu;
  explicit TrayMenuLayout(std::size_t captures) {
    StatusMenu::State state;
    state.recent = std::vector<CaptureEntry>(std::min<std::size_t>(captures, 3));
    state.canSelectRecording = true;
    state.canOpenRecording = true;
    state.pinCount = 0;
    state.canRestoreRecentlyClosed = false;
    StatusMenu::Targets targets;
    targets.beginRecordingSelection = [](bool) {};
    StatusMenu::build(menu, state, targets);
    menu.ensurePolished();
    menu.adjustSize();
  }
  std::optional<QRect> item(const QString& name) {
    for (QAction* action : menu.actions())
      if (action->objectName() == name) return menu.actionGeometry(action);
    return std::nullopt;
  }
};

// Clicks the tray icon of `pid` once, then the menu item named `item`, as a user does; false when either is
// not found on the screen. `captures`: how many captures the history holds.
inline bool chooseTrayItem(qint64 pid, const QString& item, std::size_t captures = 0) {
  std::optional<ShownWindow> icon;
  if (!eventually(
          [&] {
            icon = windowWhere(pid, [](const QRect& r) { return r.width() <= 64 && r.height() <= 64 && r.top() < 64; });
            return icon.has_value();
          },
          std::chrono::seconds(30)))
    return false;
  TrayMenuLayout layout(captures);
  const std::optional<QRect> place = layout.item(item);
  if (!place) return false;
  click(icon->frame.center());
  // Mapped before it has its final size, and a "Loading…" row gives way to the history once it has loaded,
  // which moves the rows under it: read again until the menu is as a user sees it settled.
  std::optional<ShownWindow> menu;
  const auto settled = [&] {
    menu = windowWhere(pid, [](const QRect& r) { return r.height() > 200 && r.width() < 800; });
    return menu && menu->frame.height() == layout.menu.sizeHint().height();
  };
  if (!eventually(settled, std::chrono::seconds(30))) return false;
  click(QPoint(menu->frame.left() + 60, menu->frame.top() + place->center().y()));
  return true;
}

// Ends a process a test started: asked first, then killed.
inline void endProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(15'000)) process.kill();
}

using testing::PrivateSessionBus;

// Whether a client owns the selection `name` within 20 s, as a program that looks for its owner finds it.
inline bool selectionTaken(const char* name) {
  testing::OtherXClient client;
  const xcb_atom_t selection = client.atom(name);
  return eventually(
      [&] {
        auto* reply = xcb_get_selection_owner_reply(client.connection(),
                                                    xcb_get_selection_owner(client.connection(), selection), nullptr);
        const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
        return owned;
      },
      std::chrono::seconds(20));
}

// trayer, a small tray host, on the test display.
struct TrayHost {
  QProcess process;
  TrayHost() {
    process.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request",
                                             "--height", "32", "--transparent", "false", "--tint", "0x2b2b2b"});
  }
  ~TrayHost() {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
  }
  // Once it owns the tray selection, where programs look for a tray.
  bool ready() const { return selectionTaken("_NET_SYSTEM_TRAY_S0"); }
};

using testing::CompositingManager;

// The brightness of pictures of `movie` inside `area` (root pixels), as another decoder reads them: four a second
// through the movie, or its first `firstPictures` pictures one by one.
inline std::vector<double> meanBrightness(const std::filesystem::path& movie, const QRect& area, int firstPictures = 0) {
  const QString crop =
      QStringLiteral("crop=%1:%2:%3:%4,format=gray").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
  QStringList arguments = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                           QString::fromStdString(movie.string()), QStringLiteral("-vf"),
                           firstPictures > 0 ? crop : QStringLiteral("fps=4,") + crop};
  if (firstPictures > 0) arguments << QStringLiteral("-frames:v") << QString::number(firstPictures);
  arguments << QStringLiteral("-f") << QStringLiteral("rawvideo") << QStringLiteral("-");
  QProcess decoder;
  decoder.start(QStringLiteral("ffmpeg"), arguments);
  if (!decoder.waitForFinished(120'000)) return {};
  const QByteArray bytes = decoder.readAllStandardOutput();
  const qsizetype frame = qsizetype(area.width()) * area.height();
  std::vector<double> means;
  for (qsizetype at = 0; frame > 0 && at + frame <= bytes.size(); at += frame) {
    double sum = 0;
    for (qsizetype i = at; i < at + frame; ++i) sum += static_cast<unsigned char>(bytes[i]);
    means.push_back(sum / double(frame));
  }
  return means;
}

// The built `Pictavo`, started at login as the desktop starts it, logging to its output.
// Whether a window holds the keyboard, as the open recording selection does.
inline bool keyboardTaken() { return !testing::OtherXClient().canGrabKeyboard(); }

// Presses the shortcut `keys` once, as soon as the application holds them (it takes its shortcuts once its
// launch has settled, and anew when they change); false when it never does.
inline bool pressShortcut(const QString& keys) {
  if (!eventually([&] { return testing::OtherXClient().keysGrabbed(keys); }, std::chrono::seconds(30))) return false;
  pressKeys(keys);
  return true;
}

// Writing has started once the in-progress folder holds a movie.
inline bool recordingBeingWritten() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(RecordingRecovery::directory(), error))
    if (std::filesystem::exists(entry.path() / RecordingRecovery::videoFileName)) return true;
  return false;
}

inline bool nothingInProgress() {
  std::error_code error;
  return std::filesystem::is_empty(RecordingRecovery::directory(), error) || error;
}

// The movies filed in the history, never one still staged under a hidden name.
inline std::vector<std::filesystem::path> filedMovies() {
  return filesNamed(CaptureStore::defaultDirectory(), CaptureFiles::video);
}

// One ffprobe answer, as CSV without keys: `entries` such as "format=duration" or "stream=codec_type,start_time".
inline QStringList probed(const std::filesystem::path& movie, const QString& entries) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), entries,
               QStringLiteral("-of"), QStringLiteral("csv=p=0"), QString::fromStdString(movie.string())});
  if (!probe.waitForFinished(120'000)) return {};
  return QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

inline double probedDuration(const std::filesystem::path& movie) {
  const QStringList lines = probed(movie, QStringLiteral("format=duration"));
  return lines.isEmpty() ? -1 : lines.front().trimmed().toDouble();
}

}  // namespace pictavo::testsupport
