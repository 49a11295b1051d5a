#include "editor/window/panes/resize_fields.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {
namespace {

struct Form {
  std::unique_ptr<ResizeFields> fields;
  std::unique_ptr<QWidget> view;
  int changes = 0;
  Form(double width, double height, double scale = 1) : fields(std::make_unique<ResizeFields>(width, height, scale)) {
    view.reset(fields->view());
    fields->onChange = [this] { ++changes; };
  }
  ~Form() {
    view.reset();
  }
  void type(QLineEdit* field, const QString& text) {
    field->setText(text);
    fields->fieldEdited(field);
  }
  QSizeF size() const { return fields->choice().size; }
};

TEST(ResizeFields, EditsKeepTheOtherFieldsInStep) {
  struct Case {
    const char* name;
    QSizeF original;
    bool keep;
    const char* field;
    QString typed;
    QSizeF size;
    QString percent;
  };
  const Case cases[] = {
      {"half, halves round up", {1001, 601}, true, "percent", "50", {501, 301}, ""},
      {"comma decimal", {1000, 800}, true, "percent", "12,5", {125, 100}, ""},
      {"width with proportions", {300, 200}, true, "width", "100", {100, 67}, "33.3"},
      {"height with proportions", {300, 200}, true, "height", "50", {75, 50}, "25"},
      {"width alone", {300, 200}, false, "width", "100", {100, 200}, QString()},
      {"tiny percent stays a pixel", {300, 200}, true, "percent", "0.01", {1, 1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form form(c.original.width(), c.original.height());
    if (!c.keep) form.fields->keepBox()->setChecked(false);
    const QString which = QString::fromLatin1(c.field);
    QLineEdit* field = which == "percent" ? form.fields->percentField()
                       : which == "width" ? form.fields->widthField()
                                          : form.fields->heightField();
    form.type(field, c.typed);
    EXPECT_EQ(form.size(), c.size);
    EXPECT_EQ(form.fields->widthField()->text(), QString::number(c.size.width()));
    EXPECT_EQ(form.fields->heightField()->text(), QString::number(c.size.height()));
    if (field != form.fields->percentField()) EXPECT_EQ(form.fields->percentField()->text(), c.percent);
    else EXPECT_EQ(field->text(), c.typed) << "the field typed in is left alone";
  }
}

TEST(ResizeFields, TextThatIsNotASizeIsIgnored) {
  Form form(300, 200);
  for (const char* bad : {"", "abc", "0", "-5", "1.5", "12px", "inf"}) {
    form.type(form.fields->widthField(), QString::fromLatin1(bad));
    form.type(form.fields->percentField(), QString::fromLatin1(bad) == "1.5" ? QStringLiteral("-1") : QString::fromLatin1(bad));
  }
  EXPECT_EQ(form.size(), QSizeF(300, 200));
  EXPECT_EQ(form.changes, 0);
}

TEST(ResizeFields, TurningProportionsBackOnSnapsTheHeight) {
  Form form(300, 200);
  form.fields->keepBox()->setChecked(false);
  form.type(form.fields->widthField(), QStringLiteral("150"));
  EXPECT_EQ(form.size(), QSizeF(150, 200));
  form.fields->keepBox()->setChecked(true);
  EXPECT_EQ(form.size(), QSizeF(150, 100));
  EXPECT_EQ(form.fields->percentField()->text(), QStringLiteral("50"));
}

TEST(ResizeFields, LimitsOfAnAcceptableSize) {
  struct Case {
    double scale;
    QSizeF size;
    bool acceptable;
  };
  const Case cases[] = {
      {1, {300, 200}, false},  // unchanged
      {1, {2, 2}, true},       {1, {1, 2}, false},
      {2, {4, 4}, true},       {2, {3, 4}, false},
      {1, {60000, 10}, true},  {1, {60001, 10}, false},
      {1, {10000, 10000}, true}, {1, {10000, 10001}, false},
  };
  for (const Case& c : cases) {
    ResizeChoice choice{QSizeF(300, 200), std::max(2.0, std::ceil(2 * c.scale)), c.size, true};
    EXPECT_EQ(choice.isAcceptable(), c.acceptable) << c.size.width() << "×" << c.size.height() << " at " << c.scale;
  }
  EXPECT_EQ(ResizeFields(300, 200, 2).choice().minimumSide, 4);
  EXPECT_EQ(ResizeFields(300, 200, 1).choice().minimumSide, 2);
}

}  // namespace
}  // namespace pictavo
