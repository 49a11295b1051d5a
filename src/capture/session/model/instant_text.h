#pragma once

#include "foundation/clipboard/clipboard_request.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

// What instant text reads an image through: recognised lines and the payloads of recognised codes.
class InstantTextReader {
 public:
  struct Result {
    QStringList lines;
    QStringList codePayloads;
  };
  virtual ~InstantTextReader() = default;
  // Runs on the instant-text queue. The error is a sentence for the user, or empty when there is none.
  virtual std::expected<Result, QString> read(const QImage& image, const QStringList& languages) = 0;

  static std::shared_ptr<InstantTextReader> recognizer();
};

// Recognising a text capture in the background and copying its text at once, with a toast that says what
// was copied.
namespace InstantText {

struct ToastAction {
  QString title;
  std::function<void()> run;
};

// How the result is shown; all on the main thread.
struct Feedback {
  std::function<void(const QString& title, const QString& detail, const QString& symbol,
                     std::vector<ToastAction> actions)>
      showToast;
  // Opens the recognised-text window on the picture.
  std::function<void(const QImage& image)> showRecognizedText;
  // Opens a web link; by default the desktop's handler.
  std::function<void(const QUrl& url)> openURL;
};

struct Options {
  QStringList languages;
  bool keepsLineBreaks = true;
};

// Returns at once; `completion` runs once on the main thread with the copied text, or none.
void copyText(const QImage& image, const Options& options, ClipboardRequest ticket, std::optional<QImage> preview,
              Feedback feedback, std::function<void(std::optional<QString>)> completion = {},
              std::shared_ptr<InstantTextReader> reader = InstantTextReader::recognizer());

// "2 lines" when two or more lines hold something besides white space, else "12 characters".
QString summary(const QString& text);

// A payload that is a plain web link (http or https with a host); anything else is never opened.
std::optional<QUrl> webURL(const QString& payload);

}  // namespace InstantText
}  // namespace pictavo
