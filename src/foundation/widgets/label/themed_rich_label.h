#pragma once

#include "foundation/theme/theme_color.h"

#include <QLabel>

#include <functional>
#include <optional>

namespace pictavo {

// A rich-text label whose markup carries theme colours. Markup fixes colours when it is written, so the label
// writes it again whenever the appearance it draws in is not the one it was written for.
class ThemedRichLabel final : public QLabel {
 public:
  using Markup = std::function<QString(Appearance)>;

  explicit ThemedRichLabel(QWidget* parent = nullptr);

  void setHtml(Markup markup);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void write(Appearance appearance);

  Markup markup_;
  std::optional<Appearance> written_;
};

}  // namespace pictavo
