#include "app/sway_cards.h"

#include "foundation/widgets/feedback/notice_center.h"
#include "platform/display/session_kind.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/x11/window_class.h"

#include <QApplication>
#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace pictavo::SwayCards {
namespace {

constexpr const char* kPlace = "pictavo.swayPlace";

// Where the stack last put each card, and the move sway needs at each map of the card's window (a capture sets our
// windows aside through those); a move waits for sway only while that window stays shown.
class CardPlaces final : public QObject {
 public:
  static CardPlaces& shared() {
    static auto* const places = new CardPlaces(qApp);
    return *places;
  }

  void place(QWidget* card, QPoint topLeft) {
    if (!card->property(kPlace).isValid()) {
      card->installEventFilter(this);
      watchWindowOf(card);
    }
    card->setProperty(kPlace, topLeft);
    // A window set aside moves once it shows again; asked now, sway would not show it in time to be placed.
    if (card->windowHandle() && card->windowHandle()->isVisible()) move(card);
  }

  // `later`, a window of ours that is no card: the cards that stand are raised above it at each of its maps.
  void raiseAtEachMap(QWidget* later) { later->windowHandle()->installEventFilter(this); }

 private:
  using QObject::QObject;

  void watchWindowOf(QWidget* card) {
    if (QWindow* window = card->windowHandle()) window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A change of flags gives the card a new native window.
    if (event->type() == QEvent::WinIdChange && watched->isWidgetType()) watchWindowOf(static_cast<QWidget*>(watched));
    if (event->type() == QEvent::Show && watched->isWindowType()) {
      std::shared_ptr<std::atomic<bool>>& shown = showing_[watched] = std::make_shared<std::atomic<bool>>(true);
      bool card = false;
      std::vector<wayland::FloatingPlace> standing;
      for (QWidget* one : QApplication::topLevelWidgets()) {
        if (!one->property(kPlace).isValid()) continue;
        if (one->windowHandle() == watched) {
          card = true;
          move(one);
        } else if (one->isVisible()) {
          standing.push_back({std::uint32_t(one->winId()), QRect(one->property(kPlace).toPoint(), one->size())});
        }
      }
      if (!card) wayland::raiseAboveWhenShown(std::uint32_t(static_cast<QWindow*>(watched)->winId()), std::move(standing), shown);
    }
    // Replaced, dismissed or set aside before sway showed it: its move stops waiting.
    if (event->type() == QEvent::Hide && watched->isWindowType()) {
      if (const auto found = showing_.find(watched); found != showing_.end()) {
        *found->second = false;
        showing_.erase(found);
      }
    }
    return false;
  }

  void move(QWidget* card) {
    std::shared_ptr<std::atomic<bool>>& shown = showing_[card->windowHandle()];
    if (!shown) shown = std::make_shared<std::atomic<bool>>(true);
    wayland::moveWindowWhenShown(std::uint32_t(card->winId()), card->property(kPlace).toPoint(), shown);
  }

  // Whether each card's window is still shown, for its move that waits for sway.
  std::map<const QObject*, std::shared_ptr<std::atomic<bool>>> showing_;
};

// Sway stacks floating windows in the order they map: a window of ours that maps after the cards (the guide at
// launch) has them raised above it again, as cards kept above stand over ordinary windows elsewhere.
class LaterWindows final : public QObject {
 public:
  using QObject::QObject;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || widget->property(kPlace).isValid() || !widget->windowHandle()) return false;
    // Popups and override-redirect windows stand outside sway's floating stack; one kept above all (a pin) stands
    // above the cards before it, as elsewhere.
    const Qt::WindowType type = widget->windowType();
    const Qt::WindowFlags flags = widget->windowFlags();
    if (type == Qt::Popup || type == Qt::ToolTip || flags.testAnyFlags(Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint))
      return false;
    CardPlaces::shared().raiseAtEachMap(widget);
    return false;
  }
};

// Notices and toasts carry their role in their class's instance too, which sway's rule to leave the keyboard
// matches: the class is set again before each map, as a new native window starts with Qt's.
class TellingWindows final : public QObject {
 public:
  using QObject::QObject;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow() && widget->windowRole() == QLatin1String(HUDPanel::tellingRole))
        x11::setClassInstance(std::uint32_t(widget->winId()), HUDPanel::tellingRole);
    }
    return false;
  }
};

}  // namespace

void install() {
  if (display::sessionKind() != display::SessionKind::wayland || QGuiApplication::platformName() != u"xcb") return;
  NoticeCenter::setPlacement([](QWidget* card, QPoint topLeft) { CardPlaces::shared().place(card, topLeft); });
  static auto* const telling = new TellingWindows(qApp);
  qApp->installEventFilter(telling);
  static auto* const later = new LaterWindows(qApp);
  qApp->installEventFilter(later);
  wayland::leaveKeyboardWhenMapped(QString::fromLatin1(HUDPanel::tellingRole));
}

}  // namespace pictavo::SwayCards
