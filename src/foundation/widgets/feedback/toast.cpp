#include "foundation/widgets/feedback/toast.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/progress_pills.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/symbols/symbol_view.h"
#include "foundation/widgets/timing/main_timers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>

namespace pictavo {
namespace {

constexpr int toastHeight = 40;
constexpr int maximumToastWidth = 520;
const QString fadeKey = QStringLiteral("toast.fade");

struct ToastState {
  HUDPanel* panel = nullptr;
  HUDView* content = nullptr;
  QWidget* row = nullptr;
  Label* titleLabel = nullptr;
  Label* detailLabel = nullptr;
  SymbolView* iconView = nullptr;
  StackView* buttonRow = nullptr;
  std::int64_t generation = 0;
  MainTimers::Handle pendingHide;
  MainTimers::Clock::time_point visibleUntil = MainTimers::Clock::time_point::min();
};

ToastState& state() {
  static ToastState instance;
  return instance;
}

void buildPanel(ToastState& s) {
  s.panel = new HUDPanel(QSize(240, toastHeight), HUDPanel::statusBarLevel);
  s.panel->setIgnoresMouseEvents(true);
  setIdentifier(s.panel, QStringLiteral("toast"));
  s.content = new HUDView;
  s.content->setCornerRadius(20);
  s.panel->setContentView(s.content);

  auto* badge = new CardView(Theme::accent(), std::nullopt, 10);
  badge->setFixedSize(20, 20);
  s.iconView = new SymbolView;
  s.iconView->setTint(Theme::white());
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(s.iconView, 0, Qt::AlignCenter);

  s.titleLabel = makeLabel(QString(), 13, Theme::hudText(), 1, false, Theme::FontWeight::medium);
  setIdentifier(s.titleLabel, QStringLiteral("toast.title"));
  s.detailLabel = makeLabel(QString(), 12, Theme::hudTextSecondary(), 1);
  s.detailLabel->setFont(Theme::digitsFont(12, Theme::FontWeight::regular));
  setIdentifier(s.detailLabel, QStringLiteral("toast.detail"));
  s.buttonRow = hStack({}, 6);
  s.buttonRow->hide();

  StackView* row = hStack({badge, s.titleLabel, s.detailLabel, s.buttonRow}, 10);
  s.row = row;
  auto* outer = new QHBoxLayout(s.content);
  outer->setContentsMargins(12, 0, 16, 0);
  outer->addWidget(row, 1, Qt::AlignVCenter);
}

int fittingWidth(const ToastState& s) {
  if (!s.content || !s.content->layout()) return 200;
  s.content->layout()->activate();
  return std::min(s.content->layout()->totalSizeHint().width(), maximumToastWidth);
}

void scheduleHide(ToastState& s, double seconds) {
  const auto delay = std::chrono::milliseconds(qint64(std::llround(seconds * 1000)));
  s.visibleUntil = MainTimers::shared().now() + delay;
  const std::int64_t generation = s.generation;
  QPointer<HUDPanel> panel(s.panel);
  s.pendingHide = MainTimers::shared().schedule(delay, [generation, panel] {
    if (!panel) return;
    auto finish = [generation, panel] {
      if (!panel) return;
      if (state().generation == generation) panel->orderOut();
      else panel->setWindowOpacity(1);  // a newer toast has taken the panel meanwhile
    };
    if (Motion::reduceMotion()) {
      finish();
      return;
    }
    auto* fade = new QPropertyAnimation(panel.data(), "windowOpacity");
    fade->setDuration(200);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QAbstractAnimation::finished, panel.data(), finish);
    Animations::add(panel.data(), fadeKey, fade);
  });
}

}  // namespace

std::int64_t Toast::show(const QString& title, const std::optional<QString>& detail, const QString& symbol,
                         double duration, const std::vector<NoticeAction>& actions) {
  ToastState& s = state();
  if (!s.panel) buildPanel(s);

  s.titleLabel->setText(title);
  // Both texts truncate at the tail; the title keeps up to half the toast so a long detail never hides it.
  s.titleLabel->setMinimumWidth(std::min(s.titleLabel->sizeHint().width(), maximumToastWidth / 2));
  // Window lists and assistive tools name the toast by what it says.
  s.panel->setWindowTitle(title);
  s.detailLabel->setText(detail.value_or(QString()));
  s.detailLabel->setVisible(detail.has_value());
  s.iconView->setSymbol(symbolImage(symbol, 11, Theme::FontWeight::bold));

  for (QWidget* button : std::vector<QWidget*>(s.buttonRow->arrangedViews().begin(), s.buttonRow->arrangedViews().end())) {
    s.buttonRow->removeArrangedView(button);
    button->deleteLater();
  }
  for (const NoticeAction& action : actions) {
    auto* button = new OBButton(action.title, action.isPrimary ? OBButton::Style::hudPrimary : OBButton::Style::hud,
                                OBButton::Size::small);
    auto handler = action.handler;
    QObject::connect(button, &QAbstractButton::clicked, button, [handler] {
      Toast::hide();
      if (handler) handler();
    });
    s.buttonRow->addArrangedView(button);
  }
  const bool hasActions = !actions.empty();
  s.buttonRow->setVisible(hasActions);
  s.panel->setIgnoresMouseEvents(!hasActions);
  s.panel->setAllowsKey(hasActions);

  const int width = fittingWidth(s);
  if (QScreen* screen = screenUnderPointer()) {
    const QRect visible = screen->availableGeometry();
    const int x = int(std::lround(visible.x() + visible.width() / 2.0 - width / 2.0));
    const int y = visible.y() + visible.height() - 72 - toastHeight;
    QList<QRect> pills;
    for (QWidget* window : ProgressPills::visibleWindows()) {
      if (window != s.panel) pills.append(window->frameGeometry());
    }
    s.panel->setGeometry(ProgressPills::frameAvoiding(pills, QRect(x, y, width, toastHeight)));
  } else {
    s.panel->resize(width, toastHeight);
  }

  ++s.generation;
  s.pendingHide.cancel();
  Animations::remove(s.panel, fadeKey);
  s.panel->setWindowOpacity(1);
  s.panel->orderFrontRegardless();
  announce(s.content, title, AnnouncementPriority::high);
  scheduleHide(s, hasActions ? std::max(6.0, duration) : duration);
  return s.generation;
}

bool Toast::update(std::int64_t token, const std::optional<QString>& detail, double duration) {
  ToastState& s = state();
  if (token != s.generation || !s.panel || !s.panel->isVisible() || MainTimers::shared().now() >= s.visibleUntil) {
    return false;
  }
  if (detail) {
    s.detailLabel->setText(*detail);
    s.detailLabel->show();
    const int width = fittingWidth(s);
    const QRect frame = s.panel->geometry();
    const int x = int(std::lround(frame.x() + frame.width() / 2.0 - width / 2.0));
    s.panel->setGeometry(x, frame.y(), width, frame.height());
    announce(s.content, *detail, AnnouncementPriority::medium);
  }
  s.pendingHide.cancel();
  scheduleHide(s, duration);
  return true;
}

void Toast::hide() {
  ToastState& s = state();
  s.pendingHide.cancel();
  ++s.generation;
  if (s.panel) {
    Animations::remove(s.panel, fadeKey);
    s.panel->setWindowOpacity(1);
    s.panel->orderOut();
  }
}

HUDPanel* Toast::panel() { return state().panel; }

}  // namespace pictavo
