// The only file that includes Tesseract and ZXing (outside the unity batch: it defines ZX_USE_UTF8).
#define ZX_USE_UTF8 1
#include "recognition/tesseract_languages.h"
#include "recognition/punctuation_marks.h"
#include "recognition/terminal_grid.h"
#include "recognition/terminal_words.h"
#include "recognition/text_preparation.h"
#include "recognition/text_rows.h"
#include "recognition/vision_engine.h"

#include "platform/log/log.h"

#include <ZXing/ReadBarcode.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>

namespace pictavo {

namespace {

// One engine per thread, kept for the thread's life and re-initialised only when the languages change.
struct ThreadEngine {
  std::unique_ptr<tesseract::TessBaseAPI> api;
  std::string languages;
};

// Leptonica's messages ("Error in pixCreate…") go to the log, as debugging lines.
void logLeptonica(const char* message) {
  QString line = QString::fromUtf8(message).trimmed();
  if (!line.isEmpty()) Log(QStringLiteral("Recognition")).debug(QStringLiteral("Leptonica: %1").arg(line));
}

// Tesseract prints notes of its own ("Empty page!!" for a picture without text) wherever its debug file says, by
// default the process's standard error. The file is one setting for the process, which any engine's end resets:
// it is set again before each engine starts and before each recognition.
void quietenTesseract(tesseract::TessBaseAPI& api) {
  static const bool routed = (leptSetStderrHandler(logLeptonica), true);
  (void)routed;
  api.SetVariable("debug_file", "/dev/null");
}

QStringList installedTesseractLanguages() {
  static const QStringList installed = [] {
    const auto listed = [](const char* language) {
      QStringList found;
      tesseract::TessBaseAPI api;
      quietenTesseract(api);
      api.Init(nullptr, language, tesseract::OEM_LSTM_ONLY);
      std::vector<std::string> names;
      api.GetAvailableLanguagesAsVector(&names);
      for (const auto& name : names) found << QString::fromStdString(name);
      api.End();
      return found;
    };
    // A language no data folder holds: the engine finds its folder and stops before loading a model, so
    // listing costs no recogniser in a process that may never read a picture.
    QStringList found = listed("-");
    if (found.isEmpty()) {
      found = listed("eng");
      // Its dictionaries stay cached after it ends; only those no other engine holds are dropped.
      tesseract::TessBaseAPI::ClearPersistentCache();
    }
    return found;
  }();
  return installed;
}

// Tesseract's OpenMP teams spin while they wait, which costs several times the work on a busy machine; each
// worker thread recognises alone (the application runs its recognitions side by side instead).
void recogniseSingleThreaded() {
  using SetThreads = void (*)(int);
  if (auto set = reinterpret_cast<SetThreads>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
  // Tesseract names its team sizes in the pragmas, which override the thread count; with no active level
  // allowed, every region on this thread runs on this thread alone.
  if (auto set = reinterpret_cast<SetThreads>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))) set(0);
}

tesseract::TessBaseAPI* threadEngine(const std::string& languages) {
  thread_local ThreadEngine engine;
  thread_local const bool singleThreaded = (recogniseSingleThreaded(), true);
  (void)singleThreaded;
  if (engine.api && engine.languages == languages) return engine.api.get();
  engine.api = std::make_unique<tesseract::TessBaseAPI>();
  quietenTesseract(*engine.api);
  if (engine.api->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    engine.api.reset();
    return nullptr;
  }
  engine.api->SetVariable("user_defined_dpi", "300");
  // Below its default of 10 px, so that 11 px interface text reads without scaling the picture up.
  engine.api->SetVariable("textord_min_xheight", "9");
  engine.languages = languages;
  return engine.api.get();
}

// Tesseract asks after every word: a sign of life as good as its progress.
bool cancelRequested(void* monitor, int) {
  auto* watched = static_cast<VisionMonitor*>(monitor);
  watched->tick();
  return watched->isCancelled();
}

bool progressed(tesseract::ETEXT_DESC* description, int, int, int, int) {
  static_cast<VisionMonitor*>(description->cancel_this)->tick();
  return true;
}

// A word the engine is at least this sure of (0–100) counts when two readings of a part are weighed: the stray
// marks of a half-cut line read as letters too, with little confidence.
constexpr float sureConfidence = 60;

class TesseractVisionEngine final : public VisionEngine {
 public:
  explicit TesseractVisionEngine(std::function<int()> pageRead) : pageRead_(std::move(pageRead)) {}

  std::expected<VisionResults, QString> perform(const QImage& image, const VisionRequests& requests,
                                                VisionMonitor& monitor) override {
    if (image.isNull()) return std::unexpected(QStringLiteral("The image couldn't be read."));
    const QImage grey = TextPreparation::greyImage(image);
    VisionResults results;
    if (requests.text) {
      auto lines = recognizeText(grey, requests, monitor, pageRead_);
      if (!lines) return std::unexpected(lines.error());
      results.lines = std::move(*lines);
    }
    if (requests.codes && !monitor.isCancelled()) results.codes = readCodes(grey);
    return results;
  }

  QStringList supportedLanguages() override {
    QStringList codes;
    for (const QString& installed : installedTesseractLanguages()) {
      const QString code = TesseractLanguages::recognitionCode(installed);
      if (!code.isEmpty()) codes << code;
    }
    // English first when installed, as the recogniser's own default.
    std::stable_partition(codes.begin(), codes.end(), [](const QString& c) { return c == QLatin1String("en-US"); });
    return codes;
  }

 private:
  using Lines = std::expected<std::vector<TextObservation>, QString>;

  static Lines recognizeText(const QImage& grey, const VisionRequests& requests, VisionMonitor& monitor,
                             const std::function<int()>& pageRead) {
    const std::string languages = TesseractLanguages::requestLanguages(requests.languages, requests.detectsLanguage,
                                                                       installedTesseractLanguages());
    tesseract::TessBaseAPI* api = threadEngine(languages);
    if (!api) return std::unexpected(QStringLiteral("The text recogniser couldn't start."));
    // Parts that need preparing apart (a terminal's small bitmap text beside ordinary text, on a full screen) are
    // each read as an area of them would be.
    const std::vector<QRect> regions = TextPreparation::regions(grey);
    std::vector<QImage> parts;
    std::vector<std::pair<int, bool>> kinds;  // scale, bitmap
    for (const QRect& region : regions) {
      parts.push_back(grey.copy(region));
      const TextPreparation measured = TextPreparation::measure(parts.back(), requests.lineHeight);
      kinds.emplace_back(measured.scale, measured.bitmap);
    }
    if (std::ranges::all_of(kinds, [&](const auto& kind) { return kind == kinds.front(); }))
      return readPage(api, grey, requests.lineHeight, monitor, pageRead);
    std::vector<TextObservation> lines;
    const QSizeF page(grey.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
      Lines read = readPage(api, parts[i], requests.lineHeight, monitor, pageRead);
      if (!read) return read;
      if (monitor.isCancelled()) return std::vector<TextObservation>{};
      for (TextObservation& line : *read) lines.push_back(inPage(std::move(line), regions[i], page));
    }
    return lines;
  }

  // A line read in `area` of the page, its boxes normalised to the page (origin bottom-left).
  static TextObservation inPage(TextObservation line, const QRect& area, QSizeF page) {
    const auto moved = [&](const QRectF& box) {
      const double left = area.x() + box.x() * area.width(), top = area.y() + (1 - box.bottom()) * area.height();
      const double width = box.width() * area.width(), height = box.height() * area.height();
      return QRectF(left / page.width(), 1 - (top + height) / page.height(), width / page.width(), height / page.height());
    };
    line.box = moved(line.box);
    for (auto& box : line.characterBoxes)
      if (box) box = moved(*box);
    return line;
  }

  static Lines readPage(tesseract::TessBaseAPI* api, const QImage& grey, int lineHeight, VisionMonitor& monitor,
                        const std::function<int()>& pageRead) {
    const TextPreparation preparation = TextPreparation::measure(grey, lineHeight);
    const QImage prepared = preparation.apply(grey);
    quietenTesseract(*api);
    // A terminal's text is a grid of whole lines: read as one block, its aligned words never come back as a table's
    // columns, so its rows need no second reading.
    api->SetPageSegMode(preparation.bitmap ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_AUTO);
    api->SetImage(prepared.constBits(), prepared.width(), prepared.height(), 1, int(prepared.bytesPerLine()));
    const auto read = [&] {
      tesseract::ETEXT_DESC description;
      description.cancel = cancelRequested;
      description.cancel_this = &monitor;
      description.progress_callback2 = progressed;
      return pageRead ? pageRead() : api->Recognize(&description);
    };
    // A reading that stopped for a cancel answers nothing; one that failed on its own is an error, so the
    // capture is not taken for one without text.
    const auto failed = [&](int status) { return status != 0 && !monitor.isCancelled(); };
    const auto done = [&](Lines answer) {
      api->Clear();
      return answer;
    };
    const QString unread = QStringLiteral("The text recogniser couldn't read the picture.");
    const int status = read();
    if (failed(status)) return done(std::unexpected(unread));
    if (status != 0 || monitor.isCancelled()) return done(std::vector<TextObservation>{});
    const Framing framing{grey.size(), preparation.scale, preparation.columnScale, preparation.content,
                          preparation.lineHeight, preparation.bitmap};
    PageReading page = collectLines(*api, framing, prepared);
    if (preparation.bitmap) return done(std::move(page.lines));
    // Aligned monospaced words come back as columns of a table: those rows are read again whole.
    const std::vector<QRect> rows =
        TextRows::rowRegions(page.pieces, page.blocks, prepared.size(), TextRows::blankWidth(prepared));
    if (rows.empty()) return done(std::move(page.lines));
    std::vector<TextObservation> lines;
    std::vector<std::vector<TextObservation>> laidOut(rows.size());
    std::vector<Sureness> laidOutSureness(rows.size());
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      const QPoint middle = page.pixelBoxes[i].center();
      const auto row = std::ranges::find_if(rows, [&](const QRect& r) { return r.contains(middle); });
      if (row == rows.end()) {
        lines.push_back(std::move(page.lines[i]));
        continue;
      }
      const auto k = std::size_t(row - rows.begin());
      laidOut[k].push_back(std::move(page.lines[i]));
      laidOutSureness[k] = laidOutSureness[k] + page.sureness[i];
    }
    // Each part is handed over as a picture of its own: the text model reads from the whole picture given, so a
    // rectangle of a larger one would be read at the wrong place.
    api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const QImage part = prepared.copy(rows[k]);
      api->SetImage(part.constBits(), part.width(), part.height(), 1, int(part.bytesPerLine()));
      const int again = read();
      if (failed(again)) return done(std::unexpected(unread));
      if (again != 0 || monitor.isCancelled()) return done(std::vector<TextObservation>{});
      PageReading whole = collectLines(*api, framing, part, rows[k].topLeft());
      // A reading by lines that is surer of fewer letters than the layout was (a line it could not follow) keeps
      // the layout's; of two sure of no letter, the one more confident over all its letters.
      const Sureness wholeSureness = std::accumulate(whole.sureness.begin(), whole.sureness.end(), Sureness{});
      std::ranges::move(wholeSureness.isBetterThan(laidOutSureness[k]) ? whole.lines : laidOut[k],
                        std::back_inserter(lines));
    }
    return done(std::move(lines));
  }

  // How sure a reading is of a line: its letters in words read with some confidence, and the confidence (0–1) of
  // all its letters added up.
  struct Sureness {
    int letters = 0;
    double weight = 0;
    Sureness operator+(const Sureness& other) const { return {letters + other.letters, weight + other.weight}; }
    bool isBetterThan(const Sureness& other) const {
      return letters == 0 && other.letters == 0 ? weight > other.weight : letters >= other.letters;
    }
  };

  // What a reading found: its lines (with their boxes in the prepared picture's pixels) and, for the row check,
  // every line and block of the layout.
  struct PageReading {
    std::vector<TextObservation> lines;
    std::vector<QRect> pixelBoxes;
    std::vector<Sureness> sureness;  // of each line
    std::vector<TextRows::Piece> pieces;
    std::vector<QRect> blocks;
  };

  // The picture a reading is of, as the preparation found it.
  struct Framing {
    QSize size;  // of the picture before preparation
    int scale = 1;
    int columnScale = 1;
    QRect content;
    int lineHeight = 0;
    bool bitmap = false;
  };

  // A line that lies on the top or bottom edge of what was read, lower than the page's lines and of which the
  // engine is sure of few letters (or lower than half a line) is the rest of a line the edge cut through; an unsure
  // single word lower than a line is a mark. Neither is text a person reads.
  static bool cutOrMark(const QRect& pixels, const Framing& framing, Sureness sure, int characters, std::size_t words) {
    if (framing.lineHeight == 0 || 4 * pixels.height() >= 3 * framing.lineHeight * framing.scale) return false;
    // Under half a line's height it is no whole line however sure the engine is (lower-case letters alone stand
    // over half of it).
    if (onEdge(pixels, framing) &&
        (4 * sure.letters < characters || 2 * pixels.height() < framing.lineHeight * framing.scale))
      return true;
    return words == 1 && sure.letters == 0;
  }

  // Whether a line lies on the top or bottom edge of what was read, where the edge may cut it.
  static bool onEdge(const QRect& pixels, const Framing& framing) {
    const int top = framing.content.top() * framing.scale, bottom = (framing.content.bottom() + 1) * framing.scale - 1;
    return pixels.top() <= top + framing.scale || pixels.bottom() >= bottom - framing.scale;
  }

  // Where a mark's ink lies: the engine's box of it, over the line's height, in whole pixels of the font (a bitmap
  // page is made taller, never wider).
  static QRect markColumns(int left, int right, const QRect& line, int scale) {
    const int top = line.top() / scale * scale;
    return QRect(QPoint(left, top), QPoint(right - 1, (line.bottom() / scale + 1) * scale - 1));
  }

  // A line's character as the engine read it, with its box in the picture read and its word's confidence.
  struct Symbol {
    QString mark;
    QRect box;
    bool startsWord;
    double confidence;
  };

  // The cell of each of a line's characters. The engine's places drift within a long word (a path) and come out of
  // order there, while its characters stand in one cell each, one after another: a word's run of cells starts where
  // most of its characters' places say.
  static std::vector<int> placedInCells(const std::vector<Symbol>& symbols, const TerminalGrid::Cells& cells) {
    std::vector<int> placed(symbols.size());
    for (std::size_t first = 0; first < symbols.size();) {
      std::size_t end = first + 1;
      while (end < symbols.size() && !symbols[end].startsWord) ++end;
      std::vector<int> starts;
      for (std::size_t i = first; i < end; ++i) starts.push_back(cells.at(symbols[i].box.center().x()) - int(i - first));
      std::nth_element(starts.begin(), starts.begin() + std::ptrdiff_t(starts.size() / 2), starts.end());
      for (std::size_t i = first; i < end; ++i) placed[i] = starts[starts.size() / 2] + int(i - first);
      first = end;
    }
    return placed;
  }

  // `picture`: what the engine read; `offset`: where it lies in the prepared one.
  static PageReading collectLines(tesseract::TessBaseAPI& api, const Framing& framing, const QImage& picture,
                                  QPoint offset = {}) {
    const double w = framing.size.width(), h = framing.size.height(), kx = framing.columnScale, ky = framing.scale;
    auto normalised = [&](int left, int top, int right, int bottom) {
      left += offset.x(), right += offset.x(), top += offset.y(), bottom += offset.y();
      return QRectF(left / kx / w, 1 - bottom / ky / h, (right - left) / kx / w, (bottom - top) / ky / h);
    };
    PageReading page;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_TEXTLINE)) return page;
    do {
      int l = 0, t = 0, r = 0, b = 0;
      if (it->IsAtBeginningOf(tesseract::RIL_BLOCK) && it->BoundingBox(tesseract::RIL_BLOCK, &l, &t, &r, &b))
        page.blocks.push_back(QRect(QPoint(l, t), QPoint(r - 1, b - 1)).translated(offset));
      if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b)) continue;
      const QRect pixels = QRect(QPoint(l, t), QPoint(r - 1, b - 1)).translated(offset);
      const QRect lineInPicture(QPoint(l, t), QPoint(r - 1, b - 1));
      TextObservation line;
      line.box = normalised(l, t, r, b);
      std::vector<Symbol> symbols;
      std::vector<std::vector<double>> words;
      std::vector<bool> sureWords;
      double confidence = 0;
      bool startsWord = false;
      do {
        if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
          startsWord = true;
          confidence = it->Confidence(tesseract::RIL_WORD);
          sureWords.push_back(confidence >= sureConfidence);
          words.emplace_back();
        }
        std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (symbol && it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b)) {
          symbols.push_back({QString::fromUtf8(symbol.get()), QRect(QPoint(l, t), QPoint(r - 1, b - 1)), startsWord,
                             confidence});
          startsWord = false;
          if (!words.empty()) words.back().push_back((l + r) / 2.0);
        }
        if (it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL)) break;
      } while (it->Next(tesseract::RIL_SYMBOL));
      // A terminal's characters stand in cells of its grid: the cell tells a mark's shape, and a space the engine
      // put between two neighbouring cells (at the narrow gap of a "j" or an "l", after a period) is none.
      const std::optional<TerminalGrid::Cells> cells =
          framing.bitmap ? TerminalGrid::ofLine(picture, lineInPicture, words) : std::nullopt;
      const std::vector<int> placed = cells ? placedInCells(symbols, *cells) : std::vector<int>();
      Sureness sureness;
      for (std::size_t i = 0; i < symbols.size(); ++i) {
        const Symbol& symbol = symbols[i];
        const double middle = symbol.box.center().x();
        if (symbol.startsWord && i > 0 &&
            (!cells || cells->at(middle) > cells->at(symbols[i - 1].box.center().x()) + 1)) {
          line.text += QLatin1Char(' ');
          line.characterBoxes.push_back(std::nullopt);
        }
        QString mark = symbol.mark;
        // A bitmap font's period reaches below the baseline, which the model takes for a comma's tail, and a large
        // one's comma is a slanted blot it takes for a period; its small colon it takes for a 3 or a semicolon.
        if (framing.bitmap) {
          const QRect cell = cells ? cells->cell(placed[i], lineInPicture)
                                   : markColumns(symbol.box.left(), symbol.box.right() + 1, lineInPicture, framing.scale);
          if (mark == QLatin1String(",") && PunctuationMarks::isPeriod(picture, cell, framing.scale))
            mark = QStringLiteral(".");
          else if (mark == QLatin1String(".") && PunctuationMarks::isComma(picture, cell, framing.scale))
            mark = QStringLiteral(",");
          else if ((mark == QLatin1String("3") || mark == QLatin1String(";")) &&
                   PunctuationMarks::isColon(picture, cell, framing.scale))
            mark = QStringLiteral(":");
        }
        line.text += mark;
        line.characterBoxes.push_back(
            normalised(symbol.box.left(), symbol.box.top(), symbol.box.right() + 1, symbol.box.bottom() + 1));
        const bool sure = symbol.confidence >= sureConfidence;
        sureness.letters += sure;
        sureness.weight += symbol.confidence / 100;
      }
      // A terminal's checksums and identifiers hold no words for the model's dictionary to read in them.
      if (framing.bitmap) line.text = TerminalWords::withHexadecimalDigits(line.text);
      const QString read = line.text.trimmed();
      page.pieces.push_back({pixels, int(page.blocks.size()) - 1, int(read.size()), TextRows::spacing(words)});
      // Words the engine is unsure of from end to end (a lone mark read as a letter aside) are what a half-cut line
      // or a strip of window frame reads as; a line of one word (a path, a flag) is kept however unsure, unless it is
      // lower than a line, and so is a line of a terminal's grid off the edges (a prompt), whose frame was left out.
      const bool wholeGridLine = framing.bitmap && 4 * pixels.height() >= 3 * framing.lineHeight * framing.scale &&
                                 !onEdge(pixels, framing);
      bool readable = words.size() < 2 || wholeGridLine;
      for (std::size_t i = 0; i < words.size() && !readable; ++i) readable = sureWords[i] && words[i].size() > 1;
      if (read.isEmpty() || !readable || cutOrMark(pixels, framing, sureness, int(read.size()), words.size())) continue;
      page.pixelBoxes.push_back(pixels);
      page.sureness.push_back(sureness);
      page.lines.push_back(std::move(line));
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return page;
  }

  static std::vector<CodeObservation> readCodes(const QImage& grey) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    std::vector<CodeObservation> codes;
    const double w = grey.width(), h = grey.height();
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
      if (!result.isValid()) continue;
      int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
      for (const auto& point : result.position()) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
      }
      codes.push_back({QString::fromStdString(result.text()),
                       QRectF(minX / w, 1 - (maxY + 1) / h, (maxX + 1 - minX) / w, (maxY + 1 - minY) / h)});
    }
    return codes;
  }

  std::function<int()> pageRead_;
};

std::mutex& engineLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<VisionEngine>& engineSlot() {
  static std::shared_ptr<VisionEngine> engine = VisionEngine::tesseract();
  return engine;
}

}  // namespace

std::shared_ptr<VisionEngine> VisionEngine::shared() {
  std::lock_guard guard(engineLock());
  return engineSlot();
}

std::shared_ptr<VisionEngine> VisionEngine::tesseract(std::function<int()> pageRead) {
  return std::make_shared<TesseractVisionEngine>(std::move(pageRead));
}

void VisionEngine::setShared(std::shared_ptr<VisionEngine> engine) {
  std::lock_guard guard(engineLock());
  engineSlot() = std::move(engine);
}

}  // namespace pictavo
