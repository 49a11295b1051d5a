#include "recognition/window/ocr_block_row.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <cmath>

namespace pictavo {
namespace {
constexpr int cardLeading = 20;
constexpr int cardWidth = 340;
constexpr int insetTop = 8, insetLeft = 10, insetRight = 8;
constexpr int buttonSide = 24;
}  // namespace

OCRBlockRow::OCRBlockRow(std::function<void(int)> copyBlock, QWidget* parent)
    : QWidget(parent),
      card_(new CardView(std::nullopt, Theme::separator(), 8, this)),
      label_(makeLabel(QString(), 13, Theme::textPrimary(), 0, true)),
      copyButton_(new SymbolButton(QStringLiteral("doc.on.doc"), L10n::localized(QStringLiteral("Copy this block")),
                                   SymbolButton::Style::toolbar, buttonSide)),
      copiedLabel_(makeLabel(L10n::localized(QStringLiteral("Copied")), 12, Theme::accentText(), 1, false,
                             Theme::FontWeight::semibold)) {
  setObjectName(identifier);
  label_->setParent(card_);
  copyButton_->setParent(card_);
  copyButton_->setPointSize(12);
  copiedLabel_->setParent(card_);
  copiedLabel_->hide();
  QObject::connect(copyButton_, &SymbolButton::clicked, this, [this, copyBlock = std::move(copyBlock)] {
    if (copyBlock) copyBlock(index_);
  });
}

void OCRBlockRow::configure(int index, const QString& text, LabelWidths widths, bool last) {
  index_ = index;
  widths_ = widths;
  copyButton_->setObjectName(QStringLiteral("ocr.copyBlock.%1").arg(index));
  label_->setText(text);
  cardBottom_ = last ? 0 : -6;
  layoutCard();
}

void OCRBlockRow::apply(bool selected, bool copied) {
  card_->setFillColor(selected ? std::optional<ThemeColor>(Theme::accentSoft()) : std::nullopt);
  card_->setBorderColor(selected ? Theme::accentAdaptive() : Theme::separator());
  label_->setFont(Theme::font(13, selected ? Theme::FontWeight::semibold : Theme::FontWeight::regular));
  labelWidth_ = int(copied ? widths_.copied : widths_.normal);
  label_->setPreferredMaxLayoutWidth(labelWidth_);
  copiedLabel_->setVisible(copied);
  // Focus on the button survives the mark: hiding it would throw keyboard focus away.
  copyButton_->setVisible(!copied || copyButton_->hasFocus());
  layoutCard();
  card_->update();
}

void OCRBlockRow::resizeEvent(QResizeEvent*) { layoutCard(); }

void OCRBlockRow::layoutCard() {
  const int cardHeight = std::max(0, height() + cardBottom_);
  card_->setGeometry(cardLeading, 0, cardWidth, cardHeight);
  label_->setGeometry(insetLeft, insetTop, labelWidth_, std::max(0, cardHeight - 2 * insetTop));
  int right = cardWidth - insetRight;
  if (copyButton_->isVisibleTo(card_)) {
    right -= buttonSide;
    copyButton_->setGeometry(right, insetTop, buttonSide, buttonSide);
    right -= 10;
  }
  const QSize mark = copiedLabel_->sizeHint();
  copiedLabel_->setGeometry(right - mark.width(), insetTop + (buttonSide - mark.height()) / 2, mark.width(), mark.height());
}

}  // namespace pictavo
