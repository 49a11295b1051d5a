#include "media/export/view/recording_share_pill.h"

#include "foundation/format/rounding.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/feedback/progress_pills.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "media/export/view/export_window_shape.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace pictavo {
namespace {

constexpr double pillCornerRadius = 22;

}  // namespace

RecordingSharePill::RecordingSharePill(std::function<void()> cancel) : cancel_(std::move(cancel)) {
  label_ = makeLabel(QString(), 13, Theme::hudText(), 1, false, Theme::FontWeight::medium);
  percent_ = makeLabel(QString(), 12, Theme::hudTextSecondary(), 1, false, Theme::FontWeight::regular);
  bar_ = new ProgressLine;
}

RecordingSharePill::~RecordingSharePill() {
  if (panel_) delete panel_.data();
  else {
    // Never placed in a panel: the views are still ours.
    delete label_;
    delete percent_;
    delete bar_;
  }
}

QString RecordingSharePill::labelText(int count) {
  if (count == 1) return L10n::localized(QStringLiteral("Preparing the video…"));
  return L10n::localized(QStringLiteral("Preparing %d videos…"), {count});
}

QString RecordingSharePill::percentText(double fraction) {
  if (fraction >= 1) return L10n::localized(QStringLiteral("Finishing…"));
  if (!std::isfinite(fraction)) fraction = 0;
  const QLocale locale;
  return locale.toString(roundAway(std::max(fraction, 0.0) * 100)) + locale.percent();
}

QList<QWidget*> RecordingSharePill::progressWindows() { return ProgressPills::visibleWindows(); }

QRect RecordingSharePill::place(QRect frame, const QList<QRect>& avoiding) {
  return ProgressPills::frameAvoiding(avoiding, frame);
}

HUDPanel* RecordingSharePill::visiblePanel() const { return panel_ && panel_->isVisible() ? panel_.data() : nullptr; }

std::optional<std::uint32_t> RecordingSharePill::visibleWindow() const {
  const HUDPanel* shown = visiblePanel();
  if (!shown || shown->internalWinId() == 0) return std::nullopt;
  return std::uint32_t(shown->internalWinId());
}

void RecordingSharePill::build() {
  panel_ = new HUDPanel(QSize(minimumWidth, height), HUDPanel::statusBarLevel);
  // Unmanaged, as the screen's selection overlay is: each show can raise it over the overlay and its setup bar,
  // which a window the window manager stacks never comes above.
  panel_->setWindowFlag(Qt::BypassWindowManagerHint);
  panel_->setObjectName(QLatin1String(ProgressPills::recordingIdentifier));
  panel_->setKeptOutOfRecordings(true);
  panel_->setWindowTitle(L10n::localized(QStringLiteral("Preparing the video…")));
  auto* content = new HUDView;
  content->setCornerRadius(pillCornerRadius);
  setIdentifier(content, QLatin1String(ProgressPills::recordingIdentifier));
  content->setToolTip(L10n::localized(
      QStringLiteral("Drawing the pointer and your edits into a copy to share. You can keep working.")));

  auto* icon = new QLabel;
  if (const auto film = symbolImage(QStringLiteral("film"), 12, Theme::FontWeight::bold))
    icon->setPixmap(QPixmap::fromImage(film->rendered(Theme::hudText().resolve(effectiveAppearance(content)), 2)));
  icon->setAccessibleName(QString());

  percent_->setFont(Theme::digitsFont(12, Theme::FontWeight::regular));
  percent_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  percent_->setMinimumWidth(40);
  percent_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  bar_->setFixedHeight(4);
  bar_->setMinimumWidth(70);
  bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

  auto* cancel = new SymbolButton(QStringLiteral("xmark"), L10n::localized(QStringLiteral("Cancel")),
                                  SymbolButton::Style::hud, 22);
  cancel->setPointSize(10);
  cancel->setAccessibleName(L10n::localized(QStringLiteral("Cancel")));
  cancel->setObjectName(QStringLiteral("recording.share.cancel"));
  QObject::connect(cancel, &QAbstractButton::clicked, content, [this] { cancelPressed(); });

  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(16, 0, 10, 0);
  row->setSpacing(10);
  for (QWidget* view : {static_cast<QWidget*>(icon), static_cast<QWidget*>(label_), static_cast<QWidget*>(bar_),
                        static_cast<QWidget*>(percent_), static_cast<QWidget*>(cancel)})
    row->addWidget(view, 0, Qt::AlignVCenter);
  row->setStretchFactor(bar_, 1);
  panel_->setContentView(content);
}

QList<QRect> RecordingSharePill::occupiedFrames() const {
  QList<QRect> frames;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* other = qobject_cast<HUDPanel*>(window);
    if (!other || other == panel_ || !other->isVisible() || other->windowOpacity() <= 0.01) continue;
    // Click-through chrome (a recording's frame, its click rings) is drawn over what lies behind, not a panel.
    if (other->ignoresMouseEvents()) continue;
    frames.append(other->frameGeometry());
  }
  frames.append(ProgressPills::clearedFrames());
  return frames;
}

void RecordingSharePill::show(int count, double fraction) {
  if (!panel_) build();
  label_->setText(labelText(count));
  percent_->setText(percentText(fraction));
  bar_->setFraction(std::isfinite(fraction) ? fraction : 0);
  bar_->setIndeterminate(fraction >= 1);

  QWidget* content = panel_->contentView();
  content->layout()->activate();
  const int width = std::clamp(content->sizeHint().width(), minimumWidth, maximumWidth);
  const QList<QRect> occupied = occupiedFrames();
  QRect frame;
  if (panel_->isVisible()) {
    frame = QRect(roundAway(center_ - width / 2.0), panel_->y(), width, height);
    frame = place(frame, occupied);
    if (frame != panel_->geometry()) panel_->setGeometry(frame);
  } else {
    if (QScreen* screen = screenUnderPointer()) {
      const QRect visible = screen->availableGeometry();
      center_ = visible.x() + visible.width() / 2;
      frame = QRect(roundAway(center_ - width / 2.0), visible.bottom() + 1 - bottomInset - height, width,
                    height);
      panel_->setGeometry(place(frame, occupied));
    }
  }
  ExportWindowShape::roundTo(panel_, pillCornerRadius);
  const bool appearing = !panel_->isVisible();
  panel_->orderFrontRegardless();
  if (appearing) announce(content, label_->text(), AnnouncementPriority::medium);
}

void RecordingSharePill::hide() {
  if (panel_) panel_->orderOut();
}

void RecordingSharePill::cancelPressed() {
  if (cancel_) cancel_();
}

}  // namespace pictavo
