#include "recognition/in_process_recognition.h"

#include "recognition/block_assembly.h"
#include "recognition/terminal_cell_reading.h"
#include "recognition/text_graphemes.h"
#include "recognition/text_preparation.h"
#include "recognition/vision_guard.h"
#include "recognition/wide_line_joining.h"

#include <QPainter>
#include <QSet>

#include <sys/mman.h>

namespace pictavo {

namespace {

// Rows of a screen picture a worker reads at least: a full-HD screenshot is read in two pieces side by side.
constexpr std::int64_t pieceRows = 540;

struct MappedBytes {
  void* start;
  std::size_t size;
};

// As many on every machine: the engine lays a page out from what it is given, so a screen cut otherwise on two cores
// than on fifteen read its terminal otherwise. On few cores the pieces queue.
std::int64_t piecesFor(std::int64_t height) { return height / pieceRows; }

// The bands a terminal's lines are read in: beyond four, each engine's model costs more memory than its share of
// the lines saves time. As many on every machine, few cores or many: the rest of a cut line is told from a line
// by the band it ends, so a terminal reads the same wherever it is read.
constexpr int terminalBandCount = 4;

// A part of a picture to read: `area` of it (pixels, origin top-left), or `picture` standing for `area` where that
// reaches past the picture's rows.
struct Part {
  QRect area;
  QImage picture;
};

// A terminal's bands of whole lines of `image` (`grey`, prepared as `preparation` says). A band's cut edges get a
// margin of the blank row they were cut through: a line there is no line the edge cut, and reads as one off the edge.
std::vector<Part> terminalBands(const QImage& image, const QImage& grey, const TextPreparation& preparation) {
  const std::vector<QRect> bands = preparation.lineBands(grey, terminalBandCount);
  if (bands.size() < 2) return {};
  const int margin = std::max(2, preparation.lineHeight / 2);
  std::vector<Part> parts;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const int above = i > 0 ? margin : 0, below = i + 1 < bands.size() ? margin : 0;
    const QRect area = bands[i].adjusted(0, -above, 0, below);
    QImage picture(area.size(), QImage::Format_RGB32);
    // Transparent pixels read as over white, as the whole picture's do.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, area.width(), above), image.pixel(bands[i].left(), bands[i].top()));
    if (below > 0)
      painter.fillRect(QRect(0, area.height() - below, area.width(), below), image.pixel(bands[i].left(), bands[i + 1].top()));
    painter.drawImage(QPoint(0, above), image, bands[i]);
    painter.end();
    parts.push_back({area, std::move(picture)});
  }
  return parts;
}

// A terminal's page (a bitmap font's text, one region): its grey picture and preparation. None for other pictures.
struct TerminalPage {
  QImage grey;
  TextPreparation preparation;
};
std::optional<TerminalPage> terminalPage(const QImage& image) {
  QImage grey = TextPreparation::greyImage(image);
  // A picture of parts apart (a terminal beside a window, text beside a code) is read part by part by the engine.
  if (TextPreparation::regions(grey).size() > 1) return std::nullopt;
  const TextPreparation preparation = TextPreparation::measure(grey);
  if (!preparation.bitmap) return std::nullopt;
  return TerminalPage{std::move(grey), preparation};
}

// Read side by side.
Recognized<CaptureRecognitionResult> recognizeParts(const QImage& image, const std::vector<Part>& parts,
                                                    double verticalScale, int lineHeight, const QStringList& languages,
                                                    bool detectsLanguage, RecognitionCancellation& cancellation);
// A terminal's page read by its cells; none where no grid of cells holds.
std::optional<Recognized<CaptureRecognitionResult>> readByCells(const QImage& image, const TerminalPage& page,
                                                                const QStringList& languages, bool detectsLanguage,
                                                                RecognitionCancellation& cancellation);

}  // namespace

QImage CaptureRecognition::warmPage(const QImage& sample) {
  // A terminal's further bands load their engines at its first reading (about 50 ms): primed, each engine holds its
  // models' memory for good.
  const std::int64_t pieces = piecesFor(1080);
  if (pieces < 2 || sample.isNull() || sample.height() > pieceRows / 2) return sample;
  // In a mapping of its own: freed into a queue thread's arena, megabytes would stay on its top, which the
  // allocator's trim gives back for the main arena only.
  const int height = int(pieces * pieceRows);
  const std::size_t bytes = std::size_t(sample.width()) * 4 * std::size_t(height);
  void* pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pixels == MAP_FAILED) return sample;
  QImage page(static_cast<uchar*>(pixels), sample.width(), height, sample.width() * 4, QImage::Format_RGB32,
              [](void* info) {
                auto* mapping = static_cast<MappedBytes*>(info);
                ::munmap(mapping->start, mapping->size);
                delete mapping;
              },
              new MappedBytes{pixels, bytes});
  page.fill(Qt::white);
  QPainter painter(&page);
  // In the middle of each piece: the cuts between them find empty rows on both sides.
  const int inset = int(pieceRows - sample.height()) / 2;
  for (std::int64_t k = 0; k < pieces; ++k) painter.drawImage(QPoint(0, int(k * pieceRows) + inset), sample);
  return page;
}

Recognized<CaptureRecognitionResult> CaptureRecognition::recognizeInProcess(const QImage& image,
                                                                            const QStringList& languages,
                                                                            bool detectsLanguage,
                                                                            RecognitionCancellation& cancellation) {
  const RecognitionTiling tiling(image.width(), image.height());
  if (tiling.isTiled()) return recognizeTiles(image, tiling, languages, detectsLanguage, cancellation);
  // The engine reads a picture on one thread: a tall enough one is cut through empty rows into pieces that
  // are read side by side, no line cut.
  const std::int64_t pieces = piecesFor(image.height());
  if (pieces >= 2) {
    std::vector<std::int64_t> ideals;
    for (std::int64_t k = 1; k < pieces; ++k) ideals.push_back(k * image.height() / pieces);
    if (const auto cuts = RecognitionTiling::emptyRowsNear(image, ideals, image.height() / pieces / 4))
      return recognizePieces(image, *cuts, 1, languages, detectsLanguage, cancellation);
  }
  // A terminal's text costs the recogniser the same per line whatever the page's size: its lines are read in pages
  // side by side and mended by their cells, or, where no grid of cells holds, in bands, each band's frame and title
  // bar left out as the whole page's are.
  if (const std::optional<TerminalPage> terminal = terminalPage(image)) {
    if (auto read = readByCells(image, *terminal, languages, detectsLanguage, cancellation)) return std::move(*read);
    if (const auto bands = terminalBands(image, terminal->grey, terminal->preparation); !bands.empty())
      return recognizeParts(image, bands, 1, terminal->preparation.lineHeight, languages, detectsLanguage,
                            cancellation);
  }
  const VisionRequests requests{.text = true, .languages = languages, .detectsLanguage = detectsLanguage, .codes = true};
  auto results = VisionGuard::perform(requests, image, cancellation);
  if (!results) return std::unexpected(results.error());
  std::vector<NormalisedLine> lines;
  for (const auto& observation : results->lines) lines.push_back({observation.text, observation.box});
  CaptureRecognitionResult result;
  QSet<QString> seen;
  for (const auto& code : results->codes) {
    if (seen.contains(code.payload)) continue;
    seen.insert(code.payload);
    result.codes.push_back({code.payload, code.box});
  }
  result.blocks = assembleBlocks(lines, 1);
  return result;
}

Recognized<CaptureRecognitionResult> CaptureRecognition::recognizePieces(const QImage& image,
                                                                         const std::vector<std::int64_t>& cuts,
                                                                         double verticalScale,
                                                                         const QStringList& languages,
                                                                         bool detectsLanguage,
                                                                         RecognitionCancellation& cancellation) {
  std::vector<Part> pieces;
  std::int64_t start = 0;
  for (std::int64_t cut : cuts) {
    pieces.push_back({QRect(0, int(start), image.width(), int(cut - start)), {}});
    start = cut;
  }
  pieces.push_back({QRect(0, int(start), image.width(), int(image.height() - start)), {}});
  return recognizeParts(image, pieces, verticalScale, 0, languages, detectsLanguage, cancellation);
}

namespace {

Recognized<CaptureRecognitionResult> recognizeParts(const QImage& image, const std::vector<Part>& pieces,
                                                    double verticalScale, int lineHeight, const QStringList& languages,
                                                    bool detectsLanguage, RecognitionCancellation& cancellation) {
  const double w = image.width(), h = image.height();
  const VisionRequests requests{
      .text = true, .languages = languages, .detectsLanguage = detectsLanguage, .codes = true, .lineHeight = lineHeight};
  std::vector<VisionGuard::Job> jobs;
  for (const Part& piece : pieces)
    jobs.push_back(piece.picture.isNull() ? VisionGuard::Job{requests, image, piece.area}
                                          : VisionGuard::Job{requests, piece.picture, std::nullopt});
  auto results = VisionGuard::performAll(jobs, cancellation);
  if (!results) return std::unexpected(results.error());
  // A box normalised to its piece (origin bottom-left), normalised to the whole image.
  const auto whole = [&](const QRectF& box, const QRect& piece) {
    const QRectF pixels = CaptureRecognition::pixelRect(box, piece);
    return QRectF(pixels.left() / w, 1 - pixels.bottom() / h, pixels.width() / w, pixels.height() / h);
  };
  std::vector<CaptureRecognition::NormalisedLine> lines;
  CaptureRecognitionResult result;
  QSet<QString> seen;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (const auto& observation : (*results)[i].lines) {
      const QString text = trimmingSpacesAndTabs(observation.text);
      if (!text.isEmpty()) lines.push_back({text, whole(observation.box, pieces[i].area)});
    }
    for (const auto& code : (*results)[i].codes) {
      if (seen.contains(code.payload)) continue;
      seen.insert(code.payload);
      result.codes.push_back({code.payload, whole(code.box, pieces[i].area)});
    }
  }
  result.blocks = CaptureRecognition::assembleBlocks(lines, verticalScale);
  return result;
}

std::optional<Recognized<CaptureRecognitionResult>> readByCells(const QImage& image, const TerminalPage& page,
                                                                const QStringList& languages, bool detectsLanguage,
                                                                RecognitionCancellation& cancellation) {
  std::optional<TerminalCells> found = TerminalCells::of(image, page.grey, page.preparation);
  if (!found) return std::nullopt;
  TerminalCellReading reading(std::move(*found), terminalBandCount);
  const std::vector<QImage> pages = reading.pages();
  if (pages.empty()) return std::nullopt;
  // The pages of lines and the codes, side by side.
  const VisionRequests text{.text = true, .languages = languages, .detectsLanguage = detectsLanguage, .codes = false,
                            .lineHeight = page.preparation.lineHeight};
  std::vector<VisionGuard::Job> jobs;
  for (const QImage& picture : pages) jobs.push_back({text, picture, std::nullopt});
  jobs.push_back({VisionRequests{.codes = true}, image, std::nullopt});
  auto results = VisionGuard::performAll(jobs, cancellation);
  if (!results) return std::unexpected(results.error());
  for (std::size_t i = 0; i < pages.size(); ++i) reading.learn(int(i), (*results)[i].lines);
  const double w = image.width(), h = image.height();
  std::vector<CaptureRecognition::NormalisedLine> lines;
  for (const TerminalCellReading::Line& line : reading.lines()) {
    const QRectF& box = line.box;
    if (const QString read = trimmingSpacesAndTabs(line.text); !read.isEmpty())
      lines.push_back({read, QRectF(box.left() / w, 1 - box.bottom() / h, box.width() / w, box.height() / h)});
  }
  CaptureRecognitionResult result;
  result.blocks = CaptureRecognition::assembleBlocks(lines, 1);
  for (const auto& code : results->back().codes) result.codes.push_back({code.payload, code.box});
  return result;
}

}  // namespace

}  // namespace pictavo
