#include "phone/phone_stage_views.h"

#include "capture/overlay/hud/rec_pill_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "media/scene/video_device_frame.h"
#include "phone/phone_bezel.h"
#include "phone/phone_window_controls.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace pictavo {

PhoneStageView::PhoneStageView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("phone.stage"));
  setAccessibleName(L10n::localized(QStringLiteral("Phone screen")));
}

double PhoneStageView::bezelWidth(bool framed, double shortSide) {
  return framed ? std::round(shortSide * 12 / 306) : 0;
}

double PhoneStageView::screenRadius(PhoneDevice::Kind kind, bool framed, double shortSide) {
  switch (kind) {
    case PhoneDevice::Kind::iPad: return shortSide * 18 / 306;
    case PhoneDevice::Kind::android: return shortSide * (framed ? 30 : 28) / 306;
    case PhoneDevice::Kind::iPhone: break;
  }
  return shortSide * (framed ? 44 : 40) / 306;
}

double PhoneStageView::shortSide() const {
  // The outer size grows by 2 × 12/306 of the screen's shorter side when framed.
  const double outerShort = std::min(phone_.width(), phone_.height());
  return framed() ? outerShort / (1 + 24.0 / 306) : outerShort;
}

QRectF PhoneStageView::screenRect() const {
  const double b = bezelWidth(framed(), shortSide());
  return phone_.adjusted(b, b, -b, -b);
}

double PhoneStageView::screenRadius() const { return screenRadius(kind_, framed(), shortSide()); }

void PhoneStageView::setPhoneRect(const QRectF& rect) {
  if (rect == phone_) return;
  phone_ = rect;
  update();
}

void PhoneStageView::setPicture(QImage picture, PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame) {
  picture_ = std::move(picture);
  setLook(kind, frame);
  update();
}

void PhoneStageView::setLook(PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame) {
  if (kind == kind_ && frame == frame_) return;
  kind_ = kind;
  frame_ = frame;
  update();
}

void PhoneStageView::setPhoneShown(bool shown) {
  if (shown == phoneShown_) return;
  phoneShown_ = shown;
  if (!shown) picture_ = QImage();
  update();
}

void PhoneStageView::setConnecting(bool connecting) {
  if (connecting == (spinner_ != nullptr)) return;
  delete spinner_;
  spinner_ = nullptr;
  if (connecting) {
    spinner_ = new QVariantAnimation(this);
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(900);
    spinner_->setLoopCount(-1);
    QObject::connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      spinnerAngle_ = value.toDouble();
      update(screenRect().toAlignedRect());
    });
    spinner_->start();
  }
  update();
}

void PhoneStageView::setRing(std::optional<double> alpha) {
  if (ring_ == alpha) return;
  const bool appearing = !ring_ && alpha;
  ring_ = alpha;
  if (appearing) RecordingMotion::crossFade(this, 0.16);
  update();
}

void PhoneStageView::setDrawsBackground(bool draws) {
  if (draws == drawsBackground_) return;
  drawsBackground_ = draws;
  update();
}

void PhoneStageView::flash() {
  delete flashing_;
  flashing_ = new QVariantAnimation(this);
  flashing_->setStartValue(1.0);
  flashing_->setEndValue(0.0);
  flashing_->setDuration(RecordingMotion::isReduced() ? 1 : 350);
  flashing_->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(flashing_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    flash_ = value.toDouble();
    update();
  });
  flashing_->start();
}

void PhoneStageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (drawsBackground_) {
    QRadialGradient glow(QPointF(width() / 2.0, height() * 0.4), 0.7 * std::max(width(), height()));
    glow.setColorAt(0, PhoneStyle::stageGlow());
    glow.setColorAt(1, PhoneStyle::background());
    painter.fillRect(rect(), glow);
  }
  if (!phoneShown_ || phone_.isEmpty()) return;
  const QRectF screen = screenRect();
  const double rs = screenRadius();
  if (frame_) {
    const double b = screen.left() - phone_.left();
    const double ro = b + rs;
    const QColor body = phoneFrameColorValue(*frame_);
    QPainterPath outline;
    outline.addRoundedRect(phone_, ro, ro);
    painter.fillPath(outline, body);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, body.lightnessF() < 0.5 ? 0.12f : 0.45f), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(phone_.adjusted(0.5, 0.5, -0.5, -0.5), ro - 0.5, ro - 0.5);
  }
  QPainterPath glass;
  glass.addRoundedRect(screen, rs, rs);
  painter.fillPath(glass, Qt::black);
  if (!picture_.isNull()) {
    painter.save();
    painter.setClipPath(glass);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF fitted = QSizeF(picture_.size()).scaled(screen.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(screen.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), picture_);
    if (flash_ > 0) painter.fillPath(glass, QColor::fromRgbF(1, 1, 1, float(0.55 * flash_)));
    painter.restore();
  }
  if (ring_) {
    QColor red = RecordingBarStyle::recordRed();
    red.setAlphaF(float(*ring_));
    painter.setPen(QPen(red, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(screen, rs, rs);
  }
  if (spinner_) {
    const QPointF centre = screen.center();
    const QRectF arc(centre - QPointF(10, 10), QSizeF(20, 20));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.85f), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(arc, int(-spinnerAngle_ * 16), 270 * 16);
  }
}

PhoneThumbnailCard::PhoneThumbnailCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("phone.thumbnail"));
  edit = new RecPillButton(L10n::localized(QStringLiteral("Edit")), RecPillButton::Kind::plain, std::nullopt, 26, this);
  copy = new RecPillButton(L10n::localized(QStringLiteral("Copy")), RecPillButton::Kind::plain, std::nullopt, 26, this);
  for (auto [button, identifier] : {std::pair{edit, "phone.thumbnail.edit"}, std::pair{copy, "phone.thumbnail.copy"}}) {
    button->setPill(false);
    button->setObjectName(QString::fromLatin1(identifier));
    button->setFocusPolicy(Qt::NoFocus);
  }
  RecordingBarStyle::applyShadow(this, Qt::black, 14, 40, 16, 0.5);
  hide();
}

int PhoneThumbnailCard::previewHeight(QSize pixels) {
  if (pixels.width() <= 0) return 200;
  return int(std::min<double>(std::round(116.0 * pixels.height() / pixels.width()), 220));
}

void PhoneThumbnailCard::setImage(QImage image) {
  image_ = std::move(image);
  updateGeometry();
  resize(sizeHint());
  update();
}

void PhoneThumbnailCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int p = previewHeight(image_.size());
  const int b = (width() - 16 - 6) / 2;
  edit->setGeometry(8, p + 16, b, 26);
  copy->setGeometry(8 + b + 6, p + 16, b, 26);
}

void PhoneThumbnailCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  QWidget::enterEvent(event);
}

void PhoneThumbnailCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  QWidget::leaveEvent(event);
}

void PhoneThumbnailCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 14, 14);
  painter.fillPath(card, RecordingBarStyle::raisedBackground());
  painter.setPen(QPen(RecordingBarStyle::border(), 1));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
  const QRectF preview(8, 8, width() - 16, previewHeight(image_.size()));
  QPainterPath clip;
  clip.addRoundedRect(preview, 10, 10);
  painter.setClipPath(clip);
  if (image_.isNull() || image_.width() <= 0) return painter.fillPath(clip, RecordingBarStyle::wellFill());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF fitted = QSizeF(image_.size()).scaled(preview.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(preview.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image_);
}

}  // namespace pictavo
