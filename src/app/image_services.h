#pragma once

#include "capture/store/capture_document.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

// The file manager's "Open With" entries for pictures: annotate them, pin them, or copy their text. The
// entries start Pictavo with "--service <mode>" and the files, which reach the running instance over its
// socket; mode and files come from another process, so only the three words and regular picture files pass.
class ImageServices {
 public:
  static inline const QStringList modes = {QStringLiteral("annotate"), QStringLiteral("pin"), QStringLiteral("copyText")};

  static ImageServices& shared();
  ImageServices();

  std::function<void(const QList<QUrl>&)> annotate;
  std::function<void(const CaptureDocument&)> pin;
  std::function<std::expected<QString, QString>(const QImage&)> recognize;
  std::function<void(const QString&)> writeText;
  std::function<void(const QString& message)> showError;
  std::function<void(const QString& text)> copied;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("annotate", annotate);
    visit("pin", pin);
    visit("recognize", recognize);
    visit("writeText", writeText);
    visit("showError", showError);
    visit("copied", copied);
  }

  // One to twelve regular picture files, else the sentence that asks for them.
  static std::expected<QList<QUrl>, QString> imageURLs(const QList<QUrl>& files);
  // "3 lines" when two or more lines hold more than white space, else "12 characters".
  static QString sizeSummary(const QString& text);

  // Starts a request; answers the sentence of a refused one (nothing then opens).
  std::optional<QString> handle(const QList<QUrl>& files, const QString& mode);
  // The same, showing a refusal.
  void respond(const QList<QUrl>& files, const QString& mode);

  // "--service <mode> <files…>" among a start's arguments: the mode and the other arguments.
  struct Request {
    QString mode;
    QStringList arguments;
  };
  static std::optional<Request> requestFromArguments(const QStringList& arguments);

 private:
  struct Item {
    CaptureDocument document;
    std::optional<QString> text;
  };
  using Loaded = std::expected<std::vector<Item>, QString>;
  static Loaded loadItems(const QList<QUrl>& files, bool recognizeText,
                          const std::function<std::expected<QString, QString>(const QImage&)>& recognize);
  void finish(Loaded loaded, bool copyText, std::optional<std::uint64_t> ticket);

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
