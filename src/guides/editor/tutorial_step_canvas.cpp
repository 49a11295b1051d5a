#include "guides/editor/tutorial_step_canvas.h"

#include "foundation/theme/theme.h"
#include "guides/tutorial_style.h"

#include <QPainter>
#include <QPointer>
#include <QThreadPool>

namespace pictavo {

TutorialStepCanvas::TutorialStepCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tutorial.canvas"));
  setMinimumSize(200, 150);
}

void TutorialStepCanvas::show(const TutorialStep& step, int number, const QColor& markerColor) {
  const QString identity = step.imageIdentity() + QStringLiteral("|%1|%2|%3|%4|%5")
                                                      .arg(number)
                                                      .arg(markerColor.name())
                                                      .arg(step.clickPoint.x())
                                                      .arg(step.clickPoint.y())
                                                      .arg(step.redactions.size());
  if (identity == shownIdentity_) return;
  shownIdentity_ = identity;
  const std::uint64_t generation = ++generation_;
  QPointer<TutorialStepCanvas> self(this);
  QThreadPool::globalInstance()->start([self, generation, step, number, markerColor] {
    auto rendered = step.renderedImage(number, {true, true, markerColor});
    QImage image = rendered ? std::move(*rendered) : QImage();
    QMetaObject::invokeMethod(
        qApp,
        [self, generation, image = std::move(image)] {
          if (!self || self->generation_ != generation) return;
          self->picture_ = image;
          self->update();
        },
        Qt::QueuedConnection);
  });
}

void TutorialStepCanvas::clear() {
  ++generation_;
  shownIdentity_.clear();
  picture_ = QImage();
  update();
}

void TutorialStepCanvas::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF size = picture_.deviceIndependentSize().scaled(QSizeF(rect().size()) - QSizeF(16, 16), Qt::KeepAspectRatio);
  const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.drawImage(target, picture_);
  painter.setPen(QPen(Theme::border().resolve(), 1));
  painter.drawRect(target.adjusted(-0.5, -0.5, 0.5, 0.5));
}

}  // namespace pictavo
