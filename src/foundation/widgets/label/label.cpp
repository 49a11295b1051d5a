#include "foundation/widgets/label/label.h"

#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

namespace pictavo {
namespace {

constexpr int unboundedWidth = 100000;

}  // namespace

Label::Label(const QString& text, QWidget* parent) : QLabel(parent), color_(Theme::textPrimary()) {
  QLabel::setText(text);
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Label::setText(const QString& text) {
  if (text == QLabel::text()) return;
  QLabel::setText(text);
  updateGeometry();
  update();
}

void Label::setColor(const ThemeColor& color) {
  color_ = color;
  update();
}

void Label::setMaximumLines(int lines) {
  maximumLines_ = std::max(lines, 0);
  setWordWrap(maximumLines_ != 1);
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(maximumLines_ != 1);
  // A wrapping label's height follows its width: a fixed height would cap any stack that holds it at the
  // height of its preferred width, and cut the lines a narrower width needs.
  policy.setVerticalPolicy(maximumLines_ != 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
  setSizePolicy(policy);
  updateGeometry();
  update();
}

void Label::setSelectable(bool selectable) {
  selectable_ = selectable;
  setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

void Label::setPreferredMaxLayoutWidth(int width) {
  preferredMaxLayoutWidth_ = std::max(width, 0);
  updateGeometry();
}

void Label::setReservedTexts(QStringList texts) {
  if (texts == reservedTexts_) return;
  reservedTexts_ = std::move(texts);
  updateGeometry();
}

void Label::setTruncation(Qt::TextElideMode mode) {
  truncation_ = mode;
  update();
}

void Label::setTextAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  setAlignment(alignment);
  update();
}

int Label::lineHeight() const { return QFontMetrics(font()).height(); }

int Label::naturalWidth() const {
  const QFontMetricsF metrics(font());
  double widest = 0;
  for (const QString& line : text().split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return int(std::ceil(widest));
}

QStringList Label::visibleLines(int width) const { return linesOf(text(), width); }

QStringList Label::linesOf(const QString& text, int width) const {
  const auto fitted = [&](const QString& line) { return fittedLine(line, font(), width, truncation_); };
  QStringList lines;
  if (maximumLines_ == 1) {
    const QString shown = text.section('\n', 0, 0);
    if (fitted_.width != width || fitted_.text != shown || fitted_.font != font())
      fitted_ = {shown, font(), width, fitted(shown)};
    lines.append(fitted_.line);
    return lines;
  }
  // Each paragraph wraps on its own: a text layout does not break at "\n", and a line holding one would be
  // drawn as several lines over each other in the height of one.
  const QStringList paragraphs = text.split('\n');
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  for (qsizetype p = 0; p < paragraphs.size(); ++p) {
    const QString& paragraph = paragraphs[p];
    const qsizetype before = lines.size();
    QTextLayout layout(paragraph, font());
    layout.setTextOption(option);
    layout.beginLayout();
    bool cut = false;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      if (maximumLines_ > 0 && lines.size() == maximumLines_ - 1) {
        // The last allowed line takes the rest of the text, truncated at the tail; a character is at least a
        // pixel wide, so no more than the width in characters can show.
        QString rest = paragraph.mid(line.textStart(), width + 1);
        for (qsizetype q = p + 1; q < paragraphs.size() && rest.size() <= width; ++q) rest += u' ' + paragraphs[q];
        lines.append(fitted(rest.left(width + 1).trimmed()));
        cut = true;
        break;
      }
      lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (cut) break;
    if (lines.size() == before) lines.append(QString());
  }
  if (lines.isEmpty()) lines.append(QString());
  return lines;
}

QSize Label::sizeHint() const {
  const int natural = naturalWidth();
  if (maximumLines_ == 1) return {natural, lineHeight()};
  int width = natural;
  if (preferredMaxLayoutWidth_ > 0) width = std::min(width, preferredMaxLayoutWidth_);
  width = std::max(width, 1);
  return {width, heightForWidth(width)};
}

QSize Label::minimumSizeHint() const {
  if (maximumLines_ == 1) return {0, lineHeight()};
  // A wrapping label can give up width down to its longest word; asking for its preferred width as the
  // minimum would make a narrower layout ask its height at a width it never gets.
  const QFontMetricsF metrics(font());
  double longestWord = 0;
  for (const QString& word : text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
  int width = int(std::ceil(longestWord));
  if (preferredMaxLayoutWidth_ > 0) width = std::min(width, preferredMaxLayoutWidth_);
  return {width, lineHeight()};
}

int Label::wrapWidth(int width) const {
  if (preferredMaxLayoutWidth_ > 0) width = std::min(width, preferredMaxLayoutWidth_);
  return std::max(width, 1);
}

int Label::heightForWidth(int width) const { return heightWrappedAt(wrapWidth(width)); }

int Label::heightWrappedAt(int width) const {
  if (maximumLines_ == 1) return lineHeight();
  const int wrap = std::max(width, 1);
  qsizetype lines = visibleLines(wrap).size();
  for (const QString& reserved : reservedTexts_) lines = std::max(lines, linesOf(reserved, wrap).size());
  return int(lines) * lineHeight();
}

void Label::paintEvent(QPaintEvent* event) {
  if (selectable_ && hasSelectedText()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(color_.resolve(effectiveAppearance(this)));
  const QRect area = contentsRect();
  const QStringList lines = visibleLines(maximumLines_ == 1 ? area.width() : wrapWidth(area.width()));
  const int height = lineHeight();
  int y = area.top();
  if (maximumLines_ == 1) y = area.top() + (area.height() - height) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRect(area.left(), y, area.width(), height), int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
    y += height;
  }
}

QString fittedLine(const QString& text, const QFont& font, double width, Qt::TextElideMode mode) {
  const QFontMetricsF metrics(font);
  return metrics.horizontalAdvance(text) <= width ? text : metrics.elidedText(text, mode, width);
}

Label* makeLabel(const QString& text, double size, const ThemeColor& color, int lines, bool selectable, double weight) {
  auto* label = new Label(text);
  label->setFont(Theme::font(size, weight));
  label->setColor(color);
  label->setMaximumLines(lines);
  label->setSelectable(selectable);
  return label;
}

}  // namespace pictavo
