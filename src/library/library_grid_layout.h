#pragma once

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace pictavo {

// Where the History grid puts its day headers and tiles: a flow of equal tiles per section, computed
// arithmetically so that only the tiles in view need to exist.
class LibraryGridLayout {
 public:
  static constexpr int sideInset = 36;
  static constexpr int itemSpacing = 14;
  static constexpr int lineSpacing = 16;
  static constexpr int sectionTop = 4;
  static constexpr int sectionBottom = 18;

  struct ItemSize {
    int columns = 1;
    QSize size;
  };
  // The tile size for the grid's content width (page margins included).
  static ItemSize itemSize(double contentWidth);
  static int headerHeight(bool hasTitle) { return hasTitle ? 32 : 8; }

  struct Path {
    int section = 0;
    int item = 0;
    friend bool operator==(const Path&, const Path&) = default;
    friend auto operator<=>(const Path&, const Path&) = default;
  };
  struct Section {
    bool hasTitle = false;
    int count = 0;
  };

  void update(std::vector<Section> sections, double contentWidth);

  int columns() const { return size_.columns; }
  QSize tileSize() const { return size_.size; }
  int contentHeight() const { return contentHeight_; }
  int sectionCount() const { return int(sections_.size()); }
  int itemCount() const { return total_; }
  QRect headerRect(int section) const;
  QRect itemRect(Path path) const;
  std::optional<Path> pathAt(QPoint point) const;
  // Every tile that meets `area`, in order.
  std::vector<Path> pathsIn(const QRect& area) const;
  // Every section whose header meets `area`, in order.
  std::vector<int> headersIn(const QRect& area) const;
  int flatIndex(Path path) const { return firstIndex_[path.section] + path.item; }
  std::optional<Path> pathFor(int flatIndex) const;
  // The tile a row above or below (`rows` negative or positive) in the same column, across sections;
  // none past either end.
  std::optional<Path> verticalNeighbour(Path path, int rows) const;

 private:
  struct Placed {
    Section shape;
    int top = 0;        // header top
    int itemsTop = 0;   // first row top
    int rows = 0;
  };
  int columnX(int column) const;

  std::vector<Placed> sections_;
  std::vector<int> firstIndex_;
  ItemSize size_;
  double gap_ = itemSpacing;
  double width_ = 0;
  int contentHeight_ = 0;
  int total_ = 0;
};

}  // namespace pictavo
