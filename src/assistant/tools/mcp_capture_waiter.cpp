#include "assistant/tools/mcp_capture_waiter.h"

#include "assistant/tools/mcp_toolbox_fields.h"
#include "capture/store/capture_store.h"

namespace pictavo {

std::shared_ptr<MCPToolbox::CaptureWaiter> MCPToolbox::CaptureWaiter::make(
    CaptureStore& store, std::function<bool(const CaptureEntry&)> matches) {
  std::shared_ptr<CaptureWaiter> waiter(new CaptureWaiter());
  std::weak_ptr<CaptureWaiter> weak = waiter;
  CaptureStore* storePointer = &store;
  waiter->observer_ = NotificationCenter::defaultCenter().addObserver(
      CaptureStore::completedNotification, [weak, storePointer, matches](const Notification& notification) {
        if (!notification.object.canConvert<QUuid>()) return;
        const QUuid id = notification.object.value<QUuid>();
        onToolboxMain([weak, storePointer, matches, id] {
          if (auto waiter = weak.lock()) waiter->completed(id, *storePointer, matches);
        });
      });
  return waiter;
}

void MCPToolbox::CaptureWaiter::completed(const QUuid& id, CaptureStore& store,
                                          const std::function<bool(const CaptureEntry&)>& matches) {
  if (id_ || !observer_ || id.isNull()) return;
  const std::optional<CaptureEntry> entry = store.entry(id);
  if (entry && matches(*entry)) id_ = id;
}

}  // namespace pictavo
