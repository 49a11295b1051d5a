#include "app/startup_code.h"

#include "app/shortcut_command.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pictavo {
namespace {

// Kilobytes mapped in of code and of first read-only data (the segment at offset 0, before the code), from the
// process's own smaps: the program's (the executable and the project's own libraries, which the tests' build
// links as shared objects), or the first library's whose path holds `library`.
long readOnlyKiB(const QByteArray& library = {}) {
  const QByteArray exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toUtf8();
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  long total = 0;
  bool inCode = false;
  QByteArray file;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // A mapping's header ("start-end perms offset device inode path") starts each block of counts.
    if (fields[0].contains('-') && !fields[0].endsWith(':')) {
      const QByteArray path = fields.mid(5).join(' ');  // a path may hold spaces
      bool counted = path == exe || path.contains("/libpictavo_");
      if (!library.isEmpty()) {
        if (file.isEmpty() && path.contains(library)) file = path;
        counted = !file.isEmpty() && path == file;
      }
      inCode = counted &&
               (fields.value(1) == "r-xp" || (fields.value(1) == "r--p" && fields.value(2).toLongLong(nullptr, 16) == 0));
    } else if (inCode && fields[0] == "Rss:") {
      total += fields.value(1).toLong();
    }
  }
  return total;
}

TEST(StartupCodeTest, LettingGoUnmapsTheCodeAndEverythingStillRuns) {
  // Code across the executable and its libraries has run: the parsers, Qt's machinery and gtest's own.
  const auto known = ShortcutCommand::fromArguments({ShortcutCommand::option, QStringLiteral("captureArea")});
  ASSERT_TRUE(known && *known);
  const long before = readOnlyKiB(), libraryBefore = readOnlyKiB("libQt6Core");
  ASSERT_GT(before, 256);
  ASSERT_GT(libraryBefore, 256);
  StartupCode::letGo();
  const long after = readOnlyKiB();
  EXPECT_LT(after, before / 2) << before << " KiB before";
  EXPECT_LT(readOnlyKiB("libQt6Core"), libraryBefore / 2) << "the libraries' code too";
  // Code maps back in as it runs, the relocated tables (virtual calls, type checks) and unwinding included.
  const auto parsed = ShortcutCommand::fromArguments({ShortcutCommand::option, QStringLiteral("no-such-action")});
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(*parsed);
  EXPECT_THROW(throw std::runtime_error("unwinds"), std::runtime_error);
  EXPECT_GT(readOnlyKiB(), after);
}

}  // namespace
}  // namespace pictavo
