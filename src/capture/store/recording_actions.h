#pragma once

#include "capture/store/capture_store.h"
#include "foundation/errors/platform_error.h"

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

class AppSettings;

// The three operations through which the recording actions reach the video editor and the exporter. The
// video subsystems install them at start-up; an absent hook switches its feature off.
struct RecordingHooks {
  using Rendered = std::function<void(std::expected<std::filesystem::path, PlatformError>)>;
  using Renderer = std::function<void(const std::filesystem::path& recording, const nlohmann::json& edit, Rendered)>;
  // Takes a share render's request back: `Rendered` is never called, and a render nobody else waits for stops.
  // Empty when the answer came at once. Main thread.
  using Withdrawal = std::function<void()>;
  // `done` answers on the main thread; `made`, when given, hears a render's answer first, from the thread that
  // finished it, while the file stays where it is until `done` has run.
  using ShareRenderer = std::function<Withdrawal(const std::filesystem::path& recording, const nlohmann::json& edit,
                                                 Rendered done, Rendered made)>;

  static std::function<void(const QUuid&)>& openEditor();
  static Renderer& makeGIF();
  static ShareRenderer& renderShareable();

  // True when a failed share render of this edit may fall back to the recording as captured: the edit only
  // restyles what is drawn over the picture. Installed with the share cache; absent, no fallback is taken.
  static std::function<bool(const nlohmann::json& edit)>& drawsOverlaysOnly();
  // True when the edit changes nothing in the picture or the sound, so the recorded movie itself is handed out.
  // Installed with the share cache; absent, only the default edit counts as unchanged.
  static std::function<bool(const nlohmann::json& edit)>& changesNothing();
  // A copy of `source` in the drag folder (delivery's) as name.ext, for the clipboard: a paste then makes a file
  // with the user's name that outlives the history item. The error when no copy was made (the copy is not put
  // on the clipboard then); absent, the file itself goes. Called off the main thread.
  using DragCopy = std::function<std::expected<std::filesystem::path, PlatformError>(
      const std::filesystem::path& source, const QUuid& captureID, const QString& name, const QString& ext)>;
  static DragCopy& copyToDragFolder();
};

// How the actions reach the user. The interface installs it at start-up (the store links no widgets);
// an absent member shows nothing or, for the save panel, chooses nothing. Errors go to CaptureUI::present.
struct RecordingPresenter {
  std::function<void(const QString& title, const std::optional<QString>& detail, const QString& symbol)> showToast;
  std::function<void(const QString& title, const QString& message, const QString& key, double autoDismiss)>
      showWarning;
  // A modal save panel offering `suggestedName` (with extension) of type `ext`, starting in `folder` when given.
  std::function<std::optional<std::filesystem::path>(const QString& suggestedName, const QString& ext,
                                                     const std::optional<std::filesystem::path>& folder)>
      chooseDestination;

  static RecordingPresenter& shared();

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("showToast", showToast);
    visit("showWarning", showWarning);
    visit("chooseDestination", chooseDestination);
  }
};

// What a user can do with a finished recording. The file operations here never overwrite a user's file and
// never show a half-copied file under its final name.
namespace RecordingActions {

struct Deliverable {
  std::filesystem::path url;
  bool temporary = false;
};
using DeliverableResult = std::expected<Deliverable, PlatformError>;

// Whether handing out this item's movie needs a render of its edit (never for a GIF or an unchanged edit).
bool needsRender(const CaptureEntry& entry);

// The recording file when there is nothing to apply, else the share rendering of its edit; the withdrawal of that
// render, empty when the answer came at once. Main thread. `made`, when given, hears a render's deliverable first,
// from the render's thread (the file stays put until `completion` has run); the notices come with `completion`.
RecordingHooks::Withdrawal deliverableFile(const QUuid& id, CaptureStore& store,
                                           std::function<void(DeliverableResult)> completion,
                                           std::function<void(DeliverableResult)> made = {});

// Copies `source` into `folder` as name.ext, or "name N.ext" for the first free N up to 10000.
std::expected<std::filesystem::path, PlatformError> copyUniquely(const std::filesystem::path& source,
                                                                 const std::filesystem::path& folder,
                                                                 const QString& name, const QString& ext);
// Saves the deliverable of the item into the recordings folder (created when missing) under the entry's file name;
// the result arrives on the main thread.
void saveToFolder(const QUuid& id, CaptureStore& store, const AppSettings& settings,
                  std::function<void(std::expected<std::filesystem::path, PlatformError>)> completion);
// Saves to a chosen file, replacing what is there, but never the recording itself.
void save(const QUuid& id, const std::filesystem::path& destination, CaptureStore& store,
          std::function<void(std::expected<std::filesystem::path, PlatformError>)> completion);

// Puts the file on the clipboard as a URL list, with its contents under its own type when small; the contents are
// read only when a paste target asks for them.
std::expected<void, PlatformError> copyFileURLToPasteboard(const std::filesystem::path& file);

// Puts a copy of the item's deliverable, in the drag folder under the entry's file name, on the clipboard through a
// ticket taken now; no error on success.
void copy(const QUuid& id, CaptureStore& store, const AppSettings& settings,
          std::function<void(std::optional<PlatformError>)> completion);
void copyAndAnnounce(const QUuid& id, CaptureStore& store, const AppSettings& settings,
                     std::function<void()> then = {});
// Presents the error, or toasts "Video Copied" and runs `then`.
void announceCopied(const std::optional<PlatformError>& error, CaptureStore& store, const QUuid& id,
                    std::function<void()> then = {});

// saveToFolder, reporting the result itself.
void saveToFolder(const QUuid& id, CaptureStore& store, const AppSettings& settings);
// Asks the presenter for a destination, starting in the recordings folder, then saves there and reports.
void saveAs(const QUuid& id, CaptureStore& store, const AppSettings& settings);
// Presents an error, or toasts "Saved" with the file's name.
void reportSaved(const std::expected<std::filesystem::path, PlatformError>& result);

bool canMakeGIF();
// Renders a GIF of a movie (a GIF recording is used as it is) and saves it into the recordings folder or copies
// it. A movie without a GIF renderer does nothing: menus offer the commands only when canMakeGIF().
void makeGIF(const QUuid& id, bool saving, CaptureStore& store, const AppSettings& settings);
void openInEditor(const QUuid& id, CaptureStore& store);

// After a failed share render: hands out the recording as captured with a warning when only drawn overlays
// were lost and the render was not cancelled. False when it did not take over.
bool shareAsRecorded(const PlatformError& error, const nlohmann::json& edit, const std::filesystem::path& recording,
                     const std::function<void(DeliverableResult)>& completion);

// The base file name from the recording (or general) template of the settings.
QString fileName(const CaptureEntry& entry, const AppSettings& settings);
// True when both paths name one file: the same device and inode, or the same resolved path.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// Removes `file` unless it is `other`; errors are dropped.
void removeFile(const std::filesystem::path& file, const std::filesystem::path& other);

// The error of a missing recording or entry.
PlatformError missingFile();
PlatformError wouldOverwriteSource();

}  // namespace RecordingActions
}  // namespace pictavo
