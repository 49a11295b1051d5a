#include "guides/step_titles.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(StepTitles, TheFirstTestThatHoldsPicksTheFormat) {
  const ClickStyle left = ClickStyle::of(false, false, false, false, false);
  const ClickStyle command = ClickStyle::of(false, false, false, false, true);
  const ClickStyle right = ClickStyle::of(true, false, false, false, true);
  const std::optional<QString> none;
  const QString save = QStringLiteral("Save"), button = QStringLiteral("button"), files = QStringLiteral("Files");
  struct Row {
    ClickStyle style;
    std::optional<QString> label, noun, app;
    QPointF point;
    QString title;
  };
  const std::vector<Row> rows = {
      {left, save, button, files, {}, QStringLiteral("Click “Save”")},
      {command, save, button, files, {}, QStringLiteral("⌘-click “Save”")},
      {right, save, none, none, {}, QStringLiteral("Right-click “Save”")},
      {left, QString(), none, none, {12.5, -0.5}, QStringLiteral("Click at (13, -1)")},
      {command, none, button, none, {1, 2}, QStringLiteral("⌘-click at (1, 2)")},
      {right, none, none, QString(), {0, 0}, QStringLiteral("Right-click at (0, 0)")},
      {left, none, button, files, {}, QStringLiteral("Click the button in Files")},
      {command, none, button, files, {}, QStringLiteral("⌘-click the button in Files")},
      {right, none, button, files, {}, QStringLiteral("Right-click the button in Files")},
      {right, none, QString(), files, {}, QStringLiteral("Right-click in Files")},
      {left, none, none, files, {}, QStringLiteral("Click in Files")},
      {command, none, none, files, {}, QStringLiteral("⌘-click in Files")},
  };
  for (const Row& row : rows) EXPECT_EQ(stepTitle(row.style, row.label, row.noun, row.point, row.app), row.title);
}

TEST(StepTitles, ClickStyles) {
  EXPECT_EQ(ClickStyle::of(false, true, true, true, true), (ClickStyle{true, {}})) << "Control makes a right click";
  EXPECT_EQ(ClickStyle::of(false, false, true, true, false).modifiers, QStringLiteral("⌥⇧"));
  EXPECT_EQ(ClickStyle::of(false, false, true, true, true).modifiers, QStringLiteral("⌥⇧⌘"));
}

}  // namespace
}  // namespace pictavo
