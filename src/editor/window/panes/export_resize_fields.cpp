#include "editor/window/panes/export_resize_fields.h"

#include "editor/window/editor_text.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/themed_check_box.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace pictavo {

ResizeFields::ResizeFields(double pixelWidth, double pixelHeight, double pixelScale) {
  const QSizeF original(pixelWidth, pixelHeight);
  choice_ = {original, ResizeChoice::minimumSideFor(pixelScale), original, true};

  view_ = new QWidget;
  setParent(view_);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  auto row = [&](int index, const char* title, const char* unit, const char* identifier) {
    auto* field = new QLineEdit;
    field->setFont(Theme::monoFont(12));
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(90);
    field->setAccessibleName(editorText(title));
    field->setObjectName(QString::fromLatin1(identifier));
    grid->addWidget(makeLabel(editorText(title), 12), index, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(field, index, 1);
    grid->addWidget(makeLabel(editorText(unit), 12), index, 2);
    connect(field, &QLineEdit::textEdited, this, [this, field] { edited(field); });
    return field;
  };
  percentField_ = row(0, "Percentage", "%", "editor.resize.percent");
  widthField_ = row(1, "Width", "px", "editor.resize.width");
  heightField_ = row(2, "Height", "px", "editor.resize.height");
  keepBox_ = new ThemedCheckBox(editorText("Keep Proportions"));
  setIdentifier(keepBox_, QStringLiteral("editor.resize.keep"));
  keepBox_->setChecked(true);
  connect(keepBox_, &QCheckBox::toggled, this, [this] { keepChanged(); });

  auto* stack = new QVBoxLayout(view_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);
  stack->addLayout(grid);
  stack->addWidget(keepBox_, 0, Qt::AlignLeft);
  view_->adjustSize();
  fill(nullptr);
}

void ResizeFields::edited(QLineEdit* field) {
  const QString text = field->text();
  const bool taken = field == percentField_ ? choice_.setPercent(text)
                     : field == widthField_ ? choice_.setWidth(text)
                                            : choice_.setHeight(text);
  if (!taken) return;
  fill(field);
  if (onChange) onChange();
}

void ResizeFields::keepChanged() {
  choice_.setKeepsProportions(keepBox_->isChecked());
  fill(nullptr);
  if (onChange) onChange();
}

void ResizeFields::fill(const QLineEdit* except) {
  if (except != percentField_) percentField_->setText(choice_.percentText());
  if (except != widthField_) widthField_->setText(QString::number(std::llround(choice_.size.width())));
  if (except != heightField_) heightField_->setText(QString::number(std::llround(choice_.size.height())));
}

}  // namespace pictavo
