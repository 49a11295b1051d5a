// Watches the password check while another program moves its focus between a password field and a plain one;
// succeeds once both answers were seen for that program, and never a password answer for another process.
// With "--shared", a second monitor starts beside the first, as a step recording's does during a recording,
// and the answers are read from it after the first has gone.
#include "platform/x11/secure_input_monitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  const bool shared = argc > 2 && std::strcmp(argv[2], "--shared") == 0;
  using Answer = pictavo::SecureInputMonitor::Answer;
  // Listening before the other program starts, as a recording does before the user types.
  auto first = pictavo::SecureInputMonitor::start();
  auto monitor = shared ? pictavo::SecureInputMonitor::start() : std::move(first);
  QElapsedTimer clock;
  clock.start();
  while (!monitor->isListening() && clock.elapsed() < 10000) QThread::msleep(20);
  if (!monitor->isListening()) {
    std::puts("no accessibility bus");
    return 1;
  }
  std::puts("listening");
  std::fflush(stdout);
  // The other program writes "ready <pid>" once it shows its fields.
  std::uint32_t host = 0;
  while (host == 0 && clock.elapsed() < 20000) {
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (file.open(QIODevice::ReadOnly)) {
      for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("ready ")) host = line.mid(6).trimmed().toUInt();
      }
    }
    if (host == 0) QThread::msleep(50);
  }
  first.reset();
  bool secure = false, open = false;
  while (clock.elapsed() < 20000 && !(secure && open)) {
    secure = secure || monitor->answer(host) == Answer::secure;
    open = open || monitor->answer(host) == Answer::notSecure;
    if (monitor->answer(host + 1) != Answer::unknown || monitor->answer(std::nullopt) != Answer::unknown) {
      std::puts("answered for another process");
      return 1;
    }
    QThread::msleep(20);
  }
  std::printf("password seen: %d, plain seen: %d\n", int(secure), int(open));
  std::fflush(stdout);
  return secure && open ? 0 : 1;
}
