#include "platform/notifications/notification_center.h"

#include <algorithm>

namespace pictavo {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Observation NotificationCenter::addObserver(const QString& name, Handler handler) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextId_++;
  entries_.push_back(Entry{id, name, std::make_shared<const Handler>(std::move(handler)),
                           std::make_shared<std::atomic<bool>>(true)});
  return Observation(this, id);
}

void NotificationCenter::remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (found == entries_.end()) return;
  found->alive->store(false);
  entries_.erase(found);
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<Entry> matching;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
      if (entry.name.isEmpty() || entry.name == notification.name) matching.push_back(entry);
    }
  }
  for (const Entry& entry : matching) {
    if (entry.alive->load()) (*entry.handler)(notification);
  }
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
  post(Notification{name, object, userInfo});
}

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : center_(std::exchange(other.center_, nullptr)), id_(other.id_) {}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
  if (this != &other) {
    reset();
    center_ = std::exchange(other.center_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

NotificationCenter::Observation::~Observation() { reset(); }

void NotificationCenter::Observation::reset() {
  if (center_) std::exchange(center_, nullptr)->remove(id_);
}

}  // namespace pictavo
