#include "editor/window/editor_save_state.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Close = EditorSaveState::CloseAnswer;

TEST(EditorSaveState, ASaveOfTheCurrentVersionLeavesTheEditorClean) {
  EditorSaveState state;
  state.markDirty();
  const auto version = state.beginSave();
  EXPECT_TRUE(state.savesCurrentVersion());
  const auto finished = state.finish(version, false);
  EXPECT_TRUE(finished.latest);
  EXPECT_FALSE(state.isDirty());
  EXPECT_FALSE(state.savingVersion());
}

TEST(EditorSaveState, AChangeDuringTheSaveKeepsTheEditorDirtyAndDropsAPendingClose) {
  EditorSaveState state;
  state.markDirty();
  const auto version = state.beginSave();
  EXPECT_EQ(state.closeRequest(), Close::waitForSave);
  state.markDirty();
  const auto finished = state.finish(version, false);
  EXPECT_TRUE(state.isDirty());
  EXPECT_FALSE(finished.closeNow);
  EXPECT_FALSE(state.closesAfterSave());
  EXPECT_EQ(state.closeRequest(), Close::ask);
}

TEST(EditorSaveState, AnOvertakenSaveNeitherUnsetsTheNewerOneNorCleans) {
  EditorSaveState state;
  state.markDirty();
  const auto older = state.beginSave();
  state.markDirty();
  const auto newer = state.beginSave();
  const auto first = state.finish(older, false);
  EXPECT_FALSE(first.latest);
  EXPECT_EQ(state.savingVersion(), newer);
  EXPECT_TRUE(state.isDirty());
  EXPECT_TRUE(state.savesCurrentVersion());
  // An overtaken failure only reports.
  state.setClosesAfterSave(true);
  EXPECT_FALSE(state.finish(older, true).latest);
  EXPECT_TRUE(state.closesAfterSave());
  const auto second = state.finish(newer, false);
  EXPECT_TRUE(second.latest);
  EXPECT_TRUE(second.closeNow);
  EXPECT_FALSE(state.isDirty());
}

TEST(EditorSaveState, AFailedSaveKeepsTheChangesAndAsksAgain) {
  EditorSaveState state;
  state.markDirty();
  state.setClosesAfterSave(true);
  const auto finished = state.finish(state.beginSave(), true);
  EXPECT_TRUE(finished.latest);
  EXPECT_FALSE(finished.closeNow);
  EXPECT_FALSE(finished.writesHistory);
  EXPECT_TRUE(state.isDirty());
  EXPECT_FALSE(state.closesAfterSave());
  EXPECT_EQ(state.closeRequest(), Close::ask);
}

TEST(EditorSaveState, CleanEditorsCloseAndSaveAgain) {
  EditorSaveState state;
  EXPECT_EQ(state.closeRequest(), Close::close);
  // A clean editor is saved too, and stays clean.
  const auto finished = state.finish(state.beginSave(), false);
  EXPECT_TRUE(finished.writesHistory);
  EXPECT_FALSE(state.isDirty());
  state.markDirty();
  state.discard();
  EXPECT_EQ(state.closeRequest(), Close::close);
  EXPECT_EQ(state.changeVersion(), 1);
}

}  // namespace
}  // namespace pictavo
