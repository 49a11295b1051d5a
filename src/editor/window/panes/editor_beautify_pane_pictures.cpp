#include "editor/window/panes/editor_beautify_pane.h"

#include "annotate/beautify_image_files.h"
#include "annotate/beautify_renderer.h"
#include "capture/store/capture_work.h"
#include "editor/window/editor_canvas.h"
#include "editor/window/editor_text.h"
#include "editor/window/panes/beautify_background_picture.h"
#include "editor/window/panes/editor_background_swatch.h"
#include "foundation/widgets/feedback/toast.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QThreadPool>

namespace pictavo {
namespace {

using PreparedPicture = std::optional<std::pair<QByteArray, QString>>;

void pictureToast() {
  Toast::show(editorText("That picture can't be used as a background"), std::nullopt,
              QStringLiteral("exclamationmark.triangle"));
}

void desktopToast() {
  Toast::show(editorText("The desktop picture can't be used as a background"), std::nullopt,
              QStringLiteral("exclamationmark.triangle"));
}

// Fills the face keeping the picture's proportions, centred; the swatch clips the overflow.
void paintFilling(QPainter& painter, const QRectF& rect, const QImage& image) {
  if (image.isNull()) return;
  const double scale = std::max(rect.width() / image.width(), rect.height() / image.height());
  const QSizeF size(image.width() * scale, image.height() * scale);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
}

QStringList pictureFilters() {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  return {editorText("Images") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
}

}  // namespace

void EditorBeautifyPane::refreshPictureSwatches(const BeautifyStyle& style) {
  const bool desktop = style.image && desktopImage_ && *style.image == *desktopImage_;
  const bool image = style.image && !desktop;
  desktopBackground_->setChosen(desktop);
  desktopBackground_->setAccessibleDescription(desktop ? editorText("Selected") : QString());
  imageBackground_->setChosen(image);
  imageBackground_->setAccessibleDescription(image ? editorText("Selected") : QString());
  if (!image) {
    paintedImage_.reset();
    imageBackground_->setPainter(nullptr);
    imageBackground_->setSymbol(QStringLiteral("photo"));
    pictureNote_->setVisible(false);
    return;
  }
  if (paintedImage_ == style.image) return;
  paintedImage_ = style.image;
  BeautifyStyle picture;
  picture.image = style.image;
  const bool drawn = BeautifyRenderer::drawsPicture(picture);
  pictureNote_->setVisible(!drawn);
  imageBackground_->setAccessibleDescription(drawn ? editorText("Selected") : pictureNote_->text());
  if (!drawn) {
    imageBackground_->setPainter(nullptr);
    imageBackground_->setSymbol(QStringLiteral("exclamationmark.triangle"));
    return;
  }
  imageBackground_->setSymbol(std::nullopt);
  imageBackground_->setPainter([picture](QPainter& painter, const QRectF& rect) {
    // The renderer paints y up.
    painter.translate(0, rect.top() + rect.bottom());
    painter.scale(1, -1);
    BeautifyRenderer::drawBackground(painter, picture, rect);
  });
}

bool EditorBeautifyPane::applyBackgroundPicture(const QImage& picture) {
  const PreparedPicture prepared = BeautifyImageFiles::encodeImage(picture);
  if (!prepared) return false;
  applyChanged([&](BeautifyStyle& style) {
    style.background = prepared->second;
    style.gradientEnd.reset();
    style.image = prepared->first;
  });
  return true;
}

void EditorBeautifyPane::chooseBackgroundImage() {
  auto* panel = new QFileDialog(window() != this ? window() : nullptr, editorText("Choose a picture for the background"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setObjectName(QStringLiteral("editor.beautify.imagePanel"));
  panel->setFileMode(QFileDialog::ExistingFile);
  panel->setNameFilters(pictureFilters());
  panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  panel->setWindowModality(window() != this ? Qt::WindowModal : Qt::ApplicationModal);
  QPointer<EditorBeautifyPane> self(this);
  connect(panel, &QFileDialog::fileSelected, panel, [self](const QString& path) {
    if (path.isEmpty()) return;
    if (!self) return pictureToast();
    self->useBackgroundFile(std::filesystem::path(path.toStdString()));
  });
  panel->open();
}

void EditorBeautifyPane::useBackgroundFile(const std::filesystem::path& file) {
  const std::optional<double> pixels = imagePixelCount(file);
  if (!pixels) return pictureToast();
  // A large picture leaves the interface thread; a small one is ready at once.
  QPointer<EditorBeautifyPane> self(this);
  CaptureWork::perform<std::optional<QImage>>(
      editorText("Preparing the picture…"), *pixels, false, [file] { return BeautifyBackgroundPicture::decode(file); },
      [self](std::optional<QImage> picture) {
        if (!picture || !self || !self->applyBackgroundPicture(*picture)) pictureToast();
      });
}

void EditorBeautifyPane::desktopChosen() {
  QScreen* screen = window() && window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return desktopToast();
  const auto url = DesktopPicture::urlForScreen(screen->name());
  const std::optional<double> pixels = url ? imagePixelCount(*url) : std::nullopt;
  if (!pixels) return desktopToast();
  QPointer<EditorBeautifyPane> self(this);
  CaptureWork::perform<PreparedPicture>(
      editorText("Preparing the desktop picture…"), *pixels, false,
      [file = *url]() -> PreparedPicture {
        const std::optional<QImage> thumbnail = loadThumbnail(file, BeautifyBackgroundPicture::maximumSide);
        if (!thumbnail) return std::nullopt;
        return BeautifyImageFiles::encodeImage(*thumbnail);
      },
      [self](PreparedPicture prepared) {
        if (!self) return;
        if (!prepared) return desktopToast();
        self->desktopImage_ = prepared->first;
        self->applyChanged([&](BeautifyStyle& style) {
          style.background = prepared->second;
          style.gradientEnd.reset();
          style.image = prepared->first;
        });
      });
}

void EditorBeautifyPane::loadDesktopThumbnail() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QPointer<EditorBeautifyPane> self(this);
  // The desktop's setting may take a helper program to read: all of it off the interface thread.
  QThreadPool::globalInstance()->start([self, name = screen->name()] {
    const auto url = DesktopPicture::urlForScreen(name);
    if (!url) return;
    std::optional<QImage> thumbnail = loadThumbnail(*url, 96);
    if (!thumbnail) return;
    MainQueue::async([self, image = std::move(*thumbnail)] {
      if (!self) return;
      self->desktopBackground_->setSymbol(std::nullopt);
      self->desktopBackground_->setPainter([image](QPainter& painter, const QRectF& rect) { paintFilling(painter, rect, image); });
    });
  });
}

}  // namespace pictavo
