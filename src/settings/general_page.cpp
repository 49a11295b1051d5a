#include "foundation/errors/platform_error.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "settings/installed_text.h"
#include "settings/page_controls.h"
#include "settings/relaunch.h"
#include "settings/settings_pages.h"
#include "settings/settings_services.h"
#include "settings/settings_window_controller.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace pictavo {
namespace {

using PageControls::settingSwitchRow;
using PageControls::text;

// Runs a service's hook, or says the feature is not in this build.
void runOr(const std::function<void()>& hook, const QString& feature) {
  if (hook)
    hook();
  else
    settingsNotAvailable(feature);
}

void chooseLanguage(int item) {
  const auto languages = L10n::supportedLanguages();
  const std::optional<QString> chosen =
      item <= 0 || item > int(languages.size()) ? std::nullopt
                                                : std::optional(QString::fromLatin1(languages[std::size_t(item - 1)].code));
  if (chosen == L10n::languageOverride()) return;
  // Not stored, nothing changes at a restart: the error says why, and no restart is offered.
  if (const auto stored = L10n::setLanguageOverride(chosen); !stored) {
    CaptureUI::present(toPlatformError(stored.error()));
    return;
  }
  Notice notice;
  notice.style = Notice::Style::info;
  notice.title = text("Restart to change the language");
  notice.message = text("Pictavo will use the new language the next time it opens.");
  notice.actions = {NoticeAction{text("Later"), false, nullptr}, NoticeAction{text("Restart Now"), true, relaunchApplication}};
  notice.key = QStringLiteral("settings.language");
  NoticeCenter::shared().show(notice);
}

// The pop-up's entry for the stored language: "System Default", then the supported languages.
int languageItem() {
  const auto languages = L10n::supportedLanguages();
  for (std::size_t i = 0; i < languages.size(); ++i)
    if (L10n::languageOverride() == QString::fromLatin1(languages[i].code)) return int(i) + 1;
  return 0;
}

QWidget* languageGroup() {
  QStringList items{text("System Default")};
  bool missing = false;
  for (const SupportedLanguage& language : L10n::supportedLanguages()) {
    // A language without its translation installed is offered, marked: it shows English until one is.
    const bool installed = L10n::hasTranslation(QString::fromLatin1(language.code));
    missing = missing || !installed;
    items << (installed ? QString::fromUtf8(language.nativeName)
                        : L10n::localized(QStringLiteral("%@ (not installed)"), {QString::fromUtf8(language.nativeName)}));
  }
  auto weak = std::make_shared<QPointer<QComboBox>>();
  // The language is kept outside the other settings: the pop-up shows what was stored once the choice is made.
  QComboBox* languages = SettingsUI::popUp(items, languageItem(), QStringLiteral("settings.language"), text("Language"),
                                           [weak](int item) {
                                             chooseLanguage(item);
                                             if (*weak) (*weak)->setCurrentIndex(languageItem());
                                           });
  *weak = languages;
  return SettingsUI::group(text("Language"), nullptr,
                           {SettingsUI::row(text("Interface language"), std::nullopt, Theme::textTertiary(), languages)},
                           missing ? text("A language marked not installed shows English until its translation is "
                                          "installed. Text recognition prefers the interface language, then the "
                                          "other supported languages.")
                                   : text("Text recognition prefers the interface language, then the other supported "
                                          "languages."));
}

QWidget* loginRow() {
  SettingsServices& services = SettingsServices::shared();
  const bool on = services.launchesAtLogin && services.launchesAtLogin();
  // An entry left from an installed copy can still be turned off.
  if (!on && !(services.canLaunchAtLogin && services.canLaunchAtLogin()))
    return PageControls::unavailableSwitchRow(text("Open Pictavo at login"), QStringLiteral("settings.launchAtLogin"),
                                              text("Only an installed Pictavo can open at login."));
  SwitchControl* login = SettingsUI::switchControl(
      QStringLiteral("settings.launchAtLogin"), text("Open at login"),
      on, [](bool) {});
  QPointer<SwitchControl> weakLogin(login);
  QObject::connect(login, &QAbstractButton::clicked, login, [weakLogin](bool on) {
    const SettingsServices& services = SettingsServices::shared();
    if (services.setLaunchesAtLogin) services.setLaunchesAtLogin(on);
    // Shows what the desktop really took.
    if (weakLogin) weakLogin->setOn(services.launchesAtLogin && services.launchesAtLogin());
  });
  return SettingsUI::row(text("Open Pictavo at login"), text("Starts quietly in the system tray."), Theme::textTertiary(),
                         login);
}

QWidget* startupGroup() {
  return SettingsUI::group(
      text("Startup"), nullptr,
      {loginRow(),
       SettingsUI::row(text("Welcome guide"), text("Permissions, shortcuts, a first capture and a quick tour."),
                       Theme::textTertiary(),
                       SettingsUI::button(text("Show…"), OBButton::Style::secondary, QStringLiteral("settings.showWelcome"),
                                          [] { runOr(SettingsServices::shared().showOnboarding, text("Welcome guide")); }))});
}

QWidget* updatesGroup(SettingsWindowController& controller) {
  auto* autoCheck = SettingsUI::switchControl(QStringLiteral("settings.updates.autoCheck"),
                                              text("Automatically check for updates"), false, [](bool) {});
  // The updater only reads a feed; it never downloads, so this stays off.
  auto* autoDownload = SettingsUI::switchControl(QStringLiteral("settings.updates.autoDownload"),
                                                 text("Automatically download and install"), false, [](bool) {});
  autoDownload->setEnabled(false);
  OBButton* check = SettingsUI::button(text("Check for Updates…"), OBButton::Style::secondary,
                                       QStringLiteral("settings.updates.check"), [] {
                                         if (const auto& check = SettingsServices::shared().checkForUpdates) check();
                                       });
  QWidget* checkRow = SettingsUI::row(text("Automatically check for updates"), std::nullopt, Theme::textTertiary(), autoCheck);
  QWidget* downloadRow = SettingsUI::row(text("Automatically download and install"),
                                         text("This build only checks for updates; download them yourself."),
                                         Theme::textTertiary(), autoDownload);
  SettingsUI::setDimmed(true, downloadRow);
  const QString noUpdates = text("This build doesn't check for updates.");
  QWidget* versionRow = SettingsUI::row(text("Version %@", {QCoreApplication::applicationVersion()}), noUpdates,
                                        Theme::textTertiary(), check);
  QPointer<Label> note;
  for (Label* label : versionRow->findChildren<Label*>())
    if (label->text() == noUpdates) note = label;

  QPointer<SwitchControl> weakCheck(autoCheck);
  QPointer<OBButton> weakButton(check);
  QPointer<QWidget> weakRow(checkRow);
  const auto refresh = [weakCheck, weakButton, weakRow, note] {
    if (!weakCheck || !weakButton || !weakRow) return;
    const auto& stateOf = SettingsServices::shared().updaterState;
    const UpdaterState state = stateOf ? stateOf() : UpdaterState{};
    weakCheck->setOn(state.automaticallyChecks);
    weakCheck->setEnabled(state.available);
    weakButton->setEnabled(state.canCheck);
    SettingsUI::setDimmed(!state.available, weakRow);
    if (note) note->setVisible(!state.available);
  };
  QObject::connect(autoCheck, &QAbstractButton::clicked, autoCheck, [refresh](bool on) {
    if (const auto& set = SettingsServices::shared().setAutomaticallyChecksForUpdates) set(on);
    refresh();
  });
  controller.addRefresher(refresh);
  refresh();
  return SettingsUI::group(text("Updates"), nullptr, {checkRow, downloadRow, versionRow});
}

// A consent switch, or where nothing would be sent whatever it says, a row saying so.
QWidget* consentRow(AppSettings& settings, const SettingKey<bool>& key, const QString& title, const QString& identifier,
                    const QString& unsent) {
  const auto& configured = SettingsServices::shared().telemetryConfigured;
  if (configured && configured()) return settingSwitchRow(settings, key, title, identifier);
  return PageControls::unavailableSwitchRow(title, identifier, unsent);
}

QWidget* privacyGroup(AppSettings& settings) {
  return SettingsUI::group(
      text("Privacy & Diagnostics"), nullptr,
      {consentRow(settings, AppSettingsKeys::sendsUsageStatistics, text("Share anonymous usage statistics"),
                  QStringLiteral("settings.privacy.usage"), text("This build doesn't send usage statistics.")),
       consentRow(settings, AppSettingsKeys::sendsCrashReports, text("Send crash and error reports"),
                  QStringLiteral("settings.privacy.crashes"), text("This build doesn't send crash or error reports.")),
       SettingsUI::row(text("Privacy policy"), std::nullopt, Theme::textTertiary(),
                       SettingsUI::button(text("Open…"), OBButton::Style::secondary,
                                          QStringLiteral("settings.privacy.policy"),
                                          [] { InstalledText::open(InstalledText::privacyPolicy); }))},
      text("Both are off by default.") + u' ' +
          text("The analytics service receives feature names and app/system versions.") + u' ' +
          text("The error-reporting service receives error codes and crash stacks.") + u' ' +
          text("No screenshots, recordings, OCR text or file paths.") + u' ' + text("You can turn either off at any time."));
}

}  // namespace

QList<QWidget*> generalPage(SettingsWindowController& controller) {
  return {
      languageGroup(),
      startupGroup(),
      updatesGroup(controller),
      privacyGroup(controller.settings()),
      SettingsUI::group(text("System Tray"), nullptr,
                        {SettingsUI::row(text("Pictavo lives in the system tray"),
                                         text("Closing this window keeps Pictavo running so your shortcuts keep "
                                              "working. Quit from the tray icon."))}),
      SettingsUI::group(text("Community"), nullptr,
                        {SettingsUI::row(text("Pictavo on Discord"), text("Ask questions, report bugs and suggest features."),
                                         Theme::textTertiary(),
                                         SettingsUI::button(text("Join Discord"), OBButton::Style::secondary,
                                                            QStringLiteral("settings.discord"), [] {
                                                              runOr(SettingsServices::shared().openCommunity,
                                                                    text("Join Discord"));
                                                            }))}),
      SettingsUI::group(text("Acknowledgements"), nullptr,
                        {SettingsUI::row(text("Open source licenses"), text("The libraries Pictavo includes, and their licenses."),
                                         Theme::textTertiary(),
                                         SettingsUI::button(text("Show…"), OBButton::Style::secondary,
                                                            QStringLiteral("settings.licenses"),
                                                            [] { InstalledText::open(InstalledText::licenses); }))}),
  };
}

}  // namespace pictavo
