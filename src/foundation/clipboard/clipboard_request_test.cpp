#include "foundation/clipboard/clipboard_request.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class ClipboardRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClipboardRequest::setChangeCountSource([] { return changes_; });
  }
  void TearDown() override { ClipboardRequest::setChangeCountSource({}); }

  ClipboardRequest::Write writing(int* writes) {
    return [writes]() -> std::expected<void, PlatformError> {
      ++changes_;
      ++*writes;
      return {};
    };
  }

  // A change count only grows in a process, and the tickets' state stays: each test's count goes on from the
  // last one's, so it never meets a count an earlier test's write left as current.
  inline static std::int64_t changes_ = 100;
};

TEST_F(ClipboardRequestTest, TheNewerRequestWins) {
  int writes = 0;
  const ClipboardRequest a = ClipboardRequest::begin();
  const ClipboardRequest b = ClipboardRequest::begin();
  EXPECT_GT(b.sequence(), a.sequence());
  ASSERT_TRUE(b.perform(writing(&writes)));
  const auto refused = a.perform(writing(&writes));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(PlatformError::cocoaDomain, 3072));
  EXPECT_EQ(writes, 1);
}

TEST_F(ClipboardRequestTest, ANewerRequestStillWritesAfterAnOlderOne) {
  int writes = 0;
  const ClipboardRequest a = ClipboardRequest::begin();
  const ClipboardRequest b = ClipboardRequest::begin();
  ASSERT_TRUE(a.perform(writing(&writes)));
  EXPECT_TRUE(b.perform(writing(&writes)));
  EXPECT_FALSE(b.perform(writing(&writes)));
  EXPECT_EQ(writes, 2);
}

TEST_F(ClipboardRequestTest, AChangeFromElsewhereMakesTheTicketStale) {
  int writes = 0;
  const ClipboardRequest a = ClipboardRequest::begin();
  ++changes_;
  EXPECT_FALSE(a.isCurrent());
  EXPECT_FALSE(a.perform(writing(&writes)));
  EXPECT_EQ(writes, 0);
}

TEST_F(ClipboardRequestTest, AFailedWriteChangesNothing) {
  const ClipboardRequest a = ClipboardRequest::begin();
  const auto failed = a.perform([]() -> std::expected<void, PlatformError> {
    return std::unexpected(PlatformError::posix(EIO));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, EIO);
  int writes = 0;
  EXPECT_TRUE(a.perform(writing(&writes)));
}

TEST(ClipboardChangeCountTest, CountsTheApplicationClipboard) {
  const std::int64_t before = ClipboardRequest::clipboardChangeCount();
  const ClipboardRequest ticket = ClipboardRequest::begin();
  ASSERT_TRUE(ticket.perform([]() -> std::expected<void, PlatformError> {
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    return {};
  }));
  EXPECT_GT(ClipboardRequest::clipboardChangeCount(), before);
  // The only change since the next ticket's predecessor was our own guarded write.
  EXPECT_TRUE(ClipboardRequest::begin().isCurrent());
}

TEST(ClipboardChangeCountTest, ASmallerFormOfTheCopyIsNoChange) {
  QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
  const ClipboardRequest waiting = ClipboardRequest::begin();
  const std::int64_t copied = ClipboardRequest::clipboardChangeCount();
  ClipboardRequest::rewriteCurrentCopy([] { QGuiApplication::clipboard()->setText(QStringLiteral("copied, smaller")); });
  EXPECT_EQ(ClipboardRequest::clipboardChangeCount(), copied);
  EXPECT_TRUE(waiting.isCurrent()) << "a copy asked for before the rewrite still writes";
  QGuiApplication::clipboard()->setText(QStringLiteral("someone else's"));
  EXPECT_EQ(ClipboardRequest::clipboardChangeCount(), copied + 1);
}

}  // namespace
}  // namespace pictavo
