#include "guides/tutorial_export.h"

#include "platform/files/file_ops.h"
#include "platform/json/json_qt.h"

#include <unistd.h>

namespace pictavo::TutorialExport {
namespace {

QString htmlEscape(QString text) {
  text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  return text;
}

constexpr auto styleSheet =
    "body{max-width:960px;margin:40px auto;padding:0 24px;font:16px/1.6 system-ui;color:#171A19}"
    "section{margin:32px 0;break-inside:avoid}"
    "img{max-width:100%;height:auto;border:1px solid #E2E5E3;border-radius:8px}"
    "p{white-space:pre-wrap}footer{color:#646A67;font-size:13px}";

// The page in UTF-8 pieces, each handed on as soon as it is made, so only one step's picture is held at a time.
std::expected<void, StoreError> writePage(const TutorialDocument& guide, const TutorialExportOptions& options,
                                          const std::function<std::expected<void, StoreError>(const QByteArray&)>& put) {
  const TutorialRenderOptions render = TutorialRenderOptions::of(options, guide.markerQColor());
  const QString title = htmlEscape(guide.title);
  if (auto done = put((QStringLiteral("<!doctype html><html lang=\"") + options.language +
                       QStringLiteral("\"><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                      "content=\"width=device-width,initial-scale=1\">\n<title>") +
                       title + QStringLiteral("</title><style>") + QLatin1String(styleSheet) +
                       QStringLiteral("</style>\n<h1>") + title + QStringLiteral("</h1>"))
                          .toUtf8());
      !done)
    return done;
  for (std::size_t i = 0; i < guide.steps.size(); ++i) {
    const TutorialStep& step = guide.steps[i];
    const auto png = step.renderedPNG(int(i) + 1, render);
    if (!png) return std::unexpected(png.error());
    const QString heading = htmlEscape(exportHeading(step, int(i), options));
    QString opening = i > 0 ? QStringLiteral("\n") : QString();
    opening += QStringLiteral("<section><h2>") + heading + QStringLiteral("</h2>");
    if (options.includeNotes && !step.note.isEmpty()) opening += QStringLiteral("<p>") + htmlEscape(step.note) + QStringLiteral("</p>");
    opening += QStringLiteral("<img alt=\"") + heading + QStringLiteral("\" src=\"data:image/png;base64,");
    for (const QByteArray& piece : {opening.toUtf8(), png->toBase64(), QByteArray("\"></section>")}) {
      if (auto done = put(piece); !done) return done;
    }
  }
  QString closing;
  if (options.footer) closing += QStringLiteral("<footer>") + htmlEscape(options.footerText) + QStringLiteral("</footer>");
  closing += QStringLiteral("</html>");
  return put(closing.toUtf8());
}

}  // namespace

std::expected<QString, CaptureError> html(const TutorialDocument& guide, const TutorialExportOptions& options) {
  QByteArray page;
  const auto written = writePage(guide, options, [&](const QByteArray& piece) -> std::expected<void, StoreError> {
    page += piece;
    return {};
  });
  if (!written) return std::unexpected(*written.error().capture());
  return QString::fromUtf8(page);
}

std::expected<std::int64_t, CaptureError> htmlBytes(const TutorialDocument& guide, const TutorialExportOptions& options) {
  std::int64_t count = 0;
  const auto written = writePage(guide, options, [&](const QByteArray& piece) -> std::expected<void, StoreError> {
    count += piece.size();
    return {};
  });
  if (!written) return std::unexpected(*written.error().capture());
  return count;
}

std::expected<void, StoreError> htmlFile(const TutorialDocument& guide, const std::filesystem::path& destination,
                                         const TutorialExportOptions& options) {
  const std::filesystem::path staged =
      destination.parent_path() / (".orbeni-" + json::uuidString(QUuid::createUuid()).toStdString() + ".html");
  const auto fd = FileOps::createExclusive(staged);
  if (!fd) return std::unexpected(fd.error());
  auto result = writePage(guide, options, [&](const QByteArray& piece) -> std::expected<void, StoreError> {
    if (auto written = FileOps::writeAll(*fd, std::as_bytes(std::span(piece.constData(), std::size_t(piece.size()))), staged);
        !written)
      return std::unexpected(written.error());
    return {};
  });
  if (result) {
    if (auto synced = FileOps::syncFile(*fd, staged); !synced) result = std::unexpected(synced.error());
  }
  ::close(*fd);
  if (result) {
    if (auto placed = FileOps::placeOverRegularFile(staged, destination); !placed) result = std::unexpected(placed.error());
  }
  std::error_code ignored;
  std::filesystem::remove(staged, ignored);
  return result;
}

}  // namespace pictavo::TutorialExport
