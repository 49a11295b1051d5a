#include "capture/delivery/delivery_settings.h"
#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "foundation/files/file_naming.h"
#include "foundation/format/format.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "imagelib/bridge/image_compression.h"
#include "settings/page_controls.h"
#include "settings/retention_change.h"
#include "settings/settings_pages.h"
#include "settings/settings_window_controller.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>

#include <array>

namespace pictavo {
namespace {

using PageControls::settingSwitchRow;
using PageControls::text;

constexpr std::array<int, 5> retentionChoices{0, 7, 30, 90, 365};
constexpr std::array<ImageFormat, 4> formats{ImageFormat::png, ImageFormat::jpeg, ImageFormat::heic, ImageFormat::webp};

int retentionIndex(int days) {
  for (std::size_t i = 0; i < retentionChoices.size(); ++i)
    if (retentionChoices[i] == days) return int(i);
  return 0;
}

QWidget* savingGroup(SettingsWindowController& controller) {
  AppSettings& settings = controller.settings();
  QPointer<SettingsWindowController> weak(&controller);
  const auto refreshAll = [weak] {
    if (weak) weak->runRefreshers();
  };

  QStringList formatTitles;
  for (const ImageFormat choice : formats) formatTitles << title(choice);
  const auto formatIndex = [&settings] {
    const auto found = std::ranges::find(formats, settings.imageFormat());
    return found == formats.end() ? 0 : int(found - formats.begin());
  };
  const QString format = text("Format");
  QWidget* formatControl = PageControls::settingSegmented(settings, formatTitles, QStringLiteral("settings.format"),
                                                         format, formatIndex, [&settings, refreshAll](int i) {
                                                           settings.setImageFormat(formats[std::size_t(i)]);
                                                           refreshAll();
                                                         });

  Label* folder = PageControls::folderLabel();
  QWidget* folderControl = hStack(
      {folder,
       SettingsUI::button(text("Change…"), OBButton::Style::secondary, QStringLiteral("settings.folder.change"),
                          [weak] {
                            if (weak) weak->chooseFolder(false);
                          }),
       SettingsUI::button(text("Show"), OBButton::Style::secondary, QStringLiteral("settings.folder.show"),
                          [&settings] { SettingsWindowController::showFolder(settings.saveFolder()); })},
      8);

  QLineEdit* field = PageControls::templateField(
      settings, [&settings] { return settings.filenameTemplate(); }, AppSettings::defaultFilenameTemplate(),
      QStringLiteral("settings.filename"), [&settings, refreshAll](const QString& typed) {
        settings.setFilenameTemplate(typed);
        refreshAll();
      });
  Label* example = makeLabel(QString(), 12, Theme::textSecondary(), 2);
  example->setObjectName(QStringLiteral("settings.filename.example"));
  Label* counter = makeLabel(QString(), 12, Theme::textSecondary());
  counter->setObjectName(QStringLiteral("settings.filename.counter"));
  OBButton* reset = SettingsUI::button(text("Reset"), OBButton::Style::secondary,
                                       QStringLiteral("settings.filename.counterReset"), [&settings, refreshAll] {
                                         settings.setValue(DeliverySettings::fileCounterKey, std::int64_t{1});
                                         refreshAll();
                                       });
  reset->setAccessibleName(text("Reset the number to 1"));
  QWidget* counterLine = hStack({counter, reset}, 8);
  QWidget* naming = vStack({field, example, counterLine, PageControls::tokensLabel(FileNaming::tokens())}, 4,
                           StackView::Alignment::trailing);

  QPointer<QLineEdit> weakField(field);
  controller.addRefresher([&settings, weakField, folder, example, counterLine, counter, reset] {
    PageControls::showFolderIn(folder, settings.saveFolder());
    const QString raw = weakField ? weakField->text() : QString();
    const bool counts = FileNaming::usesCounter(raw);
    const std::int64_t next = DeliverySettings::fileCounter(settings);
    const QString name = FileNaming::render(raw.isEmpty() ? AppSettings::defaultFilenameTemplate() : raw,
                                            QDateTime::currentDateTime(), text("Firefox"), text("Screenshot"),
                                            QSizeF(1680, 772), counts ? std::optional(next) : std::nullopt);
    example->setText(text("Example: %@", {name + u'.' + fileExtension(settings.imageFormat())}));
    counterLine->setVisible(counts);
    counter->setText(text("Next number: %d", {static_cast<long long>(next)}));
    reset->setEnabled(next > 1);
  });
  controller.runRefreshers();

  const auto level = [&settings] {
    return int(ImageCompression::shownLevel(
        {CompressionSettings::compressionQuality(settings), CompressionSettings::compressLossless(settings)}));
  };
  auto* levels = PageControls::settingSegmented(
      settings,
      [] {
        QStringList titles;
        for (const QString& key : ImageCompression::levelLabelKeys()) titles << L10n::localized(key);
        return titles;
      }(),
      QStringLiteral("settings.compressionLevel"), text("Compression"), level,
      [&settings](int i) { CompressionSettings::chooseLevel(settings, std::size_t(i)); });
  levels->setEnabled(CompressionSettings::compressImages(settings));
  QPointer<SegmentedControl> weakLevels(levels);
  const QString compressTitle = text("Compress images automatically");
  QWidget* compress = PageControls::settingSwitch(
      settings, QStringLiteral("settings.compressImages"), compressTitle,
      [&settings] { return CompressionSettings::compressImages(settings); },
      [&settings](bool on) { CompressionSettings::setCompressImages(settings, on); });
  PageControls::followStored(settings, levels, [&settings, weakLevels] {
    weakLevels->setEnabled(CompressionSettings::compressImages(settings));
  });

  return SettingsUI::group(
      text("Saving"), nullptr,
      {SettingsUI::row(format, std::nullopt, Theme::textTertiary(), formatControl),
       SettingsUI::row(text("Folder"), std::nullopt, Theme::textTertiary(), folderControl),
       SettingsUI::row(text("File name"), std::nullopt, Theme::textTertiary(), naming),
       settingSwitchRow(settings, DeliverySettings::askForFileNameKey, text("Ask for a name when saving"),
                        QStringLiteral("settings.askFileName"), text("Save and automatic saving ask what to call the file first.")),
       settingSwitchRow(settings, AppSettingsKeys::saveFullResolution, text("Save at full resolution"),
                        QStringLiteral("settings.fullResolution"),
                        text("Keeps every pixel of a high-density screen. Turn off to save at the size shown on screen.")),
       SettingsUI::row(compressTitle,
                       text("Saved, copied, dragged and exported PNG, JPEG and WebP images are made smaller. History "
                            "keeps the originals; HEIC is left as it is."),
                       Theme::textTertiary(), compress),
       SettingsUI::row(text("Compression"),
                       text("Lossless keeps every pixel. The others reduce the colors of PNGs and the quality of JPEGs "
                            "and WebPs, which is rarely visible."),
                       Theme::textTertiary(), levels),
       settingSwitchRow(settings, AppSettingsKeys::convertToSRGB, text("Convert to sRGB"),
                        QStringLiteral("settings.convertToSRGB"),
                        text("Saved, dragged and exported images use sRGB instead of your display's colors, for "
                             "websites and apps that ignore color profiles. WebP is always sRGB."))},
      text("Used by Save, automatic saving and URL automation."));
}

void clearHistory(CaptureStore& store, CaptureIndex& index) {
  index.entries([&store](const CaptureIndex::Listing& result) {
    if (!result) return CaptureUI::present(result.error());
    const CaptureIndex::Entries& entries = (*result)->entries;
    if (entries.empty()) return;
    QList<QUuid> ids;
    for (const CaptureEntry& entry : entries) ids << entry.id;
    // Asked without a nested loop: this runs inside the index's answer.
    CaptureUI::ask(text("Delete all %d captures?", {int(ids.size())}),
                   text("Every image and editable project in History will be deleted and can't be "
                        "recovered. Exported files aren't affected."),
                   text("Delete All"), [&store, ids](bool confirmed) {
                     if (!confirmed) return;
                     CaptureWork::perform<std::expected<void, StoreError>>(
                         text("Loading…"), 0, true, [&store, ids] { return store.delete_(ids); },
                         [](const std::expected<void, StoreError>& deleted) {
                           if (!deleted) CaptureUI::present(deleted.error());
                         });
                   });
  });
}

QWidget* historyGroup(SettingsWindowController& controller) {
  AppSettings& settings = controller.settings();
  CaptureStore& store = controller.store();
  const std::shared_ptr<CaptureIndex> index = controller.index();
  QStringList retentionTitles{text("Until I delete them")};
  for (const int days : {7, 30, 90}) retentionTitles << text("%d days", {days});
  retentionTitles << text("1 year");
  const QString keep = text("Keep captures");
  auto weakRetention = std::make_shared<QPointer<QComboBox>>();
  QComboBox* retention = PageControls::settingPopUp(
      settings, retentionTitles, QStringLiteral("settings.retention"), keep,
      [&settings] { return retentionIndex(settings.retentionDays()); },
      [&settings, &store, index, weakRetention](int i) {
        if (*weakRetention) (*weakRetention)->setEnabled(false);
        RetentionChange().choose(settings, store, *index, retentionChoices[std::size_t(i)],
                                 [&settings, weakRetention](bool kept) {
                                   QComboBox* control = *weakRetention;
                                   if (!control) return;
                                   control->setEnabled(true);
                                   if (!kept) control->setCurrentIndex(retentionIndex(settings.retentionDays()));
                                 });
      });
  *weakRetention = retention;

  Label* usage = makeLabel(text("Loading…"), 12, Theme::textSecondary());
  usage->setObjectName(QStringLiteral("settings.usage"));
  QPointer<Label> weakUsage(usage);
  const auto refreshUsage = [index, weakUsage] {
    (void)index->entries();  // starts the first load
    // Weakly: the index keeps the completion until its figure is in.
    index->usage([weakIndex = std::weak_ptr<CaptureIndex>(index), weakUsage](std::int64_t bytes) {
      const std::shared_ptr<CaptureIndex> index = weakIndex.lock();
      if (!weakUsage || !index) return;
      if (index->isLoaded())
        weakUsage->setText(Format::bytes(bytes) + QStringLiteral(" · ") + Format::captureCount(index->count()));
      else if (index->loadError())
        weakUsage->setText(index->loadError()->message());
      else
        weakUsage->setText(text("Loading…"));
    });
  };
  controller.addStorageRefresher(refreshUsage);
  refreshUsage();

  return SettingsUI::group(
      text("History"), nullptr,
      {SettingsUI::row(keep, std::nullopt, Theme::textTertiary(), retention),
       SettingsUI::row(text("Storage used"), std::nullopt, Theme::textTertiary(), usage),
       SettingsUI::row(text("Captures are stored on this computer."), text("Shared links are copies."),
                       Theme::textTertiary(),
                       hStack({SettingsUI::button(text("Show History Folder"), OBButton::Style::secondary,
                                                  QStringLiteral("settings.history.show"),
                                                  [&store] { SettingsWindowController::showFolder(store.directory()); }),
                               SettingsUI::button(text("Clear History…"), OBButton::Style::danger,
                                                  QStringLiteral("settings.history.clear"),
                                                  [&store, index] { clearHistory(store, *index); })},
                              8))});
}

}  // namespace

QList<QWidget*> historyPage(SettingsWindowController& controller) {
  return {savingGroup(controller), historyGroup(controller)};
}

}  // namespace pictavo
