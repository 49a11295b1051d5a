#include "guides/editor/tutorial_editor_window.h"

#include "capture/store/capture_work.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"
#include "foundation/widgets/feedback/toast.h"
#include "guides/tutorial_library.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <map>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

std::map<QUuid, TutorialEditorWindow*>& registry() {
  static std::map<QUuid, TutorialEditorWindow*> editors;
  return editors;
}

fs::path canonicalOrSelf(const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved;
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

std::optional<fs::path> guideFileWithDialog(QWidget* parent) {
  const QString chosen = QFileDialog::getOpenFileName(
      parent, QString(), QString::fromStdString(TutorialLibrary::directory().string()),
      L10n::localized(QStringLiteral("Guides")) + QStringLiteral(" (*.orbeniguide)"));
  if (chosen.isEmpty()) return std::nullopt;
  return fs::path(chosen.toStdString());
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

QString TutorialEditorWindow::shownTitle(const TutorialDocument& guide) {
  return guide.title.isEmpty() ? L10n::localized(QStringLiteral("Guide")) : guide.title;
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

}  // namespace pictavo
