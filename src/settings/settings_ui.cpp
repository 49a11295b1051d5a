#include "settings/settings_ui.h"

#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "mainui/main_ui.h"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>

namespace pictavo::SettingsUI {
namespace {

QWidget* padded(QWidget* view, QMargins margins) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(margins);
  layout->setSpacing(0);
  layout->addWidget(view);
  return box;
}

}  // namespace

QWidget* group(const QString& title, QWidget* accessory, const QList<QWidget*>& rows,
               const std::optional<QString>& footer) {
  QList<QWidget*> headingViews{MainUI::sectionTitle(title)};
  if (accessory) headingViews << new Spacer << accessory;
  StackView* heading = hStack(headingViews, 8);
  heading->layout()->setContentsMargins(4, 0, 4, 0);
  heading->setObjectName(groupHeaderIdentifier);

  auto* card = new CardView(Theme::surface(), Theme::border(), Theme::cornerRadiusLarge);
  StackView* list = vStack({}, 0, StackView::Alignment::fill);
  pinEdges(list, card);
  for (int i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      auto* separator = new CardView(Theme::border(), std::nullopt, 0);
      separator->setFixedHeight(1);
      list->addArrangedView(separator);
    }
    list->addArrangedView(rows[i]);
  }

  StackView* result = vStack({heading, card}, 8, StackView::Alignment::fill);
  if (footer) result->addArrangedView(padded(makeLabel(*footer, 12, Theme::textTertiary(), 3), QMargins(4, 0, 4, 0)));
  return result;
}

QWidget* row(const QString& title, const std::optional<QString>& detail, const ThemeColor& detailColor,
             QWidget* control, const QString& identifier) {
  QList<QWidget*> texts{makeLabel(title, 13.5, Theme::textPrimary(), 2, false, Theme::FontWeight::medium)};
  if (detail) texts << makeLabel(*detail, 12, detailColor, 0);
  StackView* column = vStack(texts, 2, StackView::Alignment::fill);
  // The texts take the free width, so the control sits at the trailing edge.
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  QList<QWidget*> line{column};
  if (control) line << control;
  StackView* content = hStack(line, 14);
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return wrap(content, 10, 52, identifier);
}

QWidget* switchRow(const QString& title, const QString& identifier, bool isOn, std::function<void(bool)> action) {
  return row(title, std::nullopt, Theme::textTertiary(), switchControl(identifier, title, isOn, std::move(action)));
}

QWidget* wrap(QWidget* view, int inset, int minHeight, const QString& identifier) {
  QWidget* container = padded(view, QMargins(16, inset, 16, inset));
  container->setMinimumHeight(minHeight);
  if (!identifier.isEmpty()) container->setObjectName(identifier);
  return container;
}

SwitchControl* switchControl(const QString& identifier, const QString& label, bool isOn,
                             std::function<void(bool)> action) {
  auto* control = new SwitchControl;
  control->setOn(isOn);
  control->setObjectName(identifier);
  control->setAccessibleName(label);
  QObject::connect(control, &QAbstractButton::clicked, control, [action = std::move(action)](bool on) { action(on); });
  return control;
}

SegmentedControl* segmented(const QStringList& labels, int selected, const QString& identifier, const QString& label,
                            std::function<void(int)> action) {
  auto* control = new SegmentedControl(labels);
  control->setSelectedSegment(selected);
  control->setObjectName(identifier);
  control->setAccessibleName(label);
  control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QPointer<SegmentedControl> weak(control);
  control->onChosen = [weak, action = std::move(action)] {
    if (weak) action(weak->selectedSegment());
  };
  return control;
}

QComboBox* popUp(const QStringList& titles, int selected, const QString& identifier, const QString& label,
                 std::function<void(int)> action) {
  auto* control = new ThemedComboBox;
  control->addItems(titles);
  control->setCurrentIndex(selected);
  control->setObjectName(identifier);
  control->setAccessibleName(label);
  control->setFont(Theme::font(12));
  QObject::connect(control, &QComboBox::activated, control, [action = std::move(action)](int index) { action(index); });
  return control;
}

OBButton* button(const QString& title, OBButton::Style style, const QString& identifier, std::function<void()> action) {
  auto* control = new OBButton(title, style, OBButton::Size::small);
  control->setObjectName(identifier);
  QObject::connect(control, &QAbstractButton::clicked, control, [action = std::move(action)] { action(); });
  return control;
}

void setDimmed(bool dimmed, QWidget* view) {
  for (QWidget* child : allSubviews(view)) {
    if (auto* label = qobject_cast<Label*>(child)) {
      label->setColor(dimmed ? Theme::textSecondary() : Theme::textPrimary());
      return;
    }
  }
}

}  // namespace pictavo::SettingsUI
