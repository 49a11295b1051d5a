// Describes the elements under the other program's button and field over the accessibility bus, as the step
// recorder does for a click: the button by its name, the field by its kind and placeholder, never by its text.
#include "guides/recorder/clicked_element_lookup.h"
#include "guides/step_titles.h"
#include "platform/x11/secure_input_monitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <future>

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  auto bus = pictavo::SecureInputMonitor::start();
  QElapsedTimer clock;
  clock.start();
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
  return ok ? 0 : 1;
}
