#include "capture/engine/capture_setting_keys.h"
#include "capture/session/model/capture_options.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/layout/stack_view.h"
#include "settings/page_controls.h"
#include "settings/settings_pages.h"
#include "settings/settings_window_controller.h"

#include <QComboBox>
#include <QPointer>

#include <array>

namespace pictavo {
namespace {

using PageControls::settingSwitchRow;
using PageControls::text;

constexpr std::array<OverlayCorner, 4> cornerChoices{OverlayCorner::topLeft, OverlayCorner::topRight,
                                                     OverlayCorner::bottomLeft, OverlayCorner::bottomRight};
constexpr std::array<double, 5> autoHideChoices{3, 6, 10, 20, 0};

template <std::size_t N>
int indexOf(const std::array<double, N>& choices, double value, int otherwise) {
  for (std::size_t i = 0; i < N; ++i)
    if (choices[i] == value) return int(i);
  return otherwise;
}

QWidget* afterCaptureGroup(SettingsWindowController& controller) {
  AppSettings& settings = controller.settings();
  QPointer<SettingsWindowController> weak(&controller);
  QWidget* folderButton = SettingsUI::button(text("Change…"), OBButton::Style::secondary,
                                             QStringLiteral("settings.afterCapture.folder"), [weak] {
                                               if (weak) weak->chooseFolder(false);
                                             });
  const QString saveTitle = text("Save to folder automatically");
  QWidget* saveSwitch = PageControls::settingSwitch(
      settings, QStringLiteral("settings.afterCapture.save"), saveTitle, [&settings] { return settings.saveAfterCapture(); },
      [&settings](bool on) { settings.setSaveAfterCapture(on); });
  QWidget* saveRow = SettingsUI::row(saveTitle,
                                     text("Saves to %@", {PageControls::abbreviatedPath(settings.saveFolder())}),
                                     Theme::textTertiary(), hStack({folderButton, saveSwitch}, 10),
                                     QStringLiteral("settings.afterCapture.saveRow"));

  QStringList cornerTitles;
  for (const OverlayCorner choice : cornerChoices) cornerTitles << title(choice);
  const auto corner = [&settings] {
    const auto found = std::ranges::find(cornerChoices, settings.overlayCorner());
    return found == cornerChoices.end() ? 3 : int(found - cornerChoices.begin());
  };
  const auto overlaySize = [&settings] { return settings.overlaySize() == QuickOverlaySize::compact ? 1 : 0; };
  const auto autoHide = [&settings] { return indexOf(autoHideChoices, settings.overlayAutoHide(), 1); };
  QStringList autoHideTitles;
  for (const double seconds : autoHideChoices)
    autoHideTitles << (seconds == 0 ? text("Never") : text("After %d s", {int(seconds)}));

  const QString position = text("Quick overlay position");
  const QString size = text("Quick overlay size");
  const QString hide = text("Hide the quick overlay");
  return SettingsUI::group(
      text("After Capture"), nullptr,
      {settingSwitchRow(settings, AppSettingsKeys::copyAfterCapture, text("Copy to clipboard"),
                        QStringLiteral("settings.afterCapture.copy")),
       settingSwitchRow(settings, AppSettingsKeys::showQuickOverlay, text("Show the quick overlay"),
                        QStringLiteral("settings.afterCapture.overlay")),
       saveRow,
       settingSwitchRow(settings, AppSettingsKeys::openEditorAfterCapture, text("Open the editor right away"),
                        QStringLiteral("settings.afterCapture.edit")),
       SettingsUI::row(position, std::nullopt, Theme::textTertiary(),
                       PageControls::settingPopUp(
                           settings, cornerTitles, QStringLiteral("settings.overlayCorner"), position, corner,
                           [&settings](int i) { settings.setOverlayCorner(cornerChoices[std::size_t(i)]); })),
       SettingsUI::row(size, std::nullopt, Theme::textTertiary(),
                       PageControls::settingSegmented(
                           settings, {title(QuickOverlaySize::standard), title(QuickOverlaySize::compact)},
                           QStringLiteral("settings.overlaySize"), size, overlaySize, [&settings](int i) {
                             settings.setOverlaySize(i == 1 ? QuickOverlaySize::compact : QuickOverlaySize::standard);
                           })),
       SettingsUI::row(hide, std::nullopt, Theme::textTertiary(),
                       PageControls::settingPopUp(
                           settings, autoHideTitles, QStringLiteral("settings.overlayAutoHide"), hide, autoHide,
                           [&settings](int i) { settings.setOverlayAutoHide(autoHideChoices[std::size_t(i)]); }))},
      text("Every capture is also kept in History, where you can edit or export it later."));
}

QWidget* overlayGroup(AppSettings& settings) {
  return SettingsUI::group(
      text("Screenshot Overlay"), nullptr,
      {settingSwitchRow(settings, AppSettingsKeys::showCaptureHints, text("Show capture hints"),
                        QStringLiteral("settings.showCaptureHints")),
       settingSwitchRow(settings, CaptureOptionKeys::showCrosshair, text("Show crosshair lines"),
                        QStringLiteral("settings.crosshair"),
                        text("Lines through the pointer, across the screen, help you line up a selection.")),
       settingSwitchRow(settings, CaptureOptionKeys::captureOnRelease, text("Capture when you release the mouse"),
                        QStringLiteral("settings.captureOnRelease"),
                        text("Hold Alt as you release to annotate the area first.")),
       settingSwitchRow(settings, AppSettingsKeys::freezeScreen, text("Freeze the screen while selecting"),
                        QStringLiteral("settings.freezeScreen"),
                        text("When off, the screen keeps moving, so a video keeps playing, and is captured when "
                             "you finish."))});
}

QWidget* screenshotsGroup(AppSettings& settings) {
  QStringList delays;
  for (const double seconds : CaptureOptions::selfTimerChoices) delays << text("Delay %d s", {int(seconds)});
  const QString timer = text("Self-timer");
  const auto delay = [&settings] {
    return indexOf(CaptureOptions::selfTimerChoices, CaptureOptions(settings).selfTimerDelay(), 1);
  };
  QComboBox* timerControl = PageControls::settingPopUp(
      settings, delays, QStringLiteral("settings.selfTimerDelay"), timer, delay, [&settings](int i) {
        CaptureOptions(settings).setSelfTimerDelay(CaptureOptions::selfTimerChoices[std::size_t(i)]);
      });
  return SettingsUI::group(
      text("Screenshots"), nullptr,
      {// X11 draws no shadow into a window's picture, so the stored choice cannot act.
       PageControls::unavailableSwitchRow(text("Include the window shadow"), QStringLiteral("settings.windowShadow"),
                                          text("Linux draws no shadow into a window's picture, so window captures "
                                               "have none.")),
       settingSwitchRow(settings, CaptureOptionKeys::copyTextAtOnce, text("Copy recognized text at once"),
                        QStringLiteral("settings.copyTextAtOnce"),
                        text("Capture Text puts the text on the clipboard and tells you, instead of opening the "
                             "Recognized Text window.")),
       settingSwitchRow(settings, CaptureSettingKeys::hideDesktopIcons, text("Hide desktop icons in screenshots"),
                        QStringLiteral("settings.hideDesktopIcons")),
       settingSwitchRow(settings, AppSettingsKeys::showCursor, text("Show the pointer in captures"),
                        QStringLiteral("settings.showCursor")),
       SettingsUI::row(timer, text("How long Self-Timer Capture counts down before you select an area."),
                       Theme::textTertiary(), timerControl)});
}

}  // namespace

QList<QWidget*> capturePage(SettingsWindowController& controller) {
  return {afterCaptureGroup(controller), overlayGroup(controller.settings()), screenshotsGroup(controller.settings())};
}

}  // namespace pictavo
