// The Look pane's Presets section: the built-in looks and the saved looks menu.
#include "annotate/video_look_preset.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "video/inspector/video_inspector.h"
#include "video/inspector/video_look_pane.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace pictavo {

QWidget* VideoLookPane::buildPresets() {
  QPointer<VideoLookPane> weak = this;
  QList<QWidget*> pills;
  const std::vector<VideoLook::BuiltIn> builtIns = VideoLook::builtInPresets();
  for (std::size_t i = 0; i < builtIns.size(); ++i) {
    auto* pill = new EditorPillButton(builtIns[i].name);
    setIdentifier(pill, QStringLiteral("video.look.preset.%1").arg(i));
    pill->setAccessibleName(builtIns[i].name);
    // Wide enough for the semibold title it shows when chosen.
    pill->setMinimumWidth(pill->sizeHint().width());
    connect(pill, &EditorPillButton::clicked, this, [weak, i] {
      if (weak) weak->applyBuiltIn(int(i));
    });
    presetButtons_.push_back(pill);
    pills << pill;
  }
  StackView* row = hStack(pills, 6);
  savedPresetsButton_ = new EditorPillButton(L10n::localized(QStringLiteral("Saved Presets…")));
  setIdentifier(savedPresetsButton_, QStringLiteral("video.look.savedPresets"));
  savedPresetsButton_->setAccessibleName(savedPresetsButton_->text());
  connect(savedPresetsButton_, &EditorPillButton::clicked, this, [weak] {
    if (!weak) return;
    QMenu* menu = weak->makeSavedPresetsMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(weak->savedPresetsButton_->mapToGlobal(QPoint(0, weak->savedPresetsButton_->height())));
  });
  StackView* section = VideoInspector::section(L10n::localized(QStringLiteral("Presets")), {row}, 8);
  section->addArrangedView(savedPresetsButton_);
  return section;
}

void VideoLookPane::applyBuiltIn(int index) {
  const std::vector<VideoLook::BuiltIn> builtIns = VideoLook::builtInPresets();
  if (index < 0 || index >= int(builtIns.size())) return;
  VideoLook look = builtIns[std::size_t(index)].look;
  look.aspect = look_.aspect;
  look.framing = look_.framing;
  look.device = look_.device;
  reportLook(look, false);
}

QMenu* VideoLookPane::makeSavedPresetsMenu() {
  QPointer<VideoLookPane> weak = this;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("video.look.savedPresetsMenu"));
  menu->addAction(L10n::localized(QStringLiteral("Save Preset…")), this, [weak] {
    if (weak) weak->saveLookPreset();
  });
  menu->addAction(L10n::localized(QStringLiteral("Import Preset…")), this, [weak] {
    if (weak) weak->importLookPreset();
  });
  menu->addAction(L10n::localized(QStringLiteral("Export Preset…")), this, [weak] {
    if (weak) weak->exportLookPreset();
  });
  const std::vector<VideoLookPreset> saved = VideoLookPreset::saved(settings_);
  if (saved.empty()) return menu;
  menu->addSeparator();
  for (std::size_t i = 0; i < saved.size(); ++i) {
    menu->addAction(saved[i].name, this, [weak, i, name = saved[i].name] {
      if (weak) weak->chooseSavedPreset(int(i), name);
    });
  }
  QMenu* remove = menu->addMenu(L10n::localized(QStringLiteral("Delete Preset")));
  for (std::size_t i = 0; i < saved.size(); ++i) {
    remove->addAction(saved[i].name, this, [weak, i, name = saved[i].name] {
      if (weak) weak->deleteLookPreset(int(i), name);
    });
  }
  return menu;
}

void VideoLookPane::saveLookPreset() {
  auto* dialog = new QInputDialog(window() != this ? window() : nullptr);
  dialog->setObjectName(QStringLiteral("video.look.saveAlert"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(window() != this ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->setWindowTitle(L10n::localized(QStringLiteral("Save Preset")));
  dialog->setLabelText(L10n::localized(QStringLiteral("Save Preset")));
  dialog->setOkButtonText(L10n::localized(QStringLiteral("Save")));
  dialog->setCancelButtonText(L10n::localized(QStringLiteral("Cancel")));
  dialog->setTextValue(
      L10n::localized(QStringLiteral("Preset %d"), {int(VideoLookPreset::saved(settings_).size()) + 1}));
  if (auto* field = dialog->findChild<QLineEdit*>()) {
    field->setAccessibleName(L10n::localized(QStringLiteral("Preset Name")));
    field->setMinimumWidth(240);
  }
  QPointer<VideoLookPane> weak = this;
  connect(dialog, &QInputDialog::textValueSelected, this, [weak](const QString& name) {
    if (weak) weak->saveLookPresetNamed(name);
  });
  dialog->open();
}

bool VideoLookPane::saveLookPresetNamed(const QString& name) {
  const auto saved = VideoLookPreset::save(settings_, look_, name);
  if (!saved) CaptureUI::present(saved.error());
  return saved && *saved;
}

void VideoLookPane::chooseSavedPreset(int index, const QString& name) {
  const std::vector<VideoLookPreset> saved = VideoLookPreset::saved(settings_);
  // The list may have changed in another window since the menu opened.
  if (index < 0 || index >= int(saved.size()) || saved[std::size_t(index)].name != name) return;
  reportLook(saved[std::size_t(index)].look, false);
}

void VideoLookPane::deleteLookPreset(int index, const QString& name) {
  std::vector<VideoLookPreset> saved = VideoLookPreset::saved(settings_);
  if (index < 0 || index >= int(saved.size()) || saved[std::size_t(index)].name != name) return;
  saved.erase(saved.begin() + index);
  VideoLookPreset::store(settings_, saved);
}

void VideoLookPane::exportLookPreset() {
  if (!presetFiles.exportPreset) {
    Toast::show(L10n::notAvailable(L10n::localized(QStringLiteral("Preset files"))));
    return;
  }
  AppearancePreset preset;
  preset.name = L10n::localized(QStringLiteral("Look"));
  preset.video = look_;
  presetFiles.exportPreset(preset, window() != this ? window() : nullptr);
}

void VideoLookPane::importLookPreset() {
  if (!presetFiles.chooseImport) {
    Toast::show(L10n::notAvailable(L10n::localized(QStringLiteral("Preset files"))));
    return;
  }
  QPointer<VideoLookPane> weak = this;
  presetFiles.chooseImport(window() != this ? window() : nullptr, [weak](const AppearancePreset& preset) {
    if (weak && preset.video) weak->reportLook(*preset.video, false);
  });
}

}  // namespace pictavo
