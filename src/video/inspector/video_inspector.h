#pragma once

#include "foundation/widgets/buttons/ob_button.h"

#include <QImage>
#include <QRectF>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QPainter;
class QWidget;

namespace pictavo {

class Label;
class SegmentedControl;
class StackView;

// The factories every video inspector pane is built from: one look (12-point labels, equal segments, a scrolling
// column with fixed margins) and one percentage text.
namespace VideoInspector {

// One line, 12 pt semibold, secondary text.
Label* heading(const QString& text);
// Up to five wrapping lines, 12 pt, secondary text.
Label* note(const QString& text);
// A heading (when titled) over the views, each view as wide as the section.
StackView* section(const std::optional<QString>& title, const QList<QWidget*>& views, int spacing);
// Select-one, equal segments, 12 pt; `onChange` gets the chosen segment on every click.
SegmentedControl* segmentedControl(const QStringList& labels, const QString& identifier, const QString& label,
                                   std::function<void(int)> onChange);
// A pane's content: the views top to bottom, each as wide as the column except those of `naturalWidth`.
StackView* column(const QList<QWidget*>& views, const QList<QWidget*>& naturalWidth, int spacing);
// Puts `content` in a vertical scroll area that fills `pane`, with margins 16 top and 20 elsewhere; the content
// is as wide as the area and never scrolls sideways.
void scrollContainer(QWidget* content, QWidget* pane);
// The fraction as a whole percentage, halves away from zero: 0.6 gives 60%.
QString percentText(double fraction);
// A 13 pt check box in the theme's text colour; `title` and `tip` are English keys.
QCheckBox* checkbox(const QString& title, const QString& identifier, const QString& tip = {});
// A 13 pt title, flexible space and the control (the switch rows of the panes); `title` is the English key.
StackView* labelledRow(const QString& title, QWidget* control);
// "start – end" in clock time with tenths: 00:03.5 – 00:06.5.
QString rangeText(double start, double end);
// A pane's header: its 15 pt bold title over the monospaced time range, 2 points apart.
StackView* paneHeader(Label* title, Label* range);
Label* paneTitle(const QString& text);
Label* rangeLabel(const QString& identifier);
// A text button whose tool tip names its key (" (⌫)", " (M)"); `onPress` runs on every press.
OBButton* textButton(const QString& title, OBButton::Style style, OBButton::Size size, const std::optional<QString>& symbol,
                     const QString& identifier, const QString& keyHint, std::function<void()> onPress);
// Draws a view and everything in it at `opacity` (1 removes the effect).
void setOpacity(QWidget* view, double opacity);
double opacity(const QWidget* view);

}  // namespace VideoInspector

// The still picture the pads show, never more than 720 pixels on its longer side.
namespace VideoPadPicture {
inline constexpr int longestSide = 720;
QImage scaled(const QImage& picture);
// Where a picture of `picture` pixels (16 by 9 while there is none) is drawn in a pad of `bounds`: fitted and
// centred.
QRectF fittedRect(QSizeF picture, QSizeF bounds);
// A point of the pad as a fraction of the picture rectangle, limited to 0...1 (a side under a point is not divided).
QPointF normalizedPoint(QPointF point, const QRectF& picture);
// The pad's dark well with the picture in it and its outline, and the focus ring around it.
void drawWell(QPainter& painter, const QRectF& rect, const QImage& image);
void drawFocusRing(QPainter& painter, const QRectF& rect);
}  // namespace VideoPadPicture

}  // namespace pictavo
