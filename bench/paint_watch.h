#pragma once

#include <QEvent>
#include <QObject>

namespace pictavo::bench {

// Counts the paints that reach a widget tree's top.
class PaintWatch : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace pictavo::bench
