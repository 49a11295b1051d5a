#include "capture/delivery/quickpanel/quick_delete_question.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pictavo {

QuickDeleteQuestion::QuickDeleteQuestion(const QString& question, QWidget* parent)
    : QWidget(parent),
      label_(makeLabel(question, 13, Theme::hudText(), 1, false, Theme::FontWeight::semibold)),
      deleteButton_(new OBButton(L10n::localized(QStringLiteral("Delete")), OBButton::Style::dangerFilled,
                                 OBButton::Size::small)),
      cancelButton_(new OBButton(L10n::localized(QStringLiteral("Cancel")), OBButton::Style::hud, OBButton::Size::small)) {
  setObjectName(QStringLiteral("quick.deleteQuestion"));
  setAccessibleName(question);
  forceAppearance(this, Appearance{.dark = true});
  label_->setParent(this);
  deleteButton_->setParent(this);
  cancelButton_->setParent(this);
  deleteButton_->setShortcutHint(QStringLiteral("↩"));
  cancelButton_->setShortcutHint(QStringLiteral("esc"));
  deleteButton_->setObjectName(QStringLiteral("quick.deleteQuestion.delete"));
  cancelButton_->setObjectName(QStringLiteral("quick.deleteQuestion.cancel"));
}

void QuickDeleteQuestion::arrange(bool vertical, double cornerRadius) {
  vertical_ = vertical;
  radius_ = cornerRadius;
  resizeEvent(nullptr);
  update();
}

void QuickDeleteQuestion::resizeEvent(QResizeEvent*) {
  const QSize cancel = cancelButton_->sizeHint();
  const QSize remove = deleteButton_->sizeHint();
  const int buttonsWidth = cancel.width() + 8 + remove.width();
  const int buttonsHeight = std::max(cancel.height(), remove.height());
  const int spacing = vertical_ ? 12 : 10;
  const int room = width() - 24;
  const QSize text = label_->sizeHint();
  int labelWidth = vertical_ ? std::min(text.width(), room) : std::min(text.width(), room - buttonsWidth - spacing);
  labelWidth = std::max(labelWidth, 0);
  int x = 0, y = 0;
  if (vertical_) {
    const int total = text.height() + spacing + buttonsHeight;
    y = (height() - total) / 2;
    label_->setGeometry((width() - labelWidth) / 2, y, labelWidth, text.height());
    x = (width() - buttonsWidth) / 2;
    y += text.height() + spacing;
  } else {
    const int total = labelWidth + spacing + buttonsWidth;
    x = std::max(12, (width() - total) / 2);
    label_->setGeometry(x, (height() - text.height()) / 2, labelWidth, text.height());
    x += labelWidth + spacing;
    y = (height() - buttonsHeight) / 2;
  }
  cancelButton_->setGeometry(x, y, cancel.width(), buttonsHeight);
  deleteButton_->setGeometry(x + cancel.width() + 8, y, remove.width(), buttonsHeight);
}

void QuickDeleteQuestion::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.fillPath(path, Theme::translucent(0x161616, 0.92).resolve(Appearance{.dark = true}));
}

// A click on the question's background never reaches the card beneath.
void QuickDeleteQuestion::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace pictavo
