#include "foundation/widgets/feedback/notice_center.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/symbols/symbol_view.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include <algorithm>

namespace pictavo {
namespace {

struct NoticeLook {
  const char* symbol;
  ThemeColor tint;
};

NoticeLook lookOf(Notice::Style style) {
  switch (style) {
    case Notice::Style::info: return {"info.circle.fill", ThemeColor::fixed(QColor(0x8D, 0xB4, 0xF5))};
    case Notice::Style::warning: return {"exclamationmark.triangle.fill", Theme::hudCaution()};
    case Notice::Style::error: return {"xmark.octagon.fill", Theme::recordingRed()};
    case Notice::Style::permission: return {"lock.shield.fill", Theme::hudCaution()};
  }
  return {"info.circle.fill", Theme::hudCaution()};
}

// The desktop's close (sway's kill) is the person closing the card, as its close button does: it leaves the
// stack, so no gap is left, and what waits for the answer hears of it.
class ClosedCardWatch : public QObject {
 public:
  ClosedCardWatch(HUDPanel* panel, NoticeCenter& center, std::function<void()> onClose)
      : QObject(panel), center_(center), onClose_(std::move(onClose)) {
    panel->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      // Not inside the window's own close.
      QMetaObject::invokeMethod(this, [&center = center_, onClose = onClose_,
                                       panel = QPointer<HUDPanel>(static_cast<HUDPanel*>(watched))] {
        const auto& cards = center.cards();
        // A card already answered or replaced has left the stack.
        if (!panel || std::none_of(cards.begin(), cards.end(), [&](const auto& card) { return card.panel == panel; }))
          return;
        center.dismiss(panel);
        if (onClose) onClose();
      }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  NoticeCenter& center_;
  std::function<void()> onClose_;
};

}  // namespace

NoticeCenter::~NoticeCenter() {
  for (auto& card : cards_) {
    card.autoDismiss.cancel();
    delete card.panel.data();
  }
}

NoticeCenter& NoticeCenter::shared() {
  static auto* center = new NoticeCenter;
  return *center;
}

void NoticeCenter::removeCard(std::size_t index) {
  Card card = std::move(cards_[index]);
  cards_.erase(cards_.begin() + std::ptrdiff_t(index));
  card.autoDismiss.cancel();
  if (card.panel) {
    card.panel->orderOut();
    // A button of the card may be running its handler right now.
    card.panel->deleteLater();
  }
}

HUDPanel* NoticeCenter::show(const Notice& notice) {
  // Replacement: the first card with the same key goes.
  if (notice.key) {
    auto same = std::find_if(cards_.begin(), cards_.end(), [&](const Card& c) { return c.key == notice.key; });
    if (same != cards_.end()) removeCard(std::size_t(same - cards_.begin()));
  }
  // Eviction: the oldest card without buttons, else the oldest.
  while (cards_.size() >= std::size_t(maximumCards)) {
    auto victim = std::find_if(cards_.begin(), cards_.end(), [](const Card& c) { return !c.hasActions; });
    removeCard(victim == cards_.end() ? 0 : std::size_t(victim - cards_.begin()));
  }

  auto* panel = new HUDPanel(QSize(cardWidth, 120), HUDPanel::statusBarLevel);
  panel->setKeptOutOfRecordings(true);
  new ClosedCardWatch(panel, *this, notice.onClose);
  auto* hud = new HUDView;
  panel->setContentView(hud);
  QPointer<HUDPanel> weakPanel(panel);
  auto dismissCard = [this, weakPanel] {
    if (weakPanel) dismiss(weakPanel);
  };

  const NoticeLook look = lookOf(notice.style);
  auto* icon = new SymbolView;
  icon->setSymbol(symbolImage(QString::fromLatin1(look.symbol), 16, Theme::FontWeight::semibold));
  icon->setTint(look.tint);

  Label* title = makeLabel(notice.title, 13.5, Theme::hudText(), 2, false, Theme::FontWeight::bold);
  title->setPreferredMaxLayoutWidth(270);
  setIdentifier(title, QStringLiteral("notice.title"));
  Label* message = makeLabel(notice.message, 12, ThemeColor::fixed(QColor(0xCE, 0xCE, 0xCE)), 6);
  message->setPreferredMaxLayoutWidth(290);
  setIdentifier(message, QStringLiteral("notice.message"));

  auto* close = new SymbolButton(QStringLiteral("xmark"), L10n::localized(QStringLiteral("Close")),
                                 SymbolButton::Style::hud, 22);
  close->setPointSize(10);
  close->setKeyEquivalent(QKeySequence(Qt::Key_Escape));
  setIdentifier(close, QStringLiteral("notice.close"));
  QObject::connect(close, &QAbstractButton::clicked, close, [dismissCard, onClose = notice.onClose] {
    dismissCard();
    if (onClose) onClose();
  });

  StackView* header = hStack({icon, title, new Spacer, close}, 8, StackView::Alignment::leading);
  StackView* content = vStack({}, 8);
  content->addFullBreadthView(header);
  content->addArrangedView(message);

  if (!notice.actions.empty()) {
    std::vector<NoticeAction> sorted = notice.actions;
    std::stable_partition(sorted.begin(), sorted.end(), [](const NoticeAction& a) { return !a.isPrimary; });
    StackView* row = hStack({new Spacer}, 8);
    for (const NoticeAction& action : sorted) {
      auto* button = new OBButton(action.title, action.isPrimary ? OBButton::Style::hudPrimary : OBButton::Style::hud,
                                  OBButton::Size::small);
      if (action.isPrimary) button->setKeyEquivalent(QKeySequence(Qt::Key_Return));
      if (action.isPrimary && notice.primaryArmDelay.count() > 0) {
        button->setEnabled(false);
        QPointer<OBButton> armed(button);
        MainTimers::shared().schedule(notice.primaryArmDelay, [armed] {
          if (armed) armed->setEnabled(true);
        });
      }
      auto handler = action.handler;
      QObject::connect(button, &QAbstractButton::clicked, button, [dismissCard, handler] {
        dismissCard();
        if (handler) handler();
      });
      row->addArrangedView(button);
    }
    content->addFullBreadthView(row);
    panel->setAllowsKey(true);
  }
  panel->setWindowTitle(notice.title);

  pinEdges(content, hud, QMargins(16, 14, 12, 14));
  hud->setFixedWidth(cardWidth);
  QLayout* hudLayout = hud->layout();
  hudLayout->activate();
  const int fitting = hudLayout->hasHeightForWidth() ? hudLayout->totalHeightForWidth(cardWidth)
                                                     : hudLayout->totalSizeHint().height();
  panel->setContentSize(QSize(cardWidth, std::max(fitting, minimumCardHeight)));

  Card card{notice.key, panel, !notice.actions.empty(), {}};
  if (notice.actions.empty() || notice.autoDismiss) {
    const double seconds = notice.autoDismiss.value_or(6.0);
    card.autoDismiss = MainTimers::shared().schedule(std::chrono::milliseconds(qint64(seconds * 1000)), dismissCard);
  }
  cards_.push_back(std::move(card));

  layoutCards(screenUnderPointer());
  panel->orderFrontRegardless();
  announce(hud, notice.title + QStringLiteral(". ") + notice.message, AnnouncementPriority::high);
  return panel;
}

void NoticeCenter::dismiss(HUDPanel* panel) {
  auto found = std::find_if(cards_.begin(), cards_.end(), [panel](const Card& c) { return c.panel == panel; });
  if (found == cards_.end()) return;
  removeCard(std::size_t(found - cards_.begin()));
  QScreen* screen = nullptr;
  if (!cards_.empty() && cards_.back().panel) screen = cards_.back().panel->screen();
  layoutCards(screen);
}

namespace {

NoticeCenter::Placement& placement() {
  static NoticeCenter::Placement place;
  return place;
}

std::function<QRect()>& keptClear() {
  static std::function<QRect()> area;
  return area;
}

}  // namespace

void NoticeCenter::setPlacement(Placement place) { placement() = std::move(place); }

void NoticeCenter::setKeptClear(std::function<QRect()> area) { keptClear() = std::move(area); }

void NoticeCenter::layoutCards(QScreen* screen) {
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen || cards_.empty()) return;
  const QRect visible = screen->availableGeometry();
  int top = visible.y() + 12;
  // A panel that claims no room (trayer) leaves the icon inside the available area, where the top card would be.
  if (const QRect icon = keptClear() ? keptClear()() : QRect(); icon.isValid()) {
    int widest = 0;
    for (const Card& card : cards_)
      if (card.panel) widest = std::max(widest, card.panel->width());
    const QRect column(visible.x() + visible.width() - 12 - widest, visible.y(), widest, visible.height() / 2);
    if (column.intersects(icon)) top = std::max(top, icon.bottom() + 1 + 12);
  }
  for (auto card = cards_.rbegin(); card != cards_.rend(); ++card) {
    if (!card->panel) continue;
    const QSize size = card->panel->size();
    const QPoint topLeft(visible.x() + visible.width() - size.width() - 12, top);
    // A desktop that places windows itself undoes a move of a shown card (sway centres it again).
    if (!placement() || !card->panel->isVisible()) card->panel->move(topLeft);
    if (placement()) placement()(card->panel, topLeft);
    top += size.height() + 10;
  }
}

}  // namespace pictavo
