#pragma once

#include "capture/store/capture_error.h"
#include "foundation/errors/platform_error.h"

namespace pictavo {

// Delivery reports every failure as a PlatformError, so the presenter still recognises a full disk.
PlatformError deliveryError(const CaptureError& error);
PlatformError deliveryError(const StoreError& error);
PlatformError deliveryError(const PosixError& error);

}  // namespace pictavo
