#include "foundation/widgets/buttons/segmented_control.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPixmap>
#include <QToolButton>

namespace pictavo {

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent) : QWidget(parent) {
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  int index = 0;
  for (const QString& title : titles) {
    auto* button = new QToolButton;
    button->setText(title);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setFont(Theme::font(12));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group_->addButton(button, index++);
    buttons_.push_back(button);
    row->addWidget(button, 1);
  }
  restyle(Appearance::current());
  connect(group_, &QButtonGroup::idClicked, this, [this](int) {
    if (onChosen) onChosen();
  });
}

void SegmentedControl::restyle(const Appearance& appearance) {
  // The platform style ignores the app's light or dark look; these follow it.
  styledFor_ = appearance;
  const auto css = [&](const ThemeColor& color) { return color.resolve(appearance).name(QColor::HexArgb); };
  setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                               " padding: 2px 6px; }"
                               "QToolButton:checked { background: %4; color: %5; border-color: %6; }")
                    .arg(css(Theme::fillSecondary()), css(Theme::textPrimary()), css(Theme::separator()),
                         css(Theme::accentSoft()), css(Theme::accentText()), css(Theme::accent())));
}

void SegmentedControl::paintEvent(QPaintEvent* event) {
  // Resolved again as drawn (the segments draw after this), so a change of appearance reaches a control shown.
  if (const Appearance appearance = effectiveAppearance(this); appearance != styledFor_) restyle(appearance);
  QWidget::paintEvent(event);
}

int SegmentedControl::selectedSegment() const { return group_->checkedId(); }

void SegmentedControl::setSelectedSegment(int index) {
  if (index < 0 || index >= count()) {
    // An exclusive group keeps one button checked; let go of it for a moment.
    group_->setExclusive(false);
    for (QToolButton* button : buttons_) button->setChecked(false);
    group_->setExclusive(true);
    return;
  }
  buttons_[std::size_t(index)]->setChecked(true);
}

void SegmentedControl::setSegmentTitle(int index, const QString& title) { segment(index)->setText(title); }

void SegmentedControl::setSegmentToolTip(int index, const QString& tip) {
  QToolButton* button = segment(index);
  button->setToolTip(tip);
  button->setAccessibleDescription(tip);
  nameFromToolTip(button);
}

void SegmentedControl::setSegmentIcon(int index, const QImage& icon) {
  QToolButton* button = segment(index);
  button->setIcon(QIcon(QPixmap::fromImage(icon)));
  button->setIconSize(icon.deviceIndependentSize().toSize());
  nameFromToolTip(button);
}

void SegmentedControl::nameFromToolTip(QToolButton* button) {
  // A picture without a title is read by its tool tip, whichever of the two came first.
  if (button->text().isEmpty() && !button->icon().isNull()) button->setAccessibleName(button->toolTip());
}

}  // namespace pictavo
