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

#include <QApplication>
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

// A window the stack keeps its title bar clear of: one the window manager frames, no card or menu.
bool framedWindow(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  return window->isWindow() && (type == Qt::Window || type == Qt::Dialog) && !qobject_cast<const HUDPanel*>(window);
}

// Hears each window of ours that shows, moves, changes size or goes, for the stack to move clear of it.
class WindowWatch : public QObject {
 public:
  explicit WindowWatch(std::function<void()> changed) : changed_(std::move(changed)) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        if (watched->isWidgetType() && framedWindow(static_cast<QWidget*>(watched))) changed_();
        break;
      default: break;
    }
    return false;
  }

 private:
  std::function<void()> changed_;
};

}  // namespace

NoticeCenter::~NoticeCenter() {
  delete windowWatch_;
  for (auto& card : cards_) {
    card.autoDismiss.cancel();
    delete card.panel.data();
  }
}

void NoticeCenter::watchWindows() {
  if (windowWatch_ || !qApp) return;
  windowWatch_ = new WindowWatch([this] {
    if (cards_.empty() || std::exchange(restackPending_, true)) return;
    // Once the window has its place: a move comes in many steps, and a show before its layout.
    QMetaObject::invokeMethod(windowWatch_, [this] { restack(); }, Qt::QueuedConnection);
  });
}

void NoticeCenter::restack() {
  restackPending_ = false;
  QScreen* screen = nullptr;
  if (!cards_.empty() && cards_.back().panel) screen = cards_.back().panel->screen();
  layoutCards(screen);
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
  panel->setWindowRole(QString::fromLatin1(HUDPanel::tellingRole));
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

  watchWindows();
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

std::vector<QPointer<QWidget>>& clearControls() {
  static std::vector<QPointer<QWidget>> controls;
  return controls;
}

// What no card may cover, on the screen: the tray's icon, every shown window's title bar and the controls kept
// clear.
std::vector<QRect> keptClearAreas() {
  std::vector<QRect> areas;
  if (const QRect icon = keptClear() ? keptClear()() : QRect(); icon.isValid()) areas.push_back(icon);
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (!framedWindow(window) || !window->isVisible() || window->isMinimized()) continue;
    const QRect frame = window->frameGeometry();
    const int titleBar = window->geometry().top() - frame.top();
    if (titleBar > 0) areas.emplace_back(frame.left(), frame.top(), frame.width(), titleBar);
  }
  for (const QPointer<QWidget>& controls : clearControls()) {
    if (controls && controls->isVisible() && !controls->window()->isMinimized())
      areas.emplace_back(controls->mapToGlobal(QPoint(0, 0)), controls->size());
  }
  return areas;
}

}  // namespace

void NoticeCenter::setPlacement(Placement place) { placement() = std::move(place); }

void NoticeCenter::setKeptClear(std::function<QRect()> area) { keptClear() = std::move(area); }

void NoticeCenter::keepClear(QWidget* controls) {
  std::erase_if(clearControls(), [](const QPointer<QWidget>& gone) { return !gone; });
  clearControls().emplace_back(controls);
}

void NoticeCenter::layoutCards(QScreen* screen) {
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen || cards_.empty()) return;
  const QRect visible = screen->availableGeometry();
  int widest = 0;
  int height = -10;
  for (const Card& card : cards_) {
    if (!card.panel) continue;
    widest = std::max(widest, card.panel->width());
    height += card.panel->height() + 10;
  }
  // Below whatever it would cover (a panel that claims no room, as trayer, leaves the tray's icon inside the
  // visible area), as long as that stands in the upper half: lower down, the stack would leave the screen.
  int top = visible.y() + 12;
  const std::vector<QRect> areas = keptClearAreas();
  for (bool moved = true; moved;) {
    moved = false;
    const QRect stack(visible.x() + visible.width() - 12 - widest, top, widest, std::max(height, 1));
    for (const QRect& area : areas) {
      if (area.top() >= visible.y() + visible.height() / 2 || !stack.intersects(area)) continue;
      top = area.bottom() + 1 + 12;
      moved = true;
      break;
    }
  }
  for (auto card = cards_.rbegin(); card != cards_.rend(); ++card) {
    if (!card->panel) continue;
    const QSize size = card->panel->size();
    const QPoint topLeft(visible.x() + visible.width() - size.width() - 12, top);
    top += size.height() + 10;
    const bool shown = card->panel->isVisible();
    if (shown && card->placedAt == topLeft) continue;
    card->placedAt = topLeft;
    // A desktop that places windows itself undoes a move of a shown card (sway centres it again).
    if (!placement() || !shown) card->panel->move(topLeft);
    if (placement()) placement()(card->panel, topLeft);
  }
}

}  // namespace pictavo
