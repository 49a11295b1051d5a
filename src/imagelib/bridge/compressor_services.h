#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pictavo {

// The general clipboard as the compressor sees it: a change count that moves whenever someone else writes,
// and a way to replace the PNG bytes of the current copy without moving it.
class CompressorPasteboard {
 public:
  virtual ~CompressorPasteboard() = default;
  virtual qint64 changeCount() const = 0;
  virtual void replacePng(const QByteArray& png) = 0;

  // The application's clipboard (QClipboard and the application's clipboard count); main thread only.
  static CompressorPasteboard& system();
};

// The "Copied" toast. show() returns the toast's identifier; update() changes the toast only while that
// toast is still the one shown and returns whether it did.
class CopiedToastPresenter {
 public:
  virtual ~CopiedToastPresenter() = default;
  virtual int show(const QString& title, const std::optional<QString>& detail, const QString& symbol,
                   double seconds) = 0;
  virtual bool update(int toast, const std::optional<QString>& detail, double seconds) = 0;
};

}  // namespace pictavo
