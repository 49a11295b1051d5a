#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

namespace pictavo {

// Places a page's groups in balanced columns: one column under 784 points, two from 784, three from 1188
// (never more columns than groups). Each group goes to the shortest column so far, the leftmost on a tie.
// Columns share the width up to `maxColumnWidth`, staying at the leading edge of a wider grid.
class SettingsGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int gap = 24;

  SettingsGrid(const QList<QWidget*>& groups, int maxColumnWidth, QWidget* parent = nullptr);

  // The column rule and the placement, without widgets.
  static int columnCount(double width, int groupCount);
  static std::vector<std::vector<int>> place(const std::vector<int>& heights, int columns);
  static int columnWidth(double width, int columns, int maxColumnWidth);

  const QList<QWidget*>& groups() const { return groups_; }
  // The groups of each column, top to bottom, from the last arrangement.
  const std::vector<std::vector<QWidget*>>& columns() const { return columns_; }
  // Runs after every arrangement into a new number of columns.
  std::function<void()> onArrange;

  void arrange(int columns);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Positions the arranged groups for `width`; the height the grid then needs.
  int position(int width, bool apply) const;

  QList<QWidget*> groups_;
  int maxColumnWidth_;
  std::vector<std::vector<QWidget*>> columns_;
};

}  // namespace pictavo
