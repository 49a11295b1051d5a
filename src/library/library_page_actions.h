#pragma once

#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "library/library_actions.h"
#include "library/library_menu_item.h"
#include "library/library_model.h"

#include <QString>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace pictavo {

// What the History page does to captures when the user acts, without its widgets: the page owns it through a
// shared pointer; menus hold it weakly, so their items do nothing once the page is gone (Print aside).
// Main thread.
class LibraryPageActions : public std::enable_shared_from_this<LibraryPageActions> {
 public:
  // The folder panel of an export: choose one folder, folders may be created.
  struct FolderPanel {
    QString prompt;
    QString message;
    std::optional<std::filesystem::path> startFolder;  // the save folder, when it exists
  };

  // How the page reaches the user; empty members fall back as noted.
  struct Hooks {
    LibraryActions::Confirm confirmDeletion;  // empty: the shared destructive confirmation
    std::function<std::optional<std::filesystem::path>(const FolderPanel&)> chooseFolder;  // empty: no export
    LibraryActions::Present present;          // empty: CaptureUI::present
    std::function<void(const QString& title, const std::optional<QString>& detail, const QString& symbol)>
        toast;                                // empty: Toast::show
    std::function<QWidget*()> window;         // the page's window, the parent of printing
    std::function<void()> beep;               // empty: the system beep
    // The sharing entries for the ids; empty: none.
    std::function<std::vector<LibraryMenuItem>(const std::vector<QUuid>&)> shareMenuItems;
  };

  static std::shared_ptr<LibraryPageActions> create(CaptureStore& store, AppSettings& settings,
                                                    const LibraryModel& model);

  Hooks hooks;

  CaptureStore& store() const { return store_; }
  std::vector<QUuid> selectedIDs() const { return model_.selectedIDs(); }
  // The listing's entries of those ids that it shows, in the order asked: read off the interface thread already.
  std::vector<CaptureEntry> listedEntries(const std::vector<QUuid>& ids) const;
  AppSettings& settings() const { return settings_; }

  void copyCapture(const QUuid& id);
  void copyAsFiles(const std::vector<QUuid>& ids, std::function<void()> completion = {});
  // The shown entries among the ids, in display order, to a chosen folder.
  void exportCaptures(const std::vector<QUuid>& ids);
  void chooseExportFolder(const std::vector<CaptureEntry>& entries);
  void confirmDelete(const std::vector<QUuid>& ids);
  void pin(const QUuid& id);
  void exportProject(const QUuid& id);
  void exportImage(const QUuid& id);

  // The Copy command: one selected capture is copied, several as files, none beeps. Enabled with a selection.
  void copy();
  bool canCopy() const { return !model_.selectedIDs().empty(); }
  // The batch bar: the same without the beep; export and delete act on the selection.
  void copySelection();
  void exportSelection() { chooseExportFolder(model_.selectedEntries()); }
  void deleteSelection() { confirmDelete(model_.selectedIDs()); }

  // The right-click menu of the ids (selection order): several captures, one recording, or one image (also
  // for an id whose entry cannot be read).
  std::vector<LibraryMenuItem> contextMenu(const std::vector<QUuid>& ids);

  // How Print… prints; replaceable so that no dialog shows where none may.
  using Printer = std::function<void(const CaptureEntry& entry, CaptureStore& store, QWidget* window)>;
  static Printer& printer();

 private:
  LibraryPageActions(CaptureStore& store, AppSettings& settings, const LibraryModel& model)
      : store_(store), settings_(settings), model_(model) {}
  void present(const PlatformError& error) const;
  void toast(const QString& title, const std::optional<QString>& detail, const QString& symbol) const;
  void withDocument(const QUuid& id, std::function<void(const CaptureDocument&)> then);

  CaptureStore& store_;
  AppSettings& settings_;
  const LibraryModel& model_;
};

}  // namespace pictavo
