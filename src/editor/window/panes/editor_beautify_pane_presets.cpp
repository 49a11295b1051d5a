#include "editor/window/panes/editor_beautify_pane.h"

#include "annotate/appearance_preset.h"
#include "editor/window/editor_canvas.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "editor/window/editor_text.h"
#include "editor/window/panes/beautify_preset_files.h"
#include "editor/window/panes/beautify_preset_rows.h"
#include "editor/window/panes/pane_alert.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace pictavo {
namespace {

EditorPillButton* presetPill(const QString& title, const QString& identifier) {
  auto* button = new EditorPillButton(title);
  button->setObjectName(identifier);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

bool sameStyleAsPreset(const BeautifyStyle& document, BeautifyStyle preset) {
  preset.enabled = document.enabled;
  return preset == document;
}

}  // namespace

QWidget* EditorBeautifyPane::buildPresetsSection() {
  const auto builtIn = BeautifyPreset::builtIn();
  for (int i = 0; i < int(builtIn.size()); ++i) {
    EditorPillButton* button = presetPill(builtIn[std::size_t(i)].name, QStringLiteral("editor.beautify.preset.%1").arg(i));
    connect(button, &QAbstractButton::clicked, this, [this, i] { presetChosen(i); });
    presetButtons_.push_back(button);
  }
  autoApply_->setFont(Theme::font(12));
  autoApply_->setObjectName(QStringLiteral("editor.beautify.autoApply"));
  connect(autoApply_, &QAbstractButton::clicked, this, [this] { autoApplyChanged(); });
  autoWindowsOnly_->setFont(Theme::font(12));
  autoWindowsOnly_->setObjectName(QStringLiteral("editor.beautify.autoWindowsOnly"));
  autoWindowsOnly_->setToolTip(editorText("Area, full-screen and scrolling captures stay plain."));
  connect(autoWindowsOnly_, &QAbstractButton::clicked, this, [this] { autoWindowsOnlyChanged(); });
  rebuildPresetRows();

  CardView* separator = new CardView(Theme::separator(), std::nullopt, 0);
  separator->setFixedHeight(1);
  auto* inset = new QWidget;
  auto* insetLayout = new QHBoxLayout(inset);
  insetLayout->setContentsMargins(20, 0, 0, 0);
  insetLayout->addWidget(autoWindowsOnly_);
  StackView* column = vStack({}, 8);
  column->addFullBreadthView(separator);
  column->addArrangedView(makeLabel(editorText("Presets"), 12, Theme::textSecondary()));
  column->addArrangedView(presetRows_);
  column->addArrangedView(autoApply_);
  column->addArrangedView(inset);
  column->setCustomSpacing(14, separator);
  column->setCustomSpacing(4, autoApply_);
  return column;
}

void EditorBeautifyPane::rebuildPresetRows() {
  savedPresets_ = AppSettings::shared().beautifyPresets<BeautifyPreset>();
  for (EditorPillButton* old : savedButtons_) old->deleteLater();
  savedButtons_.clear();
  for (int i = 0; i < int(savedPresets_.size()); ++i) {
    EditorPillButton* button = presetPill(savedPresets_[std::size_t(i)].name, QStringLiteral("editor.beautify.saved.%1").arg(i));
    connect(button, &QAbstractButton::clicked, this, [this, i] { savedPresetChosen(i); });
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this, [this, button, i](const QPoint& at) {
      auto* menu = new QMenu(button);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      connect(menu->addAction(editorText("Export Preset…")), &QAction::triggered, this, [this, i] { exportSavedPreset(i); });
      connect(menu->addAction(editorText("Delete Preset")), &QAction::triggered, this, [this, i] { deleteSavedPreset(i); });
      menu->popup(button->mapToGlobal(at));
    });
    savedButtons_.push_back(button);
  }
  auto made = [this](EditorPillButton*& button, const char* title, const char* identifier, auto action) {
    if (button) return;
    button = presetPill(editorText(title), QString::fromLatin1(identifier));
    connect(button, &QAbstractButton::clicked, this, action);
  };
  made(savePreset_, "Save Preset…", "editor.beautify.savePreset", [this] { askPresetName(); });
  savePreset_->setDashed(true);
  savePreset_->setToolTip(editorText("Keep this background to use again"));
  made(saveDefault_, "Save as Default", "editor.beautify.saveDefault", [this] { saveAsDefault(); });
  saveDefault_->setDashed(true);
  saveDefault_->setToolTip(editorText("New captures use this background when automatic beautify is on"));
  made(importPreset_, "Import Preset…", "editor.beautify.importPreset", [this] { importAppearance(); });
  made(exportPreset_, "Export Preset…", "editor.beautify.exportPreset", [this] { exportAppearance(); });

  std::vector<EditorPillButton*> placed(presetButtons_);
  placed.insert(placed.end(), savedButtons_.begin(), savedButtons_.end());
  placed.insert(placed.end(), {savePreset_, saveDefault_, importPreset_, exportPreset_});

  // The pill buttons outlive their rows: take them out before the rows go.
  for (EditorPillButton* button : placed) button->setParent(nullptr);
  for (QWidget* row : QList<QWidget*>(presetRows_->arrangedViews())) {
    presetRows_->removeArrangedView(row);
    row->deleteLater();
  }
  std::vector<double> widths;
  for (EditorPillButton* button : placed) widths.push_back(button->sizeHint().width());
  // A widget never laid out still reports a default size: that is no width yet.
  const double paneWidth = testAttribute(Qt::WA_Resized) ? width() : 0;
  for (const std::vector<int>& indices : BeautifyPresetRows::flow(widths, BeautifyPresetRows::availableWidth(paneWidth))) {
    QList<QWidget*> views;
    for (const int index : indices) views.push_back(placed[std::size_t(index)]);
    presetRows_->addArrangedView(hStack(views, 8));
    for (QWidget* view : views) view->show();
  }
}

void EditorBeautifyPane::refreshPresets(bool on, const std::optional<BeautifyStyle>& style) {
  const auto builtIn = BeautifyPreset::builtIn();
  for (std::size_t i = 0; i < presetButtons_.size(); ++i)
    presetButtons_[i]->setChosen(on && sameStyleAsPreset(*style, builtIn[i].style));
  if (savedPresets_ != AppSettings::shared().beautifyPresets<BeautifyPreset>()) rebuildPresetRows();
  for (std::size_t i = 0; i < savedButtons_.size(); ++i)
    savedButtons_[i]->setChosen(on && sameStyleAsPreset(*style, savedPresets_[i].style));
}

void EditorBeautifyPane::presetChosen(int index) {
  const auto builtIn = BeautifyPreset::builtIn();
  if (index < 0 || index >= int(builtIn.size())) return;
  BeautifyStyle style = builtIn[std::size_t(index)].style;
  style.enabled = true;
  apply(style);
}

void EditorBeautifyPane::savedPresetChosen(int index) {
  if (index < 0 || index >= int(savedPresets_.size())) return;
  BeautifyStyle style = savedPresets_[std::size_t(index)].style;
  style.enabled = true;
  apply(style);
}

void EditorBeautifyPane::askPresetName() {
  auto* field = new QLineEdit(L10n::localized(QStringLiteral("Preset %d"), {int(savedPresets_.size()) + 1}));
  field->setFixedSize(240, 24);
  field->setAccessibleName(editorText("Preset Name"));
  field->setObjectName(QStringLiteral("editor.beautify.presetName"));
  auto* alert = new PaneAlert(window() != this ? window() : nullptr, editorText("Save Background as Preset"),
                              editorText("Name this background to use it again in any capture."), field,
                              {editorText("Save"), editorText("Cancel")});
  alert->setObjectName(QStringLiteral("editor.beautify.presetAlert"));
  QPointer<EditorBeautifyPane> self(this);
  QPointer<QLineEdit> typed(field);
  alert->begin(field, [self, typed](int answer) {
    if (answer == 1000 && self && typed) self->savePresetNamed(typed->text());
  });
}

bool EditorBeautifyPane::savePresetNamed(const QString& typed) {
  const QString name = trimmedPresetName(typed, AppearancePreset::maximumNameLength);
  if (name.isEmpty()) return false;
  BeautifyStyle style = currentStyle();
  style.enabled = true;
  AppSettings& settings = AppSettings::shared();
  std::vector<BeautifyPreset> presets = settings.beautifyPresets<BeautifyPreset>();
  std::erase_if(presets, [&](const BeautifyPreset& preset) { return preset.name == name; });
  if (int(presets.size()) >= BeautifyPreset::maxSaved) {
    Toast::show(editorText("Delete a preset to save another"), std::nullopt, QStringLiteral("exclamationmark.triangle"));
    return false;
  }
  presets.push_back({name, style});
  settings.setBeautifyPresets(std::span<const BeautifyPreset>(presets));
  refresh();
  return true;
}

void EditorBeautifyPane::deleteSavedPreset(int index) {
  AppSettings& settings = AppSettings::shared();
  std::vector<BeautifyPreset> presets = settings.beautifyPresets<BeautifyPreset>();
  if (index < 0 || index >= int(presets.size())) return;
  presets.erase(presets.begin() + index);
  settings.setBeautifyPresets(std::span<const BeautifyPreset>(presets));
  refresh();
}

void EditorBeautifyPane::exportSavedPreset(int index) {
  if (index < 0 || index >= int(savedPresets_.size())) return;
  const BeautifyPreset& preset = savedPresets_[std::size_t(index)];
  BeautifyPresetFiles::exportPreset({1, preset.name, preset.style, std::nullopt}, window());
}

void EditorBeautifyPane::exportAppearance() {
  BeautifyPresetFiles::exportPreset({1, canvas_.document().title, currentStyle(), std::nullopt}, window());
}

void EditorBeautifyPane::importAppearance() {
  QPointer<EditorBeautifyPane> self(this);
  BeautifyPresetFiles::chooseImport(window(), AppearancePreset::Kind::screenshot, [self](const AppearancePreset& preset) {
    if (self && preset.screenshot) self->presetImported(*preset.screenshot);
  });
}

void EditorBeautifyPane::presetImported(const BeautifyStyle& imported) {
  BeautifyStyle style = imported;
  style.enabled = true;
  apply(style);
}

void EditorBeautifyPane::saveAsDefault() {
  BeautifyStyle style = currentStyle();
  style.enabled = true;
  AppSettings::shared().setBeautify(style);
  Toast::show(editorText("Saved as the default background"));
}

void EditorBeautifyPane::autoApplyChanged() {
  AppSettings& settings = AppSettings::shared();
  const bool on = autoApply_->isChecked();
  settings.setAutoApplyBeautify(on);
  autoWindowsOnly_->setEnabled(on);
  if (!on) return;
  BeautifyStyle style = currentStyle();
  style.enabled = true;
  settings.setBeautify(style);
}

void EditorBeautifyPane::autoWindowsOnlyChanged() {
  AppSettings::shared().setAutoApplyBeautifyWindowsOnly(autoWindowsOnly_->isChecked());
}

}  // namespace pictavo
