#include "platform/x11/secure_input_monitor.h"

#include "platform/testing/event_loop.h"
#include "platform/testing/private_session_bus.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>

#include <dlfcn.h>

namespace {

// How many times the accessibility library was set up, counted as each set-up returns.
std::atomic<int>& accessibilitySetUps() {
  static std::atomic<int> count{0};
  return count;
}

}  // namespace

// The monitor's calls reach the library through this executable's definition.
extern "C" int atspi_init() {
  using Init = int (*)();
  static const auto library = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "atspi_init"));
  const int result = library();
  accessibilitySetUps().fetch_add(1);
  return result;
}

namespace pictavo {
namespace {

bool accessibilityThreadRuns() {
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(tasks.filePath(task + QStringLiteral("/comm")));
    if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Orbeni.A11y") return true;
  }
  return false;
}

// A plain window-manager session, a container, a remote desktop: a session bus with nobody to start the
// accessibility bus. The library counts itself set up after its failed first try, on no connection; a second
// monitor that set it up again aborted the process in libdbus. Before the test of a bus that does not answer:
// libdbus reads the session bus's address once a process, and tests in one process share it.
TEST(SecureInputMonitorTest, ASessionBusWithoutAnAccessibilityBusLeavesEveryMonitorUnknown) {
  testing::PrivateSessionBus bus;
  const QString address = bus.start(testing::PrivateSessionBus::Services::none);
  ASSERT_FALSE(address.isEmpty());
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  qunsetenv("AT_SPI_BUS_ADDRESS");
  // Counted from here: a test before this one in the same process may have set the library up already.
  const int setUps = accessibilitySetUps().load() + 1;

  auto first = SecureInputMonitor::start();
  ASSERT_TRUE(processEventsUntil([&] { return accessibilitySetUps().load() == setUps && !accessibilityThreadRuns(); }));
  EXPECT_FALSE(first->isListening());
  EXPECT_EQ(first->answer(std::nullopt), SecureInputMonitor::Answer::unknown);
  first.reset();

  for (int i = 0; i < 2; ++i) {
    auto next = SecureInputMonitor::start();
    EXPECT_FALSE(next->isListening());
    EXPECT_EQ(next->answer(1), SecureInputMonitor::Answer::unknown);
    EXPECT_FALSE(next->describeElementAt({10, 10}, std::nullopt, 4, [](const auto&) {}));
  }
  EXPECT_FALSE(accessibilityThreadRuns());
  EXPECT_EQ(accessibilitySetUps().load(), setUps);
}

// A session bus named but not answering (a stale address, a bus that went away) once ended the whole process:
// the accessibility library passed its missing connection on to libdbus, whose check aborts.
TEST(SecureInputMonitorTest, ABusThatDoesNotAnswerLeavesTheAnswerUnknown) {
  for (const QByteArray& address : {QByteArray("disabled:"), qgetenv("XDG_RUNTIME_DIR") + "/no-bus"}) {
    SCOPED_TRACE(address.toStdString());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.startsWith('/') ? "unix:path=" + address : address);
    auto monitor = SecureInputMonitor::start();
    EXPECT_EQ(monitor->answer(std::nullopt), SecureInputMonitor::Answer::unknown);
    // Going away waits for its thread, which has given up on the bus by then.
    monitor.reset();
    EXPECT_FALSE(SecureInputMonitor::start()->isListening());
  }
}

}  // namespace
}  // namespace pictavo
