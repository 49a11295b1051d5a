#pragma once

#include "annotate/annotation_item.h"
#include "annotate/beautify_style.h"
#include "annotate/image_turn.h"
#include "capture/store/capture_error.h"
#include "capture/store/capture_kind.h"
#include "capture/store/sized_image.h"
#include "capture/store/window_shadow.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pictavo {

// The editable state of one image capture: the captured picture as PNG, the annotations over it and the
// edits that shape the output. Geometry is in points of the base picture, origin bottom-left, y up.
struct CaptureDocument {
  static constexpr double minOutputScale = 0.05;
  static constexpr double maxOutputScale = 2;
  static constexpr std::int64_t maxPixelCount = 100'000'000;
  static constexpr std::int64_t maxFileBytes = 941'319'848;

  std::int64_t version = 1;
  QUuid id;
  QDateTime createdAt;
  QString title;
  QByteArray basePNG;  // shared by copies; replaced, never changed in place
  QSizeF logicalSize;
  std::vector<AnnotationItem> annotations;
  std::optional<QRectF> crop;
  std::optional<BeautifyStyle> beautify;
  std::optional<double> outputScale;
  std::optional<CaptureKind> kind;
  std::optional<QString> sourceApp;
  std::optional<std::int64_t> frameCount;
  std::optional<WindowShadow> windowShadow;

  static QString defaultTitle();

  // A new document from a captured picture; the logical size is raised so a point never holds more
  // than 16 pixels.
  static std::expected<CaptureDocument, CaptureError> make(const QImage& image, QSizeF logicalSize,
                                                           std::vector<AnnotationItem> annotations, QString title,
                                                           CaptureKind kind, std::optional<QString> sourceApp);
  // The same through the capture work: inline when small and idle, else queued; the document carries
  // the time of the call.
  // `assistants` for a capture no one watches (an assistant's), which always goes to the assistants' queue.
  static void make(const QImage& image, QSizeF logicalSize, QString title, CaptureKind kind,
                   std::optional<QString> sourceApp, std::vector<AnnotationItem> annotations,
                   std::function<void(std::expected<CaptureDocument, CaptureError>)> completion,
                   bool assistants = false);

  std::expected<void, CaptureError> validate() const;

  static std::expected<CaptureDocument, StoreError> read(const std::filesystem::path& file);
  // The same from a file already open, `fd`, which the read closes; `file` names it in errors.
  static std::expected<CaptureDocument, StoreError> read(int fd, const std::filesystem::path& file);
  // Validates first: an invalid document leaves the file system untouched. Written to a temporary sibling,
  // synced and renamed over the target.
  std::expected<void, StoreError> write(const std::filesystem::path& file) const;

  // The JSON form (compact, "/" escaped). Decoding checks only the annotation count; validation is separate.
  std::expected<std::string, StoreError> encoded() const;
  static std::expected<CaptureDocument, StoreError> decode(std::string_view text);

  // Geometry, derived on demand.
  QSize basePixelSize() const;
  double pixelScale() const;
  bool stripsWindowShadow() const;
  struct WindowCut {
    QRectF rect;
    double radius = 0;
  };
  std::optional<WindowCut> windowRect() const;
  QRectF contentRect() const;
  std::optional<BeautifyStyle> effectiveBeautify() const;
  QSizeF contentSize() const;
  QSize outputPixelSize() const;
  double outputPixelCount() const;

  // Pictures.
  std::optional<QImage> decodeBaseImage() const;
  std::optional<QImage> baseImage() const;
  std::expected<QImage, CaptureError> annotatedImage() const;
  std::expected<QImage, CaptureError> renderImage() const;
  std::expected<SizedImage, CaptureError> renderSizedImage() const;
  SizedImage sizedImage(const QImage& image) const;
  std::expected<QByteArray, CaptureError> renderPNG() const;
  // The output and its PNG; an unedited document's PNG is its base picture's own bytes, never encoded again.
  std::expected<std::pair<QImage, QByteArray>, CaptureError> renderImageAndPNG() const;
  // True when the output is the base picture itself: nothing drawn over it, cut from it, framed or scaled.
  bool isUnedited() const;
  static std::expected<QByteArray, CaptureError> pngData(const QImage& image);
  static std::expected<QImage, CaptureError> clipWindow(const QImage& image, const QRectF& rect, double radius,
                                                        double logicalWidth);

  // Edits that replace the base picture: the image operation first (any thread), then the mutation.
  using Prepared = std::pair<QImage, QByteArray>;
  static std::optional<Prepared> turnImage(const QImage& image, ImageTurn turn);
  void turned(ImageTurn turn, const QImage& image, const QByteArray& png);
  static std::optional<Prepared> cropImage(const QImage& image, double logicalWidth, const QRectF& rect);
  void cropped(const QImage& image, const QByteArray& png, const QRectF& rect);
  static std::optional<Prepared> resizeImage(const QImage& image, QSizeF pixelSize);
  void resized(const QImage& image, const QByteArray& png, QSizeF replacedPixelSize);

  friend bool operator==(const CaptureDocument&, const CaptureDocument&) = default;
};

}  // namespace pictavo
