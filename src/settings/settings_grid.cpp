#include "settings/settings_grid.h"

#include "settings/settings_ui.h"

#include <QResizeEvent>

#include <algorithm>

namespace pictavo {
namespace {

constexpr int columnStep = 380 + SettingsGrid::gap;  // a column needs 380 points and a gap

QWidget* headingRow(QWidget* group) { return group->findChild<QWidget*>(SettingsUI::groupHeaderIdentifier); }

int groupHeight(QWidget* group, int width) {
  return group->hasHeightForWidth() ? group->heightForWidth(width) : group->sizeHint().height();
}

}  // namespace

SettingsGrid::SettingsGrid(const QList<QWidget*>& groups, int maxColumnWidth, QWidget* parent)
    : QWidget(parent), groups_(groups), maxColumnWidth_(maxColumnWidth) {
  for (QWidget* group : groups_) group->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  arrange(1);
}

int SettingsGrid::columnCount(double width, int groupCount) {
  const int fit = int((width + gap) / columnStep);
  const int columns = std::min(groupCount, fit);
  return columns < 2 ? 1 : columns;
}

int SettingsGrid::columnWidth(double width, int columns, int maxColumnWidth) {
  const double gaps = double(columns - 1) * gap;
  return std::max(1, int(std::min((width - gaps) / columns, double(maxColumnWidth))));
}

std::vector<std::vector<int>> SettingsGrid::place(const std::vector<int>& heights, int columns) {
  columns = std::max(columns, 1);
  std::vector<std::vector<int>> placed(static_cast<std::size_t>(columns));
  std::vector<int> filled(static_cast<std::size_t>(columns), 0);
  for (int i = 0; i < int(heights.size()); ++i) {
    const auto shortest = std::size_t(std::min_element(filled.begin(), filled.end()) - filled.begin());
    placed[shortest].push_back(i);
    if (columns >= 2) filled[shortest] += heights[std::size_t(i)] + gap;
  }
  return placed;
}

void SettingsGrid::arrange(int columns) {
  columns = std::max(columns, 1);
  const int width = columnWidth(this->width(), columns, maxColumnWidth_);
  std::vector<int> heights;
  // One column needs no measuring.
  for (QWidget* group : groups_) heights.push_back(columns >= 2 ? groupHeight(group, width) : 0);
  columns_.assign(std::size_t(columns), {});
  const auto placed = place(heights, columns);
  for (std::size_t column = 0; column < placed.size(); ++column)
    for (const int index : placed[column]) columns_[column].push_back(groups_[index]);

  // Headings line up across columns, so the cards start at one height.
  int tallest = 0;
  for (QWidget* group : groups_)
    if (QWidget* heading = headingRow(group)) {
      heading->setMinimumHeight(0);
      if (columns >= 2) tallest = std::max(tallest, heading->sizeHint().height());
    }
  if (columns >= 2)
    for (QWidget* group : groups_)
      if (QWidget* heading = headingRow(group)) heading->setMinimumHeight(tallest);

  position(this->width(), true);
  updateGeometry();
  if (onArrange) onArrange();
}

int SettingsGrid::position(int width, bool apply) const {
  const int columns = int(columns_.size());
  const int column = columnWidth(width, columns, maxColumnWidth_);
  int bottom = 0;
  for (int i = 0; i < columns; ++i) {
    int y = 0;
    for (QWidget* group : columns_[std::size_t(i)]) {
      const int height = groupHeight(group, column);
      if (apply) group->setGeometry(i * (column + gap), y, column, height);
      y += height + gap;
    }
    bottom = std::max(bottom, y > 0 ? y - gap : 0);
  }
  return bottom;
}

int SettingsGrid::heightForWidth(int width) const {
  // The arrangement that width would get.
  if (columnCount(width, int(groups_.size())) != int(columns_.size())) {
    int tallest = 0;
    const int columns = columnCount(width, int(groups_.size()));
    const int column = columnWidth(width, columns, maxColumnWidth_);
    std::vector<int> heights;
    for (QWidget* group : groups_) heights.push_back(groupHeight(group, column));
    for (const auto& indexes : place(heights, columns)) {
      int sum = 0;
      for (const int index : indexes) sum += heights[std::size_t(index)] + gap;
      tallest = std::max(tallest, sum > 0 ? sum - gap : 0);
    }
    return tallest;
  }
  return position(width, false);
}

QSize SettingsGrid::sizeHint() const { return {columnStep, heightForWidth(columnStep)}; }

QSize SettingsGrid::minimumSizeHint() const { return {0, 0}; }

void SettingsGrid::resizeEvent(QResizeEvent* event) {
  const int columns = columnCount(event->size().width(), int(groups_.size()));
  if (columns != int(columns_.size()))
    arrange(columns);
  else
    position(event->size().width(), true);
  QWidget::resizeEvent(event);
}

}  // namespace pictavo
