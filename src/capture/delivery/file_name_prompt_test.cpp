#include "capture/delivery/file_name_prompt.h"

#include "foundation/theme/theme_color.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct Prompt : ::testing::Test {
  FileNamePrompt& prompt = FileNamePrompt::shared();
  std::vector<std::pair<QString, FileNameAnswer>> answers;

  void ask(const QString& suggested, bool discardable = true) {
    prompt.ask(suggested, "/home/ada/Pictures/Shots", discardable,
               [this, suggested](FileNameAnswer answer) { answers.emplace_back(suggested, answer); });
  }
  QString shownName() const { return prompt.field() ? prompt.field()->placeholderText() : QString(); }
};

TEST_F(Prompt, QuestionsWaitAndAreShownFirstInFirstOut) {
  ask("one");
  ask("two");
  ask("three");
  EXPECT_EQ(shownName(), "one");
  EXPECT_EQ(prompt.waitingCount(), 2u);
  prompt.cancel();
  EXPECT_EQ(shownName(), "two") << "the next opens at once";
  prompt.discard();
  EXPECT_EQ(shownName(), "three");
  prompt.save();
  EXPECT_EQ(prompt.panel(), nullptr);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], std::pair(QString("one"), FileNameAnswer::keep()));
  EXPECT_EQ(answers[1], std::pair(QString("two"), FileNameAnswer::discard()));
  EXPECT_EQ(answers[2], std::pair(QString("three"), FileNameAnswer::name("three")));
}

TEST_F(Prompt, TheTypedNameIsTrimmedAndAnEmptyOneFallsBackToTheSuggestion) {
  const struct {
    QString typed;
    QString answered;
  } rows[] = {{"  Report  \n", "Report"}, {"", "Suggested"}, {" \t ", "Suggested"}, {"a b", "a b"}};
  for (const auto& row : rows) {
    ask("Suggested");
    prompt.field()->setText(row.typed);
    Q_EMIT prompt.field()->returnPressed();
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().second, FileNameAnswer::name(row.answered)) << row.typed.toStdString();
  }
}

TEST_F(Prompt, EscapeCloseAndCancelKeepAndEachAnswersOnce) {
  ask("escape");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(prompt.panel(), &escape);
  ask("close");
  prompt.panel()->close();
  ask("cancel then close");
  prompt.cancel();
  prompt.finish(FileNameAnswer::discard());
  EXPECT_EQ(prompt.panel(), nullptr);
  ASSERT_EQ(answers.size(), 3u);
  for (const auto& [name, answer] : answers) EXPECT_EQ(answer, FileNameAnswer::keep()) << name.toStdString();
}

TEST_F(Prompt, DiscardIsOfferedWithControlDOnlyWhenTheCaptureMayGo) {
  ask("may go", true);
  ASSERT_TRUE(prompt.discardButton());
  EXPECT_EQ(prompt.discardButton()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
  prompt.discardButton()->click();
  EXPECT_EQ(answers.back().second, FileNameAnswer::discard());

  ask("stays", false);
  EXPECT_EQ(prompt.discardButton(), nullptr);
  EXPECT_EQ(firstSubview<OBButton>(prompt.panel(), "capture.fileName.discard"), nullptr);
  EXPECT_EQ(FileNamePrompt::message("/home/ada/Pictures/Shots", false),
            QStringLiteral("It's saved in “Shots”. Cancel keeps it in History without saving a file."));
  EXPECT_EQ(FileNamePrompt::message("/home/ada/Pictures/Shots", true),
            QStringLiteral("It's saved in “Shots”. Cancel keeps it in History without saving a file, and Discard "
                           "deletes it."));
  prompt.cancel();
}

TEST_F(Prompt, AnAnswerThatAsksAgainQueuesBehindTheWaiting) {
  prompt.ask("first", "/tmp", true, [this](FileNameAnswer) {
    answers.emplace_back("first", FileNameAnswer::keep());
    ask("asked from the answer");
  });
  ask("second");
  prompt.cancel();
  EXPECT_EQ(shownName(), "second");
  prompt.cancel();
  EXPECT_EQ(shownName(), "asked from the answer");
  prompt.cancel();
}

QImage picture(bool dark) {
  SystemAppearance appearance;
  appearance.dark = dark;
  SystemAppearance::setCurrent(appearance);
  FileNamePrompt& prompt = FileNamePrompt::shared();
  prompt.ask("Pictavo 2026-12-16 at 10.48.40", "/home/ada/Pictures/Pictavo", true, [](FileNameAnswer) {});
  QWidget* panel = prompt.panel();
  EXPECT_EQ(layoutProblems(panel), QStringList()) << (dark ? "dark" : "light");
  QImage image(panel->size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  panel->render(&image);
  prompt.cancel();
  return image;
}

// The build folder: the nearest folder above the test holding CMakeCache.txt.
QString buildFolder() {
  QDir dir(QCoreApplication::applicationDirPath());
  while (!dir.exists(QStringLiteral("CMakeCache.txt")) && dir.cdUp()) {
  }
  return dir.absolutePath();
}

TEST(FileNamePromptPicture, WritesTheLightAndDarkPanels) {
  const QImage light = picture(false);
  const QImage dark = picture(true);
  const int gap = 24;
  const QSize each = light.size() / 2;
  QImage sheet(QSize(each.width() * 2 + 3 * gap, each.height() + 2 * gap) * 2, QImage::Format_ARGB32_Premultiplied);
  sheet.setDevicePixelRatio(2);
  sheet.fill(QColor(128, 132, 140));
  QPainter painter(&sheet);
  painter.drawImage(QPoint(gap, gap), light);
  painter.drawImage(QPoint(2 * gap + each.width(), gap), dark);
  painter.end();
  const QString out = buildFolder() + QStringLiteral("/file-name-prompt.png");
  ASSERT_TRUE(sheet.save(out)) << out.toStdString();
  EXPECT_GT(light.width(), 300);
}

}  // namespace
}  // namespace pictavo
