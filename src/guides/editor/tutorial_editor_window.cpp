#include "guides/editor/tutorial_editor_window.h"

#include "capture/store/capture_document.h"
#include "capture/store/capture_work.h"

#include "foundation/files/file_naming.h"
#include "foundation/format/format.h"
#include "foundation/media_work/media_work.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "guides/editor/tutorial_export_sheet.h"
#include "guides/editor/tutorial_step_canvas.h"
#include "guides/editor/tutorial_step_list.h"
#include "guides/tutorial_export.h"
#include "guides/tutorial_library.h"
#include "guides/tutorial_style.h"
#include "guides/tutorial_thumbnails.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QAbstractItemModel>

#include <map>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

std::map<QUuid, TutorialEditorWindow*>& registry() {
  static std::map<QUuid, TutorialEditorWindow*> editors;
  return editors;
}

QString countText(std::size_t steps) {
  if (steps == 1) return L10n::localized(QStringLiteral("1 step"));
  return L10n::localized(QStringLiteral("%d steps"), {qint64(steps)});
}

QString windowTitleFor(const TutorialDocument& guide) {
  return guide.title.isEmpty() ? L10n::localized(QStringLiteral("Guide")) : guide.title;
}

fs::path canonicalOrSelf(const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved;
}

QWidget* pane(const ThemeColor& fill, int edges = 0) { return new TutorialPaneView(fill, edges); }

Label* sectionTitle(const char* text) {
  return makeLabel(L10n::localized(QString::fromUtf8(text)), 12, Theme::textSecondary());
}

TutorialEditorWindow::UnsavedChoice askWithDialog(TutorialEditorWindow& editor) {
  QMessageBox box(QMessageBox::Warning, L10n::localized(QStringLiteral("The guide couldn't be saved")),
                  L10n::localized(QStringLiteral("Save it somewhere else, or close it and lose the changes since it was last saved.")),
                  QMessageBox::NoButton, &editor);
  QPushButton* saveAs = box.addButton(L10n::localized(QStringLiteral("Save As…")), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(L10n::localized(QStringLiteral("Discard")), QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  box.exec();
  if (box.clickedButton() == saveAs) return TutorialEditorWindow::UnsavedChoice::saveAs;
  if (box.clickedButton() == discard) return TutorialEditorWindow::UnsavedChoice::discard;
  return TutorialEditorWindow::UnsavedChoice::cancel;
}

std::optional<fs::path> saveFileWithDialog(QWidget* parent, const QString& name, const QString& filter,
                                           const QString& message) {
  std::unique_ptr<QFileDialog> panel(TutorialEditorWindow::savePanel(parent, name, filter, message));
  if (panel->exec() != QDialog::Accepted || panel->selectedFiles().isEmpty()) return std::nullopt;
  return fs::path(panel->selectedFiles().front().toStdString());
}

// The editor window's frame, kept from one editor to the next as the main window keeps its own.
const SettingKey<std::optional<QByteArray>>& frameKey() {
  static const SettingKey<std::optional<QByteArray>> key = Setting::data(QStringLiteral("TutorialEditor"), false);
  return key;
}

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

std::optional<fs::path> guideFileWithDialog(QWidget* parent) {
  const QString chosen = QFileDialog::getOpenFileName(
      parent, QString(), QString::fromStdString(TutorialLibrary::directory().string()),
      L10n::localized(QStringLiteral("Guides")) + QStringLiteral(" (*.orbeniguide)"));
  if (chosen.isEmpty()) return std::nullopt;
  return fs::path(chosen.toStdString());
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

TutorialEditorWindow::Hooks& TutorialEditorWindow::hooks() {
  static Hooks hooks{.showWindow = [](QWidget* window) { window->show(); },
                     .showImageEditor = {},
                     .openImageEditor = {},
                     .askUnsaved = askWithDialog,
                     .chooseSaveFile = saveFileWithDialog,
                     .chooseGuideFile = guideFileWithDialog,
                     .isBeingRecorded = {},
                     .isRecording = {},
                     .continueRecording = {}};
  return hooks;
}

// MARK: - Opening

TutorialEditorWindow* TutorialEditorWindow::editor(const QUuid& id) {
  const auto found = registry().find(id);
  return found == registry().end() ? nullptr : found->second;
}

TutorialEditorWindow* TutorialEditorWindow::open(const TutorialDocument& guide, bool force) {
  if (!force && hooks().isBeingRecorded && hooks().isBeingRecorded(guide.id)) {
    Toast::show(L10n::localized(QStringLiteral("A recording is already in progress")), std::nullopt,
                QStringLiteral("record.circle"));
    return nullptr;
  }
  TutorialEditorWindow* window = editor(guide.id);
  if (!window) {
    window = new TutorialEditorWindow(guide);
    registry()[guide.id] = window;
  } else if (force) {
    window->replaceGuide(guide);
  }
  if (const auto& show = hooks().showWindow) show(window);
  window->raise();
  window->activateWindow();
  return window;
}

namespace {

// A copy of a guide of `folder`, read from elsewhere, gets a fresh id so it can't overwrite the guide. Main
// thread: it asks the open editors.
void giveCopyItsOwnID(TutorialDocument& guide, const fs::path& file, const fs::path& folder) {
  const fs::path own = TutorialLibrary::fileURL(guide.id, folder);
  if (canonicalOrSelf(file) == canonicalOrSelf(own)) return;
  std::error_code error;
  if (TutorialEditorWindow::editor(guide.id) || fs::exists(own, error)) guide.id = QUuid::createUuid();
}

// Reads on the guides' save queue, so a read never overtakes a queued save of the same guide.
void readThenOpen(std::function<std::expected<TutorialDocument, StoreError>()> read,
                  std::function<void(TutorialDocument&)> adjust) {
  CaptureWork::beginQueued(L10n::localized(QStringLiteral("Loading…")));
  TutorialLibrary::saveQueue().async([read = std::move(read), adjust = std::move(adjust)] {
    auto guide = std::make_shared<std::expected<TutorialDocument, StoreError>>(read());
    MainQueue::async([guide, adjust] {
      CaptureWork::finishOne();
      if (!*guide) return TutorialEditorWindow::presentFailure(guide->error());
      if (adjust) adjust(**guide);
      TutorialEditorWindow::open(**guide);
    });
  });
}

}  // namespace

void TutorialEditorWindow::openFileInBackground(const fs::path& file, const fs::path& folder) {
  readThenOpen([file] { return TutorialLibrary::readGuide(file); },
               [file, folder](TutorialDocument& guide) { giveCopyItsOwnID(guide, file, folder); });
}

void TutorialEditorWindow::openInBackground(const QUuid& id, const fs::path& folder) {
  // An editor already open for it is the guide as the user left it.
  if (TutorialEditorWindow* window = editor(id)) {
    if (const auto& show = hooks().showWindow) show(window);
    window->raise();
    window->activateWindow();
    return;
  }
  readThenOpen([id, folder] { return TutorialLibrary::load(id, folder); }, {});
}

void TutorialEditorWindow::openGuideFile() {
  const auto file = hooks().chooseGuideFile(nullptr);
  if (!file) return;
  openFileInBackground(*file, TutorialLibrary::directory());
}

void TutorialEditorWindow::presentFailure(const StoreError& error) {
  // Not the raw path and errno of the temporary file the write went to.
  if (const PosixError* posix = error.posix(); posix && posix->code == ENOSPC)
    return CaptureUI::present(PlatformError::fromPosix(*posix));
  // A refused guide is named as a guide, not as the image project the store's sentence speaks of.
  if (error.is(CaptureError::Kind::invalidProject)) {
    PlatformError refused = toPlatformError(error);
    refused.description = L10n::localized(
        QStringLiteral("This Pictavo guide can't be opened. Its format, version or image size isn't supported."));
    return CaptureUI::present(refused);
  }
  CaptureUI::present(error);
}

bool TutorialEditorWindow::hasUnsavedEditors() {
  return std::any_of(registry().begin(), registry().end(), [](const auto& entry) { return entry.second->hasUnsavedChanges_; });
}

void TutorialEditorWindow::saveAll(std::function<void(bool)> done) {
  std::vector<QPointer<TutorialEditorWindow>> editors;
  for (const auto& [id, window] : registry()) editors.emplace_back(window);
  if (editors.empty()) return done(true);
  struct Join {
    std::size_t left;
    bool allSaved = true;
    std::function<void(bool)> done;
  };
  auto join = std::make_shared<Join>(Join{editors.size(), true, std::move(done)});
  for (const QPointer<TutorialEditorWindow>& window : editors) {
    window->saveTimer_.stop();
    const bool dirty = window->hasUnsavedChanges_;
    TutorialLibrary::saveQueue().async([window, join, dirty, guide = window->guide_, folder = window->saveDirectory_,
                                        version = window->editVersion_] {
      std::optional<StoreError> failure;
      if (dirty) {
        if (auto saved = TutorialLibrary::save(guide, folder); !saved) failure = saved.error();
      }
      MainQueue::async([window, join, dirty, failure, version] {
        bool saved = !failure;
        if (failure) presentFailure(*failure);
        if (window && failure) window->saveFailed_ = true, window->refreshStatus();
        if (window && dirty && saved) {
          window->lastSaved_ = QDateTime::currentDateTime();
          window->saveFailed_ = false;
          if (window->editVersion_ == version) window->hasUnsavedChanges_ = false;
          saved = !window->hasUnsavedChanges_;
          window->refreshStatus();
        }
        join->allSaved = join->allSaved && saved;
        if (--join->left == 0) join->done(join->allSaved);
      });
    });
  }
}

// MARK: - Window

TutorialEditorWindow::TutorialEditorWindow(const TutorialDocument& guide)
    : guide_(guide), saveDirectory_(TutorialLibrary::directory()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("tutorial.editor"));
  resize(1120, 720);
  setMinimumSize(900, 580);
  // Qt puts a frame saved on a screen that is gone back on one that is there.
  if (const std::optional<QByteArray> frame = AppSettings::shared().value(frameKey())) restoreGeometry(*frame);
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(800);
  connect(&saveTimer_, &QTimer::timeout, this, [this] { autosave(); });
  build();
  refreshAll();
  std::error_code error;
  if (fs::exists(TutorialLibrary::fileURL(guide_.id, saveDirectory_), error)) lastSaved_ = QDateTime::currentDateTime();
  refreshStatus();
}

TutorialEditorWindow::~TutorialEditorWindow() {
  const auto found = registry().find(guide_.id);
  if (found != registry().end() && found->second == this) registry().erase(found);
}

void TutorialEditorWindow::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QWidget* header = pane(Theme::fillSubtle(), TutorialPaneView::bottom);
  header->setFixedHeight(56);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 0, 16, 0);
  headerRow->setSpacing(8);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(1);
  titleField_ = new ThemedLineEdit;
  titleField_->setObjectName(QStringLiteral("tutorial.title"));
  titleField_->setFrame(false);
  titleField_->setFont(Theme::font(14, Theme::FontWeight::bold));
  titleField_->setPlaceholderText(L10n::localized(QStringLiteral("Guide name")));
  titleField_->setAccessibleName(L10n::localized(QStringLiteral("Guide name")));
  titleField_->setFixedWidth(320);
  titleField_->setMaxLength(int(TutorialDocument::maxTitleLength));
  connect(titleField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    openTyping();
    guide_.title = text;
    setWindowTitle(windowTitleFor(guide_));
    markChanged();
  });
  subtitle_ = makeLabel(QString(), 12, Theme::textSecondary());
  subtitle_->setObjectName(QStringLiteral("tutorial.status"));
  titles->addWidget(titleField_);
  titles->addWidget(subtitle_);
  headerRow->addLayout(titles);
  headerRow->addStretch(1);
  undoButton_ = new SymbolButton(QStringLiteral("arrow.uturn.backward"), L10n::localized(QStringLiteral("Undo")),
                                 SymbolButton::Style::toolbar, 28);
  undoButton_->setObjectName(QStringLiteral("tutorial.undo"));
  connect(undoButton_, &QAbstractButton::clicked, this, [this] { undo(); });
  redoButton_ = new SymbolButton(QStringLiteral("arrow.uturn.forward"), L10n::localized(QStringLiteral("Redo")),
                                 SymbolButton::Style::toolbar, 28);
  redoButton_->setObjectName(QStringLiteral("tutorial.redo"));
  connect(redoButton_, &QAbstractButton::clicked, this, [this] { redo(); });
  headerRow->addWidget(undoButton_);
  headerRow->addWidget(redoButton_);
  headerRow->addSpacing(8);
  exportButton_ = new OBButton(L10n::localized(QStringLiteral("Export")), OBButton::Style::primary, OBButton::Size::regular,
                               QStringLiteral("square.and.arrow.up"));
  exportButton_->setObjectName(QStringLiteral("tutorial.export"));
  connect(exportButton_, &QAbstractButton::clicked, this, [this] { chooseExport(); });
  continueButton_ = new OBButton(L10n::localized(QStringLiteral("Continue Recording")), OBButton::Style::secondary,
                                 OBButton::Size::regular, QStringLiteral("record.circle"));
  continueButton_->setObjectName(QStringLiteral("tutorial.continue"));
  connect(continueButton_, &QAbstractButton::clicked, this, [this] { continueRecording(); });
  headerRow->addWidget(continueButton_);
  redactButton_ = new OBButton(L10n::localized(QStringLiteral("Redact")), OBButton::Style::secondary,
                               OBButton::Size::regular, QStringLiteral("eye.slash"));
  redactButton_->setObjectName(QStringLiteral("tutorial.redact"));
  connect(redactButton_, &QAbstractButton::clicked, this, [this] { toggleRedact(); });
  headerRow->addWidget(redactButton_);
  headerRow->addWidget(exportButton_);
  column->addWidget(header);

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  column->addLayout(body, 1);

  QWidget* steps = pane(Theme::fillSubtle(), TutorialPaneView::right);
  steps->setFixedWidth(260);
  auto* stepsColumn = new QVBoxLayout(steps);
  stepsColumn->setContentsMargins(10, 12, 10, 10);
  stepsColumn->setSpacing(6);
  auto* heading = new QHBoxLayout;
  heading->setContentsMargins(6, 0, 6, 0);
  heading->setSpacing(8);
  heading->addWidget(makeLabel(L10n::localized(QStringLiteral("Steps")), 12, Theme::textSecondary(), 1, false,
                               Theme::FontWeight::bold));
  heading->addStretch(1);
  heading->addWidget(makeLabel(L10n::localized(QStringLiteral("Drag to reorder")), 12, Theme::textSecondary()));
  stepsColumn->addLayout(heading);
  emptyList_ = makeLabel(L10n::localized(QStringLiteral("No steps")), 12, Theme::textSecondary());
  stepsColumn->addWidget(emptyList_);
  list_ = new QListWidget;
  useThemedScrollBars(list_);
  list_->setObjectName(QStringLiteral("tutorial.steps"));
  list_->setAccessibleName(L10n::localized(QStringLiteral("Steps")));
  list_->setFrameShape(QFrame::NoFrame);
  // A clear list on the pane's fill, its text in the theme's colour, light or dark.
  QPalette listPalette = list_->palette();
  listPalette.setColor(QPalette::Base, Qt::transparent);
  listPalette.setColor(QPalette::Text, Theme::textPrimary().resolve());
  list_->setPalette(listPalette);
  list_->viewport()->setAutoFillBackground(false);
  list_->setItemDelegate(new TutorialStepRowDelegate(list_));
  list_->setUniformItemSizes(true);
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setDefaultDropAction(Qt::MoveAction);
  // The list only proposes the move; the guide makes it, with its undo step, and the list is rebuilt.
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
            if (refreshing_) return;
            // After the drop has finished with the list's items.
            QMetaObject::invokeMethod(this, [this, from, to] {
              if (!reorder(from, to)) refreshAll();
            }, Qt::QueuedConnection);
          });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = list_->indexAt(at);
    if (!index.isValid()) return;
    if (std::unique_ptr<QMenu> menu = stepMenu(index.row())) menu->exec(list_->viewport()->mapToGlobal(at));
  });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!refreshing_ && row >= 0 && row != selected_) selectStep(row);
  });
  stepsColumn->addWidget(list_, 1);
  body->addWidget(steps);

  QWidget* middle = pane(Theme::sunkenBackground());
  auto* middleColumn = new QVBoxLayout(middle);
  middleColumn->setContentsMargins(20, 16, 20, 8);
  middleColumn->setSpacing(10);
  auto* bar = new QHBoxLayout;
  bar->setSpacing(8);
  previous_ = new OBButton(L10n::localized(QStringLiteral("Previous")), OBButton::Style::secondary, OBButton::Size::small,
                           QStringLiteral("chevron.left"));
  position_ = makeLabel(QString(), 12, Theme::textSecondary());
  position_->setFont(Theme::monoFont(12));
  position_->setObjectName(QStringLiteral("tutorial.position"));
  next_ = new OBButton(L10n::localized(QStringLiteral("Next")), OBButton::Style::secondary, OBButton::Size::small,
                       QStringLiteral("chevron.right"));
  editScreenshot_ = new OBButton(L10n::localized(QStringLiteral("Edit Screenshot")), OBButton::Style::secondary,
                                 OBButton::Size::small);
  editScreenshot_->setObjectName(QStringLiteral("tutorial.editScreenshot"));
  merge_ = new OBButton(L10n::localized(QStringLiteral("Merge with Next")), OBButton::Style::secondary, OBButton::Size::small);
  delete_ = new OBButton(L10n::localized(QStringLiteral("Delete")), OBButton::Style::danger, OBButton::Size::small);
  previous_->setObjectName(QStringLiteral("tutorial.previous"));
  next_->setObjectName(QStringLiteral("tutorial.next"));
  merge_->setObjectName(QStringLiteral("tutorial.merge"));
  delete_->setObjectName(QStringLiteral("tutorial.delete"));
  connect(previous_, &QAbstractButton::clicked, this, [this] { selectStep(selected_ - 1); });
  connect(next_, &QAbstractButton::clicked, this, [this] { selectStep(selected_ + 1); });
  connect(editScreenshot_, &QAbstractButton::clicked, this, [this] { editScreenshot(); });
  connect(merge_, &QAbstractButton::clicked, this, [this] { mergeSelectedWithNext(); });
  connect(delete_, &QAbstractButton::clicked, this, [this] { deleteSelected(); });
  for (QWidget* widget : {static_cast<QWidget*>(previous_), static_cast<QWidget*>(position_), static_cast<QWidget*>(next_)})
    bar->addWidget(widget);
  bar->addStretch(1);
  bar->addWidget(editScreenshot_);
  bar->addWidget(merge_);
  bar->addWidget(delete_);
  middleColumn->addLayout(bar);
  canvas_ = new TutorialStepCanvas;
  canvas_->onCommit = [this](const TutorialStep& step) { commitCanvas(step); };
  canvas_->onNavigate = [this](int offset) { selectStep(selected_ + offset); };
  canvas_->onModeChange = [this](TutorialStepCanvas::Mode) { refreshModeButtons(); };
  emptyCanvas_ = new EmptyStateView(QStringLiteral("list.number"), L10n::localized(QStringLiteral("This guide has no steps")),
                                    L10n::localized(QStringLiteral("Continue recording to add steps.")));
  middleColumn->addWidget(canvas_, 1);
  middleColumn->addWidget(emptyCanvas_, 1);
  body->addWidget(middle, 1);

  QWidget* inspector = pane(Theme::controlSurface(), TutorialPaneView::left);
  inspector->setFixedWidth(300);
  auto* fields = new QVBoxLayout(inspector);
  fields->setContentsMargins(20, 18, 20, 18);
  fields->setSpacing(6);
  fields->addWidget(sectionTitle("Step title"));
  stepTitle_ = new ThemedLineEdit;
  stepTitle_->setObjectName(QStringLiteral("tutorial.stepTitle"));
  stepTitle_->setAccessibleName(L10n::localized(QStringLiteral("Step title")));
  stepTitle_->setMaxLength(int(TutorialDocument::maxTitleLength));
  connect(stepTitle_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (guide_.steps.empty()) return;
    openTyping();
    guide_.steps[std::size_t(selected_)].title = text;
    if (QListWidgetItem* item = list_->item(selected_)) {
      item->setText(singleLine(text));
      item->setData(Qt::AccessibleTextRole, L10n::localized(QStringLiteral("Step %d: %@"), {qint64(selected_ + 1), text}));
    }
    markChanged();
  });
  fields->addWidget(stepTitle_);
  fields->addSpacing(10);
  fields->addWidget(sectionTitle("Notes"));
  notes_ = new ThemedPlainTextEdit;
  notes_->setObjectName(QStringLiteral("tutorial.notes"));
  notes_->setAccessibleName(L10n::localized(QStringLiteral("Notes")));
  notes_->setFixedHeight(140);
  connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
    if (refreshing_ || guide_.steps.empty()) return;
    openTyping();
    QString text = notes_->toPlainText();
    if (text.size() > TutorialStep::maxNoteLength) {
      // A paste past what a step can show keeps its beginning.
      text = TutorialStep::bounded(text, TutorialStep::maxNoteLength);
      refreshing_ = true;
      notes_->setPlainText(text);
      notes_->moveCursor(QTextCursor::End);
      refreshing_ = false;
    }
    guide_.steps[std::size_t(selected_)].note = text;
    markChanged();
  });
  fields->addWidget(notes_);
  fields->addSpacing(10);
  fields->addWidget(sectionTitle("App"));
  appValue_ = makeLabel(QString(), 12, Theme::textPrimary(), 2);
  fields->addWidget(appValue_);
  fields->addWidget(sectionTitle("Click"));
  clickValue_ = makeLabel(QString(), 12, Theme::textPrimary());
  clickValue_->setFont(Theme::monoFont(12));
  fields->addWidget(clickValue_);
  fields->addWidget(sectionTitle("Time"));
  timeValue_ = makeLabel(QString(), 12, Theme::textPrimary());
  timeValue_->setObjectName(QStringLiteral("tutorial.time"));
  fields->addWidget(timeValue_);
  fields->addSpacing(18);
  fields->addWidget(sectionTitle("Click marker"));
  auto* markerRow = new QHBoxLayout;
  markerRow->setSpacing(8);
  const auto& palette = TutorialStyle::markerColors();
  for (int i = 0; i < int(palette.size()); ++i) {
    auto* swatch = new SwatchButton(palette[std::size_t(i)].color, palette[std::size_t(i)].name, 22);
    swatch->setObjectName(QStringLiteral("tutorial.marker.%1").arg(i));
    swatch->setToolTip(palette[std::size_t(i)].name);
    connect(swatch, &QAbstractButton::clicked, this, [this, i] { chooseMarkerColor(i); });
    swatches_.push_back(swatch);
    markerRow->addWidget(swatch);
  }
  markerRow->addStretch(1);
  moveMarkerButton_ = new OBButton(L10n::localized(QStringLiteral("Move Marker")), OBButton::Style::secondary,
                                   OBButton::Size::small);
  moveMarkerButton_->setObjectName(QStringLiteral("tutorial.moveMarker"));
  connect(moveMarkerButton_, &QAbstractButton::clicked, this, [this] { moveMarker(); });
  markerRow->addWidget(moveMarkerButton_);
  fields->addLayout(markerRow);
  fields->addSpacing(18);
  fields->addWidget(sectionTitle("Redactions"));
  auto* redactionRow = new QHBoxLayout;
  redactionRow->setSpacing(8);
  redactionCount_ = makeLabel(QString(), 12, Theme::textSecondary());
  redactionCount_->setObjectName(QStringLiteral("tutorial.redactionCount"));
  redactionRow->addWidget(redactionCount_);
  redactionRow->addStretch(1);
  removeRedactions_ = new OBButton(L10n::localized(QStringLiteral("Remove All")), OBButton::Style::link, OBButton::Size::small);
  removeRedactions_->setObjectName(QStringLiteral("tutorial.removeRedactions"));
  connect(removeRedactions_, &QAbstractButton::clicked, this, [this] { removeAllRedactions(); });
  redactionRow->addWidget(removeRedactions_);
  fields->addLayout(redactionRow);
  fields->addStretch(1);
  body->addWidget(inspector);

  // The text fields keep no undo of their own: typing is undone with the guide's snapshots.
  notes_->setUndoRedoEnabled(false);
  // The undo keys and the list's keys are taken for the whole window before any widget sees them, whichever
  // widget a click left the focus on.
  qApp->installEventFilter(this);
}

bool TutorialEditorWindow::isUndoKey(QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  if (key->key() != Qt::Key_Z || !(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
    return false;
  // Claimed before a text field's own undo and before any shortcut of the window's menu.
  event->accept();
  if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
    if (QWidget* focused = focusWidget(); focused && focused != this) focused->clearFocus();
    typingOpen_ = false;
    if (modifiers & Qt::ShiftModifier) redo();
    else undo();
  }
    return true;
}

bool TutorialEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this) return false;
  if (isUndoKey(event)) return true;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  // The step list: Delete removes the step; Alt-Ctrl-Up and -Down move it.
  if (watched == list_ && event->type() == QEvent::KeyPress && !guide_.steps.empty()) {
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && modifiers == Qt::NoModifier) {
      deleteSelected();
      return true;
    }
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && modifiers == (Qt::AltModifier | Qt::ControlModifier)) {
      moveSelected(key->key() == Qt::Key_Up ? -1 : 1);
      return true;
    }
  }
  return false;
}

// MARK: - Refreshing

void TutorialEditorWindow::refreshAll() {
  refreshing_ = true;
  setWindowTitle(windowTitleFor(guide_));
  if (!titleField_->hasFocus()) titleField_->setText(guide_.title);
  refreshList();
  selected_ = guide_.steps.empty() ? 0 : std::min(selected_, int(guide_.steps.size()) - 1);
  if (!guide_.steps.empty()) list_->setCurrentRow(selected_);
  refreshing_ = false;
  refreshSelectedStep();
  refreshStatus();
}

void TutorialEditorWindow::refreshList() {
  ++listGeneration_;
  list_->clear();
  const QColor color = guide_.markerQColor();
  for (std::size_t i = 0; i < guide_.steps.size(); ++i) {
    const TutorialStep& step = guide_.steps[i];
    auto* item = new QListWidgetItem(singleLine(step.title));
    if (const QImage drawn = TutorialThumbnails::drawnImage(step, color); !drawn.isNull()) item->setIcon(QPixmap::fromImage(drawn));
    item->setData(Qt::AccessibleTextRole, L10n::localized(QStringLiteral("Step %d: %@"), {qint64(i + 1), step.title}));
    item->setSizeHint(QSize(0, TutorialStepRowDelegate::rowHeight));
    list_->addItem(item);
  }
  // No picture is decoded here: each arrives from the guides' own pool, the selected row's first (the newest
  // request goes first), and a picture that arrives after the list was rebuilt is dropped.
  std::vector<int> rows;
  for (int row = int(guide_.steps.size()) - 1; row >= 0; --row)
    if (row != selected_ && list_->item(row)->icon().isNull()) rows.push_back(row);
  if (selected_ < int(guide_.steps.size()) && list_->item(selected_)->icon().isNull()) rows.push_back(selected_);
  for (const int row : rows) {
    const TutorialStep& step = guide_.steps[std::size_t(row)];
    TutorialThumbnails::decodeInBackground(
        step, TutorialThumbnails::maxPixels, this, [this, generation = listGeneration_, row, step, color](QImage source) {
          if (listGeneration_ != generation || source.isNull()) return;
          if (QListWidgetItem* shown = list_->item(row))
            shown->setIcon(QPixmap::fromImage(TutorialThumbnails::image(step, color, source)));
        });
  }
}

void TutorialEditorWindow::refreshSelectedStep() {
  refreshing_ = true;
  const int count = int(guide_.steps.size());
  const TutorialStep* step = count > 0 ? &guide_.steps[std::size_t(selected_)] : nullptr;
  emptyList_->setVisible(!step);
  emptyCanvas_->setVisible(!step);
  canvas_->setVisible(step);
  if (step) {
    std::vector<TutorialStep> nearby;
    for (const int index : {selected_ + 1, selected_ - 1})
      if (index >= 0 && index < count) nearby.push_back(guide_.steps[std::size_t(index)]);
    canvas_->setNearbySteps(std::move(nearby));
    canvas_->show(*step, selected_ + 1, guide_.markerQColor());
  } else {
    canvas_->clear();
  }
  position_->setText(QStringLiteral("%1 / %2").arg(step ? selected_ + 1 : 0).arg(count));
  // The position is never cut short; the bar's buttons leave it its width.
  position_->setMinimumWidth(position_->sizeHint().width());
  position_->setAccessibleName(L10n::localized(QStringLiteral("Step %d of %d"), {qint64(step ? selected_ + 1 : 0), qint64(count)}));
  previous_->setEnabled(selected_ > 0);
  next_->setEnabled(selected_ < count - 1);
  merge_->setEnabled(selected_ < count - 1);
  delete_->setEnabled(step);
  editScreenshot_->setEnabled(step);
  stepTitle_->setEnabled(step);
  notes_->setReadOnly(!step);
  if (!stepTitle_->hasFocus()) stepTitle_->setText(step ? step->title : QString());
  if (!notes_->hasFocus()) notes_->setPlainText(step ? step->note : QString());
  const QString none = QStringLiteral("—");
  appValue_->setText(step ? step->appDescription().value_or(none) : none);
  clickValue_->setText(step ? step->clickDescription() : none);
  if (step) {
    // From the first step's creation, whatever order the steps were put in since.
    const QDateTime first = std::ranges::min(guide_.steps, {}, &TutorialStep::createdAt).createdAt;
    timeValue_->setText(Format::duration(double(first.msecsTo(step->createdAt)) / 1000.0));
  } else {
    timeValue_->setText(none);
  }
  const int redactions = step ? int(step->redactions.size()) : 0;
  redactionCount_->setText(redactions == 0   ? L10n::localized(QStringLiteral("None"))
                           : redactions == 1 ? L10n::localized(QStringLiteral("1 area"))
                                             : L10n::localized(QStringLiteral("%d areas"), {qint64(redactions)}));
  removeRedactions_->setEnabled(redactions > 0);
  redactButton_->setEnabled(step);
  moveMarkerButton_->setEnabled(step);
  const QString chosen = guide_.markerQColor().name();
  for (SwatchButton* swatch : swatches_) swatch->setChosen(swatch->color().name() == chosen);
  refreshModeButtons();
  refreshing_ = false;
}

QString TutorialEditorWindow::statusText() const {
  const QString count = countText(guide_.steps.size());
  // A save that failed is not shown as still under way: the guide waits for the next change, close or quit.
  if (hasUnsavedChanges_ && saveFailed_) return L10n::localized(QStringLiteral("%@ · Not saved"), {count});
  if (hasUnsavedChanges_) return L10n::localized(QStringLiteral("%@ · Saving…"), {count});
  if (lastSaved_) return L10n::localized(QStringLiteral("%@ · Autosaved %@"), {count, Format::time(*lastSaved_)});
  return count;
}

void TutorialEditorWindow::refreshStatus() {
  subtitle_->setText(statusText());
  refreshUndoButtons();
}

void TutorialEditorWindow::refreshUndoButtons() {
  const QString undoText = canUndo() ? L10n::localized(QStringLiteral("Undo %@"), {undoActionName()})
                                     : L10n::localized(QStringLiteral("Undo"));
  const QString redoText = canRedo() ? L10n::localized(QStringLiteral("Redo %@"), {redoActionName()})
                                     : L10n::localized(QStringLiteral("Redo"));
  undoButton_->setEnabled(canUndo());
  redoButton_->setEnabled(canRedo());
  for (const auto& [button, text] : {std::pair{undoButton_, undoText}, std::pair{redoButton_, redoText}}) {
    button->setToolTip(text);
    button->setAccessibleName(text);
  }
}

void TutorialEditorWindow::selectStep(int index) {
  if (index < 0 || index >= int(guide_.steps.size())) return;
  canvas_->setMode(TutorialStepCanvas::Mode::normal);
  selected_ = index;
  refreshing_ = true;
  list_->setCurrentRow(index);
  refreshing_ = false;
  refreshSelectedStep();
}

// MARK: - Changes and saving

void TutorialEditorWindow::mergeSelectedWithNext() {
  if (selected_ + 1 >= int(guide_.steps.size())) return;
  recordChange("Merge with Next", [this] { guide_.mergeStepWithNext(selected_); });
  Toast::show(L10n::localized(QStringLiteral("Steps merged")),
              L10n::localized(QStringLiteral("The next step's title was added to the notes.")),
              QStringLiteral("arrow.triangle.merge"));
}

void TutorialEditorWindow::deleteSelected() {
  if (guide_.steps.empty()) return;
  recordChange("Delete Step", [this] { guide_.removeStep(selected_); });
}

QUuid TutorialEditorWindow::screenshotDocumentID(const QUuid& guide, const QUuid& step) {
  QByteArray bytes = guide.toRfc4122();
  const QByteArray other = step.toRfc4122();
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ other[i]);
  return QUuid::fromRfc4122(bytes);
}

void TutorialEditorWindow::editScreenshot() {
  if (guide_.steps.empty()) return;
  const TutorialStep step = guide_.steps[std::size_t(selected_)];
  const QUuid documentID = screenshotDocumentID(guide_.id, step.id);
  if (hooks().showImageEditor && hooks().showImageEditor(documentID)) return;
  if (!hooks().openImageEditor) {
    Toast::show(L10n::notAvailable(L10n::localized(QStringLiteral("Image editor"))));
    return;
  }
  const QString title =
      step.title.isEmpty() ? L10n::localized(QStringLiteral("Step %d"), {qint64(selected_ + 1)}) : step.title;
  using Prepared = std::expected<CaptureDocument, CaptureError>;
  CaptureWork::perform<Prepared>(
      L10n::localized(QStringLiteral("Preparing screenshot…")), step.pixelCount(), false,
      [step, title, documentID]() -> Prepared {
        auto image = step.redactedImage();
        if (!image) return std::unexpected(image.error());
        auto document = CaptureDocument::make(*image, step.logicalSize, {}, title, CaptureKind::area, step.appName);
        if (!document) return document;
        document->id = documentID;
        document->createdAt = step.createdAt;
        document->kind.reset();
        return document;
      },
      [guide = guide_.id, stepID = step.id, folder = saveDirectory_](Prepared prepared) {
        if (!prepared) return CaptureUI::present(prepared.error());
        if (!hooks().openImageEditor) return;
        hooks().openImageEditor(*prepared, L10n::localized(QStringLiteral("Save to Guide")),
                                [guide, stepID, folder](const CaptureDocument& edited, const QByteArray& png,
                                                        std::function<void(std::optional<PlatformError>)> done) {
                                  writeEditedScreenshot(guide, stepID, folder, edited, png, std::move(done));
                                });
      });
}

void TutorialEditorWindow::writeEditedScreenshot(const QUuid& guideID, const QUuid& stepID, const fs::path& folder,
                                                 const CaptureDocument& edited, const QByteArray& png,
                                                 std::function<void(std::optional<PlatformError>)> done) {
  if (hooks().isBeingRecorded && hooks().isBeingRecorded(guideID))
    return done(toPlatformError(TutorialScreenshotError::recording));
  if (TutorialEditorWindow* window = editor(guideID)) {
    const auto found = std::ranges::find(window->guide_.steps, stepID, &TutorialStep::id);
    if (found == window->guide_.steps.end()) return done(toPlatformError(TutorialScreenshotError::stepMissing));
    auto updated = found->applyingEditedScreenshot(edited, png);
    if (!updated) return done(toPlatformError(updated.error()));
    const std::size_t index = std::size_t(found - window->guide_.steps.begin());
    window->recordChange("Edit Screenshot", [window, index, &updated] { window->guide_.steps[index] = std::move(*updated); });
    return done(std::nullopt);
  }
  // No editor: the guide's file, after the saves queued before it, read and written off the interface thread.
  using Written = std::expected<QString, PlatformError>;  // the guide's title, or why nothing was written
  CaptureWork::performOn<Written>(
      TutorialLibrary::saveQueue(), L10n::localized(QStringLiteral("Saving screenshot…")),
      [guideID, stepID, folder, edited, png]() -> Written {
        auto guide = TutorialLibrary::load(guideID, folder);
        if (!guide) return std::unexpected(toPlatformError(TutorialScreenshotError::stepMissing));
        const auto found = std::ranges::find(guide->steps, stepID, &TutorialStep::id);
        if (found == guide->steps.end()) return std::unexpected(toPlatformError(TutorialScreenshotError::stepMissing));
        auto updated = found->applyingEditedScreenshot(edited, png);
        if (!updated) return std::unexpected(toPlatformError(updated.error()));
        *found = std::move(*updated);
        if (auto saved = TutorialLibrary::save(*guide, folder); !saved) return std::unexpected(toPlatformError(saved.error()));
        return windowTitleFor(*guide);
      },
      [done = std::move(done)](Written written) {
        if (!written) return done(written.error());
        Toast::show(L10n::localized(QStringLiteral("Saved to “%@”"), {*written}), std::nullopt,
                    QStringLiteral("checkmark.circle"));
        done(std::nullopt);
      });
}

bool TutorialEditorWindow::reorder(int from, int to) {
  const int count = int(guide_.steps.size());
  if (from < to) --to;
  if (from == to || from < 0 || from >= count || to < 0 || to >= count) return false;
  const QUuid moved = guide_.steps[std::size_t(selected_)].id;
  recordChange("Reorder Steps", [this, from, to] { guide_.moveStep(from, to); });
  const auto found = std::ranges::find(guide_.steps, moved, &TutorialStep::id);
  if (found != guide_.steps.end()) selectStep(int(found - guide_.steps.begin()));
  return true;
}

void TutorialEditorWindow::moveSelected(int offset) {
  const int target = selected_ + offset;
  if (guide_.steps.empty() || target < 0 || target >= int(guide_.steps.size())) return;
  reorder(selected_, offset > 0 ? target + 1 : target);
}

std::unique_ptr<QMenu> TutorialEditorWindow::stepMenu(int row) {
  const int count = int(guide_.steps.size());
  if (row < 0 || row >= count) return nullptr;
  if (row != selected_) selectStep(row);
  auto menu = std::make_unique<QMenu>(L10n::localized(QStringLiteral("Steps")));
  const auto item = [&](const char* title, const QKeySequence& key, bool enabled, std::function<void()> action) {
    QAction* added = menu->addAction(L10n::localized(QString::fromUtf8(title)), this, std::move(action));
    added->setShortcut(key);
    added->setEnabled(enabled);
  };
  item("Move Up", QKeySequence(Qt::AltModifier | Qt::ControlModifier | Qt::Key_Up), row > 0, [this] { moveSelected(-1); });
  item("Move Down", QKeySequence(Qt::AltModifier | Qt::ControlModifier | Qt::Key_Down), row < count - 1,
       [this] { moveSelected(1); });
  menu->addSeparator();
  item("Merge with Next", {}, row < count - 1, [this] { mergeSelectedWithNext(); });
  item("Delete Step", QKeySequence(Qt::Key_Backspace), true, [this] { deleteSelected(); });
  return menu;
}

void TutorialEditorWindow::continueRecording() {
  if (hooks().isRecording && hooks().isRecording()) {
    Toast::show(L10n::localized(QStringLiteral("A recording is already in progress")), std::nullopt,
                QStringLiteral("record.circle"));
    return;
  }
  if (!hooks().continueRecording) return;
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  typingOpen_ = false;
  saveNow([this](bool saved) {
    if (!saved || (hooks().isRecording && hooks().isRecording())) return;
    // Shown again, with the new steps, when the recorder opens the guide at its end.
    if (hooks().continueRecording(guide_)) hide();
  });
}

void TutorialEditorWindow::toggleRedact() {
  if (guide_.steps.empty()) return;
  using Mode = TutorialStepCanvas::Mode;
  canvas_->setMode(canvas_->mode() == Mode::redact ? Mode::normal : Mode::redact);
  canvas_->setFocus();
}

void TutorialEditorWindow::moveMarker() {
  if (guide_.steps.empty()) return;
  using Mode = TutorialStepCanvas::Mode;
  canvas_->setMode(canvas_->mode() == Mode::placeMarker ? Mode::normal : Mode::placeMarker);
  canvas_->setFocus();
}

void TutorialEditorWindow::refreshModeButtons() {
  using Mode = TutorialStepCanvas::Mode;
  const bool redacting = canvas_->mode() == Mode::redact;
  redactButton_->setStyle(redacting ? OBButton::Style::primary : OBButton::Style::secondary);
  redactButton_->setTitle(L10n::localized(redacting ? QStringLiteral("Done Redacting") : QStringLiteral("Redact")));
  redactButton_->setAccessibleDescription(L10n::localized(redacting ? QStringLiteral("On") : QStringLiteral("Off")));
  moveMarkerButton_->setStyle(canvas_->mode() == Mode::placeMarker ? OBButton::Style::primary : OBButton::Style::secondary);
}

void TutorialEditorWindow::commitCanvas(const TutorialStep& step) {
  const auto found = std::ranges::find(guide_.steps, step.id, &TutorialStep::id);
  if (found == guide_.steps.end()) return;
  const std::size_t index = std::size_t(found - guide_.steps.begin());
  const char* action = step.redactions == found->redactions ? "Move Marker" : "Redact";
  // Only the marker and the redactions come from the canvas.
  recordChange(action, [this, index, &step] {
    guide_.steps[index].clickPoint = step.clickPoint;
    guide_.steps[index].redactions = step.redactions;
  });
}

void TutorialEditorWindow::removeAllRedactions() {
  if (guide_.steps.empty() || guide_.steps[std::size_t(selected_)].redactions.isEmpty()) return;
  recordChange("Remove Redactions", [this] { guide_.steps[std::size_t(selected_)].redactions.clear(); });
}

void TutorialEditorWindow::chooseMarkerColor(int index) {
  const auto& palette = TutorialStyle::markerColors();
  if (index < 0 || index >= int(palette.size())) return;
  const QString color = ColorCode::hexString(palette[std::size_t(index)].color);
  if (ColorCode::hexString(guide_.markerQColor()) == color) return refreshAll();
  recordChange("Marker Color", [this, color] { guide_.markerColor = color; });
}

void TutorialEditorWindow::recordChange(const char* action, const std::function<void()>& change) {
  typingOpen_ = false;
  undoStack_.push_back({guide_, selected_, L10n::localized(QString::fromUtf8(action))});
  redoStack_.clear();
  change();
  refreshAll();
  markChanged();
}

void TutorialEditorWindow::openTyping() {
  if (typingOpen_) return;
  undoStack_.push_back({guide_, selected_, L10n::localized(QStringLiteral("Typing"))});
  redoStack_.clear();
  typingOpen_ = true;
}

void TutorialEditorWindow::restore(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  typingOpen_ = false;
  if (from.empty()) return;
  to.push_back({guide_, selected_, from.back().action});
  guide_ = std::move(from.back().guide);
  selected_ = from.back().selected;
  from.pop_back();
  refreshAll();
  markChanged();
}

void TutorialEditorWindow::undo() {
  canvas_->setMode(TutorialStepCanvas::Mode::normal);
  restore(undoStack_, redoStack_);
}

void TutorialEditorWindow::redo() {
  canvas_->setMode(TutorialStepCanvas::Mode::normal);
  restore(redoStack_, undoStack_);
}

void TutorialEditorWindow::replaceGuide(const TutorialDocument& guide) {
  saveTimer_.stop();
  // A field still being edited would otherwise keep the old guide's text and write it into the new one.
  if (QWidget* focused = focusWidget(); focused && focused != this) focused->clearFocus();
  const std::size_t oldCount = guide_.steps.size();
  guide_ = guide;
  undoStack_.clear();
  redoStack_.clear();
  typingOpen_ = false;
  hasUnsavedChanges_ = false;
  lastSaved_ = QDateTime::currentDateTime();
  // A recording that added steps shows the first of them.
  if (oldCount > 0 && guide_.steps.size() > oldCount) selected_ = int(oldCount);
  refreshAll();
}

void TutorialEditorWindow::markChanged() {
  hasUnsavedChanges_ = true;
  saveFailed_ = false;
  ++editVersion_;
  refreshStatus();
  saveTimer_.start();
}

void TutorialEditorWindow::autosave() {
  if (hasUnsavedChanges_) saveInBackground({});
}

void TutorialEditorWindow::saveInBackground(std::function<void(bool)> then) {
  QPointer<TutorialEditorWindow> self(this);
  // After every save queued before it, on copies: the interface goes on while a large guide is written.
  TutorialLibrary::saveQueue().async([self, then = std::move(then), guide = guide_, folder = saveDirectory_,
                                      version = editVersion_] {
    auto saved = TutorialLibrary::save(guide, folder);
    MainQueue::async([self, then, saved, version] {
      if (!saved) presentFailure(saved.error());
      if (!self) return;
      self->saveFailed_ = !saved;
      if (saved) {
        self->lastSaved_ = QDateTime::currentDateTime();
        if (self->editVersion_ == version) self->hasUnsavedChanges_ = false;
      }
      self->refreshStatus();
      if (then) then(bool(saved));
    });
  });
}

void TutorialEditorWindow::saveNow(std::function<void(bool)> then) {
  saveTimer_.stop();
  if (!hasUnsavedChanges_) return then(true);
  saveInBackground(std::move(then));
}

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

void TutorialEditorWindow::closeEvent(QCloseEvent* event) {
  if (!hasUnsavedChanges_) {
    AppSettings::shared().setValue(frameKey(), std::optional(saveGeometry()));
    return event->accept();
  }
  // Written first, off the interface thread; the window closes once it is, and asks what to do when it can't be,
  // so an unwritable guides folder never makes the window, and so quitting, impossible to close.
  event->ignore();
  if (closing_) return;
  closing_ = true;
  saveNow([this](bool saved) {
    closing_ = false;
    if (saved) {
      close();
      return;
    }
    switch (hooks().askUnsaved(*this)) {
      case UnsavedChoice::saveAs:
        if (saveAs()) close();
        return;
      case UnsavedChoice::discard:
        hasUnsavedChanges_ = false;
        close();
        return;
      case UnsavedChoice::cancel: return;
    }
  });
}

// MARK: - Export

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
