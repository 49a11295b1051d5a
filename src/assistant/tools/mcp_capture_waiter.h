#pragma once

#include "assistant/tools/mcp_toolbox.h"
#include "platform/notifications/notification_center.h"

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

// Learns the history item that the application's own capture flow produced while a tool waits: the first
// completed capture whose entry matches. Main thread.
class MCPToolbox::CaptureWaiter : public std::enable_shared_from_this<CaptureWaiter> {
 public:
  static std::shared_ptr<CaptureWaiter> make(CaptureStore& store, std::function<bool(const CaptureEntry&)> matches);
  ~CaptureWaiter() { stop(); }

  void stop() { observer_.reset(); }
  bool hasCapture() const { return id_.has_value(); }
  const std::optional<QUuid>& id() const { return id_; }

 private:
  CaptureWaiter() = default;
  void completed(const QUuid& id, CaptureStore& store, const std::function<bool(const CaptureEntry&)>& matches);

  std::optional<QUuid> id_;
  std::optional<NotificationCenter::Observation> observer_;
};

}  // namespace pictavo
