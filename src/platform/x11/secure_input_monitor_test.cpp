#include "platform/x11/secure_input_monitor.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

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
