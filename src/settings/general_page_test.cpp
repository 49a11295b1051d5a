#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/settings_test_support.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "mainui/test_input.h"
#include "platform/log/log.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_environment.h"
#include "settings/installed_text.h"
#include "settings/settings_page_test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace pictavo {
namespace {

using GeneralPageTest = SettingsPageTest;

int languageNotices() {
  int count = 0;
  for (const NoticeCenter::Card& card : NoticeCenter::shared().cards())
    count += card.key == QStringLiteral("settings.language") && card.panel;
  return count;
}

// A new interface language is stored and a notice offers the restart; the language already in use asks
// nothing.
TEST_F(GeneralPageTest, ChoosingAnotherLanguageStoresItAndOffersARestart) {
  const struct Case {
    std::optional<QString> stored;
    int shown;  // System Default, English, 简体中文, 繁體中文, 日本語
    int chosen;
    std::optional<QString> after;
  } cases[] = {
      {std::nullopt, 0, 0, std::nullopt},
      {std::nullopt, 0, 4, QStringLiteral("ja")},
      {QStringLiteral("ja"), 4, 4, QStringLiteral("ja")},
      {QStringLiteral("ja"), 4, 0, std::nullopt},
      {QStringLiteral("en"), 1, 2, QStringLiteral("zh-Hans")},
      {QStringLiteral("fr"), 0, 3, QStringLiteral("zh-Hant")},  // not offered: shown as the system's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("none").toStdString() + " then " + std::to_string(c.chosen));
    L10n::setLanguageOverride(c.stored);
    show(SettingsSection::general);
    auto* languages = find<QComboBox>("settings.language");
    ASSERT_TRUE(languages);
    EXPECT_EQ(languages->currentIndex(), c.shown);
    for (const NoticeCenter::Card& card : std::vector(NoticeCenter::shared().cards())) NoticeCenter::shared().dismiss(card.panel);
    languages->setCurrentIndex(c.chosen);
    Q_EMIT languages->activated(c.chosen);
    EXPECT_EQ(L10n::languageOverride(), c.after);
    EXPECT_EQ(languageNotices(), c.after != c.stored ? 1 : 0);
  }
  L10n::setLanguageOverride(std::nullopt);
}

// A language the settings file cannot take offers no restart that would change nothing: the pop-up shows the
// stored language again and the error says why.
TEST_F(GeneralPageTest, ALanguageThatCannotBeStoredOffersNoRestart) {
  L10n::setLanguageOverride(std::nullopt);
  int presented = 0;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice&) { ++presented; }});
  show(SettingsSection::general);
  auto* languages = find<QComboBox>("settings.language");
  ASSERT_TRUE(languages);
  for (const NoticeCenter::Card& card : std::vector(NoticeCenter::shared().cards())) NoticeCenter::shared().dismiss(card.panel);
  const QString folder = QString::fromStdString(AppPaths::configFolder().string());
  ASSERT_TRUE(testsupport::lockFolder(folder, true));
  const auto restore = qScopeGuard([&] {
    testsupport::lockFolder(folder, false);
    CaptureUI::setPresenter({});
  });
  testing::sendKey(languages, Qt::Key_Down);
  EXPECT_EQ(languages->currentIndex(), 0);
  EXPECT_EQ(L10n::languageOverride(), std::nullopt);
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(languageNotices(), 0);
}

// Languages without their translation installed are offered marked as such, and the group says what that means;
// with every translation there, nothing is marked.
TEST_F(GeneralPageTest, TheLanguageListMarksLanguagesWhoseTranslationIsNotInstalled) {
  const testing::KeptEnvironment kept{"PICTAVO_TRANSLATIONS"};
  QTemporaryDir translations;
  qputenv("PICTAVO_TRANSLATIONS", translations.path().toUtf8());
  const auto install = [&](const char* language) {
    QFile table(translations.filePath(QString::fromLatin1(language) + QStringLiteral(".json")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("{}");
  };
  install("ja");
  show(SettingsSection::general);
  auto* languages = find<QComboBox>("settings.language");
  ASSERT_TRUE(languages);
  QStringList items;
  for (int i = 0; i < languages->count(); ++i) items << languages->itemText(i);
  EXPECT_EQ(items, (QStringList{QStringLiteral("System Default"), QStringLiteral("English"),
                                QStringLiteral("简体中文 (not installed)"), QStringLiteral("繁體中文 (not installed)"),
                                QStringLiteral("日本語")}));
  EXPECT_TRUE(shows(QStringLiteral("A language marked not installed shows English until its translation is "
                                     "installed. Text recognition prefers the interface language, then the other "
                                     "supported languages.")));
  install("zh-Hans");
  install("zh-Hant");
  show(SettingsSection::general);
  languages = find<QComboBox>("settings.language");
  ASSERT_TRUE(languages);
  for (int i = 0; i < languages->count(); ++i)
    EXPECT_FALSE(languages->itemText(i).contains(QStringLiteral("not installed"))) << languages->itemText(i).toStdString();
}

QStringList& logged() {
  static QStringList lines;
  return lines;
}

// "Open…" and "Show…" open their own installed text: the stand-in xdg-open on PATH is handed its path, or,
// where the build has not put it beside the tests, the log names it.
TEST_F(GeneralPageTest, ThePrivacyAndLicenseRowsOpenTheirInstalledTexts) {
  QTemporaryDir bin;
  const QString opened = bin.filePath(QStringLiteral("opened"));
  QFile script(bin.filePath(QStringLiteral("xdg-open")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(opened).toUtf8());
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toUtf8() + ':' + path);
  Log::setTestSink([](const QString& line) { logged() << line; });

  const struct Case {
    const char* button;
    const char* title;
    std::string_view text;
  } cases[] = {{"settings.privacy.policy", "Open…", InstalledText::privacyPolicy},
               {"settings.licenses", "Show…", InstalledText::licenses}};
  show(SettingsSection::general);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const QString name = QString::fromLatin1(c.text.data(), qsizetype(c.text.size()));
    auto* button = find<QAbstractButton>(c.button);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QString::fromUtf8(c.title));
    logged().clear();
    QFile::remove(opened);
    button->click();
    const auto asked = [&] {
      QFile file(opened);
      const bool handed = file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).trimmed().endsWith(u'/' + name);
      return handed || !logged().filter(u'/' + name).isEmpty();
    };
    EXPECT_TRUE(processEventsUntil(asked)) << logged().join(u'\n').toStdString();
  }
  Log::setTestSink(nullptr);
  qputenv("PATH", path);
}

}  // namespace
}  // namespace pictavo
