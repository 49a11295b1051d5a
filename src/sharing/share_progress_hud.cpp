#include "sharing/share_progress_hud.h"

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
#include "sharing/sharing.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

#include <cmath>

namespace pictavo {
namespace {

QString hudText(const char* english, const QList<L10nArgument>& arguments = {}) {
  return L10n::localized(QString::fromUtf8(english), arguments);
}

bool recordingPillShown() {
  for (QWidget* window : ProgressPills::visibleWindows())
    if (window->objectName() == QLatin1String(ProgressPills::recordingIdentifier)) return true;
  return false;
}

}  // namespace

ShareProgressHUD& ShareProgressHUD::shared() {
  static ShareProgressHUD* hud = new ShareProgressHUD;
  return *hud;
}

ShareProgressHUD::~ShareProgressHUD() {
  *alive_ = false;
  recheck_.cancel();
  delete panel_.data();
}

std::int64_t ShareProgressHUD::begin(std::function<void()> cancel) {
  ++nextJob_;
  if (jobs_.empty()) began_ = now();
  jobs_[nextJob_] = Job{0, std::move(cancel), std::nullopt, std::nullopt, false};
  update();
  return nextJob_;
}

void ShareProgressHUD::progress(std::int64_t number, std::optional<double> fraction) {
  const auto found = jobs_.find(number);
  if (found == jobs_.end()) return;
  Job& job = found->second;
  job.stall.reset();
  job.uncounted = !fraction;
  if (fraction) {
    job.fraction = *fraction;
    if (!job.sending && *fraction > 0) job.sending = std::pair{now(), *fraction};
  }
  update();
}

void ShareProgressHUD::stalled(std::int64_t number, ShareUpload::Stall stall) {
  const auto found = jobs_.find(number);
  if (found == jobs_.end() || found->second.stall == stall) return;
  found->second.stall = stall;
  found->second.sending.reset();
  update();
}

void ShareProgressHUD::linkCopied(std::int64_t number) {
  const auto found = jobs_.find(number);
  if (found == jobs_.end() || found->second.copied) return;
  found->second.copied = true;
  update();
  if (panel_ && panel_->isVisible()) announce();
}

void ShareProgressHUD::setCancel(std::int64_t number, std::function<void()> cancel) {
  if (const auto found = jobs_.find(number); found != jobs_.end()) found->second.cancel = std::move(cancel);
}

void ShareProgressHUD::end(std::int64_t number) {
  if (jobs_.erase(number) == 0) return;
  update();
}

void ShareProgressHUD::cancelAll() {
  std::vector<std::function<void()>> cancels;
  for (auto& [number, job] : jobs_) cancels.push_back(std::move(job.cancel));
  jobs_.clear();
  update();
  for (const auto& cancel : cancels)
    if (cancel) cancel();
}

QString ShareProgressHUD::statusText() const {
  bool offline = false;
  bool quiet = false;
  bool stalled = false;
  bool anyProgress = false;
  bool allCopied = true;
  for (const auto& [number, job] : jobs_) {
    offline = offline || job.stall == ShareUpload::Stall::offline;
    quiet = quiet || job.stall == ShareUpload::Stall::notAnswering;
    stalled = stalled || job.stall.has_value();
    anyProgress = anyProgress || job.fraction > 0 || job.uncounted;
    allCopied = allCopied && job.copied;
  }
  const int count = int(jobs_.size());
  if (offline) return hudText("Waiting for the network…");
  if (quiet) return hudText("%@ isn't answering…", {Sharing::namedService()});
  if (stalled) return hudText("Trying again…");
  if (!anyProgress) return hudText("Preparing to share…");
  if (count == 1) return allCopied ? hudText("Link copied, uploading…") : hudText("Uploading…");
  return allCopied ? hudText("Links copied, uploading %d items…", {count}) : hudText("Uploading %d items…", {count});
}

std::optional<QString> ShareProgressHUD::timeLeftText() const {
  if (jobs_.empty()) return std::nullopt;
  double largest = 0;
  for (const auto& [number, job] : jobs_) {
    if (!job.sending || job.uncounted) return std::nullopt;
    const double elapsed = job.sending->first.msecsTo(now()) / 1000.0;
    const double gained = job.fraction - job.sending->second;
    if (elapsed < 3 || gained <= 0.005) return std::nullopt;
    largest = std::max(largest, (1 - job.fraction) * elapsed / gained);
  }
  if (largest < 5) return std::nullopt;
  if (largest < 57.5) return hudText("About %d s left", {int(std::lround(largest / 5) * 5)});
  return hudText("About %d min left", {int(std::lround(largest / 60))});
}

double ShareProgressHUD::barFraction() const {
  if (jobs_.empty()) return 0;
  double sum = 0;
  for (const auto& [number, job] : jobs_) sum += job.fraction;
  return sum / double(jobs_.size());
}

bool ShareProgressHUD::barIndeterminate() const {
  return std::ranges::any_of(jobs_, [](const auto& entry) { return entry.second.uncounted; });
}

QString ShareProgressHUD::percentText() const {
  const bool anyProgress = std::ranges::any_of(jobs_, [](const auto& entry) { return entry.second.fraction > 0; });
  if (!anyProgress || barIndeterminate()) return {};
  return QString::number(qint64(std::floor(100 * barFraction()))) + QLatin1Char('%');
}

QString ShareProgressHUD::remainingText() const { return remaining_ ? remaining_->text() : QString(); }

void ShareProgressHUD::build() {
  panel_ = new HUDPanel(QSize(minimumWidth, height), HUDPanel::statusBarLevel);
  panel_->setObjectName(QLatin1String(ProgressPills::sharingIdentifier));
  panel_->setKeptOutOfRecordings(true);
  panel_->setWindowTitle(hudText("Uploading…"));
  auto* content = new HUDView;
  content->setCornerRadius(22);
  setIdentifier(content, QStringLiteral("share.progress"));
  auto* icon = new QLabel;
  if (const auto link = symbolImage(QStringLiteral("link"), 12, Theme::FontWeight::bold))
    icon->setPixmap(QPixmap::fromImage(link->rendered(Theme::hudText().resolve(effectiveAppearance(content)), 2)));
  icon->setAccessibleName(QString());
  label_ = makeLabel(QString(), 13, Theme::hudText(), 1, false, Theme::FontWeight::medium);
  label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  remaining_ = makeLabel(QString(), 12, Theme::hudTextSecondary());
  remaining_->setFont(Theme::digitsFont(12, Theme::FontWeight::regular));
  remaining_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  percent_ = makeLabel(QString(), 12, Theme::hudTextSecondary());
  percent_->setFont(Theme::digitsFont(12, Theme::FontWeight::regular));
  percent_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  percent_->setFixedWidth(36);
  bar_ = new ProgressLine;
  bar_->setFixedHeight(4);
  bar_->setMinimumWidth(90);
  bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* cancel = new SymbolButton(QStringLiteral("xmark"), hudText("Cancel Upload"), SymbolButton::Style::hud, 22);
  cancel->setPointSize(10);
  cancel->setToolTip(hudText("Cancel Upload"));
  setIdentifier(cancel, QStringLiteral("share.progress.cancel"));
  cancel->setAccessibleName(hudText("Cancel Upload"));
  QObject::connect(cancel, &QAbstractButton::clicked, content, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) cancelAll();
  });
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(16, 0, 10, 0);
  row->setSpacing(10);
  for (QWidget* view : std::initializer_list<QWidget*>{icon, label_, remaining_, bar_, percent_, cancel})
    row->addWidget(view, 0, Qt::AlignVCenter);
  row->setStretchFactor(bar_, 1);
  panel_->setContentView(content);
}

void ShareProgressHUD::announce() {
  QWidget* source = panel_->contentView() ? panel_->contentView() : panel_.data();
  pictavo::announce(source, label_->text(), AnnouncementPriority::medium);
}

void ShareProgressHUD::update() {
  recheck_.cancel();
  if (jobs_.empty() || !began_) {
    began_.reset();
    if (panel_) panel_->orderOut();
    return;
  }
  const bool anyProgress = std::ranges::any_of(jobs_, [](const auto& entry) {
    return entry.second.fraction > 0 || entry.second.uncounted;
  });
  const double wait = showDelay - began_->msecsTo(now()) / 1000.0;
  if (wait > 0 || (!anyProgress && recordingPillShown())) {
    if (panel_) panel_->orderOut();
    recheck_ = MainTimers::shared().schedule(std::chrono::milliseconds(std::llround(std::max(0.25, wait) * 1000)),
                                             [this, alive = std::weak_ptr<bool>(alive_)] {
                                               if (alive.lock()) update();
                                             });
    return;
  }
  if (!panel_) build();
  const bool stalled = std::ranges::any_of(jobs_, [](const auto& entry) { return entry.second.stall.has_value(); });
  const QString status = statusText();
  const bool announceChange = status != label_->text() && stalled;
  label_->setText(status);
  const std::optional<QString> left = stalled ? std::nullopt : timeLeftText();
  remaining_->setText(left.value_or(QString()));
  remaining_->setVisible(left.has_value());
  percent_->setText(percentText());
  bar_->setFraction(barFraction());
  bar_->setIndeterminate(barIndeterminate());

  QWidget* content = panel_->contentView();
  content->layout()->activate();
  const int width = std::clamp(content->sizeHint().width(), minimumWidth, maximumWidth);
  if (panel_->isVisible()) {
    if (panel_->width() != width) {
      const double middle = panel_->geometry().x() + panel_->width() / 2.0;
      panel_->setGeometry(int(std::lround(middle - width / 2.0)), panel_->y(), width, height);
    }
    if (announceChange) announce();
    return;
  }
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect visible = screen->availableGeometry();
    const double middle = visible.x() + visible.width() / 2.0;
    // 72 points above the bottom of the visible area, in Qt's top-down coordinates.
    panel_->setGeometry(int(std::lround(middle - width / 2.0)), visible.bottom() + 1 - 72 - height, width, height);
  }
  panel_->orderFrontRegardless();
  announce();
}

}  // namespace pictavo
