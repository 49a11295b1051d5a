#include "capture/session/model/instant_text.h"

#include "annotate/text_recognizer.h"
#include "foundation/clipboard/clipboard_hand_over.h"
#include "foundation/l10n/l10n.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace pictavo {

namespace {

class RecognizerReader : public InstantTextReader {
 public:
  std::expected<Result, QString> read(const QImage& image, const QStringList& languages) override {
    auto lines = TextRecognizer::shared()->recognize(image, {languages});
    if (!lines) return std::unexpected(lines.error());
    Result result;
    for (const auto& line : *lines) result.lines << line.text;
    return result;
  }
};

DispatchQueue& instantTextQueue() {
  static DispatchQueue queue(QStringLiteral("com.tessarine.quensor.instant-text"));
  return queue;
}

qsizetype userCharacters(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

void finishCopy(const std::expected<InstantTextReader::Result, QString>& outcome, const InstantText::Options& options,
                const ClipboardRequest& ticket, const QImage& preview, const InstantText::Feedback& feedback,
                const std::function<void(std::optional<QString>)>& completion) {
  const auto done = [&](std::optional<QString> text) {
    if (completion) completion(std::move(text));
  };
  const QString symbol = QStringLiteral("text.magnifyingglass");
  if (!outcome) {
    const QString detail = outcome.error().isEmpty()
                               ? L10n::localized(QStringLiteral(
                                     "Try again, or turn off Copy recognized text at once in Settings to use the "
                                     "window."))
                               : outcome.error();
    if (feedback.showToast) feedback.showToast(L10n::localized(QStringLiteral("Couldn't recognize text")), detail, symbol, {});
    return done(std::nullopt);
  }
  QString text = outcome->lines.join(options.keepsLineBreaks ? QStringLiteral("\n") : QStringLiteral(" "));
  if (text.isEmpty()) text = outcome->codePayloads.join(QLatin1Char('\n'));
  if (text.isEmpty()) {
    if (feedback.showToast) {
      feedback.showToast(L10n::localized(QStringLiteral("No text recognized")),
                         L10n::localized(QStringLiteral("Select an area with text or a QR code in it.")), symbol, {});
    }
    return done(std::nullopt);
  }
  const auto written = ticket.perform([&]() -> std::expected<void, PlatformError> {
    ClipboardHandOver::putText(text);
    return {};
  });
  if (!written) return done(std::nullopt);

  std::vector<InstantText::ToastAction> actions;
  actions.push_back({L10n::localized(QStringLiteral("Show")), [preview, feedback] {
                       if (feedback.showRecognizedText) feedback.showRecognizedText(preview);
                     }});
  for (const QString& payload : outcome->codePayloads) {
    if (const auto url = InstantText::webURL(payload)) {
      actions.push_back({L10n::localized(QStringLiteral("Open Link")), [url = *url, feedback] {
                           if (feedback.openURL) {
                             feedback.openURL(url);
                           } else {
                             QDesktopServices::openUrl(url);
                           }
                         }});
      break;
    }
  }
  if (feedback.showToast) {
    feedback.showToast(L10n::localized(QStringLiteral("Text Copied")), InstantText::summary(text),
                       QStringLiteral("text.quote"), std::move(actions));
  }
  done(text);
}

}  // namespace

std::shared_ptr<InstantTextReader> InstantTextReader::recognizer() {
  static const auto reader = std::make_shared<RecognizerReader>();
  return reader;
}

namespace InstantText {

void copyText(const QImage& image, const Options& options, ClipboardRequest ticket, std::optional<QImage> preview,
              Feedback feedback, std::function<void(std::optional<QString>)> completion,
              std::shared_ptr<InstantTextReader> reader) {
  const QImage shown = preview.value_or(image);
  instantTextQueue().async([image, options, ticket, shown, feedback = std::move(feedback),
                            completion = std::move(completion), reader = std::move(reader)] {
    auto outcome = reader->read(image, options.languages);
    MainQueue::async([outcome = std::move(outcome), options, ticket, shown, feedback, completion] {
      finishCopy(outcome, options, ticket, shown, feedback, completion);
    });
  });
}

QString summary(const QString& text) {
  static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
  qsizetype lines = 0;
  for (const QString& piece : text.split(lineBreaks, Qt::SkipEmptyParts)) {
    if (!piece.trimmed().isEmpty()) ++lines;
  }
  if (lines >= 2) return L10n::localized(QStringLiteral("%d lines"), {lines});
  return L10n::localized(QStringLiteral("%d characters"), {userCharacters(text)});
}

std::optional<QUrl> webURL(const QString& payload) {
  const QUrl url(payload.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")) return std::nullopt;
  return url;
}

}  // namespace InstantText
}  // namespace pictavo
