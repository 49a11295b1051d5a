#include "foundation/files/disk_space.h"

#include <algorithm>
#include <mutex>

#include <sys/statvfs.h>

namespace pictavo::DiskSpace {
namespace {

struct ProviderSlot {
  std::mutex mutex;
  CapacityProvider provider;
};

ProviderSlot& providerSlot() {
  static ProviderSlot slot;
  return slot;
}

std::optional<std::int64_t> volumeAvailable(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  const unsigned long long bytes =
      static_cast<unsigned long long>(info.f_bavail) * static_cast<unsigned long long>(info.f_frsize);
  return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

}  // namespace

std::expected<void, PlatformError> ensureAvailable(std::int64_t bytes, const std::filesystem::path& at,
                                                   std::int64_t reserve) {
  reserve = std::max<std::int64_t>(reserve, 0);
  const std::int64_t needed = (bytes < 0 ? 0 : std::min(bytes, INT64_MAX - reserve)) + reserve;
  CapacityProvider provider;
  {
    ProviderSlot& slot = providerSlot();
    std::lock_guard lock(slot.mutex);
    provider = slot.provider;
  }
  const std::optional<std::int64_t> available = provider ? provider(at, needed) : availableCapacity(at, needed);
  if (available && *available < needed) return std::unexpected(PlatformError::fileWriteOutOfSpace(at));
  return {};
}

std::optional<std::int64_t> availableCapacity(const std::filesystem::path& at, std::int64_t needed) {
  if (const auto available = volumeAvailable(at); available && *available >= needed) return available;
  return availableDiskSpace(at);
}

std::optional<std::int64_t> availableDiskSpace(const std::filesystem::path& at) {
  std::filesystem::path current = at.lexically_normal();
  while (true) {
    std::error_code error;
    if (std::filesystem::exists(current, error)) return volumeAvailable(current);
    // Stop climbing below two components ("/" alone is never asked).
    if (std::distance(current.begin(), current.end()) < 2 || !current.has_parent_path() ||
        current.parent_path() == current) {
      return std::nullopt;
    }
    current = current.parent_path();
  }
}

void setCapacityProvider(CapacityProvider provider) {
  ProviderSlot& slot = providerSlot();
  std::lock_guard lock(slot.mutex);
  slot.provider = std::move(provider);
}

}  // namespace pictavo::DiskSpace
