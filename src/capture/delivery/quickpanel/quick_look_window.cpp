#include "capture/delivery/quickpanel/quick_look_window.h"

#include "capture/delivery/quickpanel/quick_images.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace pictavo {

namespace {
// Narrower than this whole, a picture is a long page, shown at the window's width.
constexpr int longPageWidth = 480;
}  // namespace

QuickLookWindow::QuickLookWindow()
    : QWidget(nullptr, Qt::Window), message_(makeLabel(QString(), 15, Theme::textSecondary(), 0)) {
  setObjectName(QStringLiteral("quick.look"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  message_->setParent(this);
  message_->setTextAlignment(Qt::AlignCenter);
  message_->hide();
}

QString QuickLookWindow::message() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

std::function<QWidget*(const std::filesystem::path&, QWidget*)>& QuickLookWindow::moviePlayer() {
  static std::function<QWidget*(const std::filesystem::path&, QWidget*)> make;
  return make;
}

void QuickLookWindow::showItem(const QuickLookItem& item, bool isMovie) {
  showItems(1, [shown = QuickLookPreview{item, isMovie}](int) { return std::optional(shown); });
}

void QuickLookWindow::showItems(int count, Source source) {
  count_ = count;
  source_ = std::move(source);
  index_ = 0;
  showCurrent();
}

void QuickLookWindow::reloadItems(int count) {
  count_ = count;
  index_ = std::clamp(index_, 0, std::max(0, count - 1));
  const std::optional<QuickLookPreview> shown = source_ ? source_(index_) : std::nullopt;
  if (shown && shown->item.previewItemURL == shownFile_) return;
  showCurrent();
}

void QuickLookWindow::showCurrent() {
  const std::optional<QuickLookPreview> shown = source_ ? source_(index_) : std::nullopt;
  if (!shown) return;
  const QuickLookItem& item = shown->item;
  shownFile_ = item.previewItemURL;
  const bool isMovie = shown->isMovie;
  setWindowTitle(item.previewItemTitle.value_or(item.previewItemURL ? QString::fromStdString(item.previewItemURL->filename().string())
                                                                    : QString()));
  picture_ = QImage();
  if (!isMovie && item.previewItemURL)
    if (auto loaded = QuickImages::imageInPoints(*item.previewItemURL)) {
      picture_ = loaded->image;
      picture_.setDevicePixelRatio(loaded->points.width() > 0 ? picture_.width() / loaded->points.width() : 1);
    }
  delete std::exchange(movie_, nullptr);
  if (isMovie && item.previewItemURL && moviePlayer()) movie_ = moviePlayer()(*item.previewItemURL, this);
  message_->setVisible(picture_.isNull() && !movie_);
  message_->setText(isMovie ? L10n::localized(QStringLiteral("Not available yet")) + u'\n' +
                                  L10n::localized(QStringLiteral("Movie previews"))
                            : L10n::localized(QStringLiteral("The image couldn't be read or rendered.")));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() * 0.8 : QSize(1200, 800);
  QSize size = movie_ ? QSize(960, 540) : picture_.isNull() ? QSize(480, 320) : picture_.deviceIndependentSize().toSize();
  const QSize whole = size.scaled(size.boundedTo(room), Qt::KeepAspectRatio);
  longPage_ = !movie_ && !picture_.isNull() && whole.width() < std::min(size.width(), longPageWidth);
  scrolled_ = 0;
  size = longPage_ ? QSize(std::min(size.width(), room.width()), room.height()) : whole.expandedTo(QSize(240, 160));
  resize(size);
  message_->setGeometry(rect().adjusted(24, 24, -24, -24));
  if (movie_) {
    movie_->setGeometry(rect());
    movie_->show();
  }
  if (screen) move(screen->availableGeometry().center() - rect().center());
  // A next item of the same size gets no resize, so nothing else would paint it.
  update();
  show();
  raise();
  activateWindow();
}

void QuickLookWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::windowBackground().resolve(effectiveAppearance(this)));
  if (picture_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (longPage_) {
    const QSizeF natural = picture_.deviceIndependentSize();
    painter.drawImage(QRectF(0, -scrolled_, width(), natural.height() * width() / natural.width()), picture_);
    return;
  }
  const QSizeF shown = picture_.deviceIndependentSize().scaled(QSizeF(size()), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), picture_);
}

void QuickLookWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_Up;
  const bool on = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
  if ((back || on) && count_ <= 1 && onArrowKey) {
    onArrowKey(event);
    return;
  }
  if (back || on) {
    // Past either end the preview stays where it is.
    const int next = index_ + (on ? 1 : -1);
    if (next < 0 || next >= count_) return;
    index_ = next;
    showCurrent();
    return;
  }
  QWidget::keyPressEvent(event);
}

void QuickLookWindow::hideEvent(QHideEvent*) {
  // A closed preview stops playing.
  delete std::exchange(movie_, nullptr);
  Q_EMIT closed();
}

void QuickLookWindow::wheelEvent(QWheelEvent* event) {
  if (!longPage_) return QWidget::wheelEvent(event);
  const QSizeF natural = picture_.deviceIndependentSize();
  const double end = std::max(0.0, natural.height() * width() / natural.width() - height());
  const QPoint step = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
  scrolled_ = std::clamp(scrolled_ - step.y(), 0.0, end);
  update();
}

void QuickLookWindow::resizeEvent(QResizeEvent*) {
  message_->setGeometry(rect().adjusted(24, 24, -24, -24));
  if (movie_) movie_->setGeometry(rect());
}

}  // namespace pictavo
