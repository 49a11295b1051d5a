#include "media/export/quick_export.h"

#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

void age(const fs::path& path, const QDateTime& now, int seconds) {
  const timeval times[2] = {{now.toSecsSinceEpoch() - seconds, 0}, {now.toSecsSinceEpoch() - seconds, 0}};
  ASSERT_EQ(::lutimes(path.c_str(), times), 0);
}

TEST(QuickExport, SweepRemovesStaleFoldersAndNeverFollowsLinks) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const fs::path exports = root / "Orbeni-Exports";
  const fs::path elsewhere = root / "elsewhere";
  fs::create_directories(exports);
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "keep.txt") << "mine";
  const QDateTime now = QDateTime::currentDateTimeUtc();
  struct Row {
    const char* name;
    bool holdsFile;
    int ageSeconds;
    bool kept;
  };
  const Row rows[] = {
      {"old-full", true, 90'000, false},
      {"young-full", true, 3'600, true},
      {"empty-old", false, 700, false},
      {"empty-young", false, 300, true},
  };
  for (const Row& row : rows) {
    fs::create_directory(exports / row.name);
    if (row.holdsFile) std::ofstream(exports / row.name / "Pictavo Recording.gif") << "gif";
    age(exports / row.name, now, row.ageSeconds);
  }
  // Killed exports: a folder with nothing but its partial file goes at once, and a finished file keeps its folder.
  fs::create_directory(exports / "killed");
  std::ofstream(exports / "killed" / ".0A1B.partial.mp4") << "half";
  fs::create_directory(exports / "finished");
  std::ofstream(exports / "finished" / "Pictavo Recording.mp4") << "whole";
  std::ofstream(exports / "finished" / ".2C3D.partial.mp4") << "half";
  std::ofstream(elsewhere / ".4E5F.partial.mp4") << "not ours";
  fs::create_directory(exports / "linked");
  fs::create_symlink(elsewhere / ".4E5F.partial.mp4", exports / "linked" / ".4E5F.partial.mp4");
  fs::create_directory_symlink(elsewhere, exports / "link");
  age(exports / "link", now, 90'000);

  QuickExport::sweepQuickExports(exports, now);
  for (const Row& row : rows) EXPECT_EQ(fs::exists(exports / row.name), row.kept) << row.name;
  EXPECT_FALSE(fs::exists(exports / "killed"));
  EXPECT_TRUE(fs::exists(exports / "finished" / "Pictavo Recording.mp4"));
  EXPECT_FALSE(fs::exists(exports / "finished" / ".2C3D.partial.mp4"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(exports / "linked")));
  EXPECT_TRUE(fs::exists(elsewhere / ".4E5F.partial.mp4"));
  EXPECT_EQ(fs::symlink_status(exports / "link").type(), fs::file_type::not_found);
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
}

TEST(QuickExport, EachDestinationHasAPrivateFolderOfItsOwn) {
  const auto a = QuickExport::quickExportURL(QStringLiteral("Demo\nTake/2"), QStringLiteral("mp4"));
  const auto b = QuickExport::quickExportURL(QStringLiteral("Demo\nTake/2"), QStringLiteral("mp4"));
  EXPECT_NE(a.parent_path(), b.parent_path());
  EXPECT_EQ(a.filename(), b.filename());
  EXPECT_EQ(a.parent_path().parent_path(), QuickExport::quickExportsFolder());
  const std::string name = a.filename().string();
  EXPECT_EQ(name.find('\n'), std::string::npos);
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_TRUE(name.ends_with(".mp4"));
  struct stat info {};
  ASSERT_EQ(::stat(a.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(QuickExport::quickExportsFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
  EXPECT_EQ(QuickExport::quickExportURL(QString(), QStringLiteral("gif")).filename(), "Pictavo.gif");
}

}  // namespace
}  // namespace pictavo
