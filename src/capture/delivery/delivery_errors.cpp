#include "capture/delivery/delivery_errors.h"

namespace pictavo {

PlatformError deliveryError(const CaptureError& error) {
  return PlatformError::other(QStringLiteral("Orbeni.CaptureError"), std::int64_t(error.kind), error.message());
}

PlatformError deliveryError(const StoreError& error) {
  if (const auto* capture = error.capture()) return deliveryError(*capture);
  if (const auto* posix = error.posix()) return deliveryError(*posix);
  return PlatformError::other(QStringLiteral("Orbeni.DecodingError"), 0, error.message());
}

PlatformError deliveryError(const PosixError& error) {
  if (error.code == ENOSPC) return PlatformError::fileWriteOutOfSpace(error.path);
  return PlatformError::fromPosix(error);
}

}  // namespace pictavo
