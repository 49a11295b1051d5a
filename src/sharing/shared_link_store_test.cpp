#include "sharing/shared_link_store.h"

#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/hostile_json.h"
#include "platform/testing/source_path.h"
#include "sharing/share_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

const fs::path golden = testsupport::sourceFolder(__FILE__) / "testdata" / "shared-links.json";

QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC(); }

SharedLink link(const char* id, const char* created, const char* expires) {
  SharedLink made;
  made.id = QString::fromLatin1(id);
  made.url = QUrl(QStringLiteral("https://share.example/s/") + made.id);
  made.createdAt = at(created);
  made.expiresAt = at(expires);
  made.title = QStringLiteral("T");
  made.byteCount = 10;
  return made;
}

struct StoreFixture : ::testing::Test {
  fs::path file = AppPaths::applicationSupport() / "Shared Links.json";
  // The folder's mode is part of what is tested: one a test made goes with it.
  bool folderWasThere = fs::exists(file.parent_path());
  std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
  SharedLinkStore store{file, secrets};
  int posts = 0;
  NotificationCenter::Observation observation = NotificationCenter::defaultCenter().addObserver(
      SharedLinkStore::didChangeNotification, [this](const Notification&) { ++posts; });

  void SetUp() override { store.now = [] { return at("2026-12-17T12:00:00Z"); }; }
  ~StoreFixture() override {
    fs::remove(file);
    if (!folderWasThere) fs::remove_all(file.parent_path());
  }
};

TEST_F(StoreFixture, TheGoldenFileReadsAndWritesBackByteForByte) {
  writeText(file, readText(golden));
  const std::vector<SharedLink> links = store.links();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].id, "abc123");
  EXPECT_EQ(links[0].title, QStringLiteral("Screenshot über"));
  EXPECT_EQ(links[0].captureID, QUuid(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
  EXPECT_EQ(links[1].kind, SharedLink::Kind::recording);
  EXPECT_FALSE(links[1].captureID);
  EXPECT_FALSE(links[1].source);
  EXPECT_EQ(SharedLinksFile::encode(links), readText(golden));
  EXPECT_EQ(posts, 0);
}

TEST_F(StoreFixture, AMalformedEntryIsSkippedAndTheOthersAndTheirTokensStay) {
  std::string text = readText(golden);
  text.replace(text.find("\"title\": \"\","), 12, "");  // the second link loses its title
  writeText(file, text);
  secrets->write("t2", "share.Rec_2-x", {});
  ASSERT_EQ(store.links().size(), 1u);
  store.add(link("new1", "2026-12-17T11:00:00Z", "2026-12-18T11:00:00Z"), "t3");
  const auto reread = SharedLinksFile::decode(readText(file));
  ASSERT_TRUE(reread);
  ASSERT_EQ(reread->size(), 2u);
  EXPECT_EQ((*reread)[0].id, "new1");
  EXPECT_EQ((*reread)[1].id, "abc123");
  EXPECT_EQ(testing::readNow(*secrets, "share.Rec_2-x"), "t2");
}

// Pictavo never writes a links file this deep or this long: it reads as a damaged one does, with no link.
TEST_F(StoreFixture, ALinksFilePastItsLimitsIsRefusedWhole) {
  using namespace testsupport;
  const std::string good = readText(golden);
  const std::string entry = good.substr(good.find('{'), good.find('}') + 1 - good.find('{'));  // the first link
  const struct {
    const char* name;
    std::string text;
    bool readable;
  } rows[] = {
      {"good", good, true},
      {"an entry nested 100,000 deep", "[" + withMember(entry, "x", nestedJson(100'000)) + "]", false},
      {"huge array", arrayJson(5'000'000), false},
  };
  for (const auto& row : rows) EXPECT_EQ(SharedLinksFile::decode(row.text).has_value(), row.readable) << row.name;
}

TEST_F(StoreFixture, EntriesWithIdsOrDatesOutsideTheFormAreSkipped) {
  const std::string bad = readText(golden);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\"abc123\"", "\"..\\/x\""},
           {"2026-12-17T10:00:00Z", "2026-12-17T10:00:00.5Z"},
           {"\"image\"", "\"video\""},
           // Copied and opened from the settings: only https, or http on this machine.
           {"https:\\/\\/share.example\\/s\\/abc123", "http:\\/\\/share.example\\/s\\/abc123"},
           {"https:\\/\\/share.example\\/s\\/abc123", "file:\\/\\/\\/etc\\/passwd"},
           // A newline after an id is not part of its form.
           {"\"abc123\"", "\"abc123\\n\""}}) {
    std::string text = bad;
    text.replace(text.find(from), from.size(), to);
    const auto links = SharedLinksFile::decode(text);
    ASSERT_TRUE(links) << to;
    ASSERT_EQ(links->size(), 1u) << to;
    EXPECT_EQ((*links)[0].id, "Rec_2-x") << to;
  }
  EXPECT_FALSE(SharedLinksFile::decode("{}"));
}

TEST_F(StoreFixture, ExpiryIsCappedAtADayAndExpiredLinksLeaveWithTheirTokens) {
  std::vector<SharedLink> links = {link("long", "2026-12-17T11:00:00Z", "2026-12-20T11:00:00Z"),
                                   link("now", "2026-12-16T12:00:00Z", "2026-12-17T12:00:00Z"),
                                   link("keep", "2026-12-17T10:00:00Z", "2026-12-18T09:00:00Z")};
  writeText(file, SharedLinksFile::encode(links));
  secrets->write("a", "share.now", {});
  secrets->write("b", "share.keep", {});
  const std::vector<SharedLink> kept = store.links();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].expiresAt, at("2026-12-18T11:00:00Z"));
  EXPECT_EQ(kept[1].id, "keep");
  EXPECT_FALSE(testing::readNow(*secrets, "share.now"));
  EXPECT_EQ(testing::readNow(*secrets, "share.keep"), "b");
  EXPECT_EQ(posts, 1);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  store.links();
  EXPECT_EQ(posts, 1);
}

TEST_F(StoreFixture, AddingAListedIdReplacesItAndRemovingAnUnknownIdPostsNothing) {
  store.add(link("one", "2026-12-17T10:00:00Z", "2026-12-18T10:00:00Z"), "t1");
  store.add(link("two", "2026-12-17T10:30:00Z", "2026-12-18T10:30:00Z"), "t2");
  store.add(link("one", "2026-12-17T11:00:00Z", "2026-12-18T11:00:00Z"), "t1b");
  const auto links = store.links();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].id, "one");
  EXPECT_EQ(links[0].createdAt, at("2026-12-17T11:00:00Z"));
  EXPECT_EQ(testing::tokenNow(store, "one"), "t1b");
  EXPECT_EQ(posts, 3);
  store.remove("unknown");
  EXPECT_EQ(posts, 3);
  store.remove("two");
  EXPECT_EQ(posts, 4);
  struct stat info {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(testing::tokenNow(store, "two"));
}

TEST_F(StoreFixture, ALinkIsListedOnceTheStoreAnswersAndItsTokenLastsTheSessionWhateverTheStoreDoes) {
  using Mode = testing::ScriptedSecrets::Mode;
  for (const Mode mode : {Mode::storing, Mode::refusing, Mode::blocking}) {
    std::filesystem::remove(file);
    auto scripted = std::make_shared<testing::ScriptedSecrets>(mode);
    SharedLinkStore links{file, scripted};
    links.now = store.now;
    bool listed = false;
    links.add(link("one", "2026-12-17T10:00:00Z", "2026-12-18T10:00:00Z"), "t1", [&] { listed = true; });
    // Not listed before the store answered, so a listed link never lacks the token the store took.
    EXPECT_TRUE(links.links().empty()) << int(mode);
    EXPECT_EQ(testing::tokenNow(links, "one"), "t1") << int(mode);
    if (mode == Mode::blocking) {
      EXPECT_FALSE(listed);
      scripted->release();
    }
    ASSERT_TRUE(processEventsUntil([&] { return listed; })) << int(mode);
    ASSERT_EQ(links.links().size(), 1u) << int(mode);
    EXPECT_EQ(testing::tokenNow(links, "one"), "t1") << int(mode);
    EXPECT_EQ(testing::readNow(*scripted, "share.one"), mode == Mode::refusing ? std::nullopt : std::optional<QString>("t1"))
        << int(mode);
    links.remove("one");
    EXPECT_FALSE(testing::tokenNow(links, "one")) << int(mode);
  }
}

TEST_F(StoreFixture, ALinkRemovedBeforeItsTokenIsStoredLeavesNoTokenAndIsNotListed) {
  auto held = std::make_shared<testing::ScriptedSecrets>(testing::ScriptedSecrets::Mode::blocking);
  SharedLinkStore links{file, held};
  links.now = store.now;
  bool listed = false;
  links.add(link("one", "2026-12-17T10:00:00Z", "2026-12-18T10:00:00Z"), "t1", [&] { listed = true; });
  links.remove("one");
  held->release();
  ASSERT_TRUE(processEventsUntil([&] { return listed; }));
  EXPECT_TRUE(links.links().empty());
  EXPECT_FALSE(testing::readNow(*held, "share.one"));
  EXPECT_FALSE(testing::tokenNow(links, "one"));
}

}  // namespace
}  // namespace pictavo
