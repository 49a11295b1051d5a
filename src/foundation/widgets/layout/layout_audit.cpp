#include "foundation/widgets/layout/layout_audit.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QWidget>

#include <algorithm>

namespace pictavo {
namespace {

QString describe(const QWidget* view) {
  const QString name = view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                                    : view->objectName();
  const QRect r = view->geometry();
  return QStringLiteral("%1 (%2,%3 %4x%5)").arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool shownWithin(const QWidget* view, const QWidget* surface) {
  for (const QWidget* w = view; w && w != surface; w = w->parentWidget())
    if (w->isHidden()) return false;
  return true;
}

QRect boundsIn(const QWidget* view, const QWidget* surface) {
  return QRect(view->mapTo(surface, QPoint(0, 0)), view->size());
}

}  // namespace

QStringList layoutProblems(const QWidget* surface, const QStringList& mayOverlap) {
  QStringList problems;
  QList<QWidget*> shown;
  for (QWidget* view : allSubviews(surface))
    if (shownWithin(view, surface) && !view->size().isEmpty()) shown.append(view);

  for (QWidget* view : allSubviews(surface)) {
    const auto* label = qobject_cast<const Label*>(view);
    if (!label || label->text().isEmpty() || !shownWithin(view, surface)) continue;
    const QFontMetrics metrics(label->font());
    if (label->contentsRect().width() < metrics.horizontalAdvance(label->text().left(1) + QStringLiteral("…"))) {
      problems << QStringLiteral("%1 shows none of \"%2\"").arg(describe(view), label->text());
      continue;
    }
    // Each drawn line must be one line: a painter breaks a line at a line break and draws the rest over the
    // lines below.
    const QStringList lines = label->visibleLines(label->contentsRect().width());
    const auto stacked = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
      return line.contains(u'\n') || line.contains(QChar::LineSeparator) || line.contains(QChar::ParagraphSeparator);
    });
    if (stacked != lines.end()) {
      problems << QStringLiteral("%1 draws lines over each other: \"%2\"").arg(describe(view), label->text());
      continue;
    }
    const int needed = label->heightForWidth(label->contentsRect().width());
    if (label->contentsRect().height() < needed)
      problems << QStringLiteral("%1 is %2 high, its lines need %3: \"%4\"")
                      .arg(describe(view))
                      .arg(label->contentsRect().height())
                      .arg(needed)
                      .arg(label->text());
  }

  for (qsizetype i = 0; i < shown.size(); ++i) {
    for (qsizetype j = i + 1; j < shown.size(); ++j) {
      const QWidget* a = shown[i];
      const QWidget* b = shown[j];
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      if (mayOverlap.contains(a->objectName()) || mayOverlap.contains(b->objectName())) continue;
      const QRect overlap = boundsIn(a, surface).intersected(boundsIn(b, surface));
      if (!overlap.isEmpty()) problems << QStringLiteral("%1 overlaps %2").arg(describe(a), describe(b));
    }
  }
  return problems;
}

}  // namespace pictavo
