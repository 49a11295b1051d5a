#include "editor/window/panes/beautify_preset_files.h"

#include "capture/store/capture_work.h"
#include "editor/window/editor_text.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/toast.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace pictavo::BeautifyPresetFiles {
namespace {

QString presetFilter() {
  return editorText("Presets") + QStringLiteral(" (*.%1)").arg(QLatin1String(AppearancePreset::fileExtension));
}

std::filesystem::path presetLocalPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

}  // namespace

void exportPreset(const AppearancePreset& preset, QWidget* window) {
  auto* panel = new QFileDialog(window, editorText("Export Preset…"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setObjectName(QStringLiteral("editor.beautify.exportPanel"));
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setNameFilter(presetFilter());
  panel->setDefaultSuffix(QLatin1String(AppearancePreset::fileExtension));
  panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  panel->selectFile(preset.suggestedFileName());
  panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  QObject::connect(panel, &QFileDialog::fileSelected, panel, [preset](const QString& path) {
    if (!path.isEmpty()) writeFile(preset, presetLocalPath(path));
  });
  panel->open();
}

void writeFile(const AppearancePreset& preset, const std::filesystem::path& file) {
  using Written = std::expected<void, AppearancePresetError>;
  CaptureWork::perform<Written>(
      editorText("Saving…"), 0, true, [preset, file] { return preset.write(file); },
      [](Written written) {
        if (!written) CaptureUI::present(written.error());
      });
}

void chooseImport(QWidget* window, std::optional<AppearancePreset::Kind> kind, Imported imported) {
  auto* panel = new QFileDialog(window, editorText("Import Preset…"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setObjectName(QStringLiteral("editor.beautify.importPanel"));
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setFileMode(QFileDialog::ExistingFile);
  panel->setNameFilters({presetFilter(), editorText("JSON") + QStringLiteral(" (*.json)")});
  panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  QObject::connect(panel, &QFileDialog::fileSelected, panel, [kind, imported = std::move(imported)](const QString& path) {
    if (!path.isEmpty()) importFile(presetLocalPath(path), kind, imported);
  });
  panel->open();
}

void importFile(const std::filesystem::path& file, std::optional<AppearancePreset::Kind> kind, Imported imported) {
  using Loaded = std::expected<AppearancePreset, AppearancePresetError>;
  CaptureWork::perform<Loaded>(
      editorText("Loading…"), 0, true, [file] { return AppearancePreset::load(file); },
      [kind, imported = std::move(imported)](Loaded loaded) {
        const Loaded installed = AppearancePreset::importLoaded(loaded, kind, AppSettings::shared());
        if (!installed) return CaptureUI::present(installed.error());
        if (imported) imported(*installed);
        Toast::show(editorText("Preset imported"), installed->name);
      });
}

}  // namespace pictavo::BeautifyPresetFiles
