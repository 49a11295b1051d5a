// The results list of the recognised-text window: its rows, their heights and the code cards.
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "recognition/ocr_language_choice.h"
#include "recognition/window/ocr_sidebar_cell.h"
#include "recognition/window/ocr_window_controller.h"

#include <QBoxLayout>
#include <QFontMetricsF>

#include <cmath>
#include <set>

namespace pictavo {
namespace {

// The kit's label lays out wrapping text without breaking at "\n"; the line separator it does break at.
QString sidebarDisplayText(QString text) { return text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator)); }

}  // namespace

void OCRWindowController::clearRows() {
  // The footer label outlives the cells it is shown in.
  footer_->setParent(window_);
  footer_->hide();
  for (auto& [row, cell] : sidebarCells_) delete cell;
  sidebarRows_.clear();
  sidebarCells_.clear();
  blockHeights_.clear();
}

QString OCRWindowController::blocksTitle(int count) {
  return L10n::localized(QStringLiteral("Text · %d blocks"), {count});
}

void OCRWindowController::buildDoneRows() {
  using Row = SidebarRow;
  if (!result_.codes.empty()) {
    QList<QWidget*> views{makeLabel(L10n::localized(QStringLiteral("QR Codes · %d"), {int(result_.codes.size())}), 13,
                                    Theme::textPrimary(), 1, false, Theme::FontWeight::bold)};
    for (int i = 0; i < int(result_.codes.size()); ++i) views << codeCard(result_.codes[std::size_t(i)], i);
    sidebarCells_[{Row::Kind::codes}] = new OCRSidebarCell(vStack(views, 10), 0);
    sidebarRows_.push_back({Row::Kind::codes});
  }
  if (!result_.blocks.empty()) {
    Label* heading = makeLabel(blocksTitle(int(result_.blocks.size())), 13,
                               Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
    Label* hint = makeLabel(L10n::localized(QStringLiteral("Click a block on the left to copy it")), 12,
                            Theme::textSecondary());
    StackView* row = hStack({heading, new Spacer, hint}, 8);
    sidebarCells_[{Row::Kind::heading}] = new OCRSidebarCell(row, 10);
    sidebarRows_.push_back({Row::Kind::heading});
    firstBlockRow_ = int(sidebarRows_.size());
    const double copiedWidth =
        QFontMetricsF(Theme::font(12, Theme::FontWeight::semibold)).horizontalAdvance(L10n::localized(QStringLiteral("Copied")));
    blockLabelWidths_ = {278, std::floor(302 - std::max(24.0, std::ceil(copiedWidth)))};
    for (int i = 0; i < int(result_.blocks.size()); ++i) sidebarRows_.push_back({Row::Kind::block, i});
  }
  footer_->setText(L10n::localized(QStringLiteral("About %d characters, recognized on this computer. Nothing is uploaded."),
                                   {static_cast<long long>(result_.characterCount())}));
  footer_->setPreferredMaxLayoutWidth(OCRSidebarCell::contentWidth);
  footer_->show();
  auto* rule = new CardView(Theme::separator(), std::nullopt, 0);
  rule->setFixedSize(OCRSidebarCell::contentWidth, 1);
  sidebarCells_[{Row::Kind::footer}] = new OCRSidebarCell(vStack({rule, footer_}, 12), 18);
  sidebarRows_.push_back({Row::Kind::footer});
}

QWidget* OCRWindowController::codeCard(const RecognizedCode& code, int index) {
  auto* card = new CardView(Theme::infoSoft(), Theme::dynamic(QColor(0xC9, 0xD9, 0xF2), QColor(0x2A, 0x3D, 0x5C)), 10);
  card->setFixedWidth(OCRSidebarCell::contentWidth);
  const std::optional<QUrl> url = code.webURL();
  Label* kind = makeLabel(url ? L10n::localized(QStringLiteral("Link")) : L10n::localized(QStringLiteral("Text")), 12,
                          Theme::infoText(), 1, false, Theme::FontWeight::semibold);
  Label* payload = makeLabel(code.payload, 13, Theme::textPrimary(), 6, true);
  payload->setFont(Theme::monoFont(13));
  payload->setPreferredMaxLayoutWidth(312);
  QList<QWidget*> actions;
  QPointer<OCRWindowController> weak(this);
  if (url) {
    auto* open = new OBButton(L10n::localized(QStringLiteral("Open in Browser")), OBButton::Style::info, OBButton::Size::small);
    open->setObjectName(QStringLiteral("ocr.qr.open.%1").arg(index));
    open->setToolTip(url->toString(QUrl::FullyEncoded));
    QObject::connect(open, &OBButton::clicked, this, [weak, index] {
      if (weak) weak->openCode(index);
    });
    actions << open;
    if (!url->host().isEmpty()) {
      Label* host = makeLabel(url->host(), 12, Theme::infoText());
      host->setFont(Theme::monoFont(12));
      host->setObjectName(QStringLiteral("ocr.qr.host.%1").arg(index));
      actions << host;
    }
  }
  auto* copy = new OBButton(url ? L10n::localized(QStringLiteral("Copy Link")) : L10n::localized(QStringLiteral("Copy")),
                            OBButton::Style::secondary, OBButton::Size::small);
  copy->setObjectName(QStringLiteral("ocr.qr.copy.%1").arg(index));
  QObject::connect(copy, &OBButton::clicked, this, [weak, index] {
    if (weak) weak->copyCode(index);
  });
  actions << copy;
  StackView* actionRow = hStack(actions, 8);
  actionRow->setMaximumWidth(312);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->setSpacing(10);
  for (QWidget* view : {static_cast<QWidget*>(kind), static_cast<QWidget*>(payload), static_cast<QWidget*>(actionRow)}) {
    layout->addWidget(view, 0, Qt::AlignLeft);
  }
  return card;
}

double OCRWindowController::rowHeight(int row) {
  if (row < 0 || row >= int(sidebarRows_.size())) return 1;
  const SidebarRow& kind = sidebarRows_[std::size_t(row)];
  if (kind.kind != SidebarRow::Kind::block) {
    const auto cell = sidebarCells_.find(kind);
    return cell == sidebarCells_.end() ? 1 : std::max(1.0, cell->second->rowHeight());
  }
  const int i = kind.block;
  const bool selected = selectedBlock_ == i;
  const double gap = i == int(result_.blocks.size()) - 1 ? 0 : 6;
  if (!selected) {
    if (const auto cached = blockHeights_.find(i); cached != blockHeights_.end()) return cached->second + gap;
  }
  measuringLabel_->setFont(Theme::font(13, selected ? Theme::FontWeight::semibold : Theme::FontWeight::regular));
  measuringLabel_->setText(sidebarDisplayText(blockText(i)));
  const int width = int(copiedBlock_ == i ? blockLabelWidths_.copied : blockLabelWidths_.normal);
  measuringLabel_->setPreferredMaxLayoutWidth(width);
  const double h = measuringLabel_->heightForWidth(width);
  const double height = h <= 24 ? 40 : std::ceil(h) + 16;
  if (!selected) blockHeights_[i] = height;
  return height + gap;
}

QWidget* OCRWindowController::rowView(int row) {
  if (row < 0 || row >= int(sidebarRows_.size())) return nullptr;
  const SidebarRow& kind = sidebarRows_[std::size_t(row)];
  if (kind.kind != SidebarRow::Kind::block) {
    const auto cell = sidebarCells_.find(kind);
    return cell == sidebarCells_.end() ? nullptr : cell->second;
  }
  auto* view = qobject_cast<OCRBlockRow*>(table_->makeReusableView(OCRBlockRow::identifier));
  if (!view) {
    QPointer<OCRWindowController> weak(this);
    view = new OCRBlockRow([weak](int index) {
      if (weak) weak->copyBlock(index);
    });
  }
  const int i = kind.block;
  view->configure(i, sidebarDisplayText(blockText(i)), blockLabelWidths_, i == int(result_.blocks.size()) - 1);
  view->apply(selectedBlock_ == i, copiedBlock_ == i);
  return view;
}

void OCRWindowController::refreshBlockRows(std::optional<int> oldBlock, int newBlock) {
  std::set<int> rows;
  for (const std::optional<int>& block : {oldBlock, std::optional<int>(newBlock)}) {
    if (block && firstBlockRow_ + *block < int(sidebarRows_.size())) rows.insert(firstBlockRow_ + *block);
  }
  table_->noteHeightOfRowsChanged();
  for (const int row : rows) {
    const SidebarRow& kind = sidebarRows_[std::size_t(row)];
    if (kind.kind != SidebarRow::Kind::block) continue;
    if (auto* view = qobject_cast<OCRBlockRow*>(table_->viewAtRow(row))) {
      view->apply(kind.block == selectedBlock_, kind.block == copiedBlock_);
    }
  }
}

}  // namespace pictavo
