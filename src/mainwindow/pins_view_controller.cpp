#include "mainwindow/pins_view_controller.h"

#include "capture/store/capture_index.h"
#include "foundation/actions/app_action.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "mainui/grid.h"
#include "mainui/main_ui.h"
#include "mainui/main_thread_observer.h"
#include "mainwindow/main_window_controller.h"
#include "mainwindow/page_header_view.h"
#include "mainwindow/pin_preview.h"
#include "pins/pin_manager.h"
#include "pins/pin_window_controller.h"

#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace pictavo {

PinsViewController::PinsViewController(MainWindowController& main) : main_(main) {
  grid_ = new MainUI::Grid(260, 268, 16);
  emptyHolder_ = new QWidget;
  unlockAll_ = new OBButton(L10n::localized(QStringLiteral("Unlock All")), OBButton::Style::secondary);
  closeAll_ = new OBButton(L10n::localized(QStringLiteral("Close All")), OBButton::Style::danger);
  QScrollArea* scroll = MainUI::scrollView(grid_, QMargins(36, 0, 36, 32));
  // QScrollArea makes its document fill with the palette; the page background must show through.
  scroll->widget()->setAutoFillBackground(false);
  scroll_ = scroll;
}

PinsViewController::~PinsViewController() {
  observers_.clear();
  // Once the view is built it owns everything; it may be gone with the window already.
  if (loaded_) {
    delete view_;
  } else {
    delete scroll_;
    delete emptyHolder_;
    delete unlockAll_;
    delete closeAll_;
  }
}

QWidget* PinsViewController::view() {
  if (!view_) loadView();
  return view_;
}

std::optional<QString> PinsViewController::opacityChipText(double opacity) {
  if (opacity >= 0.99) return std::nullopt;
  return L10n::localized(QStringLiteral("Opacity %d%%"), {static_cast<int>(std::round(opacity * 100))});
}

bool PinsViewController::isShown() const { return view_ && view_->parentWidget() && view_->isVisible(); }

void PinsViewController::loadView() {
  loaded_ = true;
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("main.page.pins"));
  pinClipboardButton_ = new OBButton(L10n::localized(QStringLiteral("Pin Clipboard Image")), OBButton::Style::primary,
                                     OBButton::Size::regular, QStringLiteral("pin"));
  pinClipboardButton_->setObjectName(QStringLiteral("pins.pinClipboard"));
  unlockAll_->setObjectName(QStringLiteral("pins.unlockAll"));
  closeAll_->setObjectName(QStringLiteral("pins.closeAll"));
  connect(pinClipboardButton_, &QAbstractButton::clicked, this, [] { PinManager::shared().pinClipboard(); });
  connect(unlockAll_, &QAbstractButton::clicked, this, [] { PinManager::shared().unlockAll(); });
  connect(closeAll_, &QAbstractButton::clicked, this, [] { PinManager::shared().closeAll(); });
  header_ = new PageHeaderView(L10n::localized(QStringLiteral("Pins on Screen")),
                               L10n::localized(QStringLiteral("Pins float above other windows. Lock one to click through it.")),
                               {unlockAll_, closeAll_, pinClipboardButton_});

  auto* column = new QVBoxLayout(view_);
  column->setContentsMargins(0, 26, 0, 0);
  column->setSpacing(0);
  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(36, 0, 36, 0);
  headerRow->addWidget(header_);
  column->addLayout(headerRow);
  column->addSpacing(22);
  column->addWidget(scroll_, 1);
  column->addWidget(emptyHolder_, 1);
  new QVBoxLayout(emptyHolder_);
  emptyHolder_->layout()->setContentsMargins(36, 0, 36, 32);

  auto rebuildWhenShown = [this](const Notification&) {
    if (isShown()) rebuild();
  };
  observers_.push_back(observeOnMain(this, PinManager::pinsChanged, rebuildWhenShown));
  observers_.push_back(observeOnMain(this, QStringLiteral("Orbeni.ShortcutsChanged"), rebuildWhenShown));
  observers_.push_back(observeOnMain(this, CaptureIndex::changedNotification, [this](const Notification& n) {
    if (n.object.value<CaptureIndex*>() != main_.index().get()) return;
    // Only a pin of a history capture shows anything the history can change (its title).
    if (isShown() && !PinManager::shared().pinnedDocumentIDs().isEmpty()) rebuild();
  }));
  rebuild();
}

void PinsViewController::rebuild() {
  if (!view_) return loadView();
  const std::vector<PinWindowController*>& pins = PinManager::shared().controllers();
  QHash<QUuid, QString> titles;
  const QSet<QUuid> ids = PinManager::shared().pinnedDocumentIDs();
  if (!ids.isEmpty()) {
    for (const CaptureEntry& entry : main_.index()->entries()) {
      if (ids.contains(entry.id) && !titles.contains(entry.id)) titles.insert(entry.id, entry.title);
    }
  }
  QList<QWidget*> cards;
  for (PinWindowController* pin : pins) {
    const QString title = titles.value(pin->documentID());
    cards << makeCard(pin, title.isEmpty() ? L10n::localized(QStringLiteral("Pinned image")) : title);
  }
  const std::optional<KeyCombo> combo = main_.settings().shortcut(AppAction::pinClipboard);
  const std::optional<QString> shortcut = combo ? std::optional(combo->displayString()) : std::nullopt;
  if (!pins.empty()) cards << makeAnotherCard(shortcut);
  grid_->setItems(cards);

  pinClipboardButton_->setShortcutHint(shortcut);
  unlockAll_->setVisible(PinManager::shared().lockedCount() > 0);
  closeAll_->setVisible(!pins.empty());
  header_->actions()->adjustSize();
  header_->relayout();
  header_->updateGeometry();

  for (QWidget* old : emptyHolder_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
  emptyHolder_->setVisible(pins.empty());
  scroll_->setVisible(!pins.empty());
  if (pins.empty()) {
    auto* empty = new EmptyStateView(
        QStringLiteral("pin"), L10n::localized(QStringLiteral("No pins on screen")),
        L10n::localized(QStringLiteral("Pin a capture to keep it above other windows while you work, or pin the image "
                                       "on your clipboard.")),
        L10n::localized(QStringLiteral("Pin Clipboard Image")), true);
    empty->setObjectName(QStringLiteral("pins.empty"));
    connect(empty->actionButton(), &QAbstractButton::clicked, this, [] { PinManager::shared().pinClipboard(); });
    emptyHolder_->layout()->addWidget(empty);
  }
}

QWidget* PinsViewController::makeCard(PinWindowController* pin, const QString& title) {
  auto* card = new CardView(Theme::surface(), Theme::border(), 14);
  auto* preview = new PinPreview(pin->sourceImage(), pin->pointSize(), pin->storedOpacity());
  preview->setFixedHeight(180);
  preview->setAccessibleName(L10n::localized(QStringLiteral("Pinned image")));
  preview->setObjectName(QStringLiteral("pins.card.preview"));
  preview->setAccessibleName(L10n::localized(QStringLiteral("Pinned image")));

  QList<QWidget*> chips;
  if (pin->isLocked()) chips << new Chip(L10n::localized(QStringLiteral("Locked")), Chip::Kind::warning);
  if (const auto opacity = opacityChipText(pin->storedOpacity())) chips << new Chip(*opacity, Chip::Kind::neutral);
  if (!chips.isEmpty()) {
    StackView* chipRow = hStack(chips, 6);
    chipRow->setParent(preview);
    chipRow->move(10, 10);
    chipRow->adjustSize();
  }

  Label* titleLabel = makeLabel(title, 14, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  const QString sizeText = Format::pixelSize(pin->pointSize());
  Label* size = makeLabel(sizeText, 12, Theme::textTertiary());
  size->setFont(Theme::digitsFont(12));
  size->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(titleLabel, 1);
  titleRow->addWidget(size);

  QPointer<PinWindowController> weak(pin);
  auto* show = new OBButton(L10n::localized(QStringLiteral("Show")), OBButton::Style::tinted);
  auto* lock = new OBButton(pin->isLocked() ? L10n::localized(QStringLiteral("Unlock")) : L10n::localized(QStringLiteral("Lock")),
                            OBButton::Style::outline);
  lock->setToolTip(L10n::localized(QStringLiteral("A locked pin lets clicks pass through to the window below.")));
  auto* close = new OBButton(L10n::localized(QStringLiteral("Close")), OBButton::Style::dangerText);
  show->setObjectName(QStringLiteral("pins.card.show"));
  lock->setObjectName(QStringLiteral("pins.card.lock"));
  close->setObjectName(QStringLiteral("pins.card.close"));
  connect(show, &QAbstractButton::clicked, this, [weak] {
    if (weak) weak->reveal();
  });
  connect(lock, &QAbstractButton::clicked, this, [weak] {
    if (weak) weak->setLocked(!weak->isLocked());
  });
  connect(close, &QAbstractButton::clicked, this, [weak] {
    if (weak) weak->closePin();
  });
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(show);
  buttons->addWidget(lock);
  buttons->addStretch(1);
  buttons->addWidget(close);

  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(1, 1, 1, 14);
  column->setSpacing(0);
  column->addWidget(preview);
  column->addSpacing(12);
  auto* titleInset = new QHBoxLayout;
  titleInset->setContentsMargins(15, 0, 15, 0);
  titleInset->addLayout(titleRow);
  column->addLayout(titleInset);
  column->addStretch(1);
  auto* buttonInset = new QHBoxLayout;
  buttonInset->setContentsMargins(15, 0, 11, 0);
  buttonInset->addLayout(buttons);
  column->addLayout(buttonInset);
  card->setAccessibleName(title + QStringLiteral(", ") + sizeText);
  card->setObjectName(QStringLiteral("pins.card"));
  card->setAccessibleName(title + QStringLiteral(", ") + sizeText);
  return card;
}

QWidget* PinsViewController::makeAnotherCard(const std::optional<QString>& shortcut) {
  auto* outline = new DashedOutline(14);
  outline->setObjectName(QStringLiteral("pins.another"));
  Label* title = makeLabel(L10n::localized(QStringLiteral("Pin another capture")), 13.5, Theme::textPrimary(), 1, false,
                           Theme::FontWeight::semibold);
  const QString hintText =
      shortcut ? L10n::localized(QStringLiteral("Choose Pin to Screen in the capture overlay or in History, or copy an "
                                                "image and press %@."),
                                 {*shortcut})
               : L10n::localized(QStringLiteral("Choose Pin to Screen in the capture overlay or in History, or copy an "
                                                "image and choose Pin Clipboard Image."));
  Label* hint = makeLabel(hintText, 12, Theme::textTertiary(), 4);
  hint->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  hint->setPreferredMaxLayoutWidth(220);
  hint->setMaximumWidth(220);
  hint->setObjectName(QStringLiteral("pins.another.hint"));
  auto* column = new QVBoxLayout(outline);
  column->setContentsMargins(20, 0, 20, 0);
  column->setSpacing(8);
  column->addStretch(1);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addWidget(hint, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return outline;
}

}  // namespace pictavo
