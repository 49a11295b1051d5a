#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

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

// The platform style's vertical bar, drawn band by band into a picture a few dozen rows high and copied onto the
// bar. Qt's raster engine splits a translucent or gradient fill of more than about ninety device rows across Qt's
// global thread pool and the painting thread sleeps until that pool's threads get a core: on a busy machine a
// tall bar so cost a scrolled frame several milliseconds. The style clips some of its parts itself, so the bands
// are pictures of their own rather than clips of one painting.
class BandedScrollBarStyle final : public QProxyStyle {
 public:
  // Fewer rows than the engine starts splitting a fill at.
  static constexpr int bandRows = 64;

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Only where a logical pixel is a device pixel: a band drawn apart and copied at another scale is not the
    // platform's bar to the pixel.
    const QTransform toDevice = painter->deviceTransform();
    if (control != CC_ScrollBar || !bar || bar->orientation != Qt::Vertical || toDevice.type() > QTransform::TxTranslate ||
        !whole(toDevice.dx()) || !whole(toDevice.dy()) || option->rect.height() < bandRows)
      return QProxyStyle::drawComplexControl(control, option, painter, widget);
    const QRect area = option->rect;
    QImage piece(area.width(), bandRows, QImage::Format_ARGB32_Premultiplied);
    for (int from = 0; from < area.height(); from += bandRows) {
      piece.fill(Qt::transparent);
      {
        QPainter drawn(&piece);
        drawn.translate(-area.left(), -area.top() - from);
        QProxyStyle::drawComplexControl(control, option, &drawn, widget);
      }
      painter->drawImage(QPoint(area.left(), area.top() + from), piece);
    }
  }

 private:
  static bool whole(qreal value) { return std::abs(value - std::round(value)) < 1e-6; }
};

}  // namespace

QStyle& bandedScrollBarStyle() {
  // Kept for the process: bars only borrow a style.
  static auto* style = new BandedScrollBarStyle;
  return *style;
}

void useThemedScrollBars(QAbstractScrollArea* area) {
  static auto* theming = new ScrollBarTheming;
  for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
    bar->installEventFilter(theming);
    bar->setStyle(&bandedScrollBarStyle());
  }
  // The square where both bars meet.
  area->setCornerWidget(new CardView(Theme::sunkenBackground(), std::nullopt, 0));
}

}  // namespace pictavo
