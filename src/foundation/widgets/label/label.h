#pragma once

#include "foundation/theme/theme.h"

#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>


namespace pictavo {

// The kit's text label. One line truncates at the tail (or where `truncation` says: a file name in the middle,
// so its extension stays) and gives up its width first when its container is short of room; more lines wrap at
// words up to `maximumLines` (0: no limit), the last one truncated. A wrapping label asks for at most
// `preferredMaxLayoutWidth` points of width when that is set.
class Label : public QLabel {
  Q_OBJECT

 public:
  explicit Label(const QString& text, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return QLabel::text(); }

  const ThemeColor& color() const { return color_; }
  void setColor(const ThemeColor& color);

  int maximumLines() const { return maximumLines_; }
  void setMaximumLines(int lines);
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable);
  int preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(int width);
  void setTextAlignment(Qt::Alignment alignment);
  Qt::TextElideMode truncation() const { return truncation_; }
  void setTruncation(Qt::TextElideMode mode);
  // A wrapping label is at least as tall as any of these texts would make it: a text that shortens while work goes
  // on then moves nothing below it.
  void setReservedTexts(QStringList texts);

  // The lines as drawn at `width`: wrapped and cut to the line limit, the last one truncated.
  QStringList visibleLines(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return maximumLines_ != 1; }
  int heightForWidth(int width) const override;
  // The height of the lines wrapped at `width` itself, whatever the preferred maximum: what the label will ask
  // for once it is given that width.
  int heightWrappedAt(int width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int naturalWidth() const;
  // The width lines wrap at: what the label is given, but never past its preferred maximum, so that the
  // height a layout asks for at one width still holds when an alignment hands it a narrower one.
  int wrapWidth(int width) const;
  int lineHeight() const;
  QStringList linesOf(const QString& text, int width) const;

  ThemeColor color_;
  // A one-line label's fitted line for the text, font and width it was fitted to: a label painted again
  // (hover, selection, a grab) does not measure and shorten its text again.
  struct Fitted {
    QString text;
    QFont font;
    int width = -1;
    QString line;
  };
  mutable Fitted fitted_;
  int maximumLines_ = 1;
  bool selectable_ = false;
  int preferredMaxLayoutWidth_ = 0;
  QStringList reservedTexts_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  Qt::TextElideMode truncation_ = Qt::ElideRight;
};

// One line of `text` in `width` pixels of `font`: the text itself when it fits, else cut with `mode` (at the
// tail, or in the middle so that a long name keeps its start and its end).
QString fittedLine(const QString& text, const QFont& font, double width, Qt::TextElideMode mode);

// The one label factory: a one-line label truncates at the tail; any other line count (0 included) wraps.
Label* makeLabel(const QString& text, double size, const ThemeColor& color = Theme::textPrimary(), int lines = 1,
                 bool selectable = false, double weight = Theme::FontWeight::regular);

}  // namespace pictavo
