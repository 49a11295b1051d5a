#include "media/export/partial_exports.h"

#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended.
qint64 endedProcess() {
  QProcess process;
  process.start(QStringLiteral("true"));
  process.waitForFinished();
  return process.processId() ? process.processId() : 999'999;
}

struct PartialExportsTest : ::testing::Test {
  QTemporaryDir dir;
  fs::path folder = dir.path().toStdString();
  qint64 gone = endedProcess();

  PartialExportsTest() { fs::remove_all(PartialExports::ledgerFolder()); }
  ~PartialExportsTest() override { fs::remove_all(PartialExports::ledgerFolder()); }

  // A note as the process `pid` leaves it, named `name`, naming `partial`.
  void noteBy(qint64 pid, const std::string& name, const fs::path& partial) {
    fs::create_directories(PartialExports::ledgerFolder());
    std::ofstream(PartialExports::ledgerFolder() / name) << pid << '\n' << partial.string();
  }
  static void write(const fs::path& file) { std::ofstream(file) << "frames"; }
};

TEST_F(PartialExportsTest, TheStartTakesAwayWhatAnEndedExportLeftAndKeepsARunningOnes) {
  const fs::path left = folder / ".5A3F.partial.mp4", running = folder / ".77B1.partial.gif";
  write(left);
  write(running);
  noteBy(gone, left.filename().string(), left);
  PartialExports::note(running);  // this process's own, still being written

  PartialExports::sweep();
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(PartialExports::ledgerFolder() / left.filename()));
  EXPECT_TRUE(fs::exists(running));
  PartialExports::forget(running);
  EXPECT_FALSE(fs::exists(PartialExports::ledgerFolder() / running.filename()));
}

// Only a regular file with the note's own partial name goes; the note goes in any case.
TEST_F(PartialExportsTest, NothingButThePartialFileItNamesIsRemoved) {
  const fs::path user = folder / "Talk.mp4", target = folder / "target.mp4";
  write(user);
  write(target);
  fs::create_symlink(target, folder / ".C0DE.partial.mp4");
  fs::create_directory(folder / ".F00D.partial.mp4");
  const struct {
    std::string note;
    fs::path partial;
  } rows[] = {
      {".9E2A.partial.mp4", user},                         // names another file
      {"Talk.mp4", user},                                  // not a partial name
      {".C0DE.partial.mp4", folder / ".C0DE.partial.mp4"},  // a link
      {".F00D.partial.mp4", folder / ".F00D.partial.mp4"},  // a folder
  };
  for (const auto& row : rows) noteBy(gone, row.note, row.partial);
  PartialExports::sweep();
  EXPECT_TRUE(fs::exists(user));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(folder / ".C0DE.partial.mp4"));
  EXPECT_TRUE(fs::is_directory(folder / ".F00D.partial.mp4"));
  EXPECT_TRUE(fs::is_empty(PartialExports::ledgerFolder()));
}

}  // namespace
}  // namespace pictavo
