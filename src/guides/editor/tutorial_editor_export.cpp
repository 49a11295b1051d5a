#include "guides/editor/tutorial_editor_window.h"

#include "foundation/files/file_naming.h"
#include "foundation/l10n/l10n.h"
#include "foundation/media_work/media_work.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "guides/editor/tutorial_export_sheet.h"
#include "guides/tutorial_export.h"
#include "guides/tutorial_library.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// The folder the last guide export or copy went to, so the next panel opens there rather than at home.
const SettingKey<std::optional<QString>>& lastSaveFolder() {
  static const SettingKey<std::optional<QString>> key = Setting::text(QStringLiteral("GuideSaveFolder"), false);
  return key;
}

// The suggested name inside the last folder used, when that folder is still there.
QString inLastFolder(const QString& name) {
  const std::optional<QString> folder = AppSettings::shared().value(lastSaveFolder());
  std::error_code error;
  if (!folder || folder->isEmpty() || !fs::is_directory(fs::path(folder->toStdString()), error)) return name;
  return QString::fromStdString((fs::path(folder->toStdString()) / name.toStdString()).string());
}

std::optional<fs::path> chooseAndRemember(QWidget* parent, const QString& name, const QString& filter,
                                          const QString& message) {
  auto file = TutorialEditorWindow::hooks().chooseSaveFile(parent, inLastFolder(name), filter, message);
  if (file) AppSettings::shared().setValue(lastSaveFolder(), std::optional(QString::fromStdString(file->parent_path().string())));
  return file;
}

std::expected<void, StoreError> runExport(const TutorialDocument& guide, TutorialExportOptions::Format format,
                                          const fs::path& destination, const TutorialExportOptions& options) {
#ifdef PICTAVO_TEST_SEAMS
  // Test builds only: while the pipe named here exists, an export waits until a test has opened it for writing
  // and closed it again, so that the test can quit while the export runs, however fast the file is written.
  if (const QByteArray hold = qgetenv("PICTAVO_TEST_HOLD_GUIDE_EXPORT"); !hold.isEmpty()) {
    std::error_code error;
    if (fs::is_fifo(fs::path(hold.toStdString()), error)) {
      QFile pipe(QString::fromLocal8Bit(hold));
      if (pipe.open(QIODevice::ReadOnly)) pipe.readAll();
    }
  }
#endif
  switch (format) {
    case TutorialExportOptions::Format::html: return TutorialExport::htmlFile(guide, destination, options);
    case TutorialExportOptions::Format::markdown: return TutorialExport::markdown(guide, destination, options);
    case TutorialExportOptions::Format::pdf: return TutorialExport::pdf(guide, destination, options);
  }
  return {};
}

}  // namespace

bool TutorialEditorWindow::saveAs() {
  const auto file = chooseAndRemember(this, exportBaseName(guide_.title) + QStringLiteral(".orbeniguide"),
                                      L10n::localized(QStringLiteral("Guides")) + QStringLiteral(" (*.orbeniguide)"),
                                      QString());
  if (!file) return false;
  const auto text = guide_.encoded();
  if (!text) {
    CaptureUI::present(text.error());
    return false;
  }
  if (auto written = FileOps::writeOverRegularFile(*file, std::as_bytes(std::span(*text))); !written) {
    CaptureUI::present(StoreError(written.error()));
    return false;
  }
  hasUnsavedChanges_ = false;
  return true;
}

void TutorialEditorWindow::chooseExport() {
  if (exporting_) return;
  auto* sheet = new TutorialExportSheet(guide_, this);
  sheet->setWindowFlags(Qt::Popup);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->onCancel = [sheet] { sheet->close(); };
  sheet->onExport = [this, sheet](TutorialExportOptions::Format format, const TutorialExportOptions& options) {
    sheet->close();
    const QString name = exportBaseName(guide_.title);
    std::optional<fs::path> file;
    switch (format) {
      case TutorialExportOptions::Format::html:
        file = chooseAndRemember(this, name + QStringLiteral(".html"),
                                 L10n::localized(QStringLiteral("HTML")) + QStringLiteral(" (*.html *.htm)"), QString());
        break;
      case TutorialExportOptions::Format::markdown:
        file = chooseAndRemember(this, name, QString(),
                                 L10n::localized(QStringLiteral("Markdown exports a folder with README.md and an images folder.")));
        break;
      case TutorialExportOptions::Format::pdf:
        file = chooseAndRemember(this, name + QStringLiteral(".pdf"),
                                 L10n::localized(QStringLiteral("PDF")) + QStringLiteral(" (*.pdf)"), QString());
        break;
    }
    if (file) exportGuide(format, *file, options);
  };
  sheet->adjustSize();
  sheet->move(exportButton_->mapToGlobal(QPoint(exportButton_->width() - sheet->width(), exportButton_->height() + 4)));
  sheet->show();
}

QFileDialog* TutorialEditorWindow::savePanel(QWidget* parent, const QString& name, const QString& filter,
                                             const QString& message) {
  auto* panel = new QFileDialog(parent);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  if (!filter.isEmpty()) panel->setNameFilter(filter);
  panel->selectFile(name);
  if (!message.isEmpty()) {
    // The message is read in the panel, under its file list, as a hint; a native panel has no room for one.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    auto* hint = new QLabel(message, panel);
    hint->setObjectName(QStringLiteral("guide.savePanel.message"));
    hint->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) grid->addWidget(hint, grid->rowCount(), 0, 1, -1);
  }
  return panel;
}

QString TutorialEditorWindow::exportBaseName(const QString& title) {
  if (title.trimmed().isEmpty()) return L10n::localized(QStringLiteral("Guide"));
  return FileNaming::render(QStringLiteral("{title}"), QDateTime::currentDateTime(), QString(), title, QSizeF(), std::nullopt);
}

void TutorialEditorWindow::exportGuide(TutorialExportOptions::Format format, const fs::path& destination,
                                       const TutorialExportOptions& options) {
  if (exporting_) return;
  exporting_ = true;
  exportButton_->setEnabled(false);
  exportButton_->setTitle(L10n::localized(QStringLiteral("Exporting…")));
  // Quitting waits for the file and for its outcome to be shown.
  std::function<void()> endWork = MediaWork::begin();
  QPointer<TutorialEditorWindow> self(this);
  MediaWork::spawn(
      QStringLiteral("Guide export"),
      [self, endWork, guide = guide_, format, destination, options] {
        const auto exported = runExport(guide, format, destination, options);
        MainQueue::async([self, endWork, exported, destination] {
          if (self) {
            self->exporting_ = false;
            self->exportButton_->setEnabled(true);
            self->exportButton_->setTitle(L10n::localized(QStringLiteral("Export")));
          }
          if (!exported) {
            presentFailure(exported.error());
          } else {
            Toast::show(L10n::localized(QStringLiteral("Guide exported")), QString::fromStdString(destination.filename().string()),
                        QStringLiteral("checkmark.circle"));
            if (hooks().revealFile) hooks().revealFile(destination);
          }
          endWork();
        });
      },
      {}, MediaWork::Priority::normal);
}

}  // namespace pictavo
