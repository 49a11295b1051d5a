#include "editor/window/panes/export_resize_choice.h"
#include "editor/window/panes/export_resize_alerts.h"
#include "editor/window/panes/export_resize_fields.h"
#include "editor/window/panes/pane_alert.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>

#include <memory>

namespace pictavo {
namespace {

// Types as a user would, one key at a time.
void typeInto(QLineEdit* field, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
  }
}

ResizeChoice choiceOf(QSizeF original, double pixelScale = 1) {
  return {original, ResizeChoice::minimumSideFor(pixelScale), original, true};
}

TEST(ResizeChoice, PercentRoundsHalvesAwayFromZeroAndReadsACommaAsAPoint) {
  struct Case {
    const char* text;
    QSizeF expected;
  };
  const Case cases[] = {
      {"50", {501, 301}},        // 500.5 and 300.5 round up
      {"12,5", {125, 75}},       // 125.125, 75.125
      {" 12.5 ", {125, 75}},
      {"0.01", {1, 1}},          // never below one pixel
  };
  for (const Case& c : cases) {
    ResizeChoice choice = choiceOf({1001, 601});
    ASSERT_TRUE(choice.setPercent(QString::fromUtf8(c.text))) << c.text;
    EXPECT_EQ(choice.size, c.expected) << c.text;
  }
}

TEST(ResizeChoice, TextThatDoesNotReadIsIgnored) {
  const char* percents[] = {"", "abc", "0", "-5", "12.5%", "1e999", "nan", "12 5"};
  for (const char* text : percents) {
    ResizeChoice choice = choiceOf({300, 200});
    EXPECT_FALSE(choice.setPercent(QString::fromUtf8(text))) << text;
    EXPECT_EQ(choice.size, QSizeF(300, 200)) << text;
  }
  const char* sides[] = {"", "0", "-100", "10.5", "1e3", "++5", "12px", "99999999999999999999999"};
  for (const char* text : sides) {
    ResizeChoice choice = choiceOf({300, 200});
    EXPECT_FALSE(choice.setWidth(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(choice.setHeight(QString::fromUtf8(text))) << text;
    EXPECT_EQ(choice.size, QSizeF(300, 200)) << text;
  }
  ResizeChoice signedWidth = choiceOf({300, 200});
  EXPECT_TRUE(signedWidth.setWidth(QStringLiteral("+150")));
  EXPECT_EQ(signedWidth.size, QSizeF(150, 100));
}

TEST(ResizeChoice, ProportionsFollowTheOriginalAspect) {
  ResizeChoice choice = choiceOf({300, 200});
  ASSERT_TRUE(choice.setWidth(QStringLiteral("100")));
  EXPECT_EQ(choice.size, QSizeF(100, 67));
  EXPECT_EQ(choice.percentText(), QStringLiteral("33.3"));
  ASSERT_TRUE(choice.setHeight(QStringLiteral("50")));
  EXPECT_EQ(choice.size, QSizeF(75, 50));

  choice.setKeepsProportions(false);
  choice.size = QSizeF(75, 50);
  ASSERT_TRUE(choice.setWidth(QStringLiteral("100")));
  EXPECT_EQ(choice.size, QSizeF(100, 50));
  ASSERT_TRUE(choice.setHeight(QStringLiteral("200")));
  EXPECT_EQ(choice.size, QSizeF(100, 200));
  EXPECT_EQ(choice.percentText(), QString());

  // Turning them back on snaps the height to the original's aspect at the current width.
  choice.setKeepsProportions(true);
  EXPECT_EQ(choice.size, QSizeF(100, 67));
}

TEST(ResizeChoice, AcceptableSizes) {
  struct Case {
    double pixelScale;
    QSizeF size;
    bool acceptable;
  };
  const Case cases[] = {
      {1, {1000, 800}, false},          // unchanged
      {1, {2, 2}, true},
      {1, {1, 800}, false},
      {2, {4, 4}, true},                // smallest side at scale 2
      {2, {3, 800}, false},
      {1.5, {3, 3}, true},
      {1, {60000, 1000}, true},
      {1, {60001, 1000}, false},
      {1, {1000, 60001}, false},
      {1, {10000, 10000}, true},        // exactly the pixel limit
      {1, {10001, 10000}, false},       // 100,010,000 pixels
      {1, {50000, 2001}, false},        // 100,050,000 pixels
  };
  for (const Case& c : cases) {
    ResizeChoice choice = choiceOf({1000, 800}, c.pixelScale);
    choice.size = c.size;
    EXPECT_EQ(choice.isAcceptable(), c.acceptable) << c.size.width() << "×" << c.size.height() << " @" << c.pixelScale;
  }
}

TEST(ExportScale, CustomWidthSetsTheScaleAgainstTheWidthAtFullSize) {
  struct Case {
    const char* text;
    double exportWidth;
    double scale;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"640", 1280, 1, 0.5},
      {"1000", 1280, 1, 0.78125},
      {" 640 ", 640, 0.5, 0.5},       // the base is the width at 100 %
      {"3840", 1280, 1, 3.0},          // the canvas limits it to 2
      {"0.5", 1280, 1, std::nullopt},
      {"wide", 1280, 1, std::nullopt},
      {"640,5", 1280, 1, std::nullopt}, // no comma here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportScale::customScale(QString::fromUtf8(c.text), c.exportWidth, c.scale), c.expected) << c.text;
  }
}

TEST(ExportScale, AScaleOfItsOwnIsListedFirst) {
  EXPECT_EQ(ExportScale::choices(1), (std::vector<double>{1, 0.75, 0.5, 0.25}));
  EXPECT_EQ(ExportScale::choices(0.5002), (std::vector<double>{1, 0.75, 0.5, 0.25}));
  const std::vector<double> custom = ExportScale::choices(0.78125);
  ASSERT_EQ(custom.size(), 5u);
  EXPECT_EQ(ExportScale::title(custom.front()), QStringLiteral("78%"));
  EXPECT_EQ(ExportScale::title(0.333), QStringLiteral("33%"));
  EXPECT_EQ(ExportScale::title(2), QStringLiteral("200%"));
}

TEST(ResizeFields, TypingRewritesTheOtherFieldsAndReportsOnlyTakenEdits) {
  // The fields belong to their view, as in the alert that shows them.
  auto* made = new ResizeFields(300, 200, 1);
  const std::unique_ptr<QWidget> view(made->view());
  ResizeFields& fields = *made;
  int changes = 0;
  fields.onChange = [&] { ++changes; };
  EXPECT_EQ(fields.percentField()->text(), QStringLiteral("100"));

  fields.widthField()->selectAll();
  typeInto(fields.widthField(), QStringLiteral("100"));
  EXPECT_EQ(fields.heightField()->text(), QStringLiteral("67"));
  EXPECT_EQ(fields.percentField()->text(), QStringLiteral("33.3"));
  EXPECT_EQ(fields.widthField()->text(), QStringLiteral("100"));
  EXPECT_EQ(changes, 3);  // "1", "10", "100"

  typeInto(fields.widthField(), QStringLiteral("x"));
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(fields.choice().size, QSizeF(100, 67));
  EXPECT_EQ(fields.heightField()->text(), QStringLiteral("67"));

  fields.keepBox()->setChecked(false);
  fields.heightField()->selectAll();
  typeInto(fields.heightField(), QStringLiteral("200"));
  EXPECT_EQ(fields.percentField()->text(), QString());
  fields.keepBox()->setChecked(true);
  EXPECT_EQ(fields.heightField()->text(), QStringLiteral("67"));
  EXPECT_EQ(fields.percentField()->text(), QStringLiteral("33.3"));
}

TEST(ResizeAlerts, ResizeIsOfferedOnlyForAnAcceptableSize) {
  std::optional<QSizeF> resized;
  PaneAlert* alert = ExportResizeAlerts::askResize(nullptr, {1001, 601}, 1, [&](QSizeF size) { resized = size; });
  QAbstractButton* confirm = alert->button(0);
  EXPECT_FALSE(confirm->isEnabled());  // the size as it is
  auto* percent = alert->findChild<QLineEdit*>(QStringLiteral("editor.resize.percent"));
  percent->selectAll();
  typeInto(percent, QStringLiteral("50"));
  EXPECT_TRUE(confirm->isEnabled());
  confirm->click();
  EXPECT_EQ(resized, QSizeF(501, 301));
}

TEST(ResizeAlerts, ACustomWidthSetsTheScaleAndCancelChangesNothing) {
  struct Case {
    const char* typed;
    int button;
    std::optional<double> scale;
  };
  const Case cases[] = {{"640", 0, 0.5}, {"1000", 0, 0.78125}, {"640", 1, std::nullopt}, {"wide", 0, std::nullopt}};
  for (const Case& c : cases) {
    std::optional<double> scale;
    PaneAlert* alert = ExportResizeAlerts::askCustomWidth(nullptr, 1280, 1, [&](double chosen) { scale = chosen; });
    auto* field = alert->findChild<QLineEdit*>(QStringLiteral("editor.crop.customWidth"));
    EXPECT_EQ(field->text(), QStringLiteral("1280"));
    field->setText(QString::fromUtf8(c.typed));
    alert->button(c.button)->click();
    EXPECT_EQ(scale, c.scale) << c.typed;
  }
}

}  // namespace
}  // namespace pictavo
