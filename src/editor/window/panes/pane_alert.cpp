#include "editor/window/panes/pane_alert.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/label/label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace pictavo {

PaneAlert::PaneAlert(QWidget* window, const QString& message, const QString& informative, QWidget* accessory,
                     const QStringList& buttons)
    : QDialog(window) {
  setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(message);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(10);
  column->addWidget(makeLabel(message, 13, Theme::textPrimary(), 0, false, Theme::FontWeight::bold));
  Label* text = makeLabel(informative, 12, Theme::textSecondary(), 0);
  text->setPreferredMaxLayoutWidth(280);
  column->addWidget(text);
  if (accessory) column->addWidget(accessory);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  answer_ = 1000 + int(buttons.size()) - 1;
  // The platform reads the default on the right: the first button goes last.
  for (int i = int(buttons.size()) - 1; i >= 0; --i) {
    auto* button = new QPushButton(buttons[i]);
    button->setAutoDefault(false);
    if (i == 0) button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this, i] {
      answer_ = 1000 + i;
      accept();
    });
    row->addWidget(button);
  }
  for (int i = 0; i < int(buttons.size()); ++i) buttons_.push_back(qobject_cast<QAbstractButton*>(row->itemAt(int(buttons.size()) - i)->widget()));
  column->addLayout(row);
  connect(this, &QDialog::finished, this, [this] {
    if (auto answered = std::exchange(answered_, nullptr)) answered(answer_);
  });
}

void PaneAlert::begin(QWidget* firstResponder, std::function<void(int)> answered) {
  answered_ = std::move(answered);
  open();
  if (firstResponder) firstResponder->setFocus();
}

}  // namespace pictavo
