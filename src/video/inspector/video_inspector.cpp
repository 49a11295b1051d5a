#include "video/inspector/video_inspector.h"

#include "foundation/widgets/buttons/themed_check_box.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "video/timeline/video_editor_format.h"

#include "foundation/image/picture_scaler.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace VideoInspector {

Label* heading(const QString& text) {
  return makeLabel(text, 12, Theme::textSecondary(), 1, false, Theme::FontWeight::semibold);
}

Label* note(const QString& text) { return makeLabel(text, 12, Theme::textSecondary(), 5); }

StackView* section(const std::optional<QString>& title, const QList<QWidget*>& views, int spacing) {
  StackView* stack = vStack({}, spacing);
  if (title) stack->addArrangedView(heading(*title));
  for (QWidget* view : views) stack->addFullBreadthView(view);
  return stack;
}

SegmentedControl* segmentedControl(const QStringList& labels, const QString& identifier, const QString& label,
                                   std::function<void(int)> onChange) {
  auto* control = new SegmentedControl(labels);
  setIdentifier(control, identifier);
  control->setAccessibleName(label);
  QPointer<SegmentedControl> weak = control;
  control->onChosen = [weak, onChange = std::move(onChange)] {
    if (weak && onChange) onChange(weak->selectedSegment());
  };
  return control;
}

StackView* column(const QList<QWidget*>& views, const QList<QWidget*>& naturalWidth, int spacing) {
  StackView* stack = vStack({}, spacing);
  for (QWidget* view : views) {
    if (naturalWidth.contains(view))
      stack->addArrangedView(view);
    else
      stack->addFullBreadthView(view);
  }
  return stack;
}

void scrollContainer(QWidget* content, QWidget* pane) {
  auto* scroll = new QScrollArea(pane);
  useThemedScrollBars(scroll);
  scroll->setObjectName(QStringLiteral("video.inspector.scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  auto* document = new QWidget;
  document->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(document);
  layout->setContentsMargins(20, 16, 20, 20);
  layout->setSpacing(0);
  layout->addWidget(content);
  layout->addStretch(1);
  scroll->setWidget(document);
  // The column shows the editor's background; setWidget turns the fill on.
  document->setAutoFillBackground(false);
  auto* paneLayout = new QVBoxLayout(pane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->addWidget(scroll);
}

QString percentText(double fraction) {
  const double percent = std::round(fraction * 100);
  return QStringLiteral("%1%").arg(std::isfinite(percent) ? qint64(percent == 0 ? 0 : percent) : 0);
}

QCheckBox* checkbox(const QString& title, const QString& identifier, const QString& tip) {
  auto* box = new ThemedCheckBox(L10n::localized(title));
  box->setFont(Theme::font(13));
  // The platform style ignores the app's look; the inspector sits in the always-dark editor.
  box->setStyleSheet(
      QStringLiteral("QCheckBox { color: %1; }").arg(Theme::textPrimary().resolve(Appearance{.dark = true}).name()));
  setIdentifier(box, identifier);
  box->setAccessibleName(box->text());
  if (!tip.isEmpty()) box->setToolTip(L10n::localized(tip));
  return box;
}

StackView* labelledRow(const QString& title, QWidget* control) {
  return hStack({makeLabel(L10n::localized(title), 13, Theme::textPrimary()), new Spacer, control}, 8);
}

QString rangeText(double start, double end) {
  return VideoEditorFormat::time(start, 1) + QStringLiteral(" – ") + VideoEditorFormat::time(end, 1);
}

Label* paneTitle(const QString& text) {
  return makeLabel(L10n::localized(text), 15, Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
}

Label* rangeLabel(const QString& identifier) {
  Label* range = makeLabel(QString(), 12, Theme::textSecondary());
  range->setFont(Theme::monoFont(12));
  setIdentifier(range, identifier);
  return range;
}

StackView* paneHeader(Label* title, Label* range) { return vStack({title, range}, 2); }

OBButton* textButton(const QString& title, OBButton::Style style, OBButton::Size size,
                     const std::optional<QString>& symbol, const QString& identifier, const QString& keyHint,
                     std::function<void()> onPress) {
  const QString localized = L10n::localized(title);
  auto* button = new OBButton(localized, style, size, symbol);
  setIdentifier(button, identifier);
  button->setAccessibleName(localized);
  if (!keyHint.isEmpty()) button->setToolTip(localized + QStringLiteral(" (") + keyHint + QStringLiteral(")"));
  QObject::connect(button, &OBButton::clicked, button, [onPress = std::move(onPress)] {
    if (onPress) onPress();
  });
  return button;
}

void setOpacity(QWidget* view, double value) {
  if (value >= 1) {
    view->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
  }
  effect->setOpacity(value);
}

double opacity(const QWidget* view) {
  const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(view->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

}  // namespace VideoInspector

QImage VideoPadPicture::scaled(const QImage& picture) {
  const int longest = std::max(picture.width(), picture.height());
  if (longest <= longestSide) return picture;
  const int width = std::max(1, int(qint64(picture.width()) * longestSide / longest));
  return PictureScaler::thumbnail(picture, width).value_or(picture);
}

QRectF VideoPadPicture::fittedRect(QSizeF picture, QSizeF bounds) {
  const double scale = std::min(bounds.width() / std::max(picture.width(), 1.0),
                                bounds.height() / std::max(picture.height(), 1.0));
  const QSizeF drawn = picture * scale;
  return {(bounds.width() - drawn.width()) / 2, (bounds.height() - drawn.height()) / 2, drawn.width(), drawn.height()};
}

QPointF VideoPadPicture::normalizedPoint(QPointF point, const QRectF& picture) {
  double x = point.x() - picture.x();
  double y = point.y() - picture.y();
  if (picture.width() >= 1) x /= picture.width();
  if (picture.height() >= 1) y /= picture.height();
  return {std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0)};
}

void VideoPadPicture::drawWell(QPainter& painter, const QRectF& rect, const QImage& image) {
  QPainterPath well;
  well.addRoundedRect(rect, 6, 6);
  painter.fillPath(well, QColor(0x0F, 0x11, 0x14));
  if (!image.isNull()) {
    painter.save();
    painter.setClipPath(well);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, image);
    painter.restore();
  }
  painter.setPen(QPen(QColor(Theme::separator()), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(well);
}

void VideoPadPicture::drawFocusRing(QPainter& painter, const QRectF& rect) {
  painter.setPen(QPen(QColor(Theme::accent()), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(rect, 6, 6);
}

}  // namespace pictavo
