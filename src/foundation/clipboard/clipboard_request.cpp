#include "foundation/clipboard/clipboard_request.h"

#include "foundation/clipboard/clipboard_take_back.h"

#include <QClipboard>
#include <QGuiApplication>

namespace pictavo {
namespace {

struct ClipboardTickets {
  std::uint64_t nextSequence = 0;
  std::uint64_t lastWrittenSequence = 0;
  std::int64_t lastWriteChangeCount = 0;
  bool hasWritten = false;
  bool rewriting = false;
  std::function<std::int64_t()> source;
};

ClipboardTickets& tickets() {
  static ClipboardTickets state;
  return state;
}

// Qt keeps no change count of its own: count the changes it reports for the general clipboard.
std::int64_t observedChanges() {
  static std::int64_t changes = 0;
  static const bool connected = [] {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return false;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [](QClipboard::Mode mode) {
      if (mode == QClipboard::Clipboard && !tickets().rewriting && !ClipboardTakeBack::isCurrentChange()) ++changes;
    });
    return true;
  }();
  (void)connected;
  return changes;
}

}  // namespace

std::int64_t ClipboardRequest::clipboardChangeCount() {
  const auto& source = tickets().source;
  return source ? source() : observedChanges();
}

void ClipboardRequest::rewriteCurrentCopy(const std::function<void()>& write) {
  ClipboardTickets& state = tickets();
  // Counting starts before the write, or its change would be the first one seen.
  clipboardChangeCount();
  state.rewriting = true;
  write();
  state.rewriting = false;
}

void ClipboardRequest::setChangeCountSource(std::function<std::int64_t()> source) {
  tickets().source = std::move(source);
}

ClipboardRequest ClipboardRequest::begin() {
  ClipboardTickets& state = tickets();
  return ClipboardRequest(++state.nextSequence, clipboardChangeCount());
}

bool ClipboardRequest::isCurrent() const {
  const ClipboardTickets& state = tickets();
  if (sequence_ <= state.lastWrittenSequence) return false;
  const std::int64_t now = clipboardChangeCount();
  return now == changeCount_ || (state.hasWritten && now == state.lastWriteChangeCount);
}

std::expected<void, PlatformError> ClipboardRequest::perform(const Write& write) const {
  if (!isCurrent()) return std::unexpected(PlatformError::userCancelled());
  if (auto written = write(); !written) return written;
  ClipboardTickets& state = tickets();
  state.lastWrittenSequence = sequence_;
  state.lastWriteChangeCount = clipboardChangeCount();
  state.hasWritten = true;
  return {};
}

}  // namespace pictavo
