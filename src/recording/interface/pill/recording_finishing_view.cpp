#include "recording/interface/pill/recording_finishing_view.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "recording/interface/fitting_text_width.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "recording/interface/pill/recording_hud_card.h"
#include "recording/interface/pill/recording_hud_shape.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <unicode/numfmt.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pictavo {

namespace {
const QString spinKey = QStringLiteral("rec.spin");
const QString breatheKey = QStringLiteral("rec.breathe");
constexpr Appearance finishingLook{.dark = true};
}  // namespace

// The small ring of the finishing card: it fills with a progress, and turns (or breathes) without one. It
// takes no clicks.
class RecordingFinishingRing : public QWidget {
 public:
  explicit RecordingFinishingRing(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  std::optional<double> progress;
  double strokeEnd = 0.28;

  double rotation() const { return rotation_; }
  void setRotation(double degrees) {
    rotation_ = degrees;
    QWidget::update();
  }
  double arcOpacity() const { return arcOpacity_; }
  void setArcOpacity(double opacity) {
    arcOpacity_ = opacity;
    QWidget::update();
  }

  void refresh() {
    if (progress) {
      Animations::remove(this, spinKey);
      Animations::remove(this, breatheKey);
      rotation_ = 0;
      arcOpacity_ = 1;
      strokeEnd = std::clamp(*progress, 0.02, 1.0);
      QWidget::update();
      return;
    }
    strokeEnd = 0.28;
    QWidget::update();
    if (!isVisible()) return;
    if (RecordingMotion::isReduced()) {
      Animations::remove(this, spinKey);
      rotation_ = 0;
      if (Animations::find(this, breatheKey)) return;
      auto* breathe = new QVariantAnimation;
      QObject::connect(breathe, &QVariantAnimation::valueChanged, this,
                       [this](const QVariant& v) { setArcOpacity(v.toDouble()); });
      breathe->setDuration(1800);
      breathe->setKeyValueAt(0, 1.0);
      breathe->setKeyValueAt(0.5, 0.35);
      breathe->setKeyValueAt(1, 1.0);
      breathe->setEasingCurve(QEasingCurve::InOutSine);
      breathe->setLoopCount(-1);
      Animations::add(this, breatheKey, breathe);
    } else {
      Animations::remove(this, breatheKey);
      arcOpacity_ = 1;
      if (Animations::find(this, spinKey)) return;
      // Clockwise on screen, one turn every 0.9 s.
      auto* spin = new QVariantAnimation;
      QObject::connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setRotation(v.toDouble()); });
      spin->setDuration(900);
      spin->setStartValue(0.0);
      spin->setEndValue(360.0);
      spin->setLoopCount(-1);
      Animations::add(this, spinKey, spin);
    }
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    refresh();
  }
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    Animations::remove(this, spinKey);
    Animations::remove(this, breatheKey);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(width(), height()) / 2.0 - 1.5;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.14f), 2.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(circle);
    painter.translate(centre);
    painter.rotate(rotation_);
    painter.translate(-centre);
    painter.setOpacity(arcOpacity_);
    pen.setColor(Theme::hudAccent().resolve(finishingLook));
    painter.setPen(pen);
    painter.drawArc(circle, 90 * 16, -int(std::lround(strokeEnd * 360 * 16)));
  }

 private:
  double rotation_ = 0;
  double arcOpacity_ = 1;
};

QString RecordingFinishingView::percentString(double share) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(L10n::appLanguage().toStdString(), status);
  if (U_FAILURE(status)) locale = icu::Locale::getEnglish();
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(locale, status));
  if (U_FAILURE(status) || !format) return QString::number(std::lround(share * 100)) + u'%';
  icu::UnicodeString text;
  format->format(share, text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

RecordingFinishingView::RecordingFinishingView(QWidget* parent)
    : QWidget(parent),
      card_(new RecordingHUDCard(20, 16, 8, this)),
      ring_(new RecordingFinishingRing(card_)),
      label_(makeLabel(QString(), 13, ThemeColor::fixed(RecordingBarStyle::text()), 1, false,
                       Theme::FontWeight::semibold)),
      percent_(new QLabel(card_)) {
  setIdentifier(this, QStringLiteral("rec.finishing"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleRole(card_, QAccessible::ProgressBar);
  label_->setParent(card_);
  percent_->setFont(Theme::digitsFont(12, Theme::FontWeight::semibold));
  QPalette palette = percent_->palette();
  palette.setColor(QPalette::WindowText, RecordingBarStyle::secondaryText());
  percent_->setPalette(palette);
  percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  refresh(true);
}

void RecordingFinishingView::setProgress(const std::optional<double>& progress) {
  if (progress == progress_) return;
  const bool presenceChanged = progress.has_value() != progress_.has_value();
  progress_ = progress;
  refresh(presenceChanged);
}

void RecordingFinishingView::refresh(bool relayout) {
  if (ring_->progress != progress_) {
    ring_->progress = progress_;
    ring_->refresh();
  }
  label_->setText(L10n::localized(progress_ ? QStringLiteral("Making GIF…") : QStringLiteral("Saving recording…")));
  percent_->setText(progress_ ? percentString(std::clamp(*progress_, 0.0, 1.0)) : QString());
  percent_->setHidden(!progress_);
  card_->setAccessibleName(label_->text());
  // A progress indicator: its number too, for what reads values rather than texts.
  setAccessibleProgress(card_, progress_ ? std::clamp(*progress_, 0.0, 1.0) * 100 : 0, percent_->text());
  if (!relayout) return;
  ++layouts_;
  const auto in = [](QWidget* view, double x, double y, double w, double h) { view->setGeometry(hudFrame(x, y, w, h, 40)); };
  in(ring_, 14, 12, 16, 16);
  const double w = fittingTextWidth(label_);
  in(label_, 39, 11, w, 18);
  double x = 39 + w;
  if (progress_) {
    const double p = std::ceil(QFontMetricsF(percent_->font()).horizontalAdvance(percentString(1))) + 2;
    in(percent_, x + 8, 12, p, 17);
    x += 8 + p;
  }
  card_->setGeometry(hudFrame(20, 28, x + 16, 40, 78));
  resize(card_->width() + 40, 78);
  applyShape();
  if (onResize) onResize();
}

QRect RecordingFinishingView::cardFrame() const { return card_->geometry(); }
QString RecordingFinishingView::labelText() const { return label_->text(); }
QString RecordingFinishingView::percentText() const { return percent_->text(); }
bool RecordingFinishingView::percentShown() const { return !percent_->isHidden(); }
double RecordingFinishingView::arcStrokeEnd() const { return ring_->strokeEnd; }
bool RecordingFinishingView::isSpinning() const { return Animations::find(ring_, spinKey) != nullptr; }
bool RecordingFinishingView::isBreathing() const { return Animations::find(ring_, breatheKey) != nullptr; }

void RecordingFinishingView::animateIn() { RecordingMotion::appear(card_, std::nullopt, 4, 0.97, 0.22); }

void RecordingFinishingView::applyShape() {
  // Shown only: the card never takes a click.
  RecordingHUDShape::apply(this, RecordingHUDShape::region(card_->outline()).translated(card_->pos()), QRegion());
}

void RecordingFinishingView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyShape();
}

}  // namespace pictavo
