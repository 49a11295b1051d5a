#include "capture/overlay/views/overlay_delay_menu.h"

#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/style/rec_surface_style.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/layout/view_tree.h"

namespace pictavo {

namespace {
QString delayRowTitle(int seconds) {
  return seconds == 0 ? L10n::localized(QStringLiteral("No Delay"))
                      : L10n::localized(QStringLiteral("%d Seconds"), {seconds});
}
}  // namespace

OverlayDelayMenu::OverlayDelayMenu(int selected, QWidget* parent) : OverlayHUDBar(parent) {
  applyFloatingStyle(RecSurfaceStyle::raisedBackground(), 14);
  setIdentifier(this, QStringLiteral("overlay.delayMenu"));
  const int rows = int(choices.size());
  for (int i = 0; i < rows; ++i) {
    const int seconds = choices[std::size_t(i)];
    const QString title = delayRowTitle(seconds);
    auto* row = new OverlayHUDButton(OverlayHUDButton::Kind::iconText,
                                     seconds == selected ? std::optional<QString>(QStringLiteral("checkmark")) : std::nullopt,
                                     title, title, QStringLiteral("overlay.delay.%1").arg(seconds), this);
    row->setTag(seconds);
    row->setAnimatesStates(true);
    row->setFillRadius(10);
    row->setGeometry(4, 4 + 32 * i, 132, 30);
    connect(row, &QAbstractButton::clicked, this, [this, row] {
      if (onSelect) onSelect(row->tag());
    });
  }
  setFixedSize(140, 4 + 32 * (rows - 1) + 32 + 2);
}

}  // namespace pictavo
