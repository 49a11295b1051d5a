#include "capture/session/model/overlay_annotations.h"

#include <algorithm>

namespace pictavo {

std::vector<AnnotationItem> OverlayAnnotations::values() const {
  std::vector<AnnotationItem> out;
  out.reserve(items_.size());
  for (const auto& item : items_) out.push_back(*item);
  return out;
}

std::optional<std::size_t> OverlayAnnotations::indexOf(const QUuid& id) const {
  const auto found = std::ranges::find_if(items_, [&](const Item& item) { return item->id == id; });
  if (found == items_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - items_.begin());
}

void OverlayAnnotations::setValues(const std::vector<AnnotationItem>& items) {
  items_.clear();
  for (const auto& item : items) items_.push_back(std::make_shared<const AnnotationItem>(item));
}

void OverlayAnnotations::append(AnnotationItem item) {
  items_.push_back(std::make_shared<const AnnotationItem>(std::move(item)));
}

void OverlayAnnotations::insert(std::size_t index, AnnotationItem item) {
  items_.insert(items_.begin() + std::min(index, items_.size()), std::make_shared<const AnnotationItem>(std::move(item)));
}

void OverlayAnnotations::replace(std::size_t index, AnnotationItem item) {
  items_[index] = std::make_shared<const AnnotationItem>(std::move(item));
}

void OverlayAnnotations::remove(std::size_t index) { items_.erase(items_.begin() + index); }

void OverlayAnnotations::recordStep(Snapshot base) {
  undoStack_.push_back(std::move(base));
  redoStack_.clear();
}

bool OverlayAnnotations::undo() {
  if (undoStack_.empty()) return false;
  redoStack_.push_back(std::move(items_));
  items_ = std::move(undoStack_.back());
  undoStack_.pop_back();
  return true;
}

bool OverlayAnnotations::redo() {
  if (redoStack_.empty()) return false;
  undoStack_.push_back(std::move(items_));
  items_ = std::move(redoStack_.back());
  redoStack_.pop_back();
  return true;
}

}  // namespace pictavo
