#include "annotate/annotation_tool.h"
#include "annotate/beautify_style.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "settings/page_controls.h"
#include "settings/settings_pages.h"
#include "settings/settings_services.h"
#include "settings/settings_window_controller.h"

#include <QComboBox>
#include <QPointer>

#include <memory>

namespace pictavo {
namespace {

using PageControls::text;

QWidget* colorSwatches(AppSettings& settings) {
  auto swatches = std::make_shared<std::vector<QPointer<SwatchButton>>>();
  QList<QWidget*> views;
  const auto& palette = Theme::annotationPalette();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    auto* swatch = new SwatchButton(palette[i].color, palette[i].name, 24);
    swatch->setObjectName(QStringLiteral("settings.color.%1").arg(i));
    swatch->setToolTip(palette[i].name);
    swatch->setChosen(int(i) == settings.annotationColorIndex());
    QObject::connect(swatch, &QAbstractButton::clicked, swatch, [&settings, i] { settings.setAnnotationColorIndex(int(i)); });
    swatches->push_back(swatch);
    views << swatch;
  }
  QWidget* stack = hStack(views, 6);
  PageControls::followStored(settings, stack, [&settings, swatches] {
    for (std::size_t k = 0; k < swatches->size(); ++k)
      if ((*swatches)[k]) (*swatches)[k]->setChosen(int(k) == settings.annotationColorIndex());
  });
  return stack;
}

struct StyleChoices {
  QStringList names;
  std::vector<BeautifyStyle> styles;
  int selected = 0;
};

// The built-in presets, then the saved ones whose names are new; "Custom" for a style none of them has.
StyleChoices styleChoices(AppSettings& settings) {
  StyleChoices choices;
  const auto add = [&](const BeautifyPreset& preset) {
    if (choices.names.contains(preset.name)) return;
    choices.names << preset.name;
    choices.styles.push_back(preset.style);
  };
  for (const BeautifyPreset& preset : BeautifyPreset::builtIn()) add(preset);
  for (const BeautifyPreset& preset : settings.beautifyPresets<BeautifyPreset>()) add(preset);
  const BeautifyStyle current = settings.beautify<BeautifyPreset>();
  const auto found = std::find(choices.styles.begin(), choices.styles.end(), current);
  if (found != choices.styles.end()) {
    choices.selected = int(found - choices.styles.begin());
  } else {
    choices.names << text("Custom");
    choices.styles.push_back(current);
    choices.selected = int(choices.styles.size()) - 1;
  }
  return choices;
}

QWidget* beautifyGroup(SettingsWindowController& controller) {
  AppSettings& settings = controller.settings();
  const auto choices = std::make_shared<StyleChoices>(styleChoices(settings));
  const QString styleTitle = text("Default style");
  auto* windowsOnly = PageControls::settingSwitch(
      settings, QStringLiteral("settings.autoBeautifyWindowsOnly"), text("Only window captures"),
      [&settings] { return settings.autoApplyBeautifyWindowsOnly(); },
      [&settings](bool on) { settings.setAutoApplyBeautifyWindowsOnly(on); });
  QWidget* windowsRow = SettingsUI::row(text("Only window captures"),
                                        text("Area, full-screen and scrolling captures stay plain."),
                                        Theme::textTertiary(), windowsOnly);
  auto* automatic = PageControls::settingSwitch(
      settings, QStringLiteral("settings.autoBeautify"), text("Apply to every new capture"),
      [&settings] { return settings.autoApplyBeautify(); }, [&settings](bool on) { settings.setAutoApplyBeautify(on); });
  QPointer<SwitchControl> weakWindows(windowsOnly);
  QPointer<QWidget> weakRow(windowsRow);
  const auto refresh = [&settings, weakWindows, weakRow] {
    if (!weakWindows || !weakRow) return;
    weakWindows->setEnabled(settings.autoApplyBeautify());
    SettingsUI::setDimmed(!settings.autoApplyBeautify(), weakRow);
  };
  controller.addRefresher(refresh);
  PageControls::followStored(settings, windowsOnly, refresh);
  refresh();
  // A style none of the entries has (made elsewhere meanwhile) leaves the pop-up as it is.
  auto weakStyle = std::make_shared<QPointer<QComboBox>>();
  QComboBox* style = PageControls::settingPopUp(
      settings, choices->names, QStringLiteral("settings.beautifyPreset"), styleTitle,
      [&settings, choices, weakStyle] {
        const auto found = std::ranges::find(choices->styles, settings.beautify<BeautifyPreset>());
        if (found != choices->styles.end()) return int(found - choices->styles.begin());
        return *weakStyle ? (*weakStyle)->currentIndex() : choices->selected;
      },
      [&settings, choices](int i) { settings.setBeautify(choices->styles[std::size_t(i)]); });
  *weakStyle = style;
  return SettingsUI::group(
      text("Beautify"), nullptr,
      {SettingsUI::row(styleTitle, text("Background, padding, corners and shadow."), Theme::textTertiary(),
                       style),
       SettingsUI::row(text("Apply to every new capture"),
                       text("The original pixels are kept; you can remove the background in the editor."),
                       Theme::textTertiary(), automatic),
       windowsRow});
}

QWidget* spokenLabelsGroup() {
  const SettingsServices& services = SettingsServices::shared();
  QWidget* control = services.makeSpokenLabelSwitch ? services.makeSpokenLabelSwitch()
                                                    : makeLabel(text("Not in this build"), 12, Theme::textTertiary());
  const QString listens = text("After you draw a shape, Pictavo listens and adds what you say beside it.");
  if (services.spokenLabelsUseRelay && services.spokenLabelsUseRelay()) {
    return SettingsUI::group(
        text("Spoken Labels"), nullptr,
        {SettingsUI::row(text("Speak After Each Shape"), listens + QLatin1Char(' ') +
                                                             text("Your voice goes to the voice relay you set."),
                         Theme::textTertiary(), control)},
        text("Speech is sent to the voice relay's speech service and turned into text there."));
  }
  return SettingsUI::group(
      text("Spoken Labels"), nullptr,
      {SettingsUI::row(text("Speak After Each Shape"), listens + QLatin1Char(' ') + text("Your voice stays on this computer."),
                       Theme::textTertiary(), control)},
      text("Speech is turned into text on this computer; nothing you say leaves it."));
}

}  // namespace

QList<QWidget*> annotationPage(SettingsWindowController& controller) {
  AppSettings& settings = controller.settings();
  QStringList strokes;
  for (const StrokeSize size : allCases<StrokeSize>()) strokes << title(size);
  const QString stroke = text("Stroke");
  return {
      SettingsUI::group(text("New Annotations"), nullptr,
                        {SettingsUI::row(text("Color"), std::nullopt, Theme::textTertiary(), colorSwatches(settings)),
                         SettingsUI::row(stroke, std::nullopt, Theme::textTertiary(),
                                         PageControls::settingSegmented(
                                             settings, strokes, QStringLiteral("settings.strokeSize"), stroke,
                                             [&settings] { return settings.annotationSizeRawValue(); },
                                             [&settings](int i) {
                                               settings.setAnnotationSizeRawValue(i >= 0 && i <= 2 ? i : 1);
                                             }))},
                        text("The editor and the capture toolbar start with these. Changing them there doesn't "
                             "change the defaults.")),
      beautifyGroup(controller),
      spokenLabelsGroup(),
  };
}

}  // namespace pictavo
