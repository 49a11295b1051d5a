#include "platform/x11/clipboard_reader.h"

#include "platform/testing/clipboard_owner_x_client.h"

#include <gtest/gtest.h>

namespace pictavo::x11 {
namespace {

using testing::ClipboardOwnerXClient;

TEST(ClipboardReaderTest, ReadsTheOwnersTypesInItsOrderAndOneTypeAtATime) {
  const QByteArray large(300'000, 'x');
  ClipboardOwnerXClient owner({{QStringLiteral("image/png"), QByteArray("png bytes")},
                               {QStringLiteral("image/bmp"), QByteArray("bmp bytes")},
                               {QStringLiteral("text/plain"), large}});
  ASSERT_TRUE(owner.owns());
  const auto reader = ClipboardReader::open();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->formats(), (QStringList{"image/png", "image/bmp", "text/plain"}));
  EXPECT_EQ(reader->data(QStringLiteral("image/bmp"), 1 << 20), QByteArray("bmp bytes"));
  EXPECT_EQ(owner.transfers(QStringLiteral("image/bmp")), 1);
  EXPECT_EQ(owner.transfers(QStringLiteral("image/png")), 0);
  EXPECT_EQ(reader->data(QStringLiteral("text/plain"), 1 << 20), large);
  EXPECT_FALSE(reader->data(QStringLiteral("text/plain"), 1000)) << "past the bound";
  EXPECT_FALSE(reader->data(QStringLiteral("image/gif"), 1 << 20)) << "not offered";
}

TEST(ClipboardReaderTest, AnOwnerThatHoldsItsAnswerIsGivenUpOnInTime) {
  ClipboardOwnerXClient owner({{QStringLiteral("image/png"), QByteArray("png bytes")}});
  owner.hold();
  const auto reader = ClipboardReader::open(std::chrono::milliseconds(300));
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->data(QStringLiteral("image/png"), 1 << 20));
  owner.letGo();
}

TEST(ClipboardReaderTest, AClipboardNobodyOwnsOffersNothing) {
  const auto reader = ClipboardReader::open();
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->formats());
}

}  // namespace
}  // namespace pictavo::x11
