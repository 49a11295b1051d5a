#include "guides/tutorial_library.h"

#include "guides/guide_test_support.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/source_path.h"
#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"

#include <QImage>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

class TutorialLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = AppPaths::applicationSupport() / "Guides";
    fs::remove_all(AppPaths::applicationSupport());
    observation_ = NotificationCenter::defaultCenter().addObserver(TutorialLibrary::changedNotification,
                                                                   [this](const Notification&) { ++posts_; });
  }

  fs::path folder_;
  int posts_ = 0;
  NotificationCenter::Observation observation_;
};

int modeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST_F(TutorialLibraryTest, AGuideWithADamagedPictureIsRefusedWhenReadNamingTheStep) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Damaged"), 3);
  const struct {
    const char* name;
    QByteArray png;
  } rows[] = {
      {"cut short", guide.steps[1].imagePNG.chopped(20)},
      {"a byte changed", [&] {
         QByteArray changed = guide.steps[1].imagePNG;
         changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x55);
         return changed;
       }()},
      {"header only", guidetest::pngHeader(160, 120)},
  };
  for (const auto& row : rows) {
    guide.steps[1].imagePNG = row.png;
    ASSERT_TRUE(TutorialLibrary::save(guide, folder_)) << row.name;
    const auto read = TutorialLibrary::load(guide.id, folder_);
    ASSERT_FALSE(read) << row.name;
    EXPECT_TRUE(read.error().message().contains(QStringLiteral("step 2"))) << row.name << ": " << read.error().message().toStdString();
  }
}

TEST_F(TutorialLibraryTest, AGuideWithMoreValuesThanItsStepsCanHoldIsRefusedByTheParse) {
  // Five redactions' worth of values for each of the 200 steps would pass; one step of 200,000 does not get built.
  std::string text = R"({"version":1,"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","steps":[{"sequence":0,"title":"a",)"
                     R"("imagePNG":"","logicalSize":[4,4],"clickPoint":[1,2],"redactions":[)";
  for (int i = 0; i < 200'000; ++i) text += i == 0 ? "[[0,0],[1,1]]" : ",[[0,0],[1,1]]";
  text += "]}]}";
  const auto decoded = TutorialDocument::decode(text);
  ASSERT_FALSE(decoded);
  EXPECT_TRUE(decoded.error().is(CaptureError::Kind::invalidProject)) << decoded.error().message().toStdString();
}

TEST_F(TutorialLibraryTest, ARefusedGuideIsNotReadAgainUntilItChanges) {
  const TutorialDocument good = guidetest::guide(QStringLiteral("Good"), 1);
  ASSERT_TRUE(TutorialLibrary::save(good, folder_));
  const fs::path file = TutorialLibrary::fileURL(good.id, folder_);
  fs::remove(folder_ / (json::uuidString(good.id).toStdString() + ".summary.json"));
  // Refused for what it holds: same length as the guide, so only its identity tells the two apart.
  const std::string whole = *FileOps::readFile(file);
  std::string broken = whole;
  broken[0] = '[';
  writeText(file, broken);
  EXPECT_TRUE(TutorialLibrary::summaries(folder_).empty());

  // The good text put back in place of the refused one, its size and time as they were: not read again.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  {
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, whole.data(), whole.size(), 0), ssize_t(whole.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  EXPECT_TRUE(TutorialLibrary::summaries(folder_).empty()) << "read again although nothing about the file changed";

  // Changed: read again, and listed.
  ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
  EXPECT_EQ(TutorialLibrary::summaries(folder_).size(), 1u);
}

TEST_F(TutorialLibraryTest, LeftoversOfInterruptedWritesAreSweptAndNothingElse) {
  const TutorialDocument guide = guidetest::guide(QStringLiteral("Kept"), 1);
  ASSERT_TRUE(TutorialLibrary::save(guide, folder_));
  const std::string id = json::uuidString(guide.id).toStdString();
  const std::vector<std::string> leftovers = {"." + id + ".orbeniguide.abc123xyz0.tmp", "." + id + ".summary.json.q1w2e3r4t5.tmp",
                                              "." + id + ".thumbnail.png.zzzzzzzzzz.tmp"};
  const std::vector<std::string> kept = {id + ".orbeniguide", ".notes.tmp", "." + id + ".orbeniguide", "mine.orbeniguide.x.tmp"};
  for (const std::string& name : leftovers) writeText(folder_ / name, "half");
  for (const std::string& name : kept)
    if (!fs::exists(folder_ / name)) writeText(folder_ / name, "someone's");
  TutorialLibrary::sweepLeftovers(folder_);
  for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(folder_ / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder_ / name)) << name;
  EXPECT_TRUE(TutorialLibrary::load(guide.id, folder_));
}

// A launch's sweep runs beside this run's saves: a temporary file written since the launch is a save going on.
TEST_F(TutorialLibraryTest, ALaunchSweepKeepsWhatWasWrittenSinceTheLaunch) {
  fs::create_directories(folder_);
  const std::string id = json::uuidString(QUuid::createUuid()).toStdString();
  const fs::path killed = folder_ / ("." + id + ".orbeniguide.abc123xyz0.tmp");
  const fs::path writing = folder_ / ("." + id + ".orbeniguide.k1l2m3n4o5.tmp");
  writeText(killed, "half");
  writeText(writing, "being written");
  const fs::file_time_type launched = fs::last_write_time(writing);
  fs::last_write_time(killed, launched - std::chrono::hours(1));
  TutorialLibrary::sweepLeftovers(folder_, launched);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(writing));
}

TEST_F(TutorialLibraryTest, FirstSaveMakesPrivateFoldersAndListsNewestFirst) {
  EXPECT_EQ(TutorialLibrary::directory(), folder_);
  EXPECT_TRUE(TutorialLibrary::summaries(folder_).empty());
  const TutorialDocument older = guidetest::guide(QStringLiteral("Older"), 2);
  ASSERT_TRUE(TutorialLibrary::save(older, folder_));
  EXPECT_EQ(modeOf(folder_), 0700);
  EXPECT_EQ(modeOf(folder_.parent_path()), 0700);
  EXPECT_EQ(posts_, 1);
  const TutorialDocument newer = guidetest::guide(QStringLiteral("Newer"), 0);
  ASSERT_TRUE(TutorialLibrary::save(newer, folder_));

  const auto list = TutorialLibrary::summaries(folder_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].title, QStringLiteral("Newer"));
  EXPECT_EQ(list[1].stepCount, 2);
  const QImage thumbnail(QString::fromStdString(TutorialLibrary::thumbnailURL(older.id, folder_).string()));
  EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 160) << "the picture's own size, under the limit";
  EXPECT_FALSE(fs::exists(TutorialLibrary::thumbnailURL(newer.id, folder_)));

  const auto loaded = TutorialLibrary::load(older.id, folder_);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, older);
}

TEST_F(TutorialLibraryTest, SavingWithoutStepsRemovesTheOldThumbnail) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("g"), 1);
  ASSERT_TRUE(TutorialLibrary::save(guide, folder_));
  ASSERT_TRUE(fs::exists(TutorialLibrary::thumbnailURL(guide.id, folder_)));
  guide.steps.clear();
  ASSERT_TRUE(TutorialLibrary::save(guide, folder_));
  EXPECT_FALSE(fs::exists(TutorialLibrary::thumbnailURL(guide.id, folder_)));
}

TEST_F(TutorialLibraryTest, AGuideUnderAnotherFileNameIsListedAndOpensWithoutAnythingWritten) {
  TutorialDocument guide = guidetest::guide(QStringLiteral("Handed over"), 1);
  fs::create_directories(folder_);
  writeText(folder_ / "from a colleague.orbeniguide", *guide.encoded());
  posts_ = 0;
  const auto list = TutorialLibrary::summaries(folder_);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, guide.id);
  EXPECT_EQ(list[0].title, QStringLiteral("Handed over"));
  const auto opened = TutorialLibrary::load(guide.id, folder_);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, guide);
  EXPECT_EQ(posts_, 0);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 1u) << "nothing written by listing or opening it";

  // Saved from the editor, it has its own files; the copy is no longer listed, and never read over them.
  guide.title = QStringLiteral("Edited");
  ASSERT_TRUE(TutorialLibrary::save(guide, folder_));
  const auto again = TutorialLibrary::summaries(folder_);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].title, QStringLiteral("Edited"));
  EXPECT_EQ(TutorialLibrary::load(guide.id, folder_)->title, QStringLiteral("Edited"));
}

TEST_F(TutorialLibraryTest, ListingRepairsSummariesWithoutWritingGuidesOrPosting) {
  const TutorialDocument guide = guidetest::guide(QStringLiteral("Repaired"), 1);
  ASSERT_TRUE(TutorialLibrary::save(guide, folder_));
  const std::string id = json::uuidString(guide.id).toStdString();
  const fs::path summary = folder_ / (id + ".summary.json");
  fs::remove(summary);
  fs::remove(TutorialLibrary::thumbnailURL(guide.id, folder_));
  // Another guide's copy under a name that is not its id.
  fs::copy_file(TutorialLibrary::fileURL(guide.id, folder_), folder_ / "copy.orbeniguide");
  const auto guideTime = fs::last_write_time(TutorialLibrary::fileURL(guide.id, folder_));
  posts_ = 0;

  const auto list = TutorialLibrary::summaries(folder_);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, guide.id);
  EXPECT_EQ(list[0].updatedAt, guide.createdAt);
  EXPECT_EQ(posts_, 0);
  EXPECT_EQ(fs::last_write_time(TutorialLibrary::fileURL(guide.id, folder_)), guideTime);
  EXPECT_TRUE(fs::exists(TutorialLibrary::thumbnailURL(guide.id, folder_)));
  const auto repaired = TutorialLibrary::readSmallFile(summary, TutorialLibrary::maxSummaryBytes);
  ASSERT_TRUE(repaired);
  const auto decoded = TutorialSummary::decode(repaired->toStdString());
  ASSERT_TRUE(decoded);
  EXPECT_GT(decoded->updatedAt, guide.createdAt);
  EXPECT_EQ(fs::file_size(folder_ / "copy.orbeniguide"), fs::file_size(TutorialLibrary::fileURL(guide.id, folder_)));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 4u) << "the guide, its summary and thumbnail, and the untouched copy";
}

TEST_F(TutorialLibraryTest, MismatchedOrOversizedSummariesAreRebuilt) {
  const TutorialDocument guide = guidetest::guide(QStringLiteral("Real"), 0);
  ASSERT_TRUE(TutorialLibrary::save(guide, folder_));
  const fs::path summary = folder_ / (json::uuidString(guide.id).toStdString() + ".summary.json");
  TutorialSummary other = TutorialSummary::of(guide, QDateTime::currentDateTimeUtc());
  other.id = QUuid::createUuid();
  other.title = QStringLiteral("Other");
  writeText(summary, *other.encoded());
  ASSERT_EQ(TutorialLibrary::summaries(folder_).at(0).title, QStringLiteral("Real"));
  writeText(summary, std::string(TutorialLibrary::maxSummaryBytes + 1, ' '));
  ASSERT_EQ(TutorialLibrary::summaries(folder_).at(0).title, QStringLiteral("Real"));
}

TEST_F(TutorialLibraryTest, OnlyVisibleLowerCaseGuideFilesAreListed) {
  const TutorialDocument guide = guidetest::guide(QStringLiteral("g"), 0);
  ASSERT_TRUE(TutorialLibrary::save(guide, folder_));
  const std::string text = *guide.encoded();
  writeText(folder_ / "notes.txt", text);
  writeText(folder_ / ".hidden.orbeniguide", text);
  writeText(folder_ / (json::uuidString(QUuid::createUuid()).toStdString() + ".ORBENIGUIDE"), text);
  EXPECT_EQ(TutorialLibrary::summaries(folder_).size(), 1u);
}

TEST_F(TutorialLibraryTest, GuideFilesFromTheSizeLimitOnAreRefusedUnread) {
  fs::create_directories(folder_);
  const fs::path file = folder_ / "big.orbeniguide";
  for (const auto& [size, refused] : {std::pair{TutorialLibrary::maxGuideBytes, true},
                                      std::pair{TutorialLibrary::maxGuideBytes - 1, false}}) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);  // sparse
    ::close(fd);
    const auto read = TutorialLibrary::readGuide(file);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().is(CaptureError::Kind::invalidProject), refused) << size;
  }
  EXPECT_FALSE(TutorialLibrary::readGuide(folder_));
  EXPECT_TRUE(TutorialLibrary::readGuide(folder_).error().is(CaptureError::Kind::invalidProject));
}

TEST_F(TutorialLibraryTest, AHandWrittenGuideOpens) {
  const fs::path file = testsupport::sourceFolder(__FILE__) / "testdata" / "hand-written.orbeniguide";
  const auto guide = TutorialLibrary::readGuide(file);
  ASSERT_TRUE(guide) << guide.error().message().toStdString();
  EXPECT_EQ(guide->title, QStringLiteral("Change the wallpaper"));
  ASSERT_EQ(guide->steps.size(), 2u);
  EXPECT_EQ(guide->steps[1].modifiers, QStringLiteral("⇧"));
  EXPECT_EQ(guide->steps[1].redactions.value(0), QRectF(1, 2, 3, 4));
  EXPECT_EQ(guide->steps[0].screenPoint, QPointF(812, 440));
  EXPECT_EQ(guide->steps[0].pixelSize(), QSize(2, 2));
}

TEST_F(TutorialLibraryTest, DeletingAMissingGuideFailsAndKeepsItsOtherFiles) {
  const TutorialDocument guide = guidetest::guide(QStringLiteral("g"), 1);
  ASSERT_TRUE(TutorialLibrary::save(guide, folder_));
  fs::remove(TutorialLibrary::fileURL(guide.id, folder_));
  posts_ = 0;
  EXPECT_FALSE(TutorialLibrary::delete_(guide.id, folder_));
  EXPECT_TRUE(fs::exists(TutorialLibrary::thumbnailURL(guide.id, folder_)));
  EXPECT_EQ(posts_, 0);
  ASSERT_TRUE(TutorialLibrary::save(guide, folder_));
  posts_ = 0;
  EXPECT_TRUE(TutorialLibrary::delete_(guide.id, folder_));
  EXPECT_EQ(posts_, 1);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(TutorialLibraryTest, SavingIntoAFolderThatCannotBeMadeFailsAndPostsNothing) {
  fs::create_directories(folder_.parent_path());
  writeText(folder_, "a file where the folder belongs");
  posts_ = 0;
  EXPECT_FALSE(TutorialLibrary::save(guidetest::guide(QStringLiteral("g"), 0), folder_));
  EXPECT_EQ(posts_, 0);
}

}  // namespace
}  // namespace pictavo
