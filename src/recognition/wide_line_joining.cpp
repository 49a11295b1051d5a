#include "recognition/wide_line_joining.h"

#include "recognition/text_graphemes.h"

#include <algorithm>
#include <limits>

namespace pictavo {

QRectF CaptureRecognition::pixelRect(const QRectF& b, const QRectF& r) {
  return QRectF(r.left() + b.left() * r.width(), r.top() + (1 - b.bottom()) * r.height(), b.width() * r.width(),
                b.height() * r.height());
}

std::optional<TileLine> CaptureRecognition::clipLine(const TextObservation& observation, std::size_t tile,
                                                     const QRectF& tileRect, const RecognitionTiling& tiling) {
  const QRectF p = pixelRect(observation.box, tileRect);
  const auto [lower, upper] = tiling.ownBand(tile);
  if (p.left() >= lower && p.right() <= upper)
    return TileLine{observation.text, p, std::int64_t(tile), 0, false, false, 0, 0};
  const QStringList characters = graphemes(observation.text);
  const double average = p.width() / double(std::max<qsizetype>(1, characters.size()));
  QString kept;
  double textMinX = std::numeric_limits<double>::max(), textMaxX = -std::numeric_limits<double>::max();
  bool cutBefore = false, cutAfter = false;
  for (qsizetype k = 0; k < characters.size(); ++k) {
    double left = p.left() + double(k) * average, right = p.left() + double(k + 1) * average;
    if (const auto box = observation.characterBox(std::size_t(k))) {
      left = tileRect.left() + box->left() * tileRect.width();
      right = tileRect.left() + box->right() * tileRect.width();
    }
    const double mid = (left + right) * 0.5;
    if (mid < lower) {
      cutBefore = true;
    } else if (mid >= upper) {
      cutAfter = true;
    } else {
      kept += characters[k];
      if (!isWhiteSpace(characters[k])) {
        textMinX = std::min(textMinX, left);
        textMaxX = std::max(textMaxX, right);
      }
    }
  }
  if (trimmingSpacesAndTabs(kept).isEmpty()) return std::nullopt;
  const double x0 = std::max(p.left(), lower), x1 = std::min(p.right(), upper);
  return TileLine{kept, QRectF(x0, p.top(), std::max(1.0, x1 - x0), p.height()), std::int64_t(tile), 0,
                  cutBefore, cutAfter, textMinX, textMaxX};
}

std::vector<TileLine> CaptureRecognition::joinCutLines(const std::vector<TileLine>& lines) {
  std::vector<TileLine> joined;
  for (const TileLine& c : lines) {
    if (!c.cutBefore || joined.empty()) {
      joined.push_back(c);
      continue;
    }
    auto e = std::find_if(joined.rbegin(), joined.rend(), [&](const TileLine& candidate) {
      const double overlap = std::min(candidate.rect.bottom(), c.rect.bottom()) -
                             std::max(candidate.rect.top(), c.rect.top());
      return candidate.cutAfter && candidate.tile == c.tile - 1 &&
             overlap >= 0.5 * std::min(candidate.rect.height(), c.rect.height());
    });
    if (e == joined.rend()) {
      joined.push_back(c);
      continue;
    }
    const bool endsInSpace = !e->text.isEmpty() && e->text.back().isSpace();
    const bool beginsWithSpace = !c.text.isEmpty() && c.text.front().isSpace();
    QString text = e->text;
    if (endsInSpace && beginsWithSpace) {
      text += c.text.mid(graphemes(c.text).value(0).size());
    } else if (endsInSpace || beginsWithSpace) {
      text += c.text;
    } else if (c.textMinX - e->textMaxX > 0.2 * std::min(e->rect.height(), c.rect.height())) {
      text += QLatin1Char(' ') + c.text;
    } else {
      text += c.text;
    }
    *e = TileLine{text, e->rect.united(c.rect), c.tile, e->depth, e->cutBefore, c.cutAfter, e->textMinX, c.textMaxX};
  }
  return joined;
}

}  // namespace pictavo
