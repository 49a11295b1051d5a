#pragma once

class QWidget;

namespace pictavo {

// What every page of the main window offers it: its view, a reload on each selection, and the removal of its
// observers when the window goes away.
class MainPageRefreshable {
 public:
  virtual ~MainPageRefreshable() = default;
  // Built on first use, then kept.
  virtual QWidget* view() = 0;
  virtual void refreshPage() = 0;
  virtual void stopObserving() = 0;
};

}  // namespace pictavo
