#pragma once

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace pictavo::x11 {

// The clipboard read as another program reads it, on a connection and a window of its own: an owner that is
// slow or never answers holds up only the thread that asked, never the interface. Each answer is waited for
// `patience` at most. Blocking; one thread at a time.
class ClipboardReader {
 public:
  static constexpr std::chrono::milliseconds defaultPatience{5000};

  // None without an X display.
  static std::unique_ptr<ClipboardReader> open(std::chrono::milliseconds patience = defaultPatience);
  ~ClipboardReader();
  ClipboardReader(const ClipboardReader&) = delete;
  ClipboardReader& operator=(const ClipboardReader&) = delete;

  // The types the clipboard's owner offers, in its order; none when nobody owns it or no answer came in time.
  std::optional<QStringList> formats();
  // One type's data, an incremental transfer too, at most `maxBytes`; none when refused, too large or late.
  std::optional<QByteArray> data(const QString& format, qint64 maxBytes);

 private:
  struct Connection;
  explicit ClipboardReader(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> c_;
};

}  // namespace pictavo::x11
