#pragma once

#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "foundation/errors/platform_error.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// What the History page does to the captures themselves. Main thread.
namespace LibraryActions {

struct DeleteQuestion {
  QString title;
  QString message;
};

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

}  // namespace LibraryActions
}  // namespace pictavo
