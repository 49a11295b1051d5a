#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pictavo {

struct Notification {
  QString name;
  QVariant object;      // the sender or subject ("the AppSettings instance", "the capture's UUID")
  QVariantMap userInfo;
};

// Named notifications delivered synchronously on the posting thread, in the order observers were added.
// Safe to use from any thread. An observer removed during a post on the same thread is not called afterwards;
// observers added during a post first hear the next one.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  // Removes its observer when destroyed (or on reset()).
  class Observation {
   public:
    Observation() = default;
    Observation(Observation&&) noexcept;
    Observation& operator=(Observation&&) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation();
    void reset();
    bool active() const { return center_ != nullptr; }

   private:
    friend class NotificationCenter;
    Observation(NotificationCenter* center, std::uint64_t id) : center_(center), id_(id) {}
    NotificationCenter* center_ = nullptr;
    std::uint64_t id_ = 0;
  };

  static NotificationCenter& defaultCenter();

  // An empty name observes every notification.
  [[nodiscard]] Observation addObserver(const QString& name, Handler handler);
  void post(const Notification& notification);
  void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

 private:
  struct Entry {
    std::uint64_t id;
    QString name;
    std::shared_ptr<const Handler> handler;
    std::shared_ptr<std::atomic<bool>> alive;
  };
  void remove(std::uint64_t id);

  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 1;
};

}  // namespace pictavo
