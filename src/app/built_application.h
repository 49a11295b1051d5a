#pragma once

#include "app/single_instance.h"
#include "platform/defaults/user_defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pictavo::testsupport {

// The built `Pictavo` executable, found above the running test executable in the build tree; empty when
// it is not built.
inline QString builtApplication() {
  QDir folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
  for (int up = 0; up < 5; ++up) {
    const QFileInfo candidate(folder.filePath(QStringLiteral("Pictavo")));
    if (candidate.isFile() && candidate.isExecutable()) return candidate.filePath();
    if (!folder.cdUp()) break;
  }
  return {};
}

// Polls `condition` every 100 ms until it holds or `limit` has passed; its last answer.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    QThread::msleep(100);
  }
  return condition();
}

// The screen inside `frame` once the picture stops changing (two grabs 100 ms apart alike): what the application
// drew for the last change it was asked for. The last grab when `limit` passes first.
inline QImage settledGrab(const QRect& frame, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  QImage last, shot;
  eventually(
      [&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        const bool same = !last.isNull() && shot == last;
        last = shot;
        return same;
      },
      limit);
  return shot;
}

// The built application started as a user starts it at login (quietly, logging to its output), or with other
// `arguments`, running once its single-instance socket answers; ended with the object.
class RunningApplication {
 public:
  // Started as under a screen reader: accessibility on from the start, read over the session's accessibility bus.
  bool startReadable() {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const bool started = start();
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    return started;
  }
  // `application`: another copy of the built executable, such as one with configuration files beside it.
  bool start(const QStringList& arguments = {QStringLiteral("--autostart")},
             const QString& application = builtApplication()) {
    if (application.isEmpty()) return false;
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
    process_.setProcessEnvironment(environment);
    process_.start(application, arguments);
    if (!process_.waitForStarted(30'000)) return false;
    return eventually([] { return std::filesystem::exists(SingleInstance::socketPath()); });
  }
  ~RunningApplication() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(15'000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  qint64 pid() const { return process_.processId(); }
  // SIGTERM, as the desktop ends it at logout and shutdown.
  void terminate() { process_.terminate(); }
  bool isRunning() const { return process_.state() == QProcess::Running; }
  // Whether it ended by itself within `limitMs`, with exit code 0.
  bool exitsCleanly(int limitMs) {
    return process_.waitForFinished(limitMs) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
  }
  // Everything logged so far.
  std::string output() {
    process_.waitForReadyRead(200);
    log_ += QString::fromLocal8Bit(process_.readAll());
    return log_.toStdString();
  }

 private:
  QProcess process_;
  QString log_;
};

// Runs `xdotool` once with `arguments`: what it prints, empty when it does not finish.
inline QString xdotool(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral("xdotool"), arguments);
  if (!tool.waitForFinished(10'000)) return {};
  return QString::fromUtf8(tool.readAllStandardOutput());
}

// The ids of the visible windows matching `criteria` (xdotool's search options and pattern), as another program
// finds them. The search only looks: xdotool walks every window and gives up at the first X error, so a window
// that went away during the walk empties the whole answer, and the walk is made again.
inline QStringList visibleWindows(const QStringList& criteria) {
  for (int walk = 1;; ++walk) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + criteria);
    if (!search.waitForFinished(10'000)) return {};
    if (walk < 20 && search.readAllStandardError().contains("X Error")) continue;
    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  }
}

// A visible window on the display whose name is exactly `name`, as another program finds it.
inline bool windowNamed(const QString& name) {
  return !visibleWindows({QStringLiteral("--name"), QLatin1Char('^') + name + QLatin1Char('$')}).isEmpty();
}

// The same size and the same colours, whatever the two pictures' formats.
inline bool samePixels(const QImage& a, const QImage& b) {
  return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

struct CommandRun {
  int exitCode = -1;
  std::string output;
  // The --json answer; an empty object when it is not a JSON object.
  nlohmann::json answer() const {
    nlohmann::json parsed = nlohmann::json::parse(output, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
  }
};

// `pictavo ARGUMENTS` as a user types it, through the executable's command-line role.
inline CommandRun pictavoCommand(const QStringList& arguments) {
  QProcess command;
  command.setProcessChannelMode(QProcess::MergedChannels);
  command.start(builtApplication(), QStringList{QStringLiteral("--cli")} + arguments);
  if (!command.waitForFinished(240'000)) {
    command.kill();
    command.waitForFinished(5000);
    return {};
  }
  return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1,
          command.readAll().toStdString()};
}

// Every file called `name` under `folder`, as the history keeps one per capture. Hidden folders are passed
// over: the store writes an entry in a ".pending-…" folder before it renames it into place.
inline std::vector<std::filesystem::path> filesNamed(const std::filesystem::path& folder, const std::string& name) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && it->path().filename().string().starts_with('.')) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->path().filename() == name) found.push_back(it->path());
  }
  return found;
}

// What a desktop tool answered: whether it ran to a clean exit, and all it printed.
struct ToolRun {
  bool ok = false;
  QByteArray output;
};

inline ToolRun runTool(const QString& program, const QStringList& arguments, int limitMs = 30'000) {
  QProcess process;
  process.start(program, arguments);
  const bool finished = process.waitForFinished(limitMs);
  return {finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
          process.readAllStandardOutput() + process.readAllStandardError()};
}

// wtype's arguments for a sway key list such as "Alt+Shift+3".
inline QStringList wtypePresses(const QString& keys) {
  static const std::map<QString, QString> modifiers = {{QStringLiteral("Ctrl"), QStringLiteral("ctrl")},
                                                       {QStringLiteral("Alt"), QStringLiteral("alt")},
                                                       {QStringLiteral("Shift"), QStringLiteral("shift")},
                                                       {QStringLiteral("Mod4"), QStringLiteral("logo")}};
  QStringList parts = keys.split(u'+');
  const QString key = parts.takeLast();
  QStringList arguments;
  for (const QString& part : parts) arguments << QStringLiteral("-M") << modifiers.at(part);
  arguments << QStringLiteral("-k") << key;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) arguments << QStringLiteral("-m") << modifiers.at(*it);
  return arguments;
}

// The wallpaper the private Wayland desktop shows everywhere.
inline QImage waylandWallpaper() {
  return QImage(QString::fromLocal8Bit(std::getenv("PICTAVO_TEST_WALLPAPER"))).convertToFormat(QImage::Format_RGB32);
}

// The private Wayland desktop's screen as it draws it now; null when grim fails.
inline QImage waylandScreen() {
  const QString shot = QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR")) + QStringLiteral("/now.png");
  return runTool(QStringLiteral("grim"), {QStringLiteral("-o"), QStringLiteral("HEADLESS-1"), shot}).ok
             ? QImage(shot).convertToFormat(QImage::Format_RGB32)
             : QImage();
}

// The launch's shortcut notice on sway, closed as the user closes it: false when none came within a minute. It
// shows once for each set of commands, so a test that waits for it forgets the last one shown first.
inline void forgetShownShortcutNotice(UserDefaults& settings) {
  settings.remove(QStringLiteral("Orbeni.ShortcutCommandsShown"));
}
inline bool closeShortcutNotice() {
  return eventually([] { return runTool(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^Add Pictavo\"] kill")}).ok; });
}

// Whether Pick Color's overlay came to stand within 20 s as a user sees it before moving: it painted the frozen
// desktop (so Pictavo's windows stepped off) and shows its chrome, the hint bar or the loupe. Both are drawn
// once Pictavo has heard where the resting arrow is (sway enters the overlay only when asked to look again), and
// both are dark where no colour of the desktop, dimmed or not, comes near. `screen` gets the screen as last
// looked at.
inline bool waylandPickShown(RunningApplication& running, QImage* screen = nullptr) {
  if (!eventually([&] { return running.output().find("draw.frozen") != std::string::npos; },
                  std::chrono::seconds(20)))
    return false;
  const auto chrome = [](const QImage& shown) {
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb pixel = shown.pixel(x, y);
        dark += qRed(pixel) < 50 && qGreen(pixel) < 50 && qBlue(pixel) < 60;
      }
    return dark > 3000;
  };
  QImage now;
  const bool shown = eventually([&] {
    now = waylandScreen();
    return !now.isNull() && chrome(now);
  }, std::chrono::seconds(20));
  if (screen) *screen = now;
  return shown;
}

// The colour code on the Wayland clipboard, once one is there (within 20 s); empty when none came.
inline QString waylandPastedColour() {
  QString text;
  const bool pasted = eventually([&] {
    const ToolRun paste = runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n")});
    text = paste.ok ? QString::fromUtf8(paste.output).trimmed() : QString();
    return text.startsWith(u'#');
  }, std::chrono::seconds(20));
  return pasted ? text : QString();
}

}  // namespace pictavo::testsupport
