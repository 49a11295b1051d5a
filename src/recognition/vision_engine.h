#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

// Boxes of observations are normalised to the recognised image (0...1), origin bottom-left, y up.
struct TextObservation {
  QString text;
  QRectF box;
  // One box per character of `text` (grapheme clusters); none where the recogniser gave no box (spaces).
  std::vector<std::optional<QRectF>> characterBoxes;

  std::optional<QRectF> characterBox(std::size_t index) const {
    return index < characterBoxes.size() ? characterBoxes[index] : std::nullopt;
  }
};

struct CodeObservation {
  QString payload;
  QRectF box;
};

// One batch of requests over one image: the text request (accurate, language correction on) and/or the code
// request limited to QR codes, text first.
struct VisionRequests {
  bool text = false;
  QStringList languages;
  bool detectsLanguage = false;
  bool codes = false;
  // The usual height of the text's lines in pixels, when the caller measured it on more of the picture than is read
  // (a band of a terminal's lines); 0 to measure it on what is read.
  int lineHeight = 0;
};

struct VisionResults {
  std::vector<TextObservation> lines;
  std::vector<CodeObservation> codes;
};

// What a running batch is told (cancel) and tells (progress), shared between the batch and its watchers.
class VisionMonitor {
 public:
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }
  // Called by the engine while it works; the watchdog renews its deadline on every tick.
  void tick() {
    if (onTick) onTick();
  }
  // Set before the batch starts and left alone while it runs: the engine's thread calls it at any time.
  std::function<void()> onTick;

 private:
  std::atomic<bool> cancelled_ = false;
};

// The on-device recogniser. One instance serves every thread; implementations keep one engine per thread.
class VisionEngine {
 public:
  virtual ~VisionEngine() = default;
  virtual std::expected<VisionResults, QString> perform(const QImage& image, const VisionRequests& requests,
                                                        VisionMonitor& monitor) = 0;
  // The recognition languages of the accurate level, as recognition codes ("en-US"); empty when unknown.
  virtual QStringList supportedLanguages() = 0;

  // Tesseract and ZXing unless replaced (tests install a scripted engine).
  static std::shared_ptr<VisionEngine> shared();
  // Tesseract and ZXing. `pageRead`, when given, stands in for Tesseract's reading of the page and answers its
  // status (0: read): tests make the reading fail.
  static std::shared_ptr<VisionEngine> tesseract(std::function<int()> pageRead = {});
  static void setShared(std::shared_ptr<VisionEngine> engine);
};

}  // namespace pictavo
