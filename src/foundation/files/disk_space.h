#pragma once

#include "foundation/errors/platform_error.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

namespace pictavo {

// The free-space check before large writes: refuse at once, with the out-of-space error, rather than fail
// half-way through a write.
namespace DiskSpace {

inline constexpr std::int64_t safetyMargin = 25'000'000;

// (destination, bytes needed including the margin) → available bytes, or none when unknown.
using CapacityProvider = std::function<std::optional<std::int64_t>(const std::filesystem::path&, std::int64_t)>;

// Fails with PlatformError::fileWriteOutOfSpace(at) when the destination's volume has less than `bytes`
// (negative counts as 0) plus `reserve`; goes ahead when the free space cannot be found out. A writer that counts
// exactly what it writes asks for no reserve.
std::expected<void, PlatformError> ensureAvailable(std::int64_t bytes, const std::filesystem::path& at,
                                                   std::int64_t reserve = safetyMargin);

// The free space of the volume of `at`; when `at` cannot be asked or reports less than `needed`, the free
// space of its nearest existing folder (availableDiskSpace).
std::optional<std::int64_t> availableCapacity(const std::filesystem::path& at, std::int64_t needed);

// The free space (for an unprivileged user) of the volume holding the nearest existing item at or above `at`.
std::optional<std::int64_t> availableDiskSpace(const std::filesystem::path& at);

// Replaces the capacity query every check goes through; an empty provider restores availableCapacity.
void setCapacityProvider(CapacityProvider provider);

}  // namespace DiskSpace
}  // namespace pictavo
