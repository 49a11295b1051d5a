#include "editor/window/editor_hooks.h"

#include "capture/store/capture_store.h"

namespace pictavo {

PlatformError storeSaveError(const QString& message, int posixCode) {
  if (posixCode != 0) return PlatformError::posix(posixCode);
  return PlatformError::other(QStringLiteral("Orbeni.Error"), 0, message);
}

EditorHooks& EditorHooks::shared() {
  static EditorHooks hooks = [] {
    EditorHooks made;
    made.save = [](CaptureStore& store, const CaptureDocument& document,
                   std::function<void(std::optional<PlatformError>)> completion) {
      store.save(document, [completion = std::move(completion)](std::expected<void, StoreError> saved) {
        if (saved) return completion(std::nullopt);
        completion(storeSaveError(saved.error().message(), saved.error().posixCode()));
      });
    };
    return made;
  }();
  return hooks;
}

}  // namespace pictavo
