#include "recognition/capture_recognition_result.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

RecognizedBlock block(QString text, QStringList lines) { return {std::move(text), QRectF(0, 0, 1, 1), std::move(lines)}; }

TEST(CaptureRecognitionResult, TextOperations) {
  const CaptureRecognitionResult empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.plainText(), QString());
  EXPECT_EQ(empty.searchText(), QString());
  EXPECT_EQ(empty.text(true), QString());
  EXPECT_EQ(empty.text(false), QString());
  EXPECT_EQ(empty.characterCount(), 0);

  const CaptureRecognitionResult codeOnly{{}, {{QStringLiteral("payload"), QRectF()}}};
  EXPECT_FALSE(codeOnly.isEmpty());
  EXPECT_EQ(codeOnly.plainText(), QString());
  EXPECT_EQ(codeOnly.searchText(), QStringLiteral("payload"));

  const CaptureRecognitionResult two{{block(QStringLiteral("a b"), {QStringLiteral("a"), QStringLiteral("b")}),
                                      block(QStringLiteral("c\td"), {QStringLiteral("c\t x"), QStringLiteral("d")})},
                                     {{QStringLiteral("code"), QRectF()}}};
  EXPECT_EQ(two.text(true), QStringLiteral("a\nb\n\nc\t x\nd"));
  EXPECT_EQ(two.text(false), QStringLiteral("a b\nc\td"));
  EXPECT_EQ(two.plainText(), QStringLiteral("a\nb\nc\t x\nd"));
  EXPECT_EQ(two.searchText(), QStringLiteral("a\nb\nc\t x\nd\ncode"));
  EXPECT_EQ(two.characterCount(), 5);  // a b c x d; spaces, tabs and the code do not count
}

TEST(CaptureRecognitionResult, JSONRoundTripAndStrictDecoding) {
  const CaptureRecognitionResult result{{{QStringLiteral("t"), QRectF(0.1, 0.2, 0.3, 0.4), {QStringLiteral("t")}}},
                                        {{QStringLiteral("p"), QRectF(0.5, 0.5, 0.25, 0.25)}}};
  const nlohmann::json encoded = result.toJson();
  EXPECT_EQ(encoded["blocks"][0]["box"], nlohmann::json::parse("[[0.1,0.2],[0.3,0.4]]"));
  EXPECT_EQ(CaptureRecognitionResult::fromJson(encoded), result);
  for (const char* broken : {R"({"blocks":[]})", R"({"blocks":[],"codes":[{"payload":"p"}]})",
                             R"({"blocks":[{"text":1,"box":[[0,0],[1,1]],"lines":[]}],"codes":[]})",
                             R"({"blocks":{},"codes":[]})"})
    EXPECT_FALSE(CaptureRecognitionResult::fromJson(nlohmann::json::parse(broken))) << broken;
}

TEST(RecognizedCode, WebLinkRule) {
  const struct {
    const char* payload;
    const char* url;  // nullptr: none
  } rows[] = {
      {"  https://example.com/a?b#c \n", "https://example.com/a?b#c"},
      {"HTTP://example.com", "http://example.com"},
      {"ftp://example.com", nullptr},
      {"example.com", nullptr},
      {"https://user@example.com", nullptr},
      {"https://user:pw@example.com", nullptr},
      {"https://exämple.com", nullptr},
      {"https://exa\\mple.com", nullptr},
      {"https:///path", nullptr},
      {"https://example.com/a\tb", nullptr},
      {"https://example.com/a\nb", nullptr},
      {"https://example.com/\u200b", nullptr},
      {"https://example.com/\u202e", nullptr},
  };
  for (const auto& row : rows) {
    const auto url = RecognizedCode{QString::fromUtf8(row.payload), QRectF()}.webURL();
    if (row.url) {
      ASSERT_TRUE(url) << row.payload;
      EXPECT_EQ(url->toString(), QString::fromUtf8(row.url));
    } else {
      EXPECT_FALSE(url) << row.payload;
    }
  }
  const QString prefix = QStringLiteral("https://example.com/");
  EXPECT_TRUE((RecognizedCode{prefix + QString(4096 - prefix.size(), QLatin1Char('a')), QRectF()}.webURL()));
  EXPECT_FALSE((RecognizedCode{prefix + QString(4097 - prefix.size(), QLatin1Char('a')), QRectF()}.webURL()));
}

}  // namespace
}  // namespace pictavo
