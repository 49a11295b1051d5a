#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/files/file_naming.h"
#include "recording/interface/recording_devices.h"
#include "recording/session/recording_settings.h"
#include "settings/hot_keys.h"
#include "settings/page_controls.h"
#include "settings/settings_pages.h"
#include "settings/settings_services.h"
#include "settings/settings_window_controller.h"
#include "settings/shortcut_recorder_button.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace pictavo {
namespace {

using PageControls::settingSwitchRow;
using PageControls::text;

// Reads the stored options anew, changes one field and stores them.
void store(AppSettings& settings, const std::function<void(RecordingOptions&)>& change) {
  RecordingOptions options = RecordingSettings::recordingOptions(settings);
  change(options);
  RecordingSettings::setRecordingOptions(settings, options);
}

// A segmented control over one option field with a fixed list of values; `shown` maps the stored value to the
// one the control shows.
template <typename T>
QWidget* segmentedRow(AppSettings& settings, const QString& title, const QString& identifier,
                      const std::vector<std::pair<T, QString>>& choices, T RecordingOptions::*field, int unmatched,
                      const std::optional<QString>& detail = std::nullopt, std::function<void()> after = nullptr,
                      std::function<T(T)> shown = [](T value) { return value; }) {
  QStringList titles;
  for (const auto& choice : choices) titles << choice.second;
  const auto selected = [&settings, choices, field, unmatched, shown] {
    const T current = shown(RecordingSettings::recordingOptions(settings).*field);
    const auto found = std::ranges::find(choices, current, &std::pair<T, QString>::first);
    return found == choices.end() ? unmatched : int(found - choices.begin());
  };
  return SettingsUI::row(title, detail, Theme::textTertiary(),
                         PageControls::settingSegmented(settings, titles, identifier, title, selected,
                                                        [&settings, choices, field, after](int i) {
                                                          store(settings, [&](RecordingOptions& options) {
                                                            options.*field = choices[std::size_t(i)].first;
                                                          });
                                                          if (after) after();
                                                        }));
}

// A switch over one Boolean option field.
SwitchControl* optionSwitch(AppSettings& settings, const QString& title, const QString& identifier,
                            bool RecordingOptions::*field, std::function<void(bool)> after = nullptr) {
  return PageControls::settingSwitch(
      settings, identifier, title, [&settings, field] { return RecordingSettings::recordingOptions(settings).*field; },
      [&settings, field, after](bool value) {
        store(settings, [&](RecordingOptions& options) { options.*field = value; });
        if (after) after(value);
      });
}

QWidget* optionSwitchRow(AppSettings& settings, const QString& title, const QString& identifier,
                         bool RecordingOptions::*field, const std::optional<QString>& detail = std::nullopt) {
  return SettingsUI::row(title, detail, Theme::textTertiary(), optionSwitch(settings, title, identifier, field));
}

PermissionStatus statusOf(SettingsPermission permission) {
  const auto& status = SettingsServices::shared().permissionStatus;
  return status ? status(permission) : PermissionStatus{};
}

QWidget* formatGroup(SettingsWindowController& controller) {
  AppSettings& settings = controller.settings();
  QPointer<SettingsWindowController> weak(&controller);
  auto* recorder = new ShortcutRecorderButton(AppAction::recordScreen, controller.hotKeys());
  recorder->onChange = [weak] {
    if (weak) weak->showCurrentPage(false);
  };
  const auto refresh = [weak] {
    if (weak) weak->runRefreshers();
  };
  const std::vector<int> rates = RecordingOptions::frameRates(RecordingOptions::displayMaximumFrameRate());
  std::vector<std::pair<int, QString>> rateChoices;
  for (const int rate : rates) rateChoices.emplace_back(rate, text("%d fps", {rate}));
  QStringList countdowns;
  for (const int seconds : RecordingOptions::countdownChoices)
    countdowns << (seconds == 0 ? text("None") : text("%d s", {seconds}));
  const auto countdown = [&settings] {
    const auto& choices = RecordingOptions::countdownChoices;
    const auto found = std::ranges::find(choices, RecordingSettings::recordingOptions(settings).countdown);
    return found == choices.end() ? 1 : int(found - choices.begin());
  };
  const QString countdownTitle = text("Countdown before recording");
  const bool offers120 = std::find(rates.begin(), rates.end(), 120) != rates.end();
  return SettingsUI::group(
      text("Format & Quality"), nullptr,
      {SettingsUI::row(title(AppAction::recordScreen),
                       recorder->isUnavailable()
                           ? std::optional(text("Another app uses this shortcut, so it may not work. Choose different keys."))
                           : std::nullopt,
                       Theme::warningText(), recorder, QStringLiteral("settings.recording.shortcutRow")),
       segmentedRow<RecordingFormat>(settings, text("Default format"), QStringLiteral("settings.recording.format"),
                                     {{RecordingFormat::video, text("Video (MP4)")}, {RecordingFormat::gif, text("GIF")}},
                                     &RecordingOptions::format, 0, std::nullopt, refresh),
       segmentedRow<int>(settings, text("Frame rate"), QStringLiteral("settings.recording.fps"), rateChoices,
                         &RecordingOptions::framesPerSecond, 0,
                         offers120 ? std::optional(text("120 fps records areas and windows up to about 2560 × 1440 "
                                                        "pixels; larger ones record at 60 fps."))
                                   : std::nullopt,
                         nullptr, [rates](int wanted) { return RecordingOptions::supportedFrameRate(wanted, rates); }),
       segmentedRow<VideoQuality>(settings, text("Quality"), QStringLiteral("settings.recording.quality"),
                                  {{VideoQuality::high, text("High")},
                                   {VideoQuality::standard, text("Standard")},
                                   {VideoQuality::small, text("Smaller")}},
                                  &RecordingOptions::quality, 1),
       segmentedRow<VideoCodec>(settings, text("Codec"), QStringLiteral("settings.recording.codec"),
                                {{VideoCodec::h264, QStringLiteral("H.264")}, {VideoCodec::hevc, QStringLiteral("HEVC")}},
                                &RecordingOptions::codec, 0,
                                text("H.264 plays in almost every chat app and web page. HEVC files are about half the size.")),
       SettingsUI::row(countdownTitle, std::nullopt, Theme::textTertiary(),
                       PageControls::settingPopUp(settings, countdowns, QStringLiteral("settings.recording.countdown"),
                                                  countdownTitle, countdown, [&settings](int i) {
                                                    store(settings, [i](RecordingOptions& o) {
                                                      o.countdown = RecordingOptions::countdownChoices[std::size_t(i)];
                                                    });
                                                  }))});
}

QWidget* clickColors(AppSettings& settings, const RecordingOptions& options) {
  auto swatches = std::make_shared<std::vector<QPointer<SwatchButton>>>();
  QList<QWidget*> views;
  const auto& colors = clickRingColors();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    auto* swatch = new SwatchButton(QColor(colors[i].hex), colors[i].name, 20);
    swatch->setObjectName(QStringLiteral("settings.recording.clickColor.%1").arg(i));
    swatch->setToolTip(colors[i].name);
    swatch->setChosen(options.clickColor.compare(colors[i].hex, Qt::CaseInsensitive) == 0);
    QObject::connect(swatch, &QAbstractButton::clicked, swatch, [&settings, i] {
      store(settings, [i](RecordingOptions& o) { o.clickColor = clickRingColors()[i].hex; });
    });
    swatches->push_back(swatch);
    views << swatch;
  }
  QWidget* stack = hStack(views, 6);
  PageControls::followStored(settings, stack, [&settings, swatches] {
    const QString stored = RecordingSettings::recordingOptions(settings).clickColor;
    for (std::size_t k = 0; k < swatches->size(); ++k)
      if ((*swatches)[k])
        (*swatches)[k]->setChosen(stored.compare(clickRingColors()[k].hex, Qt::CaseInsensitive) == 0);
  });
  stack->setAccessibleName(text("Click ring color"));
  return stack;
}

QWidget* onScreenGroup(SettingsWindowController& controller, AppSettings& settings, const RecordingOptions& options) {
  const PermissionStatus input = statusOf(SettingsPermission::inputMonitoring);
  const bool missing = options.showsKeystrokes && !input.granted;
  const QString keystrokes = text("Show keystrokes");
  QWidget* keystrokeSwitch = optionSwitch(
      settings, keystrokes, QStringLiteral("settings.recording.keystrokes"), &RecordingOptions::showsKeystrokes,
      [](bool on) {
        const PermissionStatus input = statusOf(SettingsPermission::inputMonitoring);
        if (on && !input.granted && input.canAsk)
          if (const auto& act = SettingsServices::shared().permissionAction) act(SettingsPermission::inputMonitoring);
      });
  QWidget* keystrokeControl = keystrokeSwitch;
  if (missing && !input.unavailable && input.canAsk) {
    QPointer<SettingsWindowController> weak(&controller);
    keystrokeControl = hStack({keystrokeSwitch, SettingsUI::button(text("Turn On…"), OBButton::Style::primary,
                                                                  QStringLiteral("settings.recording.keystrokes.permission"), [weak] {
                                                                    if (const auto& act = SettingsServices::shared().permissionAction)
                                                                      act(SettingsPermission::inputMonitoring);
                                                                    if (weak) weak->showCurrentPage(false);
                                                                  })},
                              8);
  }
  const QString clicksTitle = text("Show a ring at each click");
  return SettingsUI::group(
      text("On Screen"), nullptr,
      {optionSwitchRow(settings, text("Show the pointer"), QStringLiteral("settings.recording.cursor"),
                       &RecordingOptions::showsCursor),
       optionSwitchRow(settings, text("Draw it into the recording file"), QStringLiteral("settings.recording.pointerInPicture"),
                       &RecordingOptions::pointerInPicture,
                       text("When this is off, the pointer is kept beside the video and drawn when you share or edit "
                            "it, so the editor can enlarge, smooth or hide it. The editor can't restyle a pointer "
                            "drawn into the file. GIFs always have it drawn in.")),
       SettingsUI::row(clicksTitle, std::nullopt, Theme::textTertiary(),
                       hStack({clickColors(settings, options),
                               optionSwitch(settings, clicksTitle, QStringLiteral("settings.recording.clicks"),
                                            &RecordingOptions::showsClicks)},
                              12)),
       SettingsUI::row(keystrokes,
                       missing ? std::optional(input.unavailable
                                                   ? text("This desktop doesn't let applications see keys, so keystrokes "
                                                          "aren't shown.")
                                                   : text("Pictavo can't see keys yet, so keystrokes aren't shown."))
                               : std::nullopt,
                       Theme::warningText(), keystrokeControl, QStringLiteral("settings.recording.keystrokesRow")),
       segmentedRow<KeystrokeScope>(settings, text("Which keys"), QStringLiteral("settings.recording.keystrokeScope"),
                                    {{KeystrokeScope::combinations, text("Shortcuts only")}, {KeystrokeScope::all, text("All keys")}},
                                    &RecordingOptions::keystrokeScope, 0,
                                    text("Shortcuts are keys pressed with Ctrl, Alt or Super. Plain keys are held back "
                                         "whenever Pictavo can't tell that you aren't typing a password, and no keys "
                                         "are recorded on Wayland.")),
       optionSwitchRow(settings, text("Hide desktop icons while recording"), QStringLiteral("settings.recording.hideIcons"),
                       &RecordingOptions::hidesDesktopIcons)});
}

struct DeviceMenus {
  RecordingDevices::Menu microphones;
  RecordingDevices::Menu cameras;
};

DeviceMenus deviceMenus(const RecordingOptions& options) {
  const auto snapshot = RecordingDevices::snapshot();
  return {RecordingDevices::menu(snapshot ? snapshot->microphones : std::vector<RecordingDevices::Device>{},
                                 text("Don't record the microphone"), options.microphoneID),
          RecordingDevices::noCameraFound()
              ? RecordingDevices::Menu{{text("No Camera")}, {std::nullopt}, 0}
              : RecordingDevices::menu(snapshot ? snapshot->cameras : std::vector<RecordingDevices::Device>{},
                                       text("Default Camera"), options.cameraID)};
}

// Where the stored device is in the listed menu; a device the menu does not list yet shows at the next listing.
int shownDevice(const RecordingDevices::Menu& menu, const std::optional<QString>& id) {
  const auto found = std::ranges::find(menu.ids, id);
  return found == menu.ids.end() ? menu.selected : int(found - menu.ids.begin());
}

void fill(QComboBox* popUp, const RecordingDevices::Menu& menu) {
  popUp->clear();
  popUp->addItems(menu.titles);
  popUp->setCurrentIndex(menu.selected);
}

}  // namespace

QList<QWidget*> recordingPage(SettingsWindowController& controller) {
  AppSettings& settings = controller.settings();
  const RecordingOptions options = RecordingSettings::recordingOptions(settings);
  auto menus = std::make_shared<DeviceMenus>(deviceMenus(options));

  const PermissionStatus microphone = statusOf(SettingsPermission::microphone);
  const bool microphoneBlocked = options.microphoneID && !microphone.granted && !microphone.canAsk;
  QComboBox* microphones = PageControls::settingPopUp(
      settings, menus->microphones.titles, QStringLiteral("settings.recording.microphone"), text("Microphone"),
      [&settings, menus] { return shownDevice(menus->microphones, RecordingSettings::recordingOptions(settings).microphoneID); },
      [&settings, menus](int i) {
        const std::optional<QString> id = menus->microphones.ids[std::size_t(i)];
        store(settings, [&](RecordingOptions& o) { o.microphoneID = id; });
        const PermissionStatus status = statusOf(SettingsPermission::microphone);
        if (id && !status.granted && status.canAsk)
          if (const auto& request = SettingsServices::shared().requestPermission) request(SettingsPermission::microphone);
      });
  const PermissionStatus camera = statusOf(SettingsPermission::camera);
  QComboBox* cameras = PageControls::settingPopUp(
      settings, menus->cameras.titles, QStringLiteral("settings.recording.camera"), text("Camera"),
      [&settings, menus] { return shownDevice(menus->cameras, RecordingSettings::recordingOptions(settings).cameraID); },
      [&settings, menus](int i) {
        const std::optional<QString> id = menus->cameras.ids[std::size_t(i)];
        store(settings, [&](RecordingOptions& o) { o.cameraID = id; });
      });
  // Listing can stall on the sound server: the pop-ups wait for the background listing.
  const bool listed = RecordingDevices::snapshot().has_value();
  microphones->setEnabled(listed);
  cameras->setEnabled(listed && !RecordingDevices::noCameraFound());
  QPointer<QComboBox> weakMicrophones(microphones);
  QPointer<QComboBox> weakCameras(cameras);
  RecordingDevices::refresh([&settings, menus, weakMicrophones, weakCameras](const RecordingDevices::Snapshot&) {
    // A listing may end after the page, and the settings it was built over, are gone.
    if (!weakMicrophones || !weakCameras) return;
    *menus = deviceMenus(RecordingSettings::recordingOptions(settings));
    fill(weakMicrophones, menus->microphones);
    weakMicrophones->setEnabled(true);
    fill(weakCameras, menus->cameras);
    weakCameras->setEnabled(!RecordingDevices::noCameraFound());
  });

  QWidget* sound = SettingsUI::group(
      text("Sound"), nullptr,
      {SettingsUI::row(text("Microphone"),
                       microphoneBlocked
                           ? std::optional(text("Pictavo can't use the microphone, so recordings won't have your voice."))
                           : std::nullopt,
                       Theme::warningText(), microphones, QStringLiteral("settings.recording.microphoneRow")),
       optionSwitchRow(settings, text("Record system sound"), QStringLiteral("settings.recording.systemAudio"),
                       &RecordingOptions::recordsSystemAudio),
       optionSwitchRow(settings, text("Save the microphone and system sound as two tracks"),
                       QStringLiteral("settings.recording.separateTracks"), &RecordingOptions::separateAudioTracks,
                       text("So you can mute either one when editing."))});
  // As the recording's card says it: most often there is simply no camera to use.
  const auto devices = RecordingDevices::snapshot();
  const QString cameraBlocked = devices && devices->cameras.empty() ? text("No camera is connected.")
                                                                    : text("Pictavo can't use the camera.");
  QWidget* cameraGroup = SettingsUI::group(
      text("Camera"), nullptr,
      {SettingsUI::row(text("Camera"), !camera.granted && !camera.canAsk ? std::optional(cameraBlocked) : std::nullopt,
                       Theme::warningText(), cameras, QStringLiteral("settings.recording.cameraRow")),
       segmentedRow<CameraShape>(settings, text("Shape"), QStringLiteral("settings.recording.cameraShape"),
                                 {{CameraShape::circle, text("Circle")}, {CameraShape::roundedRect, text("Rounded Rectangle")}},
                                 &RecordingOptions::cameraShape, 0),
       segmentedRow<CameraSize>(settings, text("Size"), QStringLiteral("settings.recording.cameraSize"),
                                {{CameraSize::small, text("Small")}, {CameraSize::medium, text("Medium")}, {CameraSize::large, text("Large")}},
                                &RecordingOptions::cameraSize, 1)},
      text("Drag the camera bubble while recording to move it. The next recording keeps the spot."));

  Label* folder = PageControls::folderLabel();
  QPointer<SettingsWindowController> weak(&controller);
  QLineEdit* field = PageControls::templateField(
      settings, [&settings] { return settings.recordingFilenameTemplate(); },
      AppSettings::defaultRecordingFilenameTemplate(), QStringLiteral("settings.recording.filename"),
      [&settings, weak](const QString& typed) {
        settings.setRecordingFilenameTemplate(typed);
        if (weak) weak->runRefreshers();
      });
  Label* example = makeLabel(QString(), 12, Theme::textSecondary(), 2);
  example->setObjectName(QStringLiteral("settings.recording.filename.example"));
  QPointer<QLineEdit> weakField(field);
  controller.addRefresher([&settings, folder, example, weakField] {
    PageControls::showFolderIn(folder, settings.recordingFolder());
    const QString typed = weakField ? weakField->text() : QString();
    const QString name = FileNaming::render(typed.isEmpty() ? AppSettings::defaultRecordingFilenameTemplate() : typed,
                                            QDateTime::currentDateTime(), text("Firefox"), text("Product demo"),
                                            QSizeF(1920, 1080), std::nullopt);
    const bool gif = RecordingSettings::recordingOptions(settings).format == RecordingFormat::gif;
    example->setText(text("Example: %@", {name + (gif ? QStringLiteral(".gif") : QStringLiteral(".mp4"))}));
  });
  QWidget* saving = SettingsUI::group(
      text("Saving"), nullptr,
      {SettingsUI::row(text("Folder"), std::nullopt, Theme::textTertiary(),
                       hStack({folder,
                               SettingsUI::button(text("Change…"), OBButton::Style::secondary,
                                                  QStringLiteral("settings.recording.folder.change"),
                                                  [weak] {
                                                    if (weak) weak->chooseFolder(true);
                                                  }),
                               SettingsUI::button(text("Show"), OBButton::Style::secondary,
                                                  QStringLiteral("settings.recording.folder.show"), [&settings] {
                                                    SettingsWindowController::showFolder(
                                                        settings.recordingFolder());
                                                  })},
                              8)),
       SettingsUI::row(text("File name"), std::nullopt, Theme::textTertiary(),
                       vStack({field, example, PageControls::tokensLabel(FileNaming::tokensWithoutCounter())}, 4,
                              StackView::Alignment::trailing))});
  controller.runRefreshers();

  QWidget* after = SettingsUI::group(
      text("After Recording"), nullptr,
      {settingSwitchRow(settings, AppSettingsKeys::recordingShowsQuickOverlay, text("Show the quick overlay"),
                        QStringLiteral("settings.afterRecording.overlay")),
       settingSwitchRow(settings, AppSettingsKeys::recordingSavesToFolder, text("Save to folder automatically"),
                        QStringLiteral("settings.afterRecording.save")),
       settingSwitchRow(settings, AppSettingsKeys::recordingCopiesToClipboard, text("Copy to clipboard"),
                        QStringLiteral("settings.afterRecording.copy")),
       settingSwitchRow(settings, AppSettingsKeys::recordingOpensEditor, text("Open the video editor right away"),
                        QStringLiteral("settings.afterRecording.edit"))},
      text("GIFs are at most %d seconds long and %d pixels wide. Export longer clips as video.",
           {int(RecordingOptions::gifMaximumDuration), RecordingOptions::gifMaximumWidth}));

  return {formatGroup(controller), onScreenGroup(controller, settings, options), sound, cameraGroup, saving, after};
}

}  // namespace pictavo
