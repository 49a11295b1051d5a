#include "capture/store/recording_actions.h"

#include "capture/store/store_test_support.h"
#include "foundation/settings/app_settings.h"
#include "platform/files/file_ops.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QDir>

#include <unistd.h>

namespace pictavo {
namespace {

using namespace testsupport;

std::filesystem::path actionsFolder() { return std::filesystem::path(QDir::tempPath().toStdString()) / "actions"; }

std::filesystem::path writeActionFile(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  EXPECT_TRUE(FileOps::writeAtomically(file, text));
  return file;
}

std::vector<std::string> actionNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& child : std::filesystem::directory_iterator(folder)) names.push_back(child.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class RecordingActionsTest : public ::testing::Test {
 protected:
  CaptureStore store{historyFolder(), true};
  void TearDown() override {
    RecordingHooks::renderShareable() = {};
    QCoreApplication::processEvents();
  }
  QUuid file(const std::string& name, std::optional<nlohmann::json> edit = std::nullopt) {
    auto filed = store.addRecording({.fileURL = writeActionFile(actionsFolder() / "in" / name, "recorded"), .edit = edit},
                                    "Take", std::nullopt);
    EXPECT_TRUE(filed);
    return filed->id;
  }
};

TEST_F(RecordingActionsTest, UniqueCopyTakesTheFirstFreeName) {
  const auto source = writeActionFile(actionsFolder() / "src.mp4", "movie");
  const auto folder = actionsFolder() / "out";
  writeActionFile(folder / "Clip.mp4", "theirs");
  writeActionFile(folder / "Clip 2.mp4", "theirs");
  EXPECT_EQ(RecordingActions::copyUniquely(source, folder, "Clip", "mp4").value(), folder / "Clip 3.mp4");
  EXPECT_EQ(RecordingActions::copyUniquely(source, folder, "Other", "").value(), folder / "Other");
  EXPECT_EQ(FileOps::readFile(folder / "Clip 3.mp4").value(), "movie");
  EXPECT_EQ(FileOps::readFile(folder / "Clip.mp4").value(), "theirs");
  // No hidden temporary is left behind.
  EXPECT_EQ(actionNames(folder), (std::vector<std::string>{"Clip 2.mp4", "Clip 3.mp4", "Clip.mp4", "Other"}));
}

TEST_F(RecordingActionsTest, UniqueCopyFailsWhenEveryNameIsTaken) {
  const auto source = writeActionFile(actionsFolder() / "src.gif", "gif");
  const auto folder = actionsFolder() / "full";
  writeActionFile(folder / "G.gif", "x");
  // Plain files: ten thousand synced writes would take half a minute and test nothing here.
  for (int n = 2; n <= 10000; ++n) std::ofstream(folder / ("G " + std::to_string(n) + ".gif")) << "x";
  auto copied = RecordingActions::copyUniquely(source, folder, "G", "gif");
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().code, EEXIST);
  EXPECT_EQ(actionNames(folder).size(), 10000u);
}

TEST_F(RecordingActionsTest, SameFileThroughLinksAndInodes) {
  const auto original = writeActionFile(actionsFolder() / "same" / "a.mp4", "a");
  const auto symlink = actionsFolder() / "same" / "link.mp4";
  const auto hardlink = actionsFolder() / "same" / "hard.mp4";
  std::filesystem::create_symlink(original, symlink);
  std::filesystem::create_hard_link(original, hardlink);
  const auto other = writeActionFile(actionsFolder() / "same" / "b.mp4", "a");
  EXPECT_TRUE(RecordingActions::isSameFile(symlink, original));
  EXPECT_TRUE(RecordingActions::isSameFile(hardlink, original));
  EXPECT_TRUE(RecordingActions::isSameFile(actionsFolder() / "same" / "." / "a.mp4", original));
  EXPECT_FALSE(RecordingActions::isSameFile(other, original));
  RecordingActions::removeFile(hardlink, original);
  EXPECT_TRUE(std::filesystem::exists(hardlink));
  RecordingActions::removeFile(other, original);
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(RecordingActionsTest, SavingOntoTheRecordingItselfIsRefused) {
  const QUuid id = file("own.mp4");
  const auto recording = store.mediaURL(id).value();
  const auto hardlink = actionsFolder() / "own-hard.mp4";
  std::filesystem::create_hard_link(recording, hardlink);
  for (const auto& destination : {recording, hardlink}) {
    std::optional<std::expected<std::filesystem::path, PlatformError>> result;
    RecordingActions::save(id, destination, store, [&](auto answer) { result = answer; });
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().description, RecordingActions::wouldOverwriteSource().description);
  }
  EXPECT_EQ(FileOps::readFile(recording).value(), "recorded");

  // Another destination is replaced whole.
  const auto chosen = writeActionFile(actionsFolder() / "chosen.mp4", "old contents");
  std::optional<std::expected<std::filesystem::path, PlatformError>> saved;
  RecordingActions::save(id, chosen, store, [&](auto answer) { saved = answer; });
  ASSERT_TRUE(processEventsUntil([&] { return saved.has_value(); }));
  ASSERT_TRUE(*saved);
  EXPECT_EQ(FileOps::readFile(chosen).value(), "recorded");
}

// A name that is a folder or a link is never replaced, and the error names it and says what to do.
TEST_F(RecordingActionsTest, SavingOntoAFolderOrALinkSaysSo) {
  const QUuid id = file("kept.mp4");
  const auto folder = actionsFolder() / "taken";
  std::filesystem::create_directories(folder / "Clip.mp4");
  const auto target = writeActionFile(actionsFolder() / "target.mp4", "target");
  std::filesystem::create_symlink(target, folder / "Link.mp4");
  for (const char* name : {"Clip.mp4", "Link.mp4"}) {
    SCOPED_TRACE(name);
    std::optional<std::expected<std::filesystem::path, PlatformError>> result;
    RecordingActions::save(id, folder / name, store, [&](auto answer) { result = answer; });
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error().description,
              QStringLiteral("“%1” is a folder or a link, so it can't be replaced. Choose another name, then try again.")
                  .arg(QString::fromUtf8(name)));
  }
  EXPECT_EQ(FileOps::readFile(target).value(), "target");
}

TEST_F(RecordingActionsTest, DeliverableFallbacks) {
  const nlohmann::json edit = {{"trimStart", 2}};
  const auto rendered = writeActionFile(actionsFolder() / "render.mp4", "rendered");
  struct Case {
    const char* name;
    std::string source;
    std::optional<nlohmann::json> edit;
    int hook;  // 0 none, 1 delivers a file, 2 delivers a missing file, 3 fails
    std::optional<std::string> delivered;  // "recording", "render"; none: an error
  };
  const Case cases[] = {
      {"no edit", "a.mp4", std::nullopt, 1, "recording"},
      {"default edit", "b.mp4", RecordingLibrary::defaultVideoEdit(), 1, "recording"},
      {"GIF with an edit", "c.gif", edit, 1, "recording"},
      {"edit rendered", "d.mp4", edit, 1, "render"},
      {"no renderer", "e.mp4", edit, 0, std::nullopt},
      {"render reported but missing", "f.mp4", edit, 2, std::nullopt},
      {"render failed", "g.mp4", edit, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int renders = 0;
    RecordingHooks::renderShareable() = {};
    if (c.hook)
      RecordingHooks::renderShareable() = [&, hook = c.hook](
                                              const std::filesystem::path&, const nlohmann::json&,
                                              RecordingHooks::Rendered done,
                                              RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
        ++renders;
        if (hook == 1) done(rendered);
        if (hook == 2) done(actionsFolder() / "never-written.mp4");
        if (hook == 3) done(std::unexpected(PlatformError::posix(EIO)));
        return {};
      };
    const QUuid id = file(c.source, c.edit);
    std::optional<RecordingActions::DeliverableResult> got;
    RecordingActions::deliverableFile(id, store, [&](RecordingActions::DeliverableResult result) { got = result; });
    ASSERT_TRUE(got);
    if (!c.delivered) {
      EXPECT_FALSE(*got);
      continue;
    }
    ASSERT_TRUE(*got);
    EXPECT_EQ((*got)->url, *c.delivered == "render" ? rendered : store.mediaURL(id).value());
    EXPECT_EQ(renders, *c.delivered == "render" ? 1 : 0);
  }
  std::optional<RecordingActions::DeliverableResult> missing;
  RecordingActions::deliverableFile(QUuid::createUuid(), store, [&](auto result) { missing = result; });
  ASSERT_TRUE(missing && !*missing);
  EXPECT_TRUE(missing->error().is(PlatformError::cocoaDomain, 4));
}

TEST_F(RecordingActionsTest, SaveToFolderCreatesTheRecordingsFolderAndNamesUniquely) {
  UserDefaults defaults{actionsFolder() / "settings.json"};
  NotificationCenter center;
  AppSettings settings{defaults, center};
  const auto folder = actionsFolder() / "Movies" / "Pictavo";
  settings.setRecordingFolder(folder);
  settings.setSaveFolder(actionsFolder() / "Pictures");
  settings.setRecordingFilenameTemplate(QStringLiteral("Take"));
  const QUuid id = file("folder.mp4");
  std::vector<std::filesystem::path> saved;
  for (int i = 0; i < 2; ++i)
    RecordingActions::saveToFolder(id, store, settings, [&](auto result) {
      ASSERT_TRUE(result);
      saved.push_back(*result);
    });
  ASSERT_TRUE(processEventsUntil([&] { return saved.size() == 2; }));
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::filesystem::path>{folder / "Take 2.mp4", folder / "Take.mp4"}));
  EXPECT_FALSE(std::filesystem::exists(actionsFolder() / "Pictures"));
}

}  // namespace
}  // namespace pictavo
