#include "capture/delivery/quickpanel/quick_panel_items.h"

#include "capture/delivery/quickpanel/quick_summary.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"

#include <algorithm>

namespace pictavo {
namespace {

bool fileExists(const std::filesystem::path& file) {
  std::error_code failed;
  return std::filesystem::exists(file, failed);
}

}  // namespace

const QuickCaptureItem* QuickPanelItems::item(const QUuid& id) const {
  const auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.id == id; });
  return found == items_.end() ? nullptr : &*found;
}

QuickCaptureItem* QuickPanelItems::item(const QUuid& id) {
  return const_cast<QuickCaptureItem*>(std::as_const(*this).item(id));
}

int QuickPanelItems::recordingCount() const {
  return int(std::count_if(items_.begin(), items_.end(), [](const auto& item) { return item.isRecording; }));
}

void QuickPanelItems::present(QuickCaptureItem item, bool fresh) {
  if (fresh) {
    items_.clear();
    overflow_.clear();
  }
  std::erase_if(items_, [&](const auto& shown) { return shown.id == item.id; });
  items_.insert(items_.begin(), std::move(item));
  if (items_.size() <= maxShown) return;
  std::vector<QUuid> pushedOut;
  for (std::size_t i = maxShown; i < items_.size(); ++i) pushedOut.push_back(items_[i].id);
  items_.resize(maxShown);
  rememberClosed(pushedOut);
  std::erase_if(overflow_, [&](const QUuid& id) { return std::find(pushedOut.begin(), pushedOut.end(), id) != pushedOut.end(); });
  overflow_.insert(overflow_.begin(), pushedOut.begin(), pushedOut.end());
}

void QuickPanelItems::rememberClosed(std::vector<QUuid> group) {
  if (group.empty()) return;
  closings_.push_back(std::move(group));
  if (closings_.size() > maxClosedGroups) closings_.erase(closings_.begin(), closings_.end() - maxClosedGroups);
}

bool QuickPanelItems::close(const QUuid& id) {
  if (!item(id)) return false;
  rememberClosed({id});
  std::erase_if(items_, [&](const auto& shown) { return shown.id == id; });
  return true;
}

void QuickPanelItems::closeAll() {
  std::vector<QUuid> group;
  for (const auto& shown : items_) group.push_back(shown.id);
  rememberClosed(group);
  items_.clear();
  overflow_.clear();
}

void QuickPanelItems::forgetDeleted(const QUuid& id) {
  for (auto& group : closings_) std::erase(group, id);
  std::erase_if(closings_, [](const auto& group) { return group.empty(); });
  std::erase_if(items_, [&](const auto& shown) { return shown.id == id; });
  std::erase(overflow_, id);
  copyCounts_.erase(id);
}

bool QuickPanelItems::bringToFront(const QUuid& id) {
  const auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.id == id; });
  if (found == items_.end() || found == items_.begin()) return false;
  std::rotate(items_.begin(), found, found + 1);
  return true;
}

bool QuickPanelItems::hasFiles(const CaptureEntry& entry, const CaptureStore& store) {
  if (entry.isRecording()) return store.mediaURL(entry.id, &entry).has_value();
  return fileExists(store.imageURL(entry.id));
}

std::optional<CaptureEntry> QuickPanelItems::restorableEntry(const QUuid& id, const CaptureStore& store) const {
  if (item(id)) return std::nullopt;
  auto entry = store.entry(id);
  if (!entry || !hasFiles(*entry, store)) return std::nullopt;
  return entry;
}

std::optional<std::vector<CaptureEntry>> QuickPanelItems::takeRestorableGroup(const CaptureStore& store) {
  while (!closings_.empty()) {
    const std::vector<QUuid> group = std::move(closings_.back());
    closings_.pop_back();
    std::vector<CaptureEntry> entries;
    for (auto id = group.rbegin(); id != group.rend(); ++id)
      if (auto entry = restorableEntry(*id, store)) entries.push_back(std::move(*entry));
    if (!entries.empty()) return entries;
  }
  return std::nullopt;
}

int QuickPanelItems::overflowCount(const CaptureStore& store) const {
  return int(std::count_if(overflow_.begin(), overflow_.end(),
                           [&](const QUuid& id) { return !item(id) && store.entry(id).has_value(); }));
}

bool QuickPanelItems::refresh(const CaptureStore& store, const PreviewSource& preview) {
  bool changed = false;
  std::vector<QuickCaptureItem> kept;
  for (QuickCaptureItem& shown : items_) {
    const auto entry = store.entry(shown.id);
    if (!entry || !hasFiles(*entry, store)) {
      changed = true;
      continue;
    }
    const std::optional<QDateTime> updated = entry->updatedAt.isValid() ? std::optional(entry->updatedAt) : std::nullopt;
    if (entry->isRecording()) {
      if (entry->title == shown.title && updated == shown.updatedAt && entry->duration == shown.duration &&
          entry->byteCount == shown.byteCount) {
        kept.push_back(std::move(shown));
        continue;
      }
      QuickCaptureItem fresh = recordingItem(*entry, store);
      fresh.copied = shown.copied;
      if (!fresh.image) fresh.image = shown.image;
      kept.push_back(std::move(fresh));
      changed = true;
      continue;
    }
    const QSizeF pixels(double(entry->pixelWidth), double(entry->pixelHeight));
    if (entry->title == shown.title && pixels == shown.pixelSize && updated == shown.updatedAt) {
      kept.push_back(std::move(shown));
      continue;
    }
    shown.title = entry->title;
    shown.pixelSize = pixels;
    shown.updatedAt = updated;
    shown.isLong = isLongCapture(&*entry);
    shown.frameCount = entry->frameCount;
    shown.image = preview ? preview(shown.id, updated, shown.isLong) : std::nullopt;
    kept.push_back(std::move(shown));
    changed = true;
  }
  items_ = std::move(kept);
  return changed;
}

void QuickPanelItems::noteCopied(const QUuid& id, std::int64_t changeCount) {
  std::erase_if(copyCounts_, [&](const auto& entry) { return !item(entry.first); });
  copyCounts_[id] = changeCount;
  if (QuickCaptureItem* copied = item(id)) copied->saving.reset();
}

bool QuickPanelItems::applySaving(const std::optional<QString>& text, std::int64_t changeCount) {
  if (!text) return false;
  bool changed = false;
  for (QuickCaptureItem& shown : items_) {
    const auto count = copyCounts_.find(shown.id);
    if (count == copyCounts_.end() || count->second != changeCount || shown.saving == text) continue;
    shown.saving = text;
    changed = true;
  }
  return changed;
}

QuickCaptureItem QuickPanelItems::recordingItem(const CaptureEntry& given, const CaptureStore& store) {
  const CaptureEntry entry = store.entry(given.id).value_or(given);
  QuickCaptureItem item;
  item.id = entry.id;
  item.title = entry.title;
  item.pixelSize = QSizeF(double(entry.pixelWidth), double(entry.pixelHeight));
  item.createdAt = entry.createdAt;
  if (entry.updatedAt.isValid()) item.updatedAt = entry.updatedAt;
  item.image = store.thumbnail(entry.id);
  item.isRecording = true;
  item.duration = entry.duration;
  item.byteCount = entry.byteCount;
  item.mediaBadge = entry.mediaTypeLabel();
  return item;
}

QuickCaptureItem QuickPanelItems::imageItem(const CaptureEntry& entry, const PreviewSource& preview) {
  QuickCaptureItem item;
  item.id = entry.id;
  item.title = entry.title;
  item.pixelSize = QSizeF(double(entry.pixelWidth), double(entry.pixelHeight));
  item.createdAt = entry.createdAt;
  if (entry.updatedAt.isValid()) item.updatedAt = entry.updatedAt;
  item.isLong = isLongCapture(&entry);
  item.frameCount = entry.frameCount;
  if (preview) item.image = preview(item.id, item.updatedAt, item.isLong);
  return item;
}

QuickCaptureItem QuickPanelItems::documentItem(const CaptureDocument& document, const std::optional<CaptureEntry>& entry,
                                               bool copied, const std::optional<QImage>& preview,
                                               const PreviewSource& previewSource) {
  QuickCaptureItem item;
  item.id = document.id;
  item.title = entry ? entry->title : document.title;
  item.pixelSize = entry ? QSizeF(double(entry->pixelWidth), double(entry->pixelHeight))
                         : QSizeF(document.outputPixelSize());
  item.createdAt = document.createdAt;
  item.copied = copied;
  if (entry && entry->updatedAt.isValid()) item.updatedAt = entry->updatedAt;
  item.isLong = entry ? isLongCapture(&*entry) : document.kind == CaptureKind::scrolling;
  item.frameCount = entry && entry->frameCount ? entry->frameCount : document.frameCount;
  if (preview && !item.isLong) item.image = preview;
  else if (previewSource) item.image = previewSource(item.id, item.updatedAt, item.isLong);
  return item;
}

}  // namespace pictavo
