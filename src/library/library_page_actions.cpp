#include "library/library_page_actions.h"

#include "capture/delivery/capture_actions.h"
#include "capture/delivery/capture_print.h"
#include "capture/store/capture_error.h"
#include "capture/store/recording_actions.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/toast.h"
#include "platform/sound/alert_sound.h"

#include <QApplication>
#include <QHash>

#include <algorithm>
#include <set>

namespace pictavo {
namespace {

using Command = LibraryMenuItem::Command;

QString menuText(const char* key) { return L10n::localized(QString::fromUtf8(key)); }

}  // namespace

std::shared_ptr<LibraryPageActions> LibraryPageActions::create(CaptureStore& store, AppSettings& settings,
                                                               const LibraryModel& model) {
  return std::shared_ptr<LibraryPageActions>(new LibraryPageActions(store, settings, model));
}

LibraryPageActions::Printer& LibraryPageActions::printer() {
  static Printer print = [](const CaptureEntry& entry, CaptureStore& store, QWidget* window) {
    CapturePrint::print(entry, store, window);
  };
  return print;
}

std::vector<CaptureEntry> LibraryPageActions::listedEntries(const std::vector<QUuid>& ids) const {
  QHash<QUuid, const CaptureEntry*> found;
  for (const QUuid& id : ids) found.insert(id, nullptr);
  for (const auto& section : model_.sections())
    for (const CaptureEntry* e : section.entries)
      if (const auto wanted = found.find(e->id); wanted != found.end()) *wanted = e;
  std::vector<CaptureEntry> entries;
  for (const QUuid& id : ids)
    if (const CaptureEntry* e = found.value(id)) entries.push_back(*e);
  return entries;
}

void LibraryPageActions::present(const PlatformError& error) const {
  if (hooks.present) return hooks.present(error);
  CaptureUI::present(error);
}

void LibraryPageActions::toast(const QString& title, const std::optional<QString>& detail,
                               const QString& symbol) const {
  if (hooks.toast) return hooks.toast(title, detail, symbol);
  Toast::show(title, detail, symbol);
}

void LibraryPageActions::copyCapture(const QUuid& id) {
  LibraryActions::copyCapture(id, store_, settings_, [self = shared_from_this()](const PlatformError& e) {
    self->present(e);
  });
}

void LibraryPageActions::copyAsFiles(const std::vector<QUuid>& ids, std::function<void()> completion) {
  auto self = shared_from_this();
  LibraryActions::copyAsFiles(
      ids, store_, settings_, [self](const PlatformError& e) { self->present(e); },
      [self](const QString& text) { self->toast(text, std::nullopt, QStringLiteral("doc.on.doc")); },
      std::move(completion));
}

void LibraryPageActions::copy() {
  if (model_.selectedIDs().empty()) {
    if (hooks.beep) return hooks.beep();
    return platform::alertSound();
  }
  copySelection();
}

void LibraryPageActions::copySelection() {
  const auto ids = model_.selectedIDs();
  if (ids.size() == 1) return copyCapture(ids.front());
  copyAsFiles(ids);
}

void LibraryPageActions::exportCaptures(const std::vector<QUuid>& ids) {
  const std::set<QUuid> wanted(ids.begin(), ids.end());
  std::vector<CaptureEntry> entries;
  for (const auto& section : model_.sections())
    for (const CaptureEntry* e : section.entries)
      if (wanted.contains(e->id)) entries.push_back(*e);
  chooseExportFolder(entries);
}

void LibraryPageActions::chooseExportFolder(const std::vector<CaptureEntry>& entries) {
  if (entries.empty() || !hooks.chooseFolder) return;
  FolderPanel panel{menuText("Export"), menuText("Choose a folder for the exported images."), std::nullopt};
  std::error_code ignored;
  if (const auto saveFolder = settings_.saveFolder(); std::filesystem::is_directory(saveFolder, ignored))
    panel.startFolder = saveFolder;
  const auto folder = hooks.chooseFolder(panel);
  if (!folder || folder->empty()) return;
  auto self = shared_from_this();
  LibraryActions::exportToFolder(
      entries, *folder, store_, settings_, [self](const PlatformError& e) { self->present(e); },
      [self](const QString& title, const QString& detail) {
        self->toast(title, detail, QStringLiteral("square.and.arrow.down"));
      });
}

void LibraryPageActions::confirmDelete(const std::vector<QUuid>& ids) {
  auto self = shared_from_this();
  LibraryActions::confirmDelete(
      ids, store_,
      [self](const QString& title, const QString& message) {
        if (self->hooks.confirmDeletion) return self->hooks.confirmDeletion(title, message);
        return CaptureUI::confirm(title, message, menuText("Delete"));
      },
      [self](const PlatformError& e) { self->present(e); });
}

void LibraryPageActions::withDocument(const QUuid& id, std::function<void(const CaptureDocument&)> then) {
  store_.loadDocument(id, [self = shared_from_this(), then = std::move(then)](
                              std::expected<CaptureDocument, StoreError> document) {
    if (!document) return self->present(toPlatformError(document.error()));
    then(*document);
  });
}

void LibraryPageActions::pin(const QUuid& id) {
  withDocument(id, [self = shared_from_this()](const CaptureDocument& document) {
    CaptureActions::pin(document, [self](std::optional<PlatformError> error) {
      if (error) self->present(*error);
    });
  });
}

void LibraryPageActions::exportProject(const QUuid& id) {
  withDocument(id, [](const CaptureDocument& document) { CaptureActions::exportProject(document); });
}

void LibraryPageActions::exportImage(const QUuid& id) {
  withDocument(id, [self = shared_from_this()](const CaptureDocument& document) {
    CaptureActions::saveAs(document, self->settings_);
  });
}

std::vector<LibraryMenuItem> LibraryPageActions::contextMenu(const std::vector<QUuid>& ids) {
  const std::weak_ptr<LibraryPageActions> page = weak_from_this();
  std::vector<LibraryMenuItem> menu;
  // Items act only while the page exists; the store and settings are the page's at the moment of choosing.
  const auto add = [&](const char* title, const char* symbol, Command command,
                       std::function<void(LibraryPageActions&)> action) {
    menu.push_back({menuText(title), QString::fromUtf8(symbol), command, true, [page, action = std::move(action)] {
                      if (const auto self = page.lock()) action(*self);
                    }});
  };
  const auto addShareItems = [&] {
    if (hooks.shareMenuItems) std::ranges::move(hooks.shareMenuItems(ids), std::back_inserter(menu));
    menu.push_back(LibraryMenuItem::separator());
  };

  if (ids.size() != 1) {
    add("Copy as Files", "doc.on.doc", Command::copyAsFiles, [ids](LibraryPageActions& p) { p.copyAsFiles(ids); });
    add("Export…", "square.and.arrow.down", Command::exportCaptures,
        [ids](LibraryPageActions& p) { p.exportCaptures(ids); });
    addShareItems();
    menu.push_back({L10n::localized(QStringLiteral("Delete %d Captures…"), {static_cast<int>(ids.size())}),
                    QStringLiteral("trash"), Command::confirmDelete, true, [page, ids] {
                      if (const auto self = page.lock()) self->confirmDelete(ids);
                    }});
    return menu;
  }

  const QUuid id = ids.front();
  const auto listed = listedEntries({id});
  const std::optional<CaptureEntry> entry =
      listed.empty() ? store_.entry(id) : std::optional<CaptureEntry>(listed.front());
  if (entry && entry->isRecording()) {
    add("Edit & Export…", "scissors", Command::openEditor,
        [id](LibraryPageActions& p) { CaptureActions::openEditor(id, p.store()); });
    add("Copy Video", "doc.on.doc", Command::copyCapture, [id](LibraryPageActions& p) { p.copyCapture(id); });
    if (RecordingActions::canMakeGIF())
      add("Copy as GIF", "photo.stack", Command::copyAsGIF, [id](LibraryPageActions& p) {
        RecordingActions::makeGIF(id, false, p.store(), p.settings());
      });
    add("Save…", "square.and.arrow.down", Command::saveRecording, [id](LibraryPageActions& p) {
      RecordingActions::saveAs(id, p.store(), p.settings());
    });
    add("Show in Folder", "folder", Command::reveal,
        [id](LibraryPageActions& p) { CaptureActions::reveal(id, p.store()); });
    addShareItems();
    add("Delete…", "trash", Command::confirmDelete, [id](LibraryPageActions& p) { p.confirmDelete({id}); });
    return menu;
  }

  add("Open in Editor", "pencil.and.outline", Command::openEditor,
      [id](LibraryPageActions& p) { CaptureActions::openEditor(id, p.store()); });
  add("Copy", "doc.on.doc", Command::copyCapture, [id](LibraryPageActions& p) { p.copyCapture(id); });
  add("Copy as File", "doc", Command::copyAsFiles, [id](LibraryPageActions& p) { p.copyAsFiles({id}); });
  add("Pin to Screen", "pin", Command::pin, [id](LibraryPageActions& p) { p.pin(id); });
  add("Show in Folder", "folder", Command::reveal,
      [id](LibraryPageActions& p) { CaptureActions::reveal(id, p.store()); });
  add("Export Image…", "square.and.arrow.down", Command::exportImage, [id](LibraryPageActions& p) { p.exportImage(id); });
  add("Export Project…", "shippingbox", Command::exportProject, [id](LibraryPageActions& p) { p.exportProject(id); });
  // Printing outlives the page: it falls back to the shared history and no parent window.
  menu.push_back({menuText("Print…"), QStringLiteral("printer"), Command::print, true, [page, id, entry] {
                    if (!entry) return platform::alertSound();
                    if (const auto self = page.lock()) {
                      printer()(*entry, self->store(), self->hooks.window ? self->hooks.window() : nullptr);
                    } else {
                      printer()(*entry, CaptureStore::shared(), nullptr);
                    }
                  }});
  addShareItems();
  add("Delete…", "trash", Command::confirmDelete, [id](LibraryPageActions& p) { p.confirmDelete({id}); });
  return menu;
}

}  // namespace pictavo
