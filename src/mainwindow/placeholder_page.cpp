#include "mainwindow/placeholder_page.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"

#include <QVBoxLayout>

namespace pictavo {

PlaceholderPage::PlaceholderPage(QString identifier, QString title)
    : identifier_(std::move(identifier)), title_(std::move(title)) {}

PlaceholderPage::~PlaceholderPage() { delete view_; }

QWidget* PlaceholderPage::view() {
  if (view_) return view_;
  view_ = new QWidget;
  view_->setObjectName(identifier_);
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(36, 26, 36, 32);
  auto* empty = new EmptyStateView(QStringLiteral("exclamationmark.triangle"), title_,
                                   L10n::localized(QStringLiteral("Not available yet")));
  empty->setObjectName(identifier_ + QStringLiteral(".notAvailable"));
  layout->addWidget(empty);
  return view_;
}

}  // namespace pictavo
