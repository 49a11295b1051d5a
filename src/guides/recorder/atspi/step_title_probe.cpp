// Describes the elements under the other program's button and field over the accessibility bus, as the step
// recorder does for a click, after another monitor of the bus has come and gone: the button by its name, the
// field by its kind and placeholder, never by its text.
// Then a GTK program joins, whose private bus the library opens when it reaches the program: that connection is
// served by the bus's own thread, never by the default main context, which an application's interface thread
// iterates.
#include "guides/recorder/clicked_element_lookup.h"
#include "guides/step_titles.h"
#include "platform/x11/secure_input_monitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <set>

#include <signal.h>

namespace {

struct Host {
  std::uint32_t pid = 0;
  QPoint save, field;
};

Host readHost(const QString& file) {
  Host host;
  QFile output(file);
  if (!output.open(QIODevice::ReadOnly)) return host;
  for (const QByteArray& line : output.readAll().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() == 2 && words[0] == "ready") host.pid = words[1].toUInt();
    if (words.size() == 3 && words[0] == "save") host.save = QPoint(words[1].toInt(), words[2].toInt());
    if (words.size() == 3 && words[0] == "field") host.field = QPoint(words[1].toInt(), words[2].toInt());
  }
  return host;
}

// The descriptors the default main context waits on. Nothing iterates it here, so it is free to look into.
std::set<int> defaultContextDescriptors() {
  GMainContext* context = g_main_context_default();
  std::set<int> descriptors;
  if (!g_main_context_acquire(context)) return descriptors;
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  GPollFD polled[64];
  gint timeout = 0;
  const gint count = std::min(g_main_context_query(context, priority, &timeout, polled, 64), 64);
  for (gint i = 0; i < count; ++i) descriptors.insert(polled[i].fd);
  g_main_context_check(context, priority, polled, count);
  g_main_context_release(context);
  return descriptors;
}

int openSockets() {
  int sockets = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    sockets += std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:");
  }
  return sockets;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  QElapsedTimer clock;
  clock.start();
  // One that came and went first, as a recording's password check does before a step recording: the bus still
  // answers the next.
  {
    auto earlier = pictavo::SecureInputMonitor::start();
    while (!earlier->isListening() && clock.elapsed() < 10000) QThread::msleep(20);
  }
  auto bus = pictavo::SecureInputMonitor::start();
  while (!bus->isListening() && clock.elapsed() < 10000) QThread::msleep(20);
  if (!bus->isListening()) {
    std::puts("no accessibility bus");
    return 1;
  }
  Host host;
  while (host.pid == 0 && clock.elapsed() < 20000) {
    host = readHost(QString::fromLocal8Bit(argv[1]));
    if (host.pid == 0) QThread::msleep(50);
  }
  if (host.pid == 0) return std::puts("the other program never showed its window"), 1;
  const pictavo::ClickStyle click = pictavo::ClickStyle::of(false, false, false, false, false);
  const auto title = [&](QPoint point) {
    // The other program's bridge may register a moment after it shows its window.
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::promise<std::pair<std::optional<QString>, std::optional<QString>>> answer;
      if (!pictavo::describeClickedElement(*bus, point, host.pid, [&](std::optional<QString> label, std::optional<QString> noun) {
            answer.set_value({label, noun});
          }))
        return QString();
      const auto [label, noun] = answer.get_future().get();
      if (label || noun) return pictavo::stepTitle(click, label, noun, QPointF(point), QStringLiteral("host"));
      QThread::msleep(100);
    }
    return QString();
  };
  const QString save = title(host.save), field = title(host.field);
  std::printf("save: %s\nfield: %s\n", qPrintable(save), qPrintable(field));
  const bool ok = save == QStringLiteral("Click “Save”") && !field.isEmpty() && !field.contains(QStringLiteral("typed")) &&
                  field != QStringLiteral("Click in host");

  const std::set<int> served = defaultContextDescriptors();
  const int sockets = openSockets();
  // Started apart: a child's pipes would be watched on the default context too.
  qint64 gtk = 0;
  if (!QProcess::startDetached(QString::fromLocal8Bit(argv[2]), {}, {}, &gtk)) return std::puts("the GTK program did not start"), 1;
  // Each lookup walks every application on the bus, which reaches the new one.
  bool joined = false;
  while (!(joined = openSockets() > sockets) && clock.elapsed() < 40000) title(host.save);
  // The bus is set up on the thread that opened it before that thread looks up anything else.
  title(host.save);
  // Looked at while the program runs: its bus leaves the context it was served by when the program ends.
  const bool apart = defaultContextDescriptors() == served;
  ::kill(pid_t(gtk), SIGTERM);
  if (!joined) return std::puts("the GTK program's own bus was never opened"), 1;
  std::printf("the GTK program's bus %s\n", apart ? "is served by the bus thread" : "is served by the default context");
  return ok && apart ? 0 : 1;
}
