#include "library/library_actions.h"

#include "capture/delivery/capture_actions.h"
#include "capture/store/capture_error.h"
#include "capture/store/recording_actions.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "imagelib/bridge/image_compressor.h"

#include <algorithm>

namespace pictavo::LibraryActions {

std::optional<DeleteQuestion> deleteQuestion(const std::vector<QUuid>& ids, const CaptureStore& store) {
  if (ids.empty()) return std::nullopt;
  const auto recordings = std::ranges::count_if(ids, [&](const QUuid& id) {
    const auto entry = store.entry(id);
    return entry && entry->isRecording();
  });
  const bool onlyRecordings = recordings == static_cast<std::ptrdiff_t>(ids.size());
  return DeleteQuestion::forCaptures(static_cast<int>(ids.size()), onlyRecordings);
}

void confirmDelete(const std::vector<QUuid>& ids, CaptureStore& store, const Confirm& confirm, const Present& present) {
  const auto question = deleteQuestion(ids, store);
  if (!question || !confirm(question->title, question->message)) return;
  if (auto deleted = store.delete_(QList<QUuid>(ids.begin(), ids.end())); !deleted)
    present(toPlatformError(deleted.error()));
}

void copyCapture(const QUuid& id, CaptureStore& store, const AppSettings& settings, Present present) {
  const auto entry = store.entry(id);
  if (entry && entry->isRecording()) return RecordingActions::copyAndAnnounce(id, store, settings);
  std::optional<QString> detail;
  if (entry) detail = Format::pixelSize(entry->pixelWidth, entry->pixelHeight);
  CaptureActions::copy(id, store, [present = std::move(present), detail](std::optional<PlatformError> error) {
    if (error) return present(*error);
    ImageCompressor::showCopiedToast(detail, QStringLiteral("checkmark"));
  });
}

}  // namespace pictavo::LibraryActions
