#pragma once

#include "foundation/errors/platform_error.h"

#include <cstdint>
#include <expected>
#include <functional>

namespace pictavo {

// A ticket that keeps late asynchronous clipboard writes from clobbering newer ones: take it when the user
// asks to copy, write through it when the data is ready. The write is refused (with the user-cancelled error,
// which the error presentation ignores) when a newer ticket has written, or when anything else changed the
// clipboard since the ticket was taken. Main thread only.
class ClipboardRequest {
 public:
  using Write = std::function<std::expected<void, PlatformError>()>;

  static ClipboardRequest begin();

  std::uint64_t sequence() const { return sequence_; }
  std::int64_t changeCount() const { return changeCount_; }
  bool isCurrent() const;
  // Runs `write` when the ticket is current; passes its error on and changes nothing when it fails.
  std::expected<void, PlatformError> perform(const Write& write) const;

  // How often the general clipboard changed in this process's view (every change Qt reports). The one count of
  // the application: the copy notes of the quick panel and the compressor's replacement compare against it.
  static std::int64_t clipboardChangeCount();
  // Runs `write`, which puts another form of the copy already there (its smaller picture): no change is
  // counted, so tickets and notes taken on that copy stay current.
  static void rewriteCurrentCopy(const std::function<void()>& write);
  // Replaces the change count (a desktop that counts its own clipboard changes, tests); an empty function
  // restores the count of changes Qt reports.
  static void setChangeCountSource(std::function<std::int64_t()> source);

 private:
  ClipboardRequest(std::uint64_t sequence, std::int64_t changeCount) : sequence_(sequence), changeCount_(changeCount) {}
  std::uint64_t sequence_;
  std::int64_t changeCount_;
};

}  // namespace pictavo
