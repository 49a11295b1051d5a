#include "foundation/widgets/menus/menu_style.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/themed_palette.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace pictavo::MenuStyle {
namespace {

constexpr const char* dangerProperty = "pictavoMenuDanger";
// The widget whose appearance a menu takes, kept so that each showing takes it anew after a switch to dark.
constexpr const char* sourceProperty = "pictavoMenuSource";
// Set on a menu whose maker forced an appearance on it: that one holds at every showing.
constexpr const char* ownAppearanceProperty = "pictavoMenuOwnAppearance";

// The platform's menu drawing, with the text of a marked item recoloured (the item is found under the row).
class DangerItemStyle final : public QProxyStyle {
 public:
  // An etched disabled item is a bright smear on a dark menu: disabled text is only dimmed.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_EtchDisabledText) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (element != CE_MenuItem || !item || !menu || (item->state & State_Selected) ||
        !isDanger(menu->actionAt(item->rect.center())))
      return QProxyStyle::drawControl(element, option, painter, widget);
    QStyleOptionMenuItem recoloured(*item);
    const QColor danger = Theme::dangerText().resolve(effectiveAppearance(menu));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        recoloured.palette.setColor(group, role, danger);
    QProxyStyle::drawControl(element, &recoloured, painter, widget);
  }
};

DangerItemStyle& sharedStyle() {
  // Kept for the process: menus only borrow a style.
  static DangerItemStyle* style = new DangerItemStyle;
  return *style;
}

}  // namespace

void markDanger(QAction* item) { item->setProperty(dangerProperty, true); }

bool isDanger(const QAction* item) { return item && item->property(dangerProperty).toBool(); }

namespace {

// A popup is a window of its own: as it shows, one its owner did not style takes the owner's appearance.
class OwnerAppearance final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* popup = static_cast<QWidget*>(watched);
    if (auto* menu = qobject_cast<QMenu*>(popup)) {
      const QVariant kept = menu->property(sourceProperty);
      const QWidget* source =
          kept.isValid() ? qobject_cast<const QWidget*>(kept.value<QPointer<QObject>>().data()) : menu->parentWidget();
      apply(menu, source);
    } else if (popup->inherits("QTipLabel")) {
      // Qt's tool tip keeps the platform's pale yellow whatever the appearance.
      popup->setPalette(themedPalette(popup->palette(), effectiveAppearance(popup->parentWidget())));
    } else if (auto* list = qobject_cast<QComboBox*>(popup->parentWidget()); list && popup->isWindow()) {
      // The drop-down list's frame, and the list inside it.
      const Appearance appearance = effectiveAppearance(list);
      forceAppearance(popup, appearance);
      popup->setPalette(themedPalette(popup->palette(), appearance));
      list->view()->setPalette(themedPalette(list->view()->palette(), appearance));
    }
    return false;
  }
};

}  // namespace

void apply(QMenu* menu, const QWidget* source) {
  const bool styledBefore = menu->property(sourceProperty).isValid();
  if (!styledBefore) menu->setProperty(ownAppearanceProperty, forcedAppearance(menu).has_value());
  menu->setProperty(sourceProperty, QVariant::fromValue(QPointer<QObject>(const_cast<QWidget*>(source))));
  // The appearance forced at an earlier showing is not the desktop's any more after a switch.
  if (styledBefore && !menu->property(ownAppearanceProperty).toBool()) forceAppearance(menu, std::nullopt);
  const Appearance appearance = effectiveAppearance(source ? source : menu);
  forceAppearance(menu, appearance);
  menu->setPalette(themedPalette(menu->palette(), appearance));
  menu->setStyle(&sharedStyle());
}

void followOwners() {
  static OwnerAppearance* follower = [] {
    auto* made = new OwnerAppearance(qApp);
    qApp->installEventFilter(made);
    return made;
  }();
  (void)follower;
}

}  // namespace pictavo::MenuStyle
