#include "onboarding/onboarding_views.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <bit>
#include <cmath>

namespace pictavo {
namespace {

QColor resolved(const QWidget* view, const ThemeColor& color, std::optional<double> alpha = std::nullopt) {
  QColor c = color.resolve(effectiveAppearance(view));
  if (alpha) c.setAlphaF(float(*alpha));
  return c;
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, color);
}

void fillOval(QPainter& painter, const QRectF& rect, const QColor& color) {
  QPainterPath path;
  path.addEllipse(rect);
  painter.fillPath(path, color);
}

void strokeOval(QPainter& painter, const QRectF& rect, const QColor& color, double width) {
  QPainterPath path;
  path.addEllipse(rect);
  painter.strokePath(path, QPen(color, width));
}

void drawCentredSymbol(QPainter& painter, const QString& name, double pointSize, const QColor& tint, QPointF centre) {
  const auto image = symbolImage(name, pointSize, Theme::FontWeight::bold);
  if (!image) return;
  image->draw(painter, centre - QPointF(image->size().width() / 2, image->size().height() / 2), tint);
}

void drawCentredText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, QPointF centre) {
  const QFontMetricsF metrics(font);
  const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), Qt::AlignCenter, text);
}

}  // namespace

// Stage

OnboardingStage::OnboardingStage(bool done, QWidget* parent)
    : CardView(done ? Theme::successSoft() : Theme::surface(),
               done ? std::nullopt : std::optional<ThemeColor>(Theme::border()), 16, parent),
      done_(done) {}

QList<QPointF> OnboardingStage::dotOrigins(QSizeF size) {
  QList<QPointF> dots;
  for (double x = 12; x < size.width(); x += 16)
    for (double y = 12; y < size.height(); y += 16) dots.append({x, y});
  return dots;
}

void OnboardingStage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(r, cornerRadius(), cornerRadius());
  if (const auto fill = fillColor()) painter.fillPath(path, fill->resolve(effectiveAppearance(this)));
  if (!done_) {
    painter.save();
    painter.setClipPath(path);
    const QColor dot = resolved(this, Theme::accentAdaptive(), 0.12);
    for (const QPointF origin : dotOrigins(QSizeF(size()))) fillOval(painter, QRectF(origin, QSizeF(1.6, 1.6)), dot);
    painter.restore();
  }
  if (const auto border = borderColor()) painter.strokePath(path, QPen(border->resolve(effectiveAppearance(this)), 1));
}

// Choice card

OnboardingChoiceCard::OnboardingChoiceCard(const QString& symbol, const QString& title, const QString& detail,
                                           bool chosen, QWidget* parent)
    : MainUI::ClickableCard(parent), chosen_(chosen),
      tile_(new IconTile(symbol, Theme::surfaceMuted(), Theme::textTertiary(), 28, 7, 13)) {
  setRadius(12);
  Label* titleLabel = makeLabel(title, 13.5, Theme::textPrimary(), 2, false, Theme::FontWeight::semibold);
  Label* detailLabel = makeLabel(detail, 12, Theme::textTertiary(), 0);
  StackView* text = vStack({titleLabel, detailLabel}, 3, StackView::Alignment::fill);
  StackView* content = vStack({tile_, text}, 10);
  content->addFullBreadthView(text);
  pinEdges(content, this, QMargins(14, 12, 14, 13));
  setProperty("pictavoAccessibleRole", int(QAccessible::RadioButton));
  setAccessibleName(title);
  setAccessibleDescription(detail);
  applyChosenStyle();
}

void OnboardingChoiceCard::applyChosenStyle() {
  setFill(chosen_ ? Theme::accentSoft() : Theme::surface());
  setHoverFill(chosen_ ? Theme::accentSoft() : Theme::surfaceMuted());
  setBorder(chosen_ ? Theme::accentAdaptive() : Theme::border());
  tile_->setFill(chosen_ ? Theme::surface() : Theme::surfaceMuted());
  tile_->setTint(chosen_ ? Theme::accentText() : Theme::textTertiary());
  setAccessibleChecked(chosen_);
  update();
}

void OnboardingChoiceCard::paintEvent(QPaintEvent* event) {
  MainUI::ClickableCard::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF indicator(width() - 14 - 16, 18, 16, 16);
  if (chosen_) {
    fillOval(painter, indicator, resolved(this, Theme::accent()));
    fillOval(painter, indicator.adjusted(5, 5, -5, -5), resolved(this, Theme::white()));
  } else {
    strokeOval(painter, indicator.adjusted(0.75, 0.75, -0.75, -0.75), resolved(this, Theme::separatorStrong()), 1.5);
  }
}

// Step badge and row

OnboardingStepBadge::OnboardingStepBadge(int number, State state, QWidget* parent)
    : QWidget(parent), number_(number), state_(state) {
  setFixedSize(26, 26);
}

void OnboardingStepBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  const QRectF r = bounds.adjusted(3, 3, -3, -3);
  const QFont digits = Theme::digitsFont(11, Theme::FontWeight::bold);
  const QString number = QString::number(number_);
  switch (state_) {
    case State::todo:
      strokeOval(painter, r.adjusted(0.75, 0.75, -0.75, -0.75), resolved(this, Theme::separatorStrong()), 1.5);
      drawCentredText(painter, number, digits, resolved(this, Theme::textTertiary()), bounds.center());
      break;
    case State::current:
      fillOval(painter, bounds, resolved(this, Theme::accent(), 0.18));
      fillOval(painter, r, resolved(this, Theme::accent()));
      drawCentredText(painter, number, digits, resolved(this, Theme::white()), bounds.center());
      break;
    case State::done:
      fillOval(painter, r, resolved(this, Theme::accent()));
      drawCentredSymbol(painter, QStringLiteral("checkmark"), 10, resolved(this, Theme::white()), bounds.center());
      break;
    case State::attention:
      fillOval(painter, r, resolved(this, Theme::warningSoft()));
      strokeOval(painter, r.adjusted(0.75, 0.75, -0.75, -0.75), resolved(this, Theme::warning()), 1.5);
      drawCentredSymbol(painter, QStringLiteral("exclamationmark"), 10, resolved(this, Theme::warning()),
                        bounds.center());
      break;
  }
}

OnboardingStepRow::OnboardingStepRow(const Content& content, QWidget* parent)
    : MainUI::ClickableCard(parent), badge_(new OnboardingStepBadge(content.number, content.state)) {
  setRadius(10);
  setBorder(ThemeColor::fixed(Qt::transparent));
  if (content.current) {
    setFill(Theme::surface());
    setHoverFill(Theme::surface());
  } else {
    setFill(ThemeColor::fixed(Qt::transparent));
    setHoverFill(Theme::dynamic(QColor(232, 235, 240), QColor(37, 41, 49)));
  }
  setMinimumHeight(48);
  Label* title = makeLabel(content.title, 13,
                           content.state == OnboardingStepBadge::State::todo ? Theme::textTertiary() : Theme::textPrimary(),
                           1, false, content.current ? Theme::FontWeight::semibold : Theme::FontWeight::medium);
  QList<QWidget*> texts{title};
  if (content.status) texts.append(makeLabel(*content.status, 11.5, content.statusColor));
  StackView* column = vStack(texts, 1);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  StackView* row = hStack({badge_, column}, 12);
  pinEdges(row, this, QMargins(9, 7, 10, 7));
  setIdentifier(this, QStringLiteral("onboarding.step.%1").arg(content.number));
  setAccessibleName(content.status ? L10n::localized(QStringLiteral("Step %d: %@, %@"),
                                                     {content.number, content.title, *content.status})
                                   : L10n::localized(QStringLiteral("Step %d: %@"), {content.number, content.title}));
  if (content.current) setAccessibleDescription(L10n::localized(QStringLiteral("Current step")));
}

std::pair<std::optional<ThemeColor>, std::optional<ThemeColor>> OnboardingStepRow::lines(int position, int count,
                                                                                          int current) {
  const auto colour = [current](int reached) {
    return current >= reached ? Theme::accentAdaptive() : Theme::separatorStrong();
  };
  std::optional<ThemeColor> above, below;
  if (position > 1) above = colour(position);
  if (position < count) below = colour(position + 1);
  return {above, below};
}

void OnboardingStepRow::paintEvent(QPaintEvent* event) {
  MainUI::ClickableCard::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF b(badge_->mapTo(this, QPointF(0, 0)), QSizeF(badge_->size()));
  const double x = b.center().x() - 0.75;
  const auto segment = [&](const std::optional<ThemeColor>& color, double top, double bottom) {
    if (color && bottom > top) fillRounded(painter, QRectF(x, top, 1.5, bottom - top), 0.75, resolved(this, *color));
  };
  segment(lineAbove, 0, b.top() - 4);
  segment(lineBelow, b.bottom() + 4, height());
}

// Progress dots

OnboardingProgressDots::OnboardingProgressDots(int count, int current, QWidget* parent)
    : QWidget(parent), count_(std::max(count, 0)), current_(current) {
  setFixedSize(104, 6);
}

void OnboardingProgressDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  double x = 0;
  for (int i = 0; i < count_; ++i) {
    const double width = i == current_ ? 20 : 6;
    const QColor color = i == current_  ? resolved(this, Theme::accentAdaptive())
                         : i < current_ ? resolved(this, Theme::accentAdaptive(), 0.4)
                                        : resolved(this, Theme::separatorStrong());
    fillRounded(painter, QRectF(x, 0, width, 6), 3, color);
    x += width + 6;
  }
}

// Spinner

OnboardingSpinner::OnboardingSpinner(QWidget* parent) : QWidget(parent) {
  setFixedSize(16, 16);
  auto* turn = new QVariantAnimation;
  turn->setStartValue(0.0);
  turn->setEndValue(360.0);
  turn->setDuration(900);
  turn->setLoopCount(-1);
  connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    angle_ = value.toDouble();
    update();
  });
  Animations::add(this, QStringLiteral("onboarding.spin"), turn);
}

void OnboardingSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(resolved(this, Theme::textTertiary()), 2);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Qt counts arcs in sixteenths of a degree, counter-clockwise.
  painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), int(-angle_ * 16), 270 * 16);
}

// Key caps

OnboardingKeyCap::OnboardingKeyCap(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setFixedSize(width(QFontMetricsF(font(text)).horizontalAdvance(text)), 54);
}

QFont OnboardingKeyCap::font(const QString& text) {
  return Theme::font(text.size() < 3 ? 22 : 15, Theme::FontWeight::semibold);
}

int OnboardingKeyCap::width(double textWidth) { return std::max(int(std::ceil(textWidth)) + 30, 54); }

void OnboardingKeyCap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(painter, r, 10, resolved(this, Theme::border()));
  // The face leaves a 3 pt ledge of the base along the bottom.
  const QRectF face(r.left(), r.top(), r.width(), r.height() - 3);
  fillRounded(painter, face, 10, resolved(this, Theme::surface()));
  QPainterPath outline;
  outline.addRoundedRect(face, 10, 10);
  painter.strokePath(outline, QPen(resolved(this, Theme::border()), 1));
  drawCentredText(painter, text_, font(text_), resolved(this, Theme::textPrimary()), face.center());
}

OnboardingKeys::OnboardingKeys(const KeyCombo& combo, const QString& actionTitle, QWidget* parent)
    : StackView(Qt::Horizontal, parent) {
  setSpacing(10);
  setAlignment(Alignment::center);
  for (const QString& text : keyTexts(combo)) addArrangedView(new OnboardingKeyCap(text));
  setIdentifier(this, QStringLiteral("onboarding.try.keys"));
  // One text to a screen reader; the row speaks for its caps.
  setAccessibleRole(this, QAccessible::StaticText);
  setAccessibleName(L10n::localized(QStringLiteral("%@ shortcut"), {actionTitle}) + QStringLiteral(", ") +
                    combo.displayString());
}

QStringList OnboardingKeys::keyTexts(const KeyCombo& combo) {
  // The shortcut's own display text ("Ctrl+Alt+Z"), one cap per modifier and one for the key, which may
  // itself be "+".
  const QString display = combo.displayString();
  QStringList texts;
  qsizetype from = 0;
  for (int i = std::popcount(combo.modifiers & KeyCombo::allModifiers); i > 0; --i) {
    const qsizetype plus = display.indexOf(QLatin1Char('+'), from);
    if (plus < 0) break;
    texts.append(display.mid(from, plus - from));
    from = plus + 1;
  }
  texts.append(display.mid(from));
  return texts;
}

// Check badge

OnboardingCheckBadge::OnboardingCheckBadge(bool pops, QWidget* parent) : QWidget(parent), pops_(pops) {
  setFixedSize(30, 30);
}

void OnboardingCheckBadge::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!pops_ || width() <= 0) return;
  pops_ = false;
  auto* pop = new SpringAnimation(Spring{220, 11, 1});
  pop->setStartValue(0.3);
  pop->setEndValue(1.0);
  connect(pop, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    scale_ = value.toDouble();
    update();
  });
  Animations::add(this, QStringLiteral("onboarding.pop"), pop);
  auto* fade = new QVariantAnimation;
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setDuration(150);
  connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    opacity_ = value.toDouble();
    update();
  });
  Animations::add(this, QStringLiteral("onboarding.popFade"), fade);
  scale_ = 0.3;
  opacity_ = 0;
}

void OnboardingCheckBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  painter.setOpacity(opacity_);
  painter.translate(bounds.center());
  painter.scale(scale_, scale_);
  painter.translate(-bounds.center());
  fillOval(painter, bounds, resolved(this, Theme::surface()));
  fillOval(painter, bounds.adjusted(2.5, 2.5, -2.5, -2.5), resolved(this, Theme::success()));
  drawCentredSymbol(painter, QStringLiteral("checkmark"), 0.4 * bounds.width(), Qt::white, bounds.center());
}

// Application icon

OnboardingAppIcon::OnboardingAppIcon(int side, double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
  setFixedSize(side, side);
}

void OnboardingAppIcon::paintEvent(QPaintEvent*) {
  // Looked up once: the icon the application gave itself at launch.
  static const QIcon icon = QGuiApplication::windowIcon();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.setClipPath(clip);
  icon.paint(&painter, rect());
}

// Switch picture

OnboardingSwitchPicture::OnboardingSwitchPicture(bool on, bool flipsOn, QWidget* parent)
    : QWidget(parent), on_(on), flipsOn_(flipsOn), progress_(on ? 1 : 0) {
  setFixedSize(46, 30);
}

void OnboardingSwitchPicture::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!flipsOn_ || !window()->isVisible()) return;
  flipsOn_ = false;
  QPointer<OnboardingSwitchPicture> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        self->on_ = true;
        auto* flip = new QVariantAnimation;
        flip->setStartValue(0.0);
        flip->setEndValue(1.0);
        flip->setDuration(320);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment({0.2, 0.9}, {0.3, 1.0}, {1, 1});
        flip->setEasingCurve(curve);
        connect(flip, &QVariantAnimation::valueChanged, self, [self](const QVariant& value) {
          self->progress_ = value.toDouble();
          self->update();
        });
        Animations::add(self, QStringLiteral("onboarding.flip"), flip);
      },
      Qt::QueuedConnection);
}

void OnboardingSwitchPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double t = progress_;
  const QRectF track(4, 4, 38, 22);
  // The halo shows only while the switch is off.
  QColor ring = resolved(this, Theme::accent(), 0.3 * (1 - t));
  fillRounded(painter, track.adjusted(-3.5, -3.5, 3.5, 3.5), 14.5, ring);
  const QColor off = resolved(this, Theme::separatorStrong()), on = resolved(this, Theme::accent());
  const QColor body = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * t),
                                       float(off.greenF() + (on.greenF() - off.greenF()) * t),
                                       float(off.blueF() + (on.blueF() - off.blueF()) * t),
                                       float(off.alphaF() + (on.alphaF() - off.alphaF()) * t));
  fillRounded(painter, track, 11, body);
  const double x = track.left() + 11 + (track.width() - 22) * t;
  const QRectF knob(x - 9, track.center().y() - 9, 18, 18);
  fillOval(painter, knob.translated(0, 0.5), QColor(0, 0, 0, 64));
  fillOval(painter, knob, Qt::white);
}

}  // namespace pictavo
