#include "editor/window/editor_status.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using State = EditorStatus::State;

TEST(EditorStatus, StateFollowsTheSaveOfTheCurrentVersion) {
  struct Row {
    bool dirty;
    std::optional<std::int64_t> saving;
    std::int64_t version;
    State state;
  };
  const Row rows[] = {
      {false, std::nullopt, 0, State::saved},
      {false, 3, 3, State::saved},
      {true, std::nullopt, 2, State::unsaved},
      {true, 1, 2, State::unsaved},  // an older save runs: the newest change is not being written
      {true, 2, 2, State::saving},
  };
  for (const Row& row : rows) EXPECT_EQ(EditorStatus::state(row.dirty, row.saving, row.version), row.state);
  EXPECT_EQ(EditorStatus::text(State::unsaved), QStringLiteral("Unsaved changes"));
  EXPECT_EQ(EditorStatus::text(State::saving), QStringLiteral("Saving…"));
  EXPECT_EQ(EditorStatus::text(State::saved), QStringLiteral("Saved"));
}

TEST(EditorStatus, SizeCountAndTitleWidth) {
  EXPECT_EQ(EditorStatus::sizeText({2880, 1800}, 2), QStringLiteral("2880 × 1800 px · 2x"));
  EXPECT_EQ(EditorStatus::sizeText({300, 200}, 1.5), QStringLiteral("300 × 200 px · 1.5x"));
  EXPECT_EQ(EditorStatus::sizeText({300, 200}, 1.25), QStringLiteral("300 × 200 px · 1.3x"));
  EXPECT_EQ(EditorStatus::countText(0), QStringLiteral("0 annotations"));
  EXPECT_EQ(EditorStatus::countText(1), QStringLiteral("1 annotation"));
  EXPECT_EQ(EditorStatus::countText(12), QStringLiteral("12 annotations"));
  EXPECT_EQ(EditorStatus::titleWidth(7), 80);
  EXPECT_EQ(EditorStatus::titleWidth(100), 112);
  EXPECT_EQ(EditorStatus::titleWidth(2000), 240);
}

TEST(EditorStatus, HintTakesTheFirstRowThatApplies) {
  using Input = EditorStatus::HintInput;
  struct Row {
    Input input;
    const char* hint;
  };
  const Row rows[] = {
      {{.beautifyTab = true, .backgroundEnabled = true, .outputPixelSize = {1920, 1080}, .editingText = true},
       "Export size 1920 × 1080 px · original unchanged"},
      // The Beautify tab without a background falls through to the tool rows.
      {{.beautifyTab = true, .tool = AnnotationTool::text}, "Click to add text"},
      {{.editingText = true, .cropping = true}, "Editing text · Enter for a new line · Esc to finish"},
      {{.cropping = true, .tool = AnnotationTool::arrow},
       "Drag to crop · Ctrl skips the guides · Enter to apply · Backspace to reset"},
      {{}, "Click to select · Drag to move · Double-click text to edit"},
      {{.tool = AnnotationTool::step}, "Click to add the next step number"},
      {{.tool = AnnotationTool::highlighter, .snapsHighlighterToText = true},
       "Drag along a line of text to mark it · Hold Ctrl to draw freely"},
      {{.tool = AnnotationTool::highlighter}, "Drag to draw · Shift keeps straight lines and squares"},
      {{.tool = AnnotationTool::blur}, "Drag to draw · Shift keeps straight lines and squares"},
  };
  for (const Row& row : rows) EXPECT_EQ(EditorStatus::hint(row.input), QString::fromUtf8(row.hint));
}

TEST(EditorStatus, ShortcutsReadAsOnLinux) {
  EXPECT_EQ(EditorStatus::shortcutHint(), QStringLiteral("1–7 Color · [ ] Size · Ctrl+D Duplicate · Backspace Delete Selection"));
  EXPECT_FALSE(EditorStatus::shortcutHint().contains(QChar(0x2318)));
}

}  // namespace
}  // namespace pictavo
