#include "capture/delivery/delivery_hooks.h"

#include "capture/delivery/file_name_prompt.h"
#include "foundation/widgets/feedback/toast.h"

namespace pictavo {

DeliveryHooks& DeliveryHooks::shared() {
  static DeliveryHooks hooks = [] {
    DeliveryHooks made;
    made.askFileName = [](const QString& suggested, const std::filesystem::path& folder, bool discardable,
                          AnswerFileName answer) {
      FileNamePrompt::shared().ask(suggested, folder, discardable, std::move(answer));
    };
    made.chooseImageFile = ImageSavePanel::ask;
    made.showToast = [](const QString& title, const std::optional<QString>& detail, const QString& symbol,
                        double seconds) { Toast::show(title, detail, symbol, seconds); };
    return made;
  }();
  return hooks;
}

}  // namespace pictavo
