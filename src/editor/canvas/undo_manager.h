#pragma once

#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// An undo history of explicit groups. A handler registered while a group is undone lands in the redo group
// (and the other way round), so a restore that registers its inverse gives redo for free.
class UndoManager {
 public:
  using Handler = std::function<void()>;

  int levelsOfUndo() const { return levels_; }
  // 0 means unlimited; past the limit the oldest groups are dropped.
  void setLevelsOfUndo(int levels);

  void beginUndoGrouping();
  void endUndoGrouping();
  // Outside a group (and outside undo or redo) the handler gets a group of its own.
  void registerUndo(Handler handler);
  void setActionName(const QString& name);

  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  void undo();
  void redo();
  bool isUndoing() const { return state_ == State::undoing; }
  bool isRedoing() const { return state_ == State::redoing; }

  QString undoActionName() const { return canUndo() ? undoStack_.back().name : QString(); }
  QString redoActionName() const { return canRedo() ? redoStack_.back().name : QString(); }
  std::size_t undoCount() const { return undoStack_.size(); }
  void removeAllActions();

 private:
  struct Group {
    QString name;
    std::vector<Handler> handlers;
  };
  enum class State { idle, undoing, redoing };

  void push(std::deque<Group>& stack, Group group);
  void replay(std::deque<Group>& from, std::deque<Group>& to, State state);

  int levels_ = 0;
  int depth_ = 0;
  State state_ = State::idle;
  std::optional<Group> open_;
  std::deque<Group> undoStack_;
  std::deque<Group> redoStack_;
};

}  // namespace pictavo
