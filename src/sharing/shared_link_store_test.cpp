#include "sharing/shared_link_store.h"

#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/source_path.h"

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
  std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
  SharedLinkStore store{file, secrets};
  int posts = 0;
  NotificationCenter::Observation observation = NotificationCenter::defaultCenter().addObserver(
      SharedLinkStore::didChangeNotification, [this](const Notification&) { ++posts; });

  void SetUp() override { store.now = [] { return at("2026-12-17T12:00:00Z"); }; }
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
  secrets->write("t2", "share.Rec_2-x");
  ASSERT_EQ(store.links().size(), 1u);
  store.add(link("new1", "2026-12-17T11:00:00Z", "2026-12-18T11:00:00Z"), "t3");
  const auto reread = SharedLinksFile::decode(readText(file));
  ASSERT_TRUE(reread);
  ASSERT_EQ(reread->size(), 2u);
  EXPECT_EQ((*reread)[0].id, "new1");
  EXPECT_EQ((*reread)[1].id, "abc123");
  EXPECT_EQ(secrets->read("share.Rec_2-x"), "t2");
}

TEST_F(StoreFixture, EntriesWithIdsOrDatesOutsideTheFormAreSkipped) {
  const std::string bad = readText(golden);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\"abc123\"", "\"..\\/x\""},
           {"2026-12-17T10:00:00Z", "2026-12-17T10:00:00.5Z"},
           {"\"image\"", "\"video\""}}) {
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
  secrets->write("a", "share.now");
  secrets->write("b", "share.keep");
  const std::vector<SharedLink> kept = store.links();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].expiresAt, at("2026-12-18T11:00:00Z"));
  EXPECT_EQ(kept[1].id, "keep");
  EXPECT_FALSE(secrets->read("share.now"));
  EXPECT_EQ(secrets->read("share.keep"), "b");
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
  EXPECT_EQ(store.token("one"), "t1b");
  EXPECT_EQ(posts, 3);
  store.remove("unknown");
  EXPECT_EQ(posts, 3);
  store.remove("two");
  EXPECT_EQ(posts, 4);
  struct stat info {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(store.token("two"));
}

}  // namespace
}  // namespace pictavo
