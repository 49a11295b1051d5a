#pragma once

#include "capture/store/capture_error.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo {

struct CaptureDocument;
struct TutorialRenderOptions;

// Why an edited step screenshot could not be written back into its guide.
enum class TutorialScreenshotError { stepMissing, recording, tooLarge };
QString message(TutorialScreenshotError error);
// Its domain; the case is the code.
inline constexpr const char* tutorialScreenshotErrorDomain = "Orbeni.TutorialScreenshotError";
PlatformError toPlatformError(TutorialScreenshotError error);

// One recorded click: the clicked window's picture and where the click fell in it. Geometry is in the
// picture's logical points, origin at its bottom-left corner, y up.
struct TutorialStep {
  // What a step can show: a note of a few paragraphs, an application and window name of a line or two.
  static constexpr qsizetype maxNoteLength = 10'000;
  static constexpr qsizetype maxAppTextLength = 1'000;
  // `text` cut to at most `limit` UTF-16 units, never inside a surrogate pair.
  static QString bounded(const QString& text, qsizetype limit);

  QUuid id = QUuid::createUuid();
  std::int64_t sequence = 0;
  QDateTime createdAt = QDateTime::currentDateTimeUtc();
  QString title;
  QString note;
  QByteArray imagePNG;
  QSizeF logicalSize;
  QPointF clickPoint;
  bool isRightClick = false;
  std::optional<QString> modifiers;
  QList<QRectF> redactions;
  std::optional<QString> appName;
  std::optional<QString> windowTitle;
  std::optional<QPointF> screenPoint;

  bool isValid() const;
  // From the PNG header alone; none unless the picture is a PNG of positive size.
  std::optional<QSize> pixelSize() const;
  double pixelCount() const;
  // Changes whenever the picture is replaced; a key for decoded pictures.
  QString imageIdentity() const;
  QString clickDescription() const;
  std::optional<QString> appDescription() const;

  // The picture with its redactions filled in, at its pixel size.
  std::expected<QImage, CaptureError> redactedImage() const;
  // The filled-in picture with the click marker and the number badge; its device pixel ratio maps the
  // pixels onto the logical size.
  std::expected<QImage, CaptureError> renderedImage(int number, const TutorialRenderOptions& options) const;
  std::expected<QByteArray, CaptureError> renderedPNG(int number, const TutorialRenderOptions& options) const;
  // This step with the image editor's output of its picture: the click follows the kept part of the picture
  // (inside a beautify frame when there is one) and the redactions are part of the picture now.
  std::expected<TutorialStep, TutorialScreenshotError> applyingEditedScreenshot(const CaptureDocument& edited,
                                                                               const QByteArray& png) const;

  bool operator==(const TutorialStep&) const = default;
};

// A titled, ordered list of steps.
struct TutorialDocument {
  static constexpr std::int64_t currentVersion = 1;
  static constexpr int maxSteps = 200;
  static constexpr int maxTitleLength = 9'999;

  std::int64_t version = currentVersion;
  QUuid id = QUuid::createUuid();
  QString title = defaultTitle();
  QDateTime createdAt = QDateTime::currentDateTimeUtc();
  std::vector<TutorialStep> steps;
  QString markerColor = defaultMarkerColor();

  static QString defaultTitle();
  static QString defaultMarkerColor();

  // The marker colour, or the palette's first colour when the text does not parse.
  QColor markerQColor() const;
  bool isValid() const;

  void moveStep(int from, int to);
  void removeStep(int index);
  void mergeStepWithNext(int index);
  void renumberSteps();

  std::expected<std::string, StoreError> encoded() const;
  static std::expected<TutorialDocument, StoreError> decode(std::string_view text);
  // Streamed from `file`, at most `size` bytes of it: the text is never held whole.
  static std::expected<TutorialDocument, StoreError> decode(std::FILE* file, std::size_t size);

  bool operator==(const TutorialDocument&) const = default;
};

// A guide's entry in the guides list.
struct TutorialSummary {
  QUuid id;
  QString title;
  QDateTime createdAt;
  QDateTime updatedAt;
  std::int64_t stepCount = 0;

  static TutorialSummary of(const TutorialDocument& guide, const QDateTime& updatedAt);
  std::expected<std::string, StoreError> encoded() const;
  static std::expected<TutorialSummary, StoreError> decode(std::string_view text);

  bool operator==(const TutorialSummary&) const = default;
};

}  // namespace pictavo
