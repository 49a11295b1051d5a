#pragma once

#include "annotate/annotation_item.h"

#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

// The overlay's annotations with their undo and redo history. Each step keeps the whole list as it was,
// but items are shared between steps: a step costs one pointer per item, and an unchanged brush stroke of
// 100,000 points is stored once however many steps keep it.
class OverlayAnnotations {
 public:
  using Item = std::shared_ptr<const AnnotationItem>;
  using Snapshot = std::vector<Item>;

  bool empty() const { return items_.empty(); }
  std::size_t count() const { return items_.size(); }
  const AnnotationItem& at(std::size_t index) const { return *items_[index]; }
  std::vector<AnnotationItem> values() const;
  const Snapshot& snapshot() const { return items_; }
  std::optional<std::size_t> indexOf(const QUuid& id) const;

  // Changes without a step of their own.
  void setValues(const std::vector<AnnotationItem>& items);
  void append(AnnotationItem item);
  void insert(std::size_t index, AnnotationItem item);
  void replace(std::size_t index, AnnotationItem item);
  void remove(std::size_t index);

  // Records the current list as one undoable step and forgets what could be redone.
  void pushUndo() { recordStep(items_); }
  // Records `base` (a list as it was earlier) as one step.
  void recordStep(Snapshot base);
  // False when there is nothing to undo or redo.
  bool undo();
  bool redo();
  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  const std::vector<Snapshot>& undoStack() const { return undoStack_; }

 private:
  Snapshot items_;
  std::vector<Snapshot> undoStack_;
  std::vector<Snapshot> redoStack_;
};

}  // namespace pictavo
