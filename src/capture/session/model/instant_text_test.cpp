#include "capture/session/model/instant_text.h"

#include "platform/testing/event_loop.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class ScriptedReader : public InstantTextReader {
 public:
  explicit ScriptedReader(std::expected<Result, QString> answer) : answer_(std::move(answer)) {}
  std::expected<Result, QString> read(const QImage&, const QStringList&) override { return answer_; }

 private:
  std::expected<Result, QString> answer_;
};

struct Shown {
  QString title, detail, symbol;
  QStringList actions;
};

TEST(InstantTextTest, Summaries) {
  const std::pair<const char*, const char*> rows[] = {
      {"Invoice 2024", "12 characters"},
      {"first\n   \nthird", "2 lines"},
      {"one line\n", "9 characters"},
      {"a\r\nb", "2 lines"},
      {"a\u2028b", "2 lines"},
      {"e\u0301te", "3 characters"},  // user-perceived characters
  };
  for (const auto& [text, expected] : rows) {
    EXPECT_EQ(InstantText::summary(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
  }
}

TEST(InstantTextTest, OnlyPlainWebLinksOpen) {
  const std::pair<const char*, bool> rows[] = {
      {"https://example.org/a?b=c", true}, {"HTTP://example.org", true}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},      {"mailto:a@example.org", false}, {"https://", false},
      {"WIFI:S:home;T:WPA;P:secret;;", false}, {"ftp://example.org", false},
  };
  for (const auto& [payload, opens] : rows) {
    EXPECT_EQ(InstantText::webURL(QString::fromUtf8(payload)).has_value(), opens) << payload;
  }
}

class InstantTextCopyTest : public ::testing::Test {
 protected:
  std::optional<QString> copy(std::expected<InstantTextReader::Result, QString> answer,
                              std::function<void()> beforeResult = {}) {
    InstantText::Feedback feedback;
    feedback.showToast = [this](const QString& title, const QString& detail, const QString& symbol,
                                std::vector<InstantText::ToastAction> actions) {
      Shown shown{title, detail, symbol, {}};
      for (auto& action : actions) {
        shown.actions << action.title;
        actionRuns.push_back(action.run);
      }
      toasts.push_back(shown);
    };
    feedback.openURL = [this](const QUrl& url) { opened << url.toString(); };
    feedback.showRecognizedText = [this](const QImage&) { opened << QStringLiteral("window"); };
    const auto ticket = ClipboardRequest::begin();
    if (beforeResult) beforeResult();
    bool done = false;
    std::optional<QString> copied;
    InstantText::copyText(QImage(10, 10, QImage::Format_RGB32), {}, ticket, std::nullopt, feedback,
                          [&](std::optional<QString> text) {
                            copied = text;
                            done = true;
                          },
                          std::make_shared<ScriptedReader>(std::move(answer)));
    EXPECT_TRUE(processEventsUntil([&] { return done; }));
    return copied;
  }

  std::vector<Shown> toasts;
  std::vector<std::function<void()>> actionRuns;
  QStringList opened;
};

TEST_F(InstantTextCopyTest, CopiesLinesAndSaysHowMuch) {
  EXPECT_EQ(copy(InstantTextReader::Result{{"Invoice 2024"}, {}}), QStringLiteral("Invoice 2024"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Invoice 2024"));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].title, QStringLiteral("Text Copied"));
  EXPECT_EQ(toasts[0].detail, QStringLiteral("12 characters"));
  EXPECT_EQ(toasts[0].symbol, QStringLiteral("text.quote"));
  EXPECT_EQ(toasts[0].actions, QStringList{"Show"});
}

TEST_F(InstantTextCopyTest, CodesWhenThereIsNoTextAndLinksOnlyForTheWeb) {
  EXPECT_EQ(copy(InstantTextReader::Result{{}, {"https://example.org/x"}}), QStringLiteral("https://example.org/x"));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].actions, (QStringList{"Show", "Open Link"}));
  actionRuns[1]();
  actionRuns[0]();
  EXPECT_EQ(opened, (QStringList{"https://example.org/x", "window"}));

  EXPECT_EQ(copy(InstantTextReader::Result{{}, {"file:///etc/passwd"}}), QStringLiteral("file:///etc/passwd"));
  EXPECT_EQ(toasts[1].actions, QStringList{"Show"});
}

TEST_F(InstantTextCopyTest, NothingRecognisedOrFailedLeavesTheClipboard) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  EXPECT_EQ(copy(InstantTextReader::Result{}), std::nullopt);
  EXPECT_EQ(copy(std::unexpected(QString())), std::nullopt);
  EXPECT_EQ(copy(std::unexpected(QStringLiteral("The picture is too large."))), std::nullopt);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  ASSERT_EQ(toasts.size(), 3u);
  EXPECT_EQ(toasts[0].title, QStringLiteral("No text recognized"));
  EXPECT_EQ(toasts[0].detail, QStringLiteral("Select an area with text or a QR code in it."));
  EXPECT_EQ(toasts[1].title, QStringLiteral("Couldn't recognize text"));
  EXPECT_EQ(toasts[1].detail,
            QStringLiteral("Try again, or turn off Copy recognized text at once in Settings to use the window."));
  EXPECT_EQ(toasts[2].detail, QStringLiteral("The picture is too large."));
}

TEST_F(InstantTextCopyTest, ANewerCopyWinsSilently) {
  const auto copied = copy(InstantTextReader::Result{{"late"}, {}},
                           [] { QGuiApplication::clipboard()->setText(QStringLiteral("newer")); });
  EXPECT_EQ(copied, std::nullopt);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("newer"));
  EXPECT_TRUE(toasts.empty());
}

}  // namespace
}  // namespace pictavo
