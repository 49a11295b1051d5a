#pragma once

#include "capture/engine/capture_exclusion.h"
#include "capture/engine/shareable_content.h"

#include <cstdint>
#include <functional>

namespace pictavo {

// The last shareable content read from the display server, so that a capture can skip the query. Cleared
// when the screens change, when a read gives nothing and when a capture from it fails.
class ShareableContentCache {
 public:
  using Completion = std::function<void(SharedContent)>;

  // Reads the content (on-screen windows, desktop windows included) on the capture queue, stores it and
  // passes what was stored to `completion` there.
  static void fetch(Completion completion = {});
  // Keeps `content`; when the application itself is not in it, reads again with hidden windows included
  // and keeps that answer unless it is empty. Runs where it is called.
  static void store(SharedContent content, const Completion& completion, std::int32_t ownPID);
  static void invalidate();
  static SharedContent current();
  // Once: clears the cache on every screen change (on the main queue). Every call: primes the cache.
  static void observeScreenChanges();

  static bool isUsable(const ShareableContent& content, std::uint32_t displayID, const CaptureExclusion::Pins& pins,
                       std::int32_t ownPID);
};

}  // namespace pictavo
