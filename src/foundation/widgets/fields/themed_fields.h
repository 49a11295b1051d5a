#pragma once

#include "foundation/theme/theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace pictavo {

// Text fields in the theme's colours for the appearance they are drawn in (the one forced on an ancestor, else
// the desktop's): their fill, text, placeholder and selection follow a change of appearance, which the platform
// style's palette does not.
class ThemedLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;
  // The field's fill; transparent for a field drawn inside a box of its own.
  void setFill(const ThemeColor& fill);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeColor fill_ = Theme::surface();
};

class ThemedPlainTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ThemedPlainTextEdit(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A pop-up button whose face and list take the appearance they are drawn in.
class ThemedComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A number field or stepper whose field and arrows take the appearance they are drawn in.
class ThemedSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  using QSpinBox::QSpinBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
