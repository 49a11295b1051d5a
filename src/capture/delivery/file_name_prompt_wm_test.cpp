#include "capture/delivery/file_name_prompt.h"

#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QLineEdit>
#include <QWindow>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(FileNamePromptWindowManager, TheQuestionTakesFocusWithTheNameSelected) {
  QWidget other;
  other.setWindowTitle("Other work");
  other.resize(300, 200);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == &other; }));

  FileNamePrompt& prompt = FileNamePrompt::shared();
  std::optional<FileNameAnswer> answer;
  prompt.ask("Pictavo 2026-12-16", "/home/ada/Pictures", true, [&](FileNameAnswer a) { answer = a; });
  QWidget* panel = prompt.panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
  ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == panel; }));
  EXPECT_EQ(QApplication::focusWidget(), prompt.field());
  EXPECT_EQ(prompt.field()->selectedText(), QStringLiteral("Pictavo 2026-12-16"));

  // Leaving the field for another control in the panel answers nothing.
  prompt.field()->clearFocus();
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer);
  prompt.cancel();
  EXPECT_EQ(answer, FileNameAnswer::keep());
}

}  // namespace
}  // namespace pictavo
