#include "foundation/l10n/l10n.h"
#include "foundation/l10n/testing/fresh_launch_language.h"

#include "platform/defaults/user_defaults.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class L10nTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale::c()); }
  void TearDown() override {
    L10n::setTranslations({});
    QLocale::setDefault(QLocale::system());
  }
};

TEST_F(L10nTest, LookupRemovesOnlyATrailingNote) {
  struct Row {
    const char* key;
    const char* shown;
  };
  const Row rows[] = {
      {"Bottom Right", "Bottom Right"},
      {"Smaller [compression]", "Smaller"},
      {"A [one] B [two]", "A [one] B"},
      {"[only]", "[only]"},
      {"Middle [note] end", "Middle [note] end"},
  };
  for (const Row& row : rows) EXPECT_EQ(L10n::lookup(QString::fromUtf8(row.key)), QString::fromUtf8(row.shown));
  L10n::setTranslations({{QStringLiteral("Smaller [compression]"), QStringLiteral("Kleiner [Kompression]")}});
  EXPECT_EQ(L10n::localized(QStringLiteral("Smaller [compression]")), QStringLiteral("Kleiner"));
}

TEST_F(L10nTest, FormatsTypedArgumentsInTheLocale) {
  EXPECT_EQ(L10n::localized(QStringLiteral("100%")), QStringLiteral("100%"));
  EXPECT_EQ(L10n::localized(QStringLiteral("%d of %ld: %@ %%"), {3, 12345L, QStringLiteral("x")}),
            QStringLiteral("3 of 12345: x %"));
  EXPECT_EQ(L10n::localized(QStringLiteral("%.1f MB"), {2.25}), QStringLiteral("2.2 MB"));
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(L10n::localized(QStringLiteral("%.2f MB"), {1.5}), QStringLiteral("1,50 MB"));
  EXPECT_EQ(L10n::localized(QStringLiteral("%d files"), {12345}), QStringLiteral("12345 files"));
}

TEST_F(L10nTest, TranslationsThatDoNotFitTheArgumentsFallBackToEnglish) {
  L10n::setTranslations({
      {QStringLiteral("Saved %@"), QStringLiteral("Gespeichert %d")},
      {QStringLiteral("Copied %@"), QStringLiteral("Kopiert %@ %@")},
      {QStringLiteral("Moved %@ to %@"), QStringLiteral("%2$@ ← %1$@")},
      {QStringLiteral("Deleted %@"), QStringLiteral("Gelöscht")},
  });
  EXPECT_EQ(L10n::localized(QStringLiteral("Saved %@"), {QStringLiteral("a.png")}), QStringLiteral("Saved a.png"));
  EXPECT_EQ(L10n::localized(QStringLiteral("Copied %@"), {QStringLiteral("a")}), QStringLiteral("Copied a"));
  EXPECT_EQ(L10n::localized(QStringLiteral("Moved %@ to %@"), {QStringLiteral("a"), QStringLiteral("b")}),
            QStringLiteral("b ← a"));
  EXPECT_EQ(L10n::localized(QStringLiteral("Deleted %@"), {QStringLiteral("a")}), QStringLiteral("Deleted a"));
  // An English key that cannot be formatted is shown as it stands, never read past its arguments.
  EXPECT_EQ(L10n::localized(QStringLiteral("%@ and %@"), {QStringLiteral("a")}), QStringLiteral("%@ and %@"));
  EXPECT_EQ(L10n::localized(QStringLiteral("%s"), {QStringLiteral("a")}), QStringLiteral("%s"));
}

TEST_F(L10nTest, LanguageOverrideMatchesSupportedCodesByPrefix) {
  EXPECT_EQ(L10n::languageOverride(), std::nullopt);
  struct Row {
    const char* stored;
    std::optional<QString> expected;
  };
  const Row rows[] = {
      {"pt-BR", std::nullopt},
      {"zh-Hans-CN", QStringLiteral("zh-Hans")},
      {"zh-Hant-TW", QStringLiteral("zh-Hant")},
      {"en-GB", QStringLiteral("en")},
      {"ja", QStringLiteral("ja")},
  };
  for (const Row& row : rows) {
    UserDefaults::standard().set(UserDefaults::Value{QStringList{QString::fromLatin1(row.stored)}},
                                 QStringLiteral("Languages"));
    EXPECT_EQ(L10n::languageOverride(), row.expected) << row.stored;
  }
  L10n::setLanguageOverride(QStringLiteral("ja"));
  EXPECT_EQ(L10n::languageOverride(), QStringLiteral("ja"));
  L10n::setLanguageOverride(std::nullopt);
  EXPECT_FALSE(UserDefaults::standard().value(QStringLiteral("Languages")).has_value());
  EXPECT_EQ(L10n::languageOverride(), std::nullopt);
  EXPECT_EQ(L10n::supportedLanguages().size(), 4u);
}

// The language chosen here is the launch language.
TEST(L10nLaunchTest, TheChosenLanguageLoadsItsTableAtFirstUse) {
  const testing::FreshLaunchLanguage launch;
  QTemporaryDir folder;
  QFile table(folder.filePath(QStringLiteral("ja.json")));
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  table.write(R"({"Cancel": "キャンセル", "Smaller [compression]": "小さく [圧縮]", "Bad": 5})");
  table.close();
  qputenv("PICTAVO_TRANSLATIONS", folder.path().toLocal8Bit());
  L10n::setLanguageOverride(QStringLiteral("ja"));
  EXPECT_EQ(L10n::appLanguage(), QStringLiteral("ja"));
  EXPECT_EQ(L10n::localized(QStringLiteral("Cancel")), QString::fromUtf8("キャンセル"));
  EXPECT_EQ(L10n::localized(QStringLiteral("Smaller [compression]")), QString::fromUtf8("小さく"));
  EXPECT_EQ(L10n::localized(QStringLiteral("Bad")), QStringLiteral("Bad"));
}

TEST_F(L10nTest, AppLanguageIsASupportedCode) {
  const QString language = L10n::appLanguage();
  bool supported = false;
  for (const auto& entry : L10n::supportedLanguages()) supported |= language == QLatin1StringView(entry.code);
  EXPECT_TRUE(supported) << language.toStdString();
}

}  // namespace
}  // namespace pictavo
