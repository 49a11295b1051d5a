#pragma once

#include "capture/store/capture_store.h"
#include "foundation/errors/platform_error.h"

#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <functional>

namespace pictavo {

class AppSettings;

// The three operations through which the recording actions reach the video editor and the exporter. The
// video subsystems install them at start-up; an absent hook switches its feature off.
struct RecordingHooks {
  using Rendered = std::function<void(std::expected<std::filesystem::path, PlatformError>)>;
  using Renderer = std::function<void(const std::filesystem::path& recording, const nlohmann::json& edit, Rendered)>;

  static std::function<void(const QUuid&)>& openEditor();
  static Renderer& makeGIF();
  static Renderer& renderShareable();
};

// What a user can do with a finished recording. The file operations here never overwrite a user's file and
// never show a half-copied file under its final name.
namespace RecordingActions {

struct Deliverable {
  std::filesystem::path url;
  bool temporary = false;
};
using DeliverableResult = std::expected<Deliverable, PlatformError>;

// The recording file when there is nothing to apply, else the share rendering of its edit. Main thread.
void deliverableFile(const QUuid& id, CaptureStore& store, std::function<void(DeliverableResult)> completion);

// Copies `source` into `folder` as name.ext, or "name N.ext" for the first free N up to 10000.
std::expected<std::filesystem::path, PlatformError> copyUniquely(const std::filesystem::path& source,
                                                                 const std::filesystem::path& folder,
                                                                 const QString& name, const QString& ext);
// Saves the deliverable of the item into `folder` (created when missing); the result arrives on the main thread.
void saveToFolder(const QUuid& id, CaptureStore& store, const std::filesystem::path& folder, const QString& name,
                  std::function<void(std::expected<std::filesystem::path, PlatformError>)> completion);
// Saves to a chosen file, replacing what is there, but never the recording itself.
void save(const QUuid& id, const std::filesystem::path& destination, CaptureStore& store,
          std::function<void(std::expected<std::filesystem::path, PlatformError>)> completion);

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
