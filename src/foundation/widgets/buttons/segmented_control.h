#pragma once

#include "foundation/theme/theme_color.h"

#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QToolButton;

namespace pictavo {

// A select-one segmented control: exclusive tool buttons of equal width, in the theme's colours. Index -1 is
// "nothing selected".
class SegmentedControl final : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

  int count() const { return int(buttons_.size()); }
  int selectedSegment() const;
  // Quietly: onChosen runs only for the user's clicks.
  void setSelectedSegment(int index);
  QToolButton* segment(int index) const { return buttons_.at(std::size_t(index)); }
  void setSegmentTitle(int index, const QString& title);
  // The tip is also the segment's description for a screen reader, and the name of a segment shown as a picture.
  void setSegmentToolTip(int index, const QString& tip);
  void setSegmentIcon(int index, const QImage& icon);

  std::function<void()> onChosen;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void restyle(const Appearance& appearance);
  static void nameFromToolTip(QToolButton* button);

  Appearance styledFor_;
  QButtonGroup* group_;
  std::vector<QToolButton*> buttons_;
};

}  // namespace pictavo
