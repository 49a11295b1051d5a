#include "app/image_services.h"

#include "app/open_image.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "capture/store/capture_error.h"
#include "capture/store/capture_work.h"
#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "recognition/capture_recognition.h"
#include "recognition/text_graphemes.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

#include <map>

namespace pictavo {
namespace {

// Tickets of copy requests in flight, by sequence; kept on the main thread only.
std::map<std::uint64_t, ClipboardRequest>& tickets() {
  static std::map<std::uint64_t, ClipboardRequest> open;
  return open;
}

}  // namespace

ImageServices& ImageServices::shared() {
  static ImageServices services;
  return services;
}

ImageServices::ImageServices() {
  annotate = [](const QList<QUrl>& files) { OpenImage::openPictureFiles(files, OpenImage::defaultStore()); };
  pin = [](const CaptureDocument& document) {
    if (const auto& pinDocument = ShellServices::shared().pinDocument) pinDocument(document);
    else notAvailable(shellText("Pins"));
  };
  // The text capture's own reading (a terminal read by its lines, a window's title bar left out), not the
  // highlighter's plain one.
  recognize = [](const QImage& image) -> std::expected<QString, QString> {
    auto recognized = CaptureRecognition::recognize(image);
    if (!recognized) return std::unexpected(recognized.error().errorDescription());
    return recognized->plainText();
  };
  writeText = [](const QString& text) { ClipboardHandOver::putText(text); };
  showError = [](const QString& message) { presentError(message); };
  copied = [](const QString& text) { showToast({shellText("Text Copied"), sizeSummary(text), QStringLiteral("checkmark")}); };
}

QString ImageServices::sizeSummary(const QString& text) {
  int lines = 0;
  for (const QString& line : text.split(u'\n'))
    if (!line.trimmed().isEmpty()) ++lines;
  if (lines >= 2) return L10n::localized(QStringLiteral("%d lines"), {lines});
  // As a reader counts them: an accented letter or an emoji with its skin tone is one character.
  return L10n::localized(QStringLiteral("%d characters"), {static_cast<long long>(graphemes(text).size())});
}

std::expected<QList<QUrl>, QString> ImageServices::imageURLs(const QList<QUrl>& files) {
  const QString refusal = L10n::localized(QStringLiteral("Choose up to %d image files and try again."), {OpenImage::maxPictures});
  if (files.isEmpty() || files.size() > OpenImage::maxPictures) return std::unexpected(refusal);
  for (const QUrl& url : files) {
    // Only regular files: no folders, devices or pipes, whatever a link points at.
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile() || !OpenImage::isPicture(url))
      return std::unexpected(refusal);
  }
  return files;
}

std::optional<QString> ImageServices::handle(const QList<QUrl>& files, const QString& mode) {
  const auto urls = imageURLs(files);
  if (!urls) return urls.error();
  if (!modes.contains(mode)) return CaptureError::imageUnavailable().message();
  if (mode == QLatin1StringView("annotate")) {
    annotate(*urls);
    return std::nullopt;
  }
  const bool copyText = mode == QLatin1StringView("copyText");
  std::optional<std::uint64_t> ticket;
  if (copyText) {
    const ClipboardRequest request = ClipboardRequest::begin();
    ticket = request.sequence();
    tickets().insert_or_assign(request.sequence(), request);
  }
  CaptureWork::perform<Loaded>(
      shellText("Opening picture…"), 0, true,
      [files = *urls, copyText, recognize = recognize] { return loadItems(files, copyText, recognize); },
      [this, alive = std::weak_ptr<bool>(alive_), copyText, ticket](Loaded loaded) {
        if (!alive.lock()) return;
        finish(std::move(loaded), copyText, ticket);
      });
  return std::nullopt;
}

void ImageServices::respond(const QList<QUrl>& files, const QString& mode) {
  if (const std::optional<QString> refusal = handle(files, mode)) showError(*refusal);
}

std::optional<ImageServices::Request> ImageServices::requestFromArguments(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(QStringLiteral("--service"));
  if (at < 0) return std::nullopt;
  Request request;
  request.arguments = arguments;
  request.arguments.remove(at);
  if (at < request.arguments.size()) request.mode = request.arguments.takeAt(at);
  return request;
}

ImageServices::Loaded ImageServices::loadItems(
    const QList<QUrl>& files, bool recognizeText,
    const std::function<std::expected<QString, QString>(const QImage&)>& recognize) {
  std::vector<Item> items;
  for (const QUrl& url : files) {
    auto document = OpenImage::loadPicture(url, QFileInfo(url.toLocalFile()).completeBaseName());
    if (!document) return std::unexpected(document.error().message());
    Item item{std::move(*document), std::nullopt};
    if (recognizeText) {
      if (const std::optional<QImage> image = item.document.decodeBaseImage()) {
        auto text = recognize(*image);
        if (!text) return std::unexpected(text.error());
        item.text = std::move(*text);
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

void ImageServices::finish(Loaded loaded, bool copyText, std::optional<std::uint64_t> ticket) {
  std::optional<ClipboardRequest> request;
  if (ticket) {
    if (const auto found = tickets().find(*ticket); found != tickets().end()) {
      request = found->second;
      tickets().erase(found);
    }
  }
  if (!loaded) return showError(loaded.error());
  if (!copyText) {
    for (const Item& item : *loaded) pin(item.document);
    return;
  }
  QStringList texts;
  for (const Item& item : *loaded)
    if (item.text && !item.text->trimmed().isEmpty()) texts << *item.text;
  const QString joined = texts.join(QStringLiteral("\n\n"));
  if (joined.isEmpty()) {
    showToast({shellText("No text recognized"), QString(), QStringLiteral("text.magnifyingglass")});
    return;
  }
  if (!request) return;
  const auto written = request->perform([&]() -> std::expected<void, PlatformError> {
    writeText(joined);
    return {};
  });
  if (written) copied(joined);
}

}  // namespace pictavo
