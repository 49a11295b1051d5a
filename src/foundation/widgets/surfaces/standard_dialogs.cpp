#include "foundation/widgets/surfaces/standard_dialogs.h"

#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/themed_palette.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>

namespace pictavo::StandardDialogs {
namespace {

bool isStandard(QObject* widget) {
  return qobject_cast<QMessageBox*>(widget) || qobject_cast<QFileDialog*>(widget) ||
         qobject_cast<QInputDialog*>(widget) || qobject_cast<QProgressDialog*>(widget);
}

class DialogAppearance final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType() || !isStandard(watched)) return false;
    auto* dialog = static_cast<QWidget*>(watched);
    const QWidget* owner = dialog->parentWidget();
    const Appearance appearance = owner ? effectiveAppearance(owner) : Appearance::current();
    forceAppearance(dialog, appearance);
    const QPalette colors = themedPalette(dialog->palette(), appearance);
    if (colors != dialog->palette()) dialog->setPalette(colors);
    return false;
  }
};

}  // namespace

void followAppearance() {
  static DialogAppearance* follower = [] {
    auto* made = new DialogAppearance(qApp);
    qApp->installEventFilter(made);
    return made;
  }();
  (void)follower;
}

}  // namespace pictavo::StandardDialogs
