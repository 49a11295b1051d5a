#include "guides/tutorial_export.h"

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

}  // namespace

std::expected<QString, CaptureError> html(const TutorialDocument& guide, const TutorialExportOptions& options) {
  const TutorialRenderOptions render = TutorialRenderOptions::of(options, guide.markerQColor());
  const QString title = htmlEscape(guide.title);
  QString page = QStringLiteral("<!doctype html><html lang=\"") + options.language +
                 QStringLiteral("\"><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                "content=\"width=device-width,initial-scale=1\">\n<title>") +
                 title + QStringLiteral("</title><style>") + QLatin1String(styleSheet) + QStringLiteral("</style>\n<h1>") +
                 title + QStringLiteral("</h1>");
  for (std::size_t i = 0; i < guide.steps.size(); ++i) {
    const TutorialStep& step = guide.steps[i];
    const auto png = step.renderedPNG(int(i) + 1, render);
    if (!png) return std::unexpected(png.error());
    const QString heading = htmlEscape(exportHeading(step, int(i), options));
    if (i > 0) page += QLatin1Char('\n');
    page += QStringLiteral("<section><h2>") + heading + QStringLiteral("</h2>");
    if (options.includeNotes && !step.note.isEmpty()) page += QStringLiteral("<p>") + htmlEscape(step.note) + QStringLiteral("</p>");
    page += QStringLiteral("<img alt=\"") + heading + QStringLiteral("\" src=\"data:image/png;base64,") +
            QLatin1String(png->toBase64()) + QStringLiteral("\"></section>");
  }
  if (options.footer) page += QStringLiteral("<footer>") + htmlEscape(options.footerText) + QStringLiteral("</footer>");
  page += QStringLiteral("</html>");
  return page;
}

}  // namespace pictavo::TutorialExport
