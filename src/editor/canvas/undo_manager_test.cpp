#include "editor/canvas/undo_manager.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A value whose every change registers the restore of the old value, as the canvas does.
struct Counter {
  UndoManager history;
  int value = 0;
  void set(int next) {
    const int old = value;
    value = next;
    history.registerUndo([this, old] { set(old); });
  }
  void step(int next, const QString& name) {
    history.beginUndoGrouping();
    set(next);
    history.setActionName(name);
    history.endUndoGrouping();
  }
};

TEST(UndoManager, RestoresRegisterTheirInverseAsRedo) {
  Counter c;
  c.step(1, QStringLiteral("One"));
  c.step(2, QStringLiteral("Two"));
  c.history.undo();
  EXPECT_EQ(c.value, 1);
  EXPECT_EQ(c.history.redoActionName(), QStringLiteral("Two"));
  c.history.redo();
  EXPECT_EQ(c.value, 2);
  EXPECT_EQ(c.history.undoActionName(), QStringLiteral("Two"));
  c.history.undo();
  c.step(5, QStringLiteral("Five"));  // a new step drops the redo
  EXPECT_FALSE(c.history.canRedo());
  c.history.undo();
  c.history.undo();
  EXPECT_EQ(c.value, 0);
  c.history.undo();  // empty: nothing happens
  EXPECT_EQ(c.value, 0);
}

TEST(UndoManager, GroupsNestAndTheOldestGoPastTheLimit) {
  Counter c;
  c.history.setLevelsOfUndo(3);
  c.history.beginUndoGrouping();
  c.set(1);
  c.history.beginUndoGrouping();
  c.set(2);
  c.history.endUndoGrouping();
  c.history.endUndoGrouping();
  EXPECT_EQ(c.history.undoCount(), 1u);
  c.history.undo();
  EXPECT_EQ(c.value, 0);
  c.history.redo();
  for (int i = 3; i <= 6; ++i) c.step(i, QString::number(i));
  EXPECT_EQ(c.history.undoCount(), 3u);
  while (c.history.canUndo()) c.history.undo();
  EXPECT_EQ(c.value, 3);
  c.history.beginUndoGrouping();
  c.history.endUndoGrouping();  // an empty group is no step
  EXPECT_FALSE(c.history.canUndo());
}

}  // namespace
}  // namespace pictavo
