#include "recording/interface/chrome/recording_keystroke_hud.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "recording/interface/chrome/keystroke_formatter.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/fitting_text_width.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

constexpr double keystrokeCardRadius = 14;

}  // namespace

// The content view: the card drawn where `cardRect` says, with the label on it.
class RecordingKeystrokeHUD::Card : public QWidget {
 public:
  explicit Card(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
    setIdentifier(this, QStringLiteral("rec.keys"));
    label_->setFont(Theme::font(24, Theme::FontWeight::semibold));
    label_->setAlignment(Qt::AlignCenter);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(palette);
  }

  QLabel* label() const { return label_; }
  QRectF cardRect() const { return card_; }

  // Lays the card out for `text`; the beginning is cut off when it does not fit, so the latest keys show.
  void setText(const QString& text) {
    label_->setText(text);
    const double w = width();
    const double c = cardWidth(fittingTextWidth(label_), w);
    card_ = QRectF(std::round((w - c) / 2), height() - cardBottom - cardHeight, c, cardHeight);
    const QRect labelFrame = QRectF(card_.x() + 12, card_.y() + 11, c - 24, 30).toRect();
    label_->setGeometry(labelFrame);
    label_->setText(QFontMetricsF(label_->font()).elidedText(text, Qt::ElideLeft, labelFrame.width()));
    QPainterPath path;
    path.addRoundedRect(card_, keystrokeCardRadius, keystrokeCardRadius);
    window()->setMask(QRegion(path.toFillPolygon().toPolygon()));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (card_.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(RecordingBarStyle::border(), 1));
    painter.setBrush(RecordingBarStyle::background());
    painter.drawRoundedRect(card_.adjusted(0.5, 0.5, -0.5, -0.5), keystrokeCardRadius, keystrokeCardRadius);
  }

 private:
  QLabel* label_;
  QRectF card_;
};

RecordingKeystrokeHUD::RecordingKeystrokeHUD(const QRectF& area) {
  const double w = windowWidth(area.width());
  const QRectF frame(std::round(area.center().x() - w / 2), area.y() + 16, w, windowHeight);
  window_ = std::make_unique<RecordingChromeWindow>(frame, HUDPanel::statusBarLevel, true);
  card_ = new Card(window_.get());
  card_->resize(window_->size());
  window_->setContentView(card_);
}

RecordingKeystrokeHUD::~RecordingKeystrokeHUD() { close(); }

double RecordingKeystrokeHUD::windowWidth(double areaWidth) { return std::clamp(areaWidth, 160.0, 560.0) + 48; }

double RecordingKeystrokeHUD::cardWidth(double fittingWidth, double w) {
  return std::clamp(fittingWidth + 36, 64.0, std::max(64.0, w - 48));
}

QRectF RecordingKeystrokeHUD::cardRect() const { return card_ ? card_->cardRect() : QRectF(); }

void RecordingKeystrokeHUD::position(const QRectF& area, std::optional<double> pillTop) {
  if (!window_) return;
  double base = area.y() + 40;
  if (pillTop) base = std::max(base, *pillTop + 12);
  const double w = window_->frame().width();
  window_->setFrame(QRectF(std::round(area.center().x() - w / 2), base - cardBottom, w, windowHeight));
}

QString RecordingKeystrokeHUD::nextText(const std::optional<QString>& shown, bool lastWasPlain, const QString& text,
                                        bool plain) {
  if (lastWasPlain && shown && plain && KeystrokeFormatter::characterCount(*shown) <= joinLimit &&
      !KeystrokeFormatter::hasModifierName(*shown)) {
    return *shown + text;
  }
  return text;
}

void RecordingKeystrokeHUD::show(const QString& text, bool plain) {
  if (!window_) return;
  const QString next = nextText(text_, lastWasPlain_, text, plain);
  lastWasPlain_ = plain;
  text_ = next;
  if (isShowing_) RecordingMotion::crossFade(card_->label(), 0.1);
  card_->setText(next);
  if (!isShowing_) {
    isShowing_ = true;
    fadeWork_.cancel();
    window_->setWindowOpacity(1);
    window_->orderFrontRegardless();
    RecordingMotion::appear(card_, card_->cardRect().center(), 6, 0.96, 0.22);
  }
  hideWork_.cancel();
  hideWork_ = MainTimers::shared().schedule(std::chrono::milliseconds(1400), [this] { hide(); });
}

void RecordingKeystrokeHUD::hide() {
  isShowing_ = false;
  text_.reset();
  lastWasPlain_ = false;
  hideWork_.cancel();
  if (!window_) return;
  // The fade shows only under a compositing manager; without one the card simply goes after it.
  window_->setWindowOpacity(0);
  fadeWork_.cancel();
  fadeWork_ = MainTimers::shared().schedule(std::chrono::milliseconds(200), [this] {
    if (!isShowing_ && window_) window_->orderOut();
  });
}

void RecordingKeystrokeHUD::close() {
  hideWork_.cancel();
  fadeWork_.cancel();
  if (!window_) return;
  window_->orderOut();
  window_.reset();
  card_ = nullptr;
}

}  // namespace pictavo
