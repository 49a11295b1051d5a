#pragma once

#include <QLineEdit>

namespace pictavo {

// The recording's name in the editor's header: scrolls while it is typed in, and a name too long for the field is
// shown cut in the middle otherwise.
class VideoTitleField : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;
  // What the field shows while it is not being edited.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
