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
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>

namespace pictavo {
namespace {

constexpr int toastHeight = 40;
constexpr int maximumToastWidth = 520;
// Around the row: its leading and trailing insets, and above and below texts that wrap.
constexpr int leadingInset = 12;
constexpr int trailingInset = 16;
constexpr int wrappedInset = 10;
constexpr int badgeSide = 20;
constexpr int rowSpacing = 10;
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
  // The current toast's time, restarted when it is first drawn: a busy main thread can draw it late.
  double seconds = 0;
  bool awaitsFirstPaint = false;
  MainTimers::Handle pendingHide;
  MainTimers::Clock::time_point visibleUntil = MainTimers::Clock::time_point::min();
};

ToastState& state() {
  static ToastState instance;
  return instance;
}

void scheduleHide(ToastState& s, double seconds);

// Starts the toast's time again once it is on the screen.
class FirstPaintWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    ToastState& s = state();
    if (event->type() == QEvent::Paint && s.awaitsFirstPaint) {
      s.awaitsFirstPaint = false;
      s.pendingHide.cancel();
      scheduleHide(s, s.seconds);
    }
    return QObject::eventFilter(watched, event);
  }
};

void buildPanel(ToastState& s) {
  s.panel = new HUDPanel(QSize(240, toastHeight), HUDPanel::statusBarLevel);
  s.panel->setWindowRole(QString::fromLatin1(HUDPanel::tellingRole));
  s.panel->setIgnoresMouseEvents(true);
  s.panel->setKeptOutOfRecordings(true);
  setIdentifier(s.panel, QStringLiteral("toast"));
  s.content = new HUDView;
  s.content->setCornerRadius(20);
  s.panel->setContentView(s.content);
  s.content->installEventFilter(new FirstPaintWatch(s.content));

  auto* badge = new CardView(Theme::accent(), std::nullopt, 10);
  badge->setFixedSize(badgeSide, badgeSide);
  s.iconView = new SymbolView;
  s.iconView->setTint(Theme::white());
  auto* badgeLayout = new QHBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(s.iconView, 0, Qt::AlignCenter);

  // Both texts wrap once the toast is at its widest: a toast exists to show them whole.
  s.titleLabel = makeLabel(QString(), 13, Theme::hudText(), 0, false, Theme::FontWeight::medium);
  setIdentifier(s.titleLabel, QStringLiteral("toast.title"));
  s.detailLabel = makeLabel(QString(), 12, Theme::hudTextSecondary(), 0);
  s.detailLabel->setFont(Theme::digitsFont(12, Theme::FontWeight::regular));
  setIdentifier(s.detailLabel, QStringLiteral("toast.detail"));
  s.buttonRow = hStack({}, 6);
  s.buttonRow->hide();

  StackView* row = hStack({badge, s.titleLabel, s.detailLabel, s.buttonRow}, rowSpacing);
  s.row = row;
  auto* outer = new QHBoxLayout(s.content);
  outer->setContentsMargins(leadingInset, 0, trailingInset, 0);
  outer->addWidget(row, 1, Qt::AlignVCenter);
}

int naturalWidth(const Label* label) {
  return int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
}

// Gives the texts their widths and returns the toast's size: as wide as the texts on one line, up to the
// maximum; beyond it the texts wrap (the title keeps at least half the room) and the toast grows in height.
// Computed from the texts, not from the layout, whose cached sizes can still be those of the toast before.
QSize fitTexts(ToastState& s) {
  const bool hasDetail = !s.detailLabel->isHidden();
  const bool hasButtons = !s.buttonRow->isHidden();
  const int buttons = hasButtons ? s.buttonRow->sizeHint().width() + rowSpacing : 0;
  const int room = maximumToastWidth - leadingInset - trailingInset - badgeSide - rowSpacing - buttons -
                   (hasDetail ? rowSpacing : 0);
  int title = naturalWidth(s.titleLabel);
  int detail = hasDetail ? naturalWidth(s.detailLabel) : 0;
  if (title + detail > room) {
    if (!hasDetail) {
      title = room;
    } else {
      title = std::min(title, std::max(room / 2, room - detail));
      detail = std::min(detail, room - title);
    }
  }
  title = std::max(title, 1);
  s.titleLabel->setFixedWidth(title);
  s.detailLabel->setFixedWidth(std::max(detail, 1));
  const int width = leadingInset + badgeSide + rowSpacing + title + (hasDetail ? rowSpacing + detail : 0) + buttons +
                    trailingInset;
  int tallest = std::max(badgeSide, s.titleLabel->heightForWidth(title));
  if (hasDetail) tallest = std::max(tallest, s.detailLabel->heightForWidth(detail));
  if (hasButtons) tallest = std::max(tallest, s.buttonRow->sizeHint().height());
  return {width, std::max(toastHeight, tallest + 2 * wrappedInset)};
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
  // Window lists and assistive tools name the toast by what it says.
  s.panel->setWindowTitle(title);
  s.detailLabel->setText(detail.value_or(QString()));
  s.detailLabel->setVisible(detail.has_value());
  s.iconView->setSymbol(symbolImage(symbol, 11, Theme::FontWeight::bold));

  for (QWidget* button : std::vector<QWidget*>(s.buttonRow->arrangedViews().begin(), s.buttonRow->arrangedViews().end())) {
    s.buttonRow->removeArrangedView(button);
    button->hide();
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

  const QSize size = fitTexts(s);
  if (QScreen* screen = screenUnderPointer()) {
    const QRect visible = screen->availableGeometry();
    const int x = int(std::lround(visible.x() + visible.width() / 2.0 - size.width() / 2.0));
    const int y = visible.y() + visible.height() - 72 - size.height();
    QList<QRect> pills;
    for (QWidget* window : ProgressPills::visibleWindows()) {
      if (window != s.panel) pills.append(window->frameGeometry());
    }
    s.panel->setGeometry(ProgressPills::frameAvoiding(pills, QRect(QPoint(x, y), size)));
  } else {
    s.panel->resize(size);
  }

  ++s.generation;
  s.pendingHide.cancel();
  Animations::remove(s.panel, fadeKey);
  s.panel->setWindowOpacity(1);
  s.panel->orderFrontRegardless();
  announce(s.content, title, AnnouncementPriority::high);
  s.seconds = hasActions ? std::max(6.0, duration) : duration;
  s.awaitsFirstPaint = true;
  scheduleHide(s, s.seconds);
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
    const QSize size = fitTexts(s);
    const QRect frame = s.panel->geometry();
    const int x = int(std::lround(frame.x() + frame.width() / 2.0 - size.width() / 2.0));
    // The bottom edge stays.
    s.panel->setGeometry(x, frame.y() + frame.height() - size.height(), size.width(), size.height());
    announce(s.content, *detail, AnnouncementPriority::medium);
  }
  s.pendingHide.cancel();
  s.awaitsFirstPaint = false;
  scheduleHide(s, duration);
  return true;
}

void Toast::hide() {
  ToastState& s = state();
  s.pendingHide.cancel();
  s.awaitsFirstPaint = false;
  ++s.generation;
  if (s.panel) {
    Animations::remove(s.panel, fadeKey);
    s.panel->setWindowOpacity(1);
    s.panel->orderOut();
  }
}

HUDPanel* Toast::panel() { return state().panel; }

}  // namespace pictavo
