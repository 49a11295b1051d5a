#include "capture/engine/shareable_content_cache.h"

#include "capture/engine/capture_platform.h"

#include <mutex>
#include <unistd.h>

namespace pictavo {
namespace {

struct CacheState {
  std::mutex mutex;
  SharedContent content;
  display::DisplayServer::Subscription observer;
  bool observing = false;
};

CacheState& cacheState() {
  static CacheState state;
  return state;
}

void replaceCached(SharedContent content) {
  std::lock_guard lock(cacheState().mutex);
  cacheState().content = std::move(content);
}

SharedContent readContent(bool onScreenOnly) {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return nullptr;
  std::optional<ShareableContent> content = ShareableContent::load(*server, onScreenOnly);
  return content ? std::make_shared<const ShareableContent>(std::move(*content)) : nullptr;
}

}  // namespace

void ShareableContentCache::fetch(Completion completion) {
  CapturePlatform::queue().async([completion = std::move(completion)] {
    store(readContent(true), completion, ::getpid());
  });
}

void ShareableContentCache::store(SharedContent content, const Completion& completion, std::int32_t ownPID) {
  if (content && !content->hasApplication(ownPID)) {
    // With no window of ours on screen we are not in the content, and the filter could not leave us out
    // as an application.
    SharedContent wider = readContent(false);
    if (wider) content = std::move(wider);
  }
  replaceCached(content);
  if (completion) completion(content);
}

void ShareableContentCache::invalidate() { replaceCached(nullptr); }

SharedContent ShareableContentCache::current() {
  std::lock_guard lock(cacheState().mutex);
  return cacheState().content;
}

void ShareableContentCache::observeScreenChanges() {
  const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  if (!server) return;
  {
    std::lock_guard lock(cacheState().mutex);
    if (!cacheState().observing) {
      cacheState().observing = true;
      cacheState().observer = server->watchScreenChanges([] { MainQueue::async([] { invalidate(); }); });
    }
  }
  // Screen capture is always allowed on X11.
  fetch();
}

bool ShareableContentCache::isUsable(const ShareableContent& content, std::uint32_t displayID,
                                     const CaptureExclusion::Pins& pins, std::int32_t ownPID) {
  if (!content.display(displayID) || !content.hasApplication(ownPID)) return false;
  for (const std::uint32_t pin : pins) {
    if (!content.window(pin)) return false;
  }
  return true;
}

}  // namespace pictavo
