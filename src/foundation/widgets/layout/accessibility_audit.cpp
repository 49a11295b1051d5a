#include "foundation/widgets/layout/accessibility_audit.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QRegularExpression>
#include <QWidget>

namespace pictavo {
namespace {

bool reachable(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::MenuItem:
    case QAccessible::ProgressBar:
      return true;
    default:
      return false;
  }
}

// "recorder.discard", "share.upload.badge": the form of the identifiers tests find views by.
bool looksLikeIdentifier(const QString& name) {
  static const QRegularExpression dotted(QStringLiteral("^[a-z][A-Za-z0-9]*(\\.[A-Za-z0-9]+)+$"));
  return dotted.match(name).hasMatch();
}

QString describe(QAccessibleInterface* element) {
  QString where;
  if (auto* widget = qobject_cast<QWidget*>(element->object())) {
    where = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) where += QLatin1Char(' ') + widget->objectName();
  }
  return where.isEmpty() ? QStringLiteral("role %1").arg(int(element->role())) : where;
}

void audit(QAccessibleInterface* element, QStringList& problems, int depth) {
  if (!element || !element->isValid() || depth > 64) return;
  if (element->state().invisible) return;
  if (reachable(element->role())) {
    const QString name = element->text(QAccessible::Name).trimmed();
    QString identifier;
    if (auto* widget = qobject_cast<QWidget*>(element->object())) identifier = widget->objectName();
    if (name.isEmpty())
      problems << QStringLiteral("%1 has no name").arg(describe(element));
    else if (name == identifier || looksLikeIdentifier(name))
      problems << QStringLiteral("%1 is named by its identifier \"%2\"").arg(describe(element), name);
  }
  for (int i = 0, n = element->childCount(); i < n; ++i) audit(element->child(i), problems, depth + 1);
}

}  // namespace

QStringList accessibilityProblems(const QWidget* surface) {
  QStringList problems;
  audit(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(surface)), problems, 0);
  return problems;
}

}  // namespace pictavo
