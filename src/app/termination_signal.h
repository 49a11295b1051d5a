#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace pictavo {

// SIGTERM, with which the desktop or the system ends the process at logout and shutdown, turned into a call on
// the main thread: the handler only writes to a pipe that the main loop watches. One at a time; going away
// gives the signal its default action back.
class TerminationSignal : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignal(std::function<void()> received, QObject* parent = nullptr);
  ~TerminationSignal() override;
  TerminationSignal(const TerminationSignal&) = delete;
  TerminationSignal& operator=(const TerminationSignal&) = delete;

 private:
  std::function<void()> received_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pictavo
