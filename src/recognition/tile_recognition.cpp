#include "recognition/block_assembly.h"
#include "recognition/in_process_recognition.h"
#include "recognition/text_graphemes.h"
#include "recognition/tile_line_merging.h"
#include "recognition/vision_guard.h"
#include "recognition/wide_line_joining.h"

#include <QSet>

#include <limits>
#include <set>

namespace pictavo {

namespace {

// The state of one tiled recognition.
class TileRecognition {
 public:
  TileRecognition(const QImage& image, const RecognitionTiling& tiling, const QStringList& languages, bool detects,
                  RecognitionCancellation& cancellation)
      : image_(image), tiling_(tiling), cancellation_(cancellation),
        textAndCodes_{.text = true, .languages = languages, .detectsLanguage = detects, .codes = true},
        textOnly_{.text = true, .languages = languages, .detectsLanguage = detects, .codes = false} {}

  Recognized<CaptureRecognitionResult> run() {
    // The engine reads each piece at its full size, so pieces cut through empty rows need neither overlaps nor
    // seam windows: every line is read once, whole, in the one piece it lies in.
    if (tiling_.vertical && !image_.isNull())
      if (const auto cuts = tiling_.emptyRowCuts(image_))
        return CaptureRecognition::recognizePieces(image_, *cuts,
                                                   double(tiling_.height) / double(tiling_.spans.front().length()),
                                                   textAndCodes_.languages, textAndCodes_.detectsLanguage,
                                                   cancellation_);
    if (auto failed = tileAndSeamPass()) return std::unexpected(*failed);
    if (tiling_.vertical) {
      if (auto failed = edgeRetry(0)) return std::unexpected(*failed);
      if (auto failed = edgeRetry(tiling_.spans.size() - 1)) return std::unexpected(*failed);
    }
    std::vector<TileLine> merged;
    if (tiling_.vertical) {
      auto folded = CaptureRecognition::mergeSeamLines(CaptureRecognition::dedupeTileLines(tileLines_), seamLines_,
                                                       &cancellation_);
      if (!folded) return std::unexpected(folded.error());
      merged = std::move(*folded);
    } else {
      merged = CaptureRecognition::joinCutLines(tileLines_);
    }
    std::vector<CaptureRecognition::NormalisedLine> lines;
    for (const TileLine& line : merged) {
      const QString text = trimmingSpacesAndTabs(line.text);
      if (!text.isEmpty()) lines.push_back({text, normalised(line.rect)});
    }
    const double scale = tiling_.vertical ? double(tiling_.height) / double(tiling_.spans.front().length()) : 1;
    return CaptureRecognitionResult{CaptureRecognition::assembleBlocks(lines, scale), codes_};
  }

 private:
  QRectF normalised(const QRectF& p) const {
    const double w = double(tiling_.width), h = double(tiling_.height);
    return QRectF(p.left() / w, 1 - p.bottom() / h, p.width() / w, p.height() / h);
  }

  QImage crop(const QRectF& rect) const { return image_.copy(rect.toRect()); }

  void collectCodes(const VisionResults& results, const QRectF& crop) {
    for (const auto& code : results.codes) {
      if (seenPayloads_.contains(code.payload)) continue;
      seenPayloads_.insert(code.payload);
      codes_.push_back({code.payload, normalised(CaptureRecognition::pixelRect(code.box, crop))});
    }
  }

  // Every tile and every seam window at once, side by side on the bounded workers.
  std::optional<RecognitionError> tileAndSeamPass() {
    if (image_.isNull()) return RecognitionError::imageUnavailable();
    const auto windows = tiling_.seamWindows();
    VisionRequests codesOnly;
    codesOnly.codes = true;
    std::vector<VisionGuard::Job> jobs;
    for (const auto& span : tiling_.spans) jobs.push_back({textAndCodes_, image_, tiling_.tileRect(span).toRect()});
    std::vector<std::size_t> readWindows;
    for (std::size_t k = 0; k < windows.size(); ++k) {
      const QRect window = windows[k].toRect();
      if (window.isEmpty()) continue;
      jobs.push_back({tiling_.vertical ? textAndCodes_ : codesOnly, image_, window});
      readWindows.push_back(k);
    }
    auto results = VisionGuard::performAll(jobs, cancellation_);
    if (!results) return results.error();
    for (std::size_t i = 0; i < tiling_.spans.size(); ++i) acceptTile(i, (*results)[i]);
    for (std::size_t j = 0; j < readWindows.size(); ++j) {
      const std::size_t k = readWindows[j];
      const auto& read = (*results)[tiling_.spans.size() + j];
      collectCodes(read, windows[k]);
      if (tiling_.vertical && acceptSeamLines(read, windows[k], std::int64_t(k)) > 0) seamsWithText_.insert(k);
    }
    return std::nullopt;
  }

  void acceptTile(std::size_t i, const VisionResults& results) {
    const std::size_t last = tiling_.spans.size() - 1;
    const QRectF rect = tiling_.tileRect(tiling_.spans[i]);
    collectCodes(results, rect);
    if (tiling_.vertical && (i == 0 || i == last) && results.lines.empty()) emptyEdgeTiles_.insert(i);
    for (const auto& observation : results.lines) {
      if (!tiling_.vertical) {
        if (auto line = CaptureRecognition::clipLine(observation, i, rect, tiling_)) tileLines_.push_back(*line);
        continue;
      }
      const QRectF p = CaptureRecognition::pixelRect(observation.box, rect);
      const auto [lower, upper] = tiling_.ownBand(i);
      const double tolerance = std::min(p.height() * 0.5, rect.height() * 0.15 * 0.25);
      const double mid = p.center().y();
      if (!(lower - tolerance <= mid && mid < upper + tolerance)) continue;
      const double far = std::numeric_limits<double>::max();
      const double depth = std::min(i == 0 ? far : mid - rect.top(), i == last ? far : rect.bottom() - mid);
      tileLines_.push_back({observation.text, p, std::int64_t(i), depth, false, false, 0, 0});
    }
  }

  // Lines wholly inside a crop, clear of both cut edges, as seam lines.
  std::size_t acceptSeamLines(const VisionResults& results, const QRectF& window, std::int64_t index) {
    std::size_t added = 0;
    for (const auto& observation : results.lines) {
      if (observation.text.trimmed().isEmpty()) continue;
      const QRectF p = CaptureRecognition::pixelRect(observation.box, window);
      const double margin = std::max(2.0, p.height() * 0.25);
      if (!(p.top() >= window.top() + margin && p.bottom() <= window.bottom() - margin)) continue;
      const double mid = p.center().y();
      seamLines_.push_back(
          {observation.text, p, index, std::min(window.bottom() - mid, mid - window.top()), false, false, 0, 0});
      ++added;
    }
    return added;
  }

  std::optional<RecognitionError> edgeRetry(std::size_t tile) {
    const std::size_t count = tiling_.spans.size();
    const std::size_t seam = tile == 0 ? 0 : count - 2;
    if (!emptyEdgeTiles_.contains(tile) || !seamsWithText_.contains(seam)) return std::nullopt;
    const auto& span = tiling_.spans[tile];
    const double half = double(span.length() / 2);
    const QRectF rect(0, tile == 0 ? double(span.start) : double(span.end) - half, double(tiling_.width), half);
    const QImage part = crop(rect);
    if (part.isNull()) return std::nullopt;
    auto results = VisionGuard::perform(textOnly_, part, cancellation_);
    if (!results) return results.error();
    acceptSeamLines(*results, rect, std::int64_t(tile));
    return std::nullopt;
  }

  const QImage& image_;
  const RecognitionTiling& tiling_;
  RecognitionCancellation& cancellation_;
  VisionRequests textAndCodes_;
  VisionRequests textOnly_;
  std::vector<RecognizedCode> codes_;
  QSet<QString> seenPayloads_;
  std::vector<TileLine> tileLines_;
  std::vector<TileLine> seamLines_;
  std::set<std::size_t> emptyEdgeTiles_;
  std::set<std::size_t> seamsWithText_;
};

}  // namespace

Recognized<CaptureRecognitionResult> CaptureRecognition::recognizeTiles(const QImage& image,
                                                                        const RecognitionTiling& tiling,
                                                                        const QStringList& languages,
                                                                        bool detectsLanguage,
                                                                        RecognitionCancellation& cancellation) {
  return TileRecognition(image, tiling, languages, detectsLanguage, cancellation).run();
}

}  // namespace pictavo
