#include "foundation/actions/closure_target.h"

#include <QMetaMethod>

namespace pictavo {

ClosureTarget& ClosureTarget::shared() {
  static ClosureTarget* target = new ClosureTarget();  // lives for the whole run
  return *target;
}

void ClosureTarget::attach(QObject* control, Handler handler, const char* signal) {
  if (!control) return;
  std::erase_if(handlers_, [](const auto& entry) { return entry.second.control.isNull(); });
  handlers_[control] = Entry{control, std::move(handler)};

  const QMetaObject* meta = control->metaObject();
  int index = -1;
  if (signal) {
    // SIGNAL() texts start with a code digit.
    index = meta->indexOfSignal(QMetaObject::normalizedSignature(signal[0] == '2' ? signal + 1 : signal));
  } else {
    for (const char* name : {"clicked()", "triggered()", "activated()"}) {
      if ((index = meta->indexOfSignal(name)) >= 0) break;
    }
  }
  QObject::disconnect(control, nullptr, this, nullptr);
  if (index < 0) return;
  const QMetaMethod fireSlot = metaObject()->method(metaObject()->indexOfSlot("fire()"));
  QObject::connect(control, meta->method(index), this, fireSlot);
}

void ClosureTarget::fire() { fireFor(sender()); }

void ClosureTarget::fireFor(QObject* sender) {
  const auto found = handlers_.find(sender);
  if (found == handlers_.end() || found->second.control.data() != sender) return;
  const Handler handler = found->second.handler;  // the handler may re-attach and replace itself
  if (handler) handler();
}

void ClosureTarget::invoke() {
  if (handler_) handler_();
}

}  // namespace pictavo
