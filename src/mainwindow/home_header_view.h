#pragma once

#include <QLabel>
#include <QWidget>

namespace pictavo {

class Label;
class SearchBox;


// The home page's header: the title with the hint under it, and the search box at the right. The hint wraps
// in whatever width the search box leaves.
class HomeHeaderView : public QWidget {
  Q_OBJECT

 public:
  HomeHeaderView(Label* title, QLabel* hint, SearchBox* search, int searchWidth, QWidget* parent = nullptr);

  // The search box's own width kept within 240…320 points.
  static int searchWidthFor(int preferred);
  int searchWidth() const { return searchWidth_; }

 private:
  QLabel* hint_;
  int searchWidth_;
};

}  // namespace pictavo
