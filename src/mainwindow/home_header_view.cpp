#include "mainwindow/home_header_view.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace pictavo {

HomeHeaderView::HomeHeaderView(Label* title, QLabel* hint, SearchBox* search, int searchWidth, QWidget* parent)
    : QWidget(parent), hint_(hint), searchWidth_(searchWidth) {
  // The search box keeps its width when room is short; the hint wraps instead.
  hint->setWordWrap(true);
  hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(4);
  texts->addWidget(title);
  texts->addWidget(hint);
  search->setFixedWidth(searchWidth_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  row->addLayout(texts, 1);
  row->addWidget(search, 0, Qt::AlignVCenter);
}

int HomeHeaderView::searchWidthFor(int preferred) { return std::clamp(preferred, 240, 320); }

}  // namespace pictavo
