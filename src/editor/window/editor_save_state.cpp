#include "editor/window/editor_save_state.h"

namespace pictavo {

void EditorSaveState::markDirty() {
  ++changeVersion_;
  isDirty_ = true;
}

std::int64_t EditorSaveState::beginSave() {
  savingVersion_ = changeVersion_;
  return changeVersion_;
}

EditorSaveState::Finished EditorSaveState::finish(std::int64_t version, bool failed) {
  Finished finished;
  finished.latest = !savingVersion_ || *savingVersion_ == version;
  if (savingVersion_ == version) savingVersion_.reset();
  if (failed) {
    // An overtaken failure only reports; the newer save decides.
    if (finished.latest) closesAfterSave_ = false;
  } else {
    finished.writesHistory = true;
    if (version == changeVersion_) {
      isDirty_ = false;
    } else if (finished.latest) {
      // Changed while saving: ask again at the next close.
      closesAfterSave_ = false;
    }
  }
  if (closesAfterSave_ && !isDirty_) {
    closesAfterSave_ = false;
    finished.closeNow = true;
  }
  return finished;
}

EditorSaveState::CloseAnswer EditorSaveState::closeRequest() {
  if (!isDirty_) return CloseAnswer::close;
  if (savesCurrentVersion()) {
    closesAfterSave_ = true;
    return CloseAnswer::waitForSave;
  }
  return CloseAnswer::ask;
}

}  // namespace pictavo
