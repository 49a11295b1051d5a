#include "recording/interface/recording_choice_menu.h"

#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/style/overlay_style.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/feedback/progress_pills.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>

#include <algorithm>

namespace pictavo {

RecordingChoiceMenu::RecordingChoiceMenu(const std::optional<QString>& title, std::vector<Row> rows,
                                         const QString& identifier, double minimumWidth, QWidget* parent)
    : OverlayHUDBar(parent), rows_(std::move(rows)) {
  setCornerRadius(10);
  setIdentifier(this, identifier);
  ProgressPills::markCleared(this);
  setAccessibleRole(this, QAccessible::PopupMenu);
  setAccessibleName(title.value_or(QString()));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    auto* button = new OverlayHUDButton(OverlayHUDButton::Kind::iconText,
                                        row.isChecked ? std::optional<QString>(QStringLiteral("checkmark")) : std::nullopt,
                                        row.title, row.title, row.identifier, this);
    button->setLeadingAligned(true);
    button->setMenuItem(row.isChecked);
    // An empty glyph keeps unchecked titles in line with checked ones.
    if (!row.isChecked) button->setGlyph([](QPainter&, const QRectF&, const QColor&) {});
    if (row.showsLevel) button->setLevel(0.0f);
    button->setTag(int(i));
    connect(button, &QAbstractButton::clicked, this, [this, button] { choose(button->tag()); });
    buttons_.push_back(button);
  }
  double width = minimumWidth;
  for (auto* button : buttons_) width = std::max(width, double(button->sizeHint().width()) + 16);
  width = std::min(width, maximumWidth);

  // Rows stack from the bottom: footers lowest, a 9-point gap with the divider above them.
  double y = 4;
  std::vector<double> bottoms(rows_.size());
  for (std::size_t i = rows_.size(); i-- > 0;) {
    bottoms[i] = y;
    y += 30;
    if (rows_[i].isFooter) {
      dividerY_ = y + 4;
      y += 9;
    }
  }
  double height = y + 4;
  std::optional<double> titleBottom;
  if (title) {
    titleBottom = y;
    height = y + 24 + 4;
  }
  resize(int(width), int(height));
  for (std::size_t i = 0; i < rows_.size(); ++i)
    buttons_[i]->setGeometry(4, int(height - bottoms[i] - 30), int(width - 8), 30);
  if (dividerY_) dividerY_ = height - *dividerY_;
  if (title) {
    auto* label = makeLabel(*title, 11, Theme::hudTextSecondary(), 1, false, Theme::FontWeight::semibold);
    label->setParent(this);
    label->setGeometry(14, int(height - (*titleBottom + 4) - 16), int(width - 28), 16);
  }
}

void RecordingChoiceMenu::setLevel(float level) {
  level_ = level;
  for (std::size_t i = 0; i < rows_.size() && i < buttons_.size(); ++i)
    if (rows_[i].showsLevel) buttons_[i]->setLevel(level);
}

void RecordingChoiceMenu::choose(int index) {
  if (index < 0 || std::size_t(index) >= rows_.size()) return;
  if (const auto handler = rows_[std::size_t(index)].handler) handler();
}

void RecordingChoiceMenu::paintEvent(QPaintEvent* event) {
  OverlayHUDBar::paintEvent(event);
  if (!dividerY_) return;
  QPainter painter(this);
  // The line lies half a point under the footer's top edge.
  painter.fillRect(QRectF(10, *dividerY_ + 3.5, width() - 20, 1), OverlayStyle::divider());
}

}  // namespace pictavo
