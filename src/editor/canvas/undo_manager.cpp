#include "editor/canvas/undo_manager.h"

#include <ranges>
#include <utility>

namespace pictavo {

void UndoManager::setLevelsOfUndo(int levels) {
  levels_ = std::max(0, levels);
  while (levels_ > 0 && int(undoStack_.size()) > levels_) undoStack_.pop_front();
  while (levels_ > 0 && int(redoStack_.size()) > levels_) redoStack_.pop_front();
}

void UndoManager::beginUndoGrouping() {
  if (depth_++ == 0) open_ = Group{};
}

void UndoManager::endUndoGrouping() {
  if (depth_ == 0) return;
  if (--depth_ > 0 || !open_) return;
  Group group = std::move(*open_);
  open_.reset();
  if (group.handlers.empty()) return;
  // A new step made by the user makes the redo steps meaningless.
  redoStack_.clear();
  push(undoStack_, std::move(group));
}

void UndoManager::registerUndo(Handler handler) {
  if (open_) {
    open_->handlers.push_back(std::move(handler));
    return;
  }
  beginUndoGrouping();
  open_->handlers.push_back(std::move(handler));
  if (state_ != State::idle) {
    // Filed by replay() as the opposite step; keep it open until the replay closes it.
    return;
  }
  endUndoGrouping();
}

void UndoManager::setActionName(const QString& name) {
  if (open_) {
    open_->name = name;
  } else if (!undoStack_.empty()) {
    undoStack_.back().name = name;
  }
}

void UndoManager::push(std::deque<Group>& stack, Group group) {
  stack.push_back(std::move(group));
  while (levels_ > 0 && int(stack.size()) > levels_) stack.pop_front();
}

void UndoManager::replay(std::deque<Group>& from, std::deque<Group>& to, State state) {
  if (from.empty() || state_ != State::idle) return;
  Group group = std::move(from.back());
  from.pop_back();
  state_ = state;
  const int savedDepth = depth_;
  std::optional<Group> savedOpen = std::move(open_);
  open_ = Group{group.name, {}};
  depth_ = 1;
  for (auto& handler : std::views::reverse(group.handlers)) handler();
  Group opposite = std::move(*open_);
  open_ = std::move(savedOpen);
  depth_ = savedDepth;
  state_ = State::idle;
  if (!opposite.handlers.empty()) push(to, std::move(opposite));
}

void UndoManager::undo() { replay(undoStack_, redoStack_, State::undoing); }

void UndoManager::redo() { replay(redoStack_, undoStack_, State::redoing); }

void UndoManager::removeAllActions() {
  undoStack_.clear();
  redoStack_.clear();
  open_.reset();
  depth_ = 0;
}

}  // namespace pictavo
