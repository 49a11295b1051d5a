#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

namespace pictavo {

// Runs closures for controls: the shared target keeps one handler per control (a button's clicked(), an
// action's triggered(), …) without keeping the control alive; a target of its own runs one closure.
// Main thread only.
class ClosureTarget : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void()>;

  static ClosureTarget& shared();

  ClosureTarget() = default;
  explicit ClosureTarget(Handler handler) : handler_(std::move(handler)) {}

  // Runs `handler` when `control` emits `signal` (a SIGNAL() text; by default its clicked(), triggered() or
  // activated()). Replaces an earlier handler of the same control and forgets released controls.
  void attach(QObject* control, Handler handler, const char* signal = nullptr);
  std::size_t registeredCount() const { return handlers_.size(); }

 public Q_SLOTS:
  // Runs the handler registered for the sending control.
  void fire();
  // Runs the target's own closure.
  void invoke();

 public:
  void fireFor(QObject* sender);

 private:
  struct Entry {
    QPointer<QObject> control;
    Handler handler;
  };
  std::map<const QObject*, Entry> handlers_;
  Handler handler_;
};

}  // namespace pictavo
