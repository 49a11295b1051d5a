#pragma once

#include "annotate/spoken_label_canvas.h"
#include "capture/store/capture_document.h"
#include "editor/window/editor_canvas.h"
#include "foundation/errors/platform_error.h"

#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace pictavo {

class CaptureStore;

// What the editor reaches of the application around it; the shell installs these at start-up. An empty
// hook means that part is not in this build.
struct EditorHooks {
  static EditorHooks& shared();

  // Registers the window with the application's window registry and shows it.
  std::function<void(QWidget*)> showWindow;
  // The window steps aside for a capture; the application stays a regular one.
  std::function<void(QWidget*)> registerHidden;
  std::function<void(QWidget*)> registerWindow;
  // An area capture for insertion; answers false when the session does not start.
  using InsertionResult = std::expected<std::optional<CaptureDocument>, PlatformError>;
  std::function<bool(std::function<void(InsertionResult)>)> captureForInsertion;
  std::function<void(const QString& feature)> notAvailable;
  // Another canvas for the documents; the editing canvas when unset.
  EditorCanvasFactory makeCanvas;
  // The sharing entries of the export menu ("Copy Link", "Share…") for what `target` names when chosen: a
  // history capture's id, or the working copy. `anchor` is the view the picker opens at; `gate` runs its
  // continuation when sharing may go on. Empty: the menu has no sharing entries.
  struct ShareEntry {
    QString title;
    QString identifier;
    std::function<void()> action;
  };
  using ShareTarget = std::variant<QUuid, CaptureDocument>;
  std::function<std::vector<ShareEntry>(std::function<std::optional<ShareTarget>()> target,
                                        std::function<QWidget*()> anchor,
                                        std::function<void(std::function<void()>)> gate)>
      shareMenuItems;
  // Writes a document into a history store; completes on the main thread. Tests replace it.
  std::function<void(CaptureStore&, const CaptureDocument&, std::function<void(std::optional<PlatformError>)>)> save;
  // Spoken labels for each editor's canvas; filled when the voice library is installed.
  std::function<std::unique_ptr<SpokenLabelControl>(SpokenLabelCanvas&)> spokenLabels;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("showWindow", showWindow);
    visit("registerHidden", registerHidden);
    visit("registerWindow", registerWindow);
    visit("captureForInsertion", captureForInsertion);
    visit("notAvailable", notAvailable);
    visit("shareMenuItems", shareMenuItems);
    visit("save", save);
    visit("spokenLabels", spokenLabels);
  }
};

}  // namespace pictavo
