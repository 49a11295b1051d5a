#pragma once

#include <cstdint>
#include <optional>

namespace pictavo {

// The dirty state of one editor and the bookkeeping of its saves: which change a save writes, whether a
// finished save was overtaken by a newer one, and whether the window closes once clean.
class EditorSaveState {
 public:
  struct Finished {
    bool latest = false;      // no newer save was started meanwhile
    bool writesHistory = false;  // a successful save: the title and history store are taken over
    bool closeNow = false;    // the pending close may go ahead
  };
  enum class CloseAnswer { close, waitForSave, ask };

  bool isDirty() const { return isDirty_; }
  std::int64_t changeVersion() const { return changeVersion_; }
  std::optional<std::int64_t> savingVersion() const { return savingVersion_; }
  bool closesAfterSave() const { return closesAfterSave_; }
  void setClosesAfterSave(bool closes) { closesAfterSave_ = closes; }

  bool savesCurrentVersion() const { return isDirty_ && savingVersion_ == changeVersion_; }
  void markDirty();
  // Changes dropped ("Don't Save", the quit review).
  void discard() { isDirty_ = false; }
  // Returns the version the save writes.
  std::int64_t beginSave();
  Finished finish(std::int64_t version, bool failed);
  CloseAnswer closeRequest();

 private:
  bool isDirty_ = false;
  std::int64_t changeVersion_ = 0;
  std::optional<std::int64_t> savingVersion_;
  bool closesAfterSave_ = false;
};

}  // namespace pictavo
