#pragma once

#include <QWidget>

#include <functional>

namespace pictavo {

class CardView;
class Label;
class SymbolButton;

// One text block in the results list: a card with the block's text and a copy button that gives way to a
// "Copied" mark.
class OCRBlockRow : public QWidget {
  Q_OBJECT

 public:
  struct LabelWidths {
    double normal = 200;
    double copied = 200;
  };
  static inline const QString identifier = QStringLiteral("ocr.blockRow");

  // `copyBlock` hears the copy button with the row's block index.
  explicit OCRBlockRow(std::function<void(int)> copyBlock, QWidget* parent = nullptr);

  // Shows block `index` with `text`; the last block's card reaches the row's bottom.
  void configure(int index, const QString& text, LabelWidths widths, bool last);
  void apply(bool selected, bool copied);

  int index() const { return index_; }
  Label* label() const { return label_; }
  SymbolButton* copyButton() const { return copyButton_; }
  Label* copiedLabel() const { return copiedLabel_; }
  CardView* card() const { return card_; }
  int labelWidth() const { return labelWidth_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCard();

  int index_ = 0;
  CardView* card_;
  Label* label_;
  SymbolButton* copyButton_;
  Label* copiedLabel_;
  int labelWidth_ = 200;
  int cardBottom_ = -6;
  LabelWidths widths_;
};

}  // namespace pictavo
