#include "app/app_actions.h"
#include "app/community.h"
#include "app/permission_prompt.h"
#include "app/shell_services.h"
#include "app/shell_settings.h"
#include "app/status_menu.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/onboarding_prompts.h"
#include "pins/pin_manager.h"
#include "pins/pin_window_controller.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QUrl>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Every text the shell shows (the tray menu, the automation gate, the permission prompt) comes from the
// interface's translation table, looked up by its English key.
class ShellTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellServices& services = ShellServices::shared();
    services = ShellServices{};
    services.showNotice = [this](const Notice& notice) { notices.push_back(notice); };
    services.canOpen = [](const QString&) { return true; };
  }
  void TearDown() override {
    ShellServices::shared() = ShellServices{};
    L10n::setTranslations({});
  }

 public:
  QStringList menuTexts() {
    StatusMenu::State state;
    state.now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    state.recent = std::vector<CaptureEntry>{};
    state.pinCount = 2;
    state.pinsHidden = true;
    QMenu menu;
    StatusMenu::build(menu, state, StatusMenu::Targets{});
    QStringList texts;
    for (QAction* action : menu.actions()) {
      texts << action->text();
      if (action->menu())
        for (QAction* inner : action->menu()->actions()) texts << inner->text();
    }
    return texts;
  }

  QStringList noticeTexts() {
    QStringList texts;
    for (const Notice& notice : notices) {
      texts << notice.title << notice.message;
      for (const NoticeAction& action : notice.actions) texts << action.title;
    }
    return texts;
  }

  std::vector<Notice> notices;
};

TEST_F(ShellTranslationTest, TheMenuTheGateAndThePromptShowTranslatedTexts) {
  struct Case {
    const char* key;
    const char* translation;
    const char* shown;
    std::function<QStringList(ShellTranslationTest&, ShellSettings&)> road;
  };
  const auto menu = [](ShellTranslationTest& t, ShellSettings&) { return t.menuTexts(); };
  const auto gateOff = [](ShellTranslationTest& t, ShellSettings& settings) {
    settings.setAllowURLAutomation(false);
    AppActions::handle(QUrl(QStringLiteral("pictavo://history")), settings);
    return t.noticeTexts();
  };
  const auto gateAsks = [](ShellTranslationTest& t, ShellSettings& settings) {
    settings.setAllowURLAutomation(true);
    AppActions::handle(QUrl(QStringLiteral("pictavo://capture?mode=fullscreen")), settings);
    AppActions::handle(QUrl(QStringLiteral("pictavo://open?path=/tmp/Shot.png")), settings);
    return t.noticeTexts();
  };
  const auto prompt = [](ShellTranslationTest& t, ShellSettings& settings) {
    OnboardingSystem never;
    never.isGranted = [](Permission) { return false; };
    never.canAsk = [](Permission) -> std::optional<bool> { return std::nullopt; };
    PermissionPrompt::present(Permission::screenRecording, QStringLiteral("T"), QStringLiteral("M"), {},
                              QStringLiteral("permission.screen"), settings, never);
    OnboardingPrompts::markShown(Permission::screenRecording, settings.settings());
    PermissionPrompt::present(Permission::screenRecording, QStringLiteral("T"), QStringLiteral("M"), {},
                              QStringLiteral("permission.screen"), settings, never);
    return t.noticeTexts();
  };
  const auto community = [](ShellTranslationTest&, ShellSettings&) {
    QObject parent;
    return QStringList{Community::menuItem(&parent)->text()};
  };
  const auto pinMenu = [](ShellTranslationTest&, ShellSettings&) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    PinWindowController* pin =
        PinManager::shared().pin(picture, QSizeF(40, 30), QUuid::createUuid(), QRectF(100, 100, 40, 30));
    const std::unique_ptr<QMenu> made(pin->makeMenu());
    QStringList texts;
    for (const QAction* item : made->actions()) texts << item->text();
    PinManager::shared().closeAll();
    return texts;
  };
  const std::vector<Case> cases = {
      {"Capture in %d Seconds", "Aufnahme in %d Sekunden", "Aufnahme in 5 Sekunden", menu},
      {"Show All Pins (%d)", "Alle Pins zeigen (%d)", "Alle Pins zeigen (2)", menu},
      {"Close All Pins (%d)", "Alle Pins schließen (%d)", "Alle Pins schließen (2)", menu},
      {"Close All Pins (%d)", "Alle Pins schließen (%d)", "Alle Pins schließen (1)", pinMenu},
      {"Show Cursor in Captures", "Zeiger mitnehmen", "Zeiger mitnehmen", menu},
      {"Quit Pictavo", "Pictavo beenden", "Pictavo beenden", menu},
      {"Join Discord", "Discord beitreten", "Discord beitreten", community},
      {"URL automation is off", "URL-Automatisierung ist aus", "URL-Automatisierung ist aus", gateOff},
      {"Not Now", "Nicht jetzt [notice]", "Nicht jetzt", gateOff},
      {"Capture the whole screen?", "Ganzen Bildschirm aufnehmen?", "Ganzen Bildschirm aufnehmen?", gateAsks},
      {"Open “%@” in Pictavo?", "„%@“ in Pictavo öffnen?", "„Shot.png“ in Pictavo öffnen?", gateAsks},
      {"Allow", "Erlauben", "Erlauben", gateAsks},
      {"Continue", "Weiter", "Weiter", prompt},
      {"Open Desktop Settings", "Desktop-Einstellungen öffnen", "Desktop-Einstellungen öffnen", prompt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    notices.clear();
    UserDefaults defaults{AppPaths::configFolder() / ("shell-text-" + std::to_string(i) + ".json")};
    ShellSettings settings{defaults};
    L10n::setTranslations({{QString::fromUtf8(c.key), QString::fromUtf8(c.translation)}});
    const QStringList shown = c.road(*this, settings);
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.shown))) << c.key << " shows " << shown.join(" | ").toStdString();
  }
}

}  // namespace
}  // namespace pictavo
