#include "library/library_batch_bar.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QHBoxLayout>
#include <QPainter>

namespace pictavo {

LibraryBatchBar::LibraryBatchBar(QWidget* parent) : QWidget(parent) {
  setAccessibleRole(this, QAccessible::ToolBar);
  countLabel_ = makeLabel(QString(), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  setIdentifier(countLabel_, QStringLiteral("library.batch.count"));
  selectAllButton_ = new OBButton(L10n::localized(QStringLiteral("Select All")), OBButton::Style::link);
  copyButton_ = new OBButton(L10n::localized(QStringLiteral("Copy")), OBButton::Style::secondary,
                             OBButton::Size::regular, QStringLiteral("doc.on.doc"));
  exportButton_ = new OBButton(L10n::localized(QStringLiteral("Export…")), OBButton::Style::secondary,
                               OBButton::Size::regular, QStringLiteral("square.and.arrow.down"));
  deleteButton_ = new OBButton(L10n::localized(QStringLiteral("Delete…")), OBButton::Style::danger,
                               OBButton::Size::regular, QStringLiteral("trash"));
  setIdentifier(selectAllButton_, QStringLiteral("library.batch.selectAll"));
  setIdentifier(copyButton_, QStringLiteral("library.batch.copy"));
  setIdentifier(exportButton_, QStringLiteral("library.batch.export"));
  setIdentifier(deleteButton_, QStringLiteral("library.batch.delete"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 13, 24, 12);  // the top hairline takes one point
  row->setSpacing(10);
  row->addWidget(countLabel_);
  row->addSpacing(4);
  row->addWidget(selectAllButton_);
  row->addStretch(1);
  row->addWidget(copyButton_);
  row->addWidget(exportButton_);
  row->addWidget(deleteButton_);
  setObjectName(QStringLiteral("library.batch"));
  update(0, 0);
}

void LibraryBatchBar::update(int selected, int visible) {
  const QString count = L10n::localized(QStringLiteral("%d selected"), {selected});
  countLabel_->setText(count);
  setAccessibleName(count);
  selectAllButton_->setTitle(visible > 0 && visible == selected ? L10n::localized(QStringLiteral("Deselect All"))
                                                                : L10n::localized(QStringLiteral("Select All")));
  selectAllButton_->setEnabled(visible > 0);
  copyButton_->setEnabled(selected > 0);
  exportButton_->setEnabled(selected > 0);
  deleteButton_->setEnabled(selected > 0);
}

void LibraryBatchBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Appearance appearance = effectiveAppearance(this);
  painter.fillRect(rect(), Theme::surface().resolve(appearance));
  painter.fillRect(QRect(0, 0, width(), 1), Theme::border().resolve(appearance));
}

}  // namespace pictavo
