#include "foundation/widgets/layout/accessibility_audit.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct Case {
  const char* what;
  std::function<void(QPushButton*)> setUp;
  int problems;
};

TEST(AccessibilityAudit, AControlNeedsAHumanName) {
  const std::vector<Case> cases = {
      {"titled", [](QPushButton* b) { b->setText(QStringLiteral("Discard Recording")); }, 0},
      {"named without a title", [](QPushButton* b) { b->setAccessibleName(QStringLiteral("Discard Recording")); }, 0},
      {"identifier only", [](QPushButton* b) { setIdentifier(b, QStringLiteral("recorder.discard")); }, 1},
      {"identifier as its name",
       [](QPushButton* b) {
         b->setObjectName(QStringLiteral("recorder.discard"));
         b->setAccessibleName(QStringLiteral("recorder.discard"));
       },
       1},
      {"untitled", [](QPushButton*) {}, 1},
      {"hidden", [](QPushButton* b) { b->hide(); }, 0},
  };
  for (const Case& c : cases) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton;
    layout->addWidget(button);
    window.show();
    c.setUp(button);
    EXPECT_EQ(accessibilityProblems(&window).size(), c.problems) << c.what << ": "
                                                                 << accessibilityProblems(&window).join(u'\n').toStdString();
  }
}

TEST(AccessibilityAudit, AnIdentifierKeepsTheTitleAsTheSpokenName) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* button = new QPushButton(QStringLiteral("Stop & Edit"));
  setIdentifier(button, QStringLiteral("recorder.finish"));
  auto* field = new QLineEdit;
  setIdentifier(field, QStringLiteral("scroll.overlap.field"));
  field->setAccessibleName(QStringLiteral("Overlap"));
  layout->addWidget(button);
  layout->addWidget(field);
  window.show();
  EXPECT_EQ(button->objectName(), "recorder.finish");
  EXPECT_TRUE(accessibilityProblems(&window).isEmpty()) << accessibilityProblems(&window).join(u'\n').toStdString();
  button->setText(QStringLiteral("Resume"));
  EXPECT_TRUE(accessibilityProblems(&window).isEmpty());
}

}  // namespace
}  // namespace pictavo
