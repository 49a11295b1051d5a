#include "editor/window/editor_hooks.h"

#include "capture/store/capture_store.h"

namespace pictavo {

EditorHooks& EditorHooks::shared() {
  static EditorHooks hooks = [] {
    EditorHooks made;
    made.save = [](CaptureStore& store, const CaptureDocument& document,
                   std::function<void(std::optional<PlatformError>)> completion) {
      store.save(document, [completion = std::move(completion)](std::expected<void, StoreError> saved) {
        if (saved) return completion(std::nullopt);
        completion(toPlatformError(saved.error()));
      });
    };
    return made;
  }();
  return hooks;
}

}  // namespace pictavo
