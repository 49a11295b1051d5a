#pragma once

#include "capture/delivery/delete_question.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "foundation/errors/platform_error.h"

#include <QString>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// What the History page does to the captures themselves. Main thread.
namespace LibraryActions {

// The confirmation texts: recording texts only when every id is a readable recording; none for no ids.
std::optional<DeleteQuestion> deleteQuestion(const std::vector<QUuid>& ids, const CaptureStore& store);

using Confirm = std::function<bool(const QString& title, const QString& message)>;
using Present = std::function<void(const PlatformError& error)>;

// Asks, then deletes every id, found or not, in one store call; the page follows the store's notifications.
void confirmDelete(const std::vector<QUuid>& ids, CaptureStore& store, const Confirm& confirm, const Present& present);

// Copies every capture as a file (recordings as their deliverable) into the drag folder, then puts the files
// on the clipboard as one list, unless the clipboard changed meanwhile. `toast` gets the success text;
// `completion` runs once at the end of every path but an empty list.
using Toast = std::function<void(const QString& text)>;
void copyAsFiles(const std::vector<QUuid>& ids, CaptureStore& store, const AppSettings& settings, Present present,
                 Toast toast, std::function<void()> completion = {});

// Copies one capture: a recording as its video (announced by the recording side), anything else, also an id
// without entry, as its image, with the "Copied" toast showing the pixel size when the entry is known.
void copyCapture(const QUuid& id, CaptureStore& store, const AppSettings& settings, Present present);

// Written files in list order, or the first error.
using ExportResult = std::expected<std::vector<std::filesystem::path>, PlatformError>;
using ExportToast = std::function<void(const QString& title, const QString& detail)>;

// Writes every entry into `folder`: images in the format, template, colour handling and compression of the
// settings as they are now, recordings as their deliverable under the recording template; never overwrites.
// Image counter numbers are reserved at once. Returns at once; `completion` gets the result on the main thread.
void exportToFolder(const std::vector<CaptureEntry>& entries, const std::filesystem::path& folder, CaptureStore& store,
                    AppSettings& settings, Present present, ExportToast toast,
                    std::function<void(const ExportResult&)> completion = {});

}  // namespace LibraryActions
}  // namespace pictavo
