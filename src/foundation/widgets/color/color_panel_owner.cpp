#include "foundation/widgets/color/color_panel_owner.h"

#include <QColorDialog>
#include <QPointer>

namespace pictavo::ColorPanel {
namespace {

struct SharedPanel {
  QPointer<QColorDialog> panel;
  QPointer<QObject> owner;
  Action action;
  Reports reports = Reports::finalColor;
};

SharedPanel& sharedPanel() {
  static SharedPanel shared;
  return shared;
}

void report(const QColor& color) {
  SharedPanel& shared = sharedPanel();
  if (!shared.owner || !shared.action) return;
  const Action action = shared.action;
  action(color);
}

QColorDialog& panel() {
  SharedPanel& shared = sharedPanel();
  if (!shared.panel) {
    auto* dialog = new QColorDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(QStringLiteral("colorPanel"));
    QObject::connect(dialog, &QColorDialog::colorSelected, dialog, [](const QColor& color) { report(color); });
    QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog, [](const QColor& color) {
      if (sharedPanel().reports == Reports::everyChange) report(color);
    });
    shared.panel = dialog;
  }
  return *shared.panel;
}

}  // namespace

void open(QObject* owner, const QColor& color, Action action, Reports reports) {
  QColorDialog& dialog = panel();
  dialog.setOption(QColorDialog::ShowAlphaChannel, false);
  dialog.setOption(QColorDialog::NoButtons, false);
  SharedPanel& shared = sharedPanel();
  // Showing the owner's colour is no choice of the user's.
  shared.action = nullptr;
  dialog.setCurrentColor(color);
  shared.owner = owner;
  shared.reports = reports;
  shared.action = std::move(action);
  dialog.setModal(false);
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
}

QObject* colorPanelOwner() { return sharedPanel().owner.data(); }

void release(QObject* owner) {
  SharedPanel& shared = sharedPanel();
  if (!shared.owner || shared.owner != owner) return;
  if (!shared.panel) return;
  shared.action = nullptr;
  shared.owner = nullptr;
}

QColorDialog* existingPanel() { return sharedPanel().panel.data(); }

}  // namespace pictavo::ColorPanel
