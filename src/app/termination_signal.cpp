#include "app/termination_signal.h"

#include "platform/log/log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pictavo {
namespace {

int pipeFds[2] = {-1, -1};

void noteTermination(int) {
  const int saved = errno;
  const char byte = 't';
  (void)!::write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignal::TerminationSignal(std::function<void()> received, QObject* parent)
    : QObject(parent), received_(std::move(received)) {
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    Log(QStringLiteral("App")).error(QStringLiteral("no pipe for SIGTERM: it ends the process at once"));
    return;
  }
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
    }
    if (received_) received_();
  });
  struct sigaction action {};
  action.sa_handler = noteTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
  if (!notifier_) return;
  std::signal(SIGTERM, SIG_DFL);
  delete notifier_;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace pictavo
