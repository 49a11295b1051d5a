// The history's index file: what it keeps comes back exactly, damage reads as nothing, and the listing built on
// it always agrees with the folders, whatever was done to them by hand or wherever a write of it was cut short.

#include "capture/store/history_index_file.h"

#include "capture/store/capture_store.h"
#include "capture/store/store_test_support.h"
#include "platform/json/json_qt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo {
namespace {

using namespace testsupport;

CaptureEntry screenshot(int n) {
  CaptureEntry e;
  e.id = QUuid::createUuid();
  e.title = QStringLiteral("Screenshot %1").arg(n);
  e.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123 + n * 1000, Qt::UTC);
  e.updatedAt = e.createdAt.addMSecs(7);
  e.pixelWidth = 640 + n;
  e.pixelHeight = 480;
  e.recognizedText = QStringLiteral("line %1").arg(n);
  e.kind = CaptureKind::area;
  e.annotationCount = n % 3;
  e.qrCount = 0;
  return e;
}

CaptureEntry recording() {
  CaptureEntry e = screenshot(99);
  e.title = QStringLiteral("Straße — 会議 🎥");
  e.recognizedText = QString();
  e.kind = CaptureKind::recording;
  e.annotationCount.reset();
  e.qrCount.reset();
  e.sourceApp = QStringLiteral("Terminal");
  e.byteCount = 12'345'678;
  e.frameCount = 1800;
  e.duration = 60.016666666666666;
  e.mediaFile = QStringLiteral("video.mp4");
  e.videoEdit = nlohmann::json{{"trim", {{"start", 0.5}, {"end", 59}}}, {"speed", 1}, {"title", "x/y"}};
  e.framesPerSecond = 29.97;
  e.hasMicrophone = true;
  e.hasSystemAudio = false;
  return e;
}

void writeItem(const std::filesystem::path& history, const CaptureEntry& entry) {
  const auto folder = history / json::uuidString(entry.id).toStdString();
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(FileOps::writeAtomically(folder / CaptureFiles::metadata, entry.encoded().value()));
}

// What the folders say, read one by one without the index.
std::vector<CaptureEntry> truth(const std::filesystem::path& history) {
  CaptureStore store(history, false);
  std::vector<CaptureEntry> entries;
  for (const auto& item : std::filesystem::directory_iterator(history))
    if (auto id = json::parseUuid(item.path().filename().string()))
      if (auto entry = store.entry(*id)) entries.push_back(std::move(*entry));
  sortIntoHistoryOrder(entries);
  return entries;
}

std::vector<QUuid> ids(const std::vector<CaptureEntry>& entries) {
  std::vector<QUuid> result;
  for (const auto& e : entries) result.push_back(e.id);
  std::sort(result.begin(), result.end());
  return result;
}

std::vector<QUuid> indexedIDs(const CaptureStore& store) {
  std::vector<QUuid> result;
  const auto records = HistoryIndexFile::read(store.indexURL());
  if (!records) return {};
  for (const auto& record : *records) result.push_back(record.entry.id);
  std::sort(result.begin(), result.end());
  return result;
}

std::filesystem::path freshHistory(const std::string& name, int items) {
  const auto history = historyFolder().parent_path() / name / "Captures";
  std::filesystem::remove_all(history.parent_path());
  std::filesystem::create_directories(history);
  for (int n = 0; n < items; ++n) writeItem(history, screenshot(n));
  return history;
}

TEST(HistoryIndexFileTest, RecordsComeBackExactly) {
  std::vector<HistoryIndexFile::Record> records{{{1, 2, 3, 4}, screenshot(1)}, {{5, 6, 7, 8}, recording()}};
  const auto decoded = HistoryIndexFile::decode(HistoryIndexFile::encode(records)).value();
  ASSERT_EQ(decoded.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(decoded[i].entry, records[i].entry) << i;
    EXPECT_EQ(decoded[i].identity, records[i].identity) << i;
  }
  EXPECT_TRUE(HistoryIndexFile::decode(HistoryIndexFile::encode({})).value().empty());
}

TEST(HistoryIndexFileTest, DamagedFilesReadAsNothing) {
  const std::string good = HistoryIndexFile::encode({{{1, 2, 3, 4}, screenshot(1)}, {{5, 6, 7, 8}, recording()}});
  auto flipped = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = char(bytes[at] ^ 0x40);
    return bytes;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 32)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte more", good + "x"},
      {"a record byte changed", flipped(good.size() - 20)},
      {"another format", flipped(0)},
      {"a count changed", flipped(12)},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(HistoryIndexFile::decode(bytes)) << name;
}

TEST(CaptureStoreIndexTest, ListingFollowsFoldersChangedByHand) {
  const auto history = freshHistory("by-hand", 6);
  {
    CaptureStore store(history, false);
    EXPECT_EQ(store.allEntries().value(), truth(history));
    EXPECT_EQ(indexedIDs(store), ids(truth(history)));
  }
  const auto listed = truth(history);
  // Removed, added, and edited in place by hand (same size, so only the file's identity tells).
  std::filesystem::remove_all(history / json::uuidString(listed[0].id).toStdString());
  writeItem(history, screenshot(40));
  CaptureEntry edited = listed[1];
  edited.title = QStringLiteral("Renamed %1").arg(edited.title.mid(8));
  const auto file = history / json::uuidString(edited.id).toStdString() / CaptureFiles::metadata;
  const auto before = StoreFiles::identity(file).value();
  // Written again until the file system's clock has moved on, as it has for any edit a person makes.
  do {
    std::FILE* out = std::fopen(file.c_str(), "r+");
    ASSERT_TRUE(out);
    const std::string text = edited.encoded().value();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  } while (StoreFiles::identity(file).value() == before);
  CaptureStore reopened(history, false);
  const auto entries = reopened.allEntries().value();
  EXPECT_EQ(entries, truth(history));
  EXPECT_EQ(entries.size(), 6u);
  EXPECT_TRUE(std::ranges::any_of(entries, [&](const CaptureEntry& e) { return e == edited; }));
  EXPECT_EQ(indexedIDs(reopened), ids(entries));
}

TEST(CaptureStoreIndexTest, DamagedOrForeignIndexIsRebuilt) {
  const auto history = freshHistory("damaged", 4);
  CaptureStore store(history, false);
  for (const std::string& bytes : {std::string("garbage"), std::string(), std::string(4096, '\0')}) {
    ASSERT_TRUE(FileOps::writeAtomically(store.indexURL(), bytes));
    EXPECT_EQ(store.allEntries().value(), truth(history));
    EXPECT_EQ(indexedIDs(store), ids(truth(history)));
  }
}

TEST(CaptureStoreIndexTest, KilledWhileWritingTheIndexTheNextLaunchRebuildsIt) {
  for (const bool hadIndex : {false, true}) {
    const auto history = freshHistory(hadIndex ? "killed-stale" : "killed-new", 30);
    CaptureStore store(history, false);
    if (hadIndex) {
      ASSERT_EQ(store.allEntries().value().size(), 30u);
      writeItem(history, screenshot(31));  // the index is stale now and gets written again
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CaptureStore::setCrashPointForTesting([](std::string_view reached) {
        if (reached == "index.writing") ::raise(SIGKILL);
      });
      (void)store.allEntries();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << hadIndex;
    for (const auto& file : std::filesystem::directory_iterator(history.parent_path()))
      EXPECT_FALSE(file.path().filename().string().starts_with(".")) << "left behind: " << file.path();

    CaptureStore reopened(history, false);
    EXPECT_EQ(reopened.allEntries().value(), truth(history)) << hadIndex;
    EXPECT_EQ(indexedIDs(reopened), ids(truth(history))) << hadIndex;
  }
}

}  // namespace
}  // namespace pictavo
