#pragma once

// The stage of the phone window: the dark area with a soft glow that holds the phone in its frame, with a ring
// while recording, a spinner while connecting and a white flash after a screenshot; and the card of the last
// screenshot.

#include "phone/phone_source.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace pictavo {

class RecPillButton;

class PhoneStageView final : public QWidget {
 public:
  explicit PhoneStageView(QWidget* parent);

  // The phone's outer rectangle (frame included) in the stage, set by the window's layout.
  void setPhoneRect(const QRectF& rect);
  const QRectF& phoneRect() const { return phone_; }
  // The picture's rectangle: the phone's inset by the frame.
  QRectF screenRect() const;
  double screenRadius() const;
  void setPicture(QImage picture, PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame);
  // The frame and kind the phone is drawn with, before a picture arrives.
  void setLook(PhoneDevice::Kind kind, std::optional<PhoneFrameColor> frame);
  bool framed() const { return frame_.has_value(); }
  // The live picture's pixels; empty before the first.
  QSize pictureSize() const { return picture_.size(); }
  // The phone is drawn (connecting or live) or not.
  void setPhoneShown(bool shown);
  void setConnecting(bool connecting);
  bool connecting() const { return spinner_ != nullptr; }
  // None: no ring; else its opacity (0.45 while paused).
  void setRing(std::optional<double> alpha);
  void setDrawsBackground(bool draws);
  void flash();

  // The corner radius of a phone's screen whose shorter side is `shortSide` points.
  static double screenRadius(PhoneDevice::Kind kind, bool framed, double shortSide);
  static double bezelWidth(bool framed, double shortSide);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double shortSide() const;

  QRectF phone_;
  QImage picture_;
  PhoneDevice::Kind kind_ = PhoneDevice::Kind::iPhone;
  std::optional<PhoneFrameColor> frame_ = PhoneFrameColor::graphite;
  std::optional<double> ring_;
  bool phoneShown_ = false;
  bool drawsBackground_ = true;
  double spinnerAngle_ = 0;
  double flash_ = 0;
  QVariantAnimation* spinner_ = nullptr;
  QVariantAnimation* flashing_ = nullptr;
};

// The last screenshot, with Edit and Copy; it stays while the pointer is over it.
class PhoneThumbnailCard final : public QWidget {
 public:
  explicit PhoneThumbnailCard(QWidget* parent);
  void setImage(QImage image);
  bool isHovered() const { return hovered_; }
  // The height of the preview: 116 points wide, at most 220 high; 200 without an image.
  static int previewHeight(QSize pixels);
  QSize sizeHint() const override { return {132, previewHeight(image_.size()) + 50}; }

  RecPillButton* edit;
  RecPillButton* copy;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QImage image_;
  bool hovered_ = false;
};

}  // namespace pictavo
