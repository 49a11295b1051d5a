#pragma once

#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QWidget>

#include <optional>

namespace pictavo {

// Shows one symbol, tinted, centred in its bounds; without a symbol it shows nothing.
class SymbolView : public QWidget {
  Q_OBJECT

 public:
  explicit SymbolView(QWidget* parent = nullptr);

  const std::optional<SymbolImage>& symbol() const { return symbol_; }
  void setSymbol(std::optional<SymbolImage> symbol);
  const ThemeColor& tint() const { return tint_; }
  void setTint(const ThemeColor& tint);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<SymbolImage> symbol_;
  ThemeColor tint_ = Theme::textPrimary();
};

}  // namespace pictavo
