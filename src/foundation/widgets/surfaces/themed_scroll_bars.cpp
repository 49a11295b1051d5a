#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

namespace pictavo {

namespace {

// Resolved as the bar is drawn: the palette changes only when the appearance did.
void followAppearanceInBar(QScrollBar* bar) {
  const Appearance appearance = effectiveAppearance(bar);
  // The platform style draws both the track and the handle from the button colour, the handle a little darker
  // than the track: in the dark a lighter button keeps the handle apart from the track.
  const QColor button = (appearance.dark ? Theme::separatorStrong() : Theme::fillSecondary()).resolve(appearance);
  QPalette colors = bar->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colors.setColor(group, QPalette::Button, button);
    colors.setColor(group, QPalette::Window, Theme::windowBackground().resolve(appearance));
    colors.setColor(group, QPalette::Base, Theme::sunkenBackground().resolve(appearance));
    colors.setColor(group, QPalette::WindowText, Theme::textSecondary().resolve(appearance));
    colors.setColor(group, QPalette::ButtonText, Theme::textSecondary().resolve(appearance));
  }
  if (colors != bar->palette()) bar->setPalette(colors);
}

class ScrollBarTheming final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      if (auto* bar = qobject_cast<QScrollBar*>(watched)) followAppearanceInBar(bar);
    }
    return false;
  }
};

}  // namespace

void useThemedScrollBars(QAbstractScrollArea* area) {
  static auto* theming = new ScrollBarTheming;
  area->verticalScrollBar()->installEventFilter(theming);
  area->horizontalScrollBar()->installEventFilter(theming);
  // The square where both bars meet.
  area->setCornerWidget(new CardView(Theme::sunkenBackground(), std::nullopt, 0));
}

}  // namespace pictavo
