#include "onboarding/onboarding_window_controller.h"

#include "capture/session/model/capture_options.h"
#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "onboarding/onboarding_page_kit.h"
#include "onboarding/onboarding_services.h"
#include "onboarding/onboarding_views.h"
#include "onboarding/onboarding_window.h"
#include "settings/hot_keys.h"
#include "settings/settings_services.h"
#include "settings/shortcut_recorder_button.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pictavo {
namespace {

const QString shortcutsChangedNotification = QStringLiteral("Orbeni.ShortcutsChanged");
const QString permissionsChangedNotification = QStringLiteral("Orbeni.PermissionsChanged");

constexpr Permission optionalPermissions[] = {Permission::eventControl, Permission::microphone, Permission::camera,
                                              Permission::inputMonitoring};

bool allOptionalGranted(const std::set<Permission>& granted) {
  return std::ranges::all_of(optionalPermissions, [&](Permission p) { return granted.contains(p); });
}

int optionalGrantedCount(const std::set<Permission>& granted) {
  return int(std::ranges::count_if(optionalPermissions, [&](Permission p) { return granted.contains(p); }));
}

}  // namespace

OnboardingWindowController& OnboardingWindowController::shared() {
  static OnboardingWindowController* controller = [] {
    const OnboardingServices& services = OnboardingServices::shared();
    return new OnboardingWindowController(AppSettings::shared(), SettingsServices::shared().hotKeys(),
                                          CaptureStore::shared(),
                                          services.system ? services.system() : OnboardingSystem{});
  }();
  return *controller;
}

OnboardingWindowController::OnboardingWindowController(AppSettings& settings, HotKeys& hotKeys, CaptureStore& store,
                                                       OnboardingSystem system)
    : settings_(settings), hotKeys_(hotKeys), store_(store), system_(std::move(system)) {
  if (system_.screenshotShortcuts) systemShortcuts_ = system_.screenshotShortcuts();
  buildWindow();
  NotificationCenter& center = NotificationCenter::defaultCenter();
  QPointer<OnboardingWindowController> self(this);
  observers_.push_back(center.addObserver(permissionsChangedNotification, [self](const Notification&) {
    if (self) self->refreshPermissions();
  }));
  observers_.push_back(center.addObserver(shortcutsChangedNotification, [self](const Notification&) {
    if (self) self->shortcutsChanged();
  }));
  observers_.push_back(center.addObserver(CaptureStore::completedNotification, [self](const Notification& n) {
    if (self) self->captureCompleted(n.object);
  }));
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    activation_ = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) becameActive();
    });
  }
  if (!settings_.value(AppSettingsKeys::onboardingCompleted))
    progress_ = OnboardingProgress::load(settings_).value_or(OnboardingProgress{});
  refreshGranted();
  rebuildStepList();
  buildPage();
}

OnboardingWindowController::~OnboardingWindowController() {
  stopTimers();
  delete window_;
}

void OnboardingWindowController::buildWindow() {
  window_ = new OnboardingWindow;
  QPointer<OnboardingWindowController> self(this);
  window_->onClose = [self] {
    if (self) self->complete();
  };
  window_->onDeactivate = [self] {
    if (self) self->stopShortcutRecording();
  };
  auto* root = new CardView(Theme::windowBackground(), std::nullopt, 0);
  pinEdges(root, window_);
  auto* sidebar = new CardView(Theme::sidebarBackground(), std::nullopt, 0);
  sidebar->setFixedWidth(320);
  auto* separator = new CardView(Theme::border(), std::nullopt, 0);
  separator->setFixedWidth(1);
  content_ = new QWidget;
  auto* contentLayout = new QVBoxLayout(content_);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  auto* rootLayout = new QHBoxLayout(root);
  rootLayout->setContentsMargins(0, 0, 0, 0);
  rootLayout->setSpacing(0);
  rootLayout->addWidget(sidebar);
  rootLayout->addWidget(separator);
  rootLayout->addWidget(content_, 1);

  Label* title = makeLabel(L10n::localized(QStringLiteral("Welcome to Pictavo")), 22, Theme::textPrimary(), 1, false,
                           Theme::FontWeight::bold);
  Label* subtitle = makeLabel(L10n::localized(QStringLiteral(
                                  "A few quick steps and you're ready to capture. You can change everything later in Settings.")),
                              13, Theme::textTertiary(), 4);
  subtitle->setPreferredMaxLayoutWidth(264);
  stepList_ = vStack({}, 0, StackView::Alignment::fill);
  stepList_->setAccessibleName(L10n::localized(QStringLiteral("Setup Steps")));
  StackView* column = vStack({new OnboardingAppIcon(56, 14), title, subtitle, stepList_}, 12);
  column->addFullBreadthView(stepList_);
  column->setCustomSpacing(20, subtitle);
  column->setContentsMargins(2, 0, 0, 0);

  auto* later = new OBButton(L10n::localized(QStringLiteral("Set Up Later and Start Using Pictavo")),
                             OBButton::Style::link, OBButton::Size::regular);
  setIdentifier(later, QStringLiteral("onboarding.later"));
  QPointer<OnboardingWindowController> owner(this);
  connect(later, &QAbstractButton::clicked, this, [owner] {
    if (owner) owner->finish();
  });
  auto* sideLayout = new QVBoxLayout(sidebar);
  sideLayout->setContentsMargins(22, 52, 24, 22);
  sideLayout->setSpacing(0);
  sideLayout->addWidget(column);
  sideLayout->addStretch(1);
  sideLayout->addWidget(later, 0, Qt::AlignLeft);
}

void OnboardingWindowController::refreshGranted() {
  granted_.clear();
  if (!system_.isGranted) return;
  for (Permission permission : allPermissions)
    if (system_.isGranted(permission)) granted_.insert(permission);
}

std::vector<AppAction> OnboardingWindowController::captureShortcuts() {
  const auto& unavailable = OnboardingServices::shared().unavailableActions;
  const std::set<AppAction> cannot = unavailable ? unavailable() : std::set<AppAction>{};
  std::vector<AppAction> actions;
  for (AppAction action : {AppAction::captureArea, AppAction::captureWindow, AppAction::captureFullscreen,
                           AppAction::captureScrolling, AppAction::recordScreen})
    if (!cannot.contains(action)) actions.push_back(action);
  return actions;
}

std::map<AppAction, QString> OnboardingWindowController::shortcutProblems() const {
  std::map<AppAction, QString> problems;
  for (AppAction action : captureShortcuts()) {
    const std::optional<KeyCombo> combo = hotKeys_.shortcut(action);
    if (!combo) continue;
    if (const auto note = systemShortcutConflictNote(combo, systemShortcuts_)) {
      problems[action] = *note;
    } else if (hotKeys_.unavailable().contains(action)) {
      problems[action] =
          L10n::localized(QStringLiteral("Another app uses this shortcut, so it may not work. Choose different keys."));
    }
  }
  return problems;
}

void OnboardingWindowController::rebuildStepList() {
  const QList<QWidget*> old = stepList_->arrangedViews();
  for (QWidget* row : old) {
    stepList_->removeArrangedView(row);
    // Later: the row may be the one whose click brought us here.
    row->hide();
    row->deleteLater();
  }
  using State = OnboardingStepBadge::State;
  const int current = OnboardingSteps::index(progress_.step);
  const auto problems = shortcutProblems();
  for (int position = 0; position < OnboardingSteps::count; ++position) {
    const auto step = static_cast<OnboardingStep>(position);
    OnboardingStepRow::Content row;
    row.number = position + 1;
    row.title = OnboardingSteps::title(step);
    row.current = position == current;
    row.state = position == current ? State::current : position < current ? State::done : State::todo;
    const auto here = [&](State elsewhere) { return position == current ? State::current : elsewhere; };
    switch (step) {
      case OnboardingStep::screenRecording:
        if (granted_.contains(Permission::screenRecording)) {
          row.status = L10n::localized(QStringLiteral("On"));
          row.statusColor = Theme::successText();
          row.state = here(State::done);
        } else if (progress_.skippedScreenRecording && position != current) {
          row.status = L10n::localized(QStringLiteral("Off · skipped"));
          row.statusColor = Theme::warningText();
          row.state = State::attention;
        } else {
          row.status = L10n::localized(QStringLiteral("Required"));
          row.statusColor = Theme::warningText();
          row.state = position == current ? State::current : current > position ? State::attention : State::todo;
        }
        break;
      case OnboardingStep::permissions:
        row.status = L10n::localized(QStringLiteral("%d of %d on"), {optionalGrantedCount(granted_), 4});
        break;
      case OnboardingStep::shortcuts:
        if (!problems.empty()) {
          row.status = L10n::localized(QStringLiteral("Needs attention"));
          row.statusColor = Theme::warningText();
          row.state = here(State::attention);
        } else if (const auto area = hotKeys_.shortcut(AppAction::captureArea)) {
          row.status = L10n::localized(QStringLiteral("Currently %@"), {area->displayString()});
        } else {
          row.status = L10n::localized(QStringLiteral("Not Set"));
        }
        break;
      case OnboardingStep::captureStyle:
        row.status = settings_.value(CaptureOptionKeys::captureOnRelease) ? L10n::localized(QStringLiteral("Capture at once"))
                                                                       : L10n::localized(QStringLiteral("Adjust first"));
        break;
      case OnboardingStep::tryCapture:
        if (progress_.captured) {
          row.status = L10n::localized(QStringLiteral("Done"));
          row.statusColor = Theme::successText();
          row.state = here(State::done);
        } else {
          row.status = L10n::localized(QStringLiteral("Not yet"));
          row.state = here(State::todo);
        }
        break;
      default: break;
    }
    auto* view = new OnboardingStepRow(row);
    std::tie(view->lineAbove, view->lineBelow) = OnboardingStepRow::lines(position + 1, OnboardingSteps::count, current + 1);
    QPointer<OnboardingWindowController> self(this);
    view->onClick = [self, step](MainUI::ClickableCard*) {
      if (self) self->go(step, std::nullopt, false);
    };
    stepList_->addArrangedView(view);
  }
}

void OnboardingWindowController::show() {
  if (!window_->isVisible()) {
    prepareToShow();
    placeOnScreenUnderPointer(window_);
  }
  if (!polling_) {
    polling_ = true;
    schedulePoll();
  }
  if (const auto& showWorkWindow = SettingsServices::shared().showWorkWindow) showWorkWindow(window_);
  else window_->show();
  window_->raise();
  window_->activateWindow();
}

void OnboardingWindowController::schedulePoll() {
  QPointer<OnboardingWindowController> self(this);
  pollTimer_ = MainTimers::shared().schedule(pollInterval, [self] {
    if (!self || !self->polling_) return;
    if (self->window_->isVisible()) {
      if (self->system_.refresh) self->system_.refresh();
      self->refreshPermissions();
    }
    if (self && self->polling_) self->schedulePoll();
  });
}

void OnboardingWindowController::stopTimers() {
  polling_ = false;
  pollTimer_.cancel();
  advanceWork_.cancel();
}

void OnboardingWindowController::prepareToShow() {
  advanceWork_.cancel();
  const bool completed = settings_.value(AppSettingsKeys::onboardingCompleted);
  const std::optional<OnboardingProgress> stored =
      completed ? std::nullopt : OnboardingProgress::load(settings_);
  progress_ = stored.value_or(OnboardingProgress{});
  refreshGranted();
  OnboardingStep start = progress_.step;
  while ((start == OnboardingStep::screenRecording && granted_.contains(Permission::screenRecording)) ||
         (start == OnboardingStep::permissions && allOptionalGranted(granted_))) {
    const auto following = OnboardingSteps::next(start);
    if (!following) break;
    start = *following;
  }
  std::optional<QString> notice;
  if (stored) {
    std::vector<Permission> newly;
    for (Permission permission : allPermissions)
      if (granted_.contains(permission) && !stored->granted.contains(rawValue(permission))) newly.push_back(permission);
    if (!newly.empty())
      notice = L10n::localized(QStringLiteral("Welcome back. %@"), {permissionsTurnedOnText(newly)});
  }
  go(start, notice, true);
}

void OnboardingWindowController::go(OnboardingStep step, const std::optional<QString>& notice, bool announceIt) {
  const OnboardingStep old = progress_.step;
  const int direction = OnboardingSteps::index(step) > OnboardingSteps::index(old) ? 1 : -1;
  advanceWork_.cancel();
  const bool changed = step != old;
  // The fade starts from the page as it is now.
  const bool moving = changed && !Motion::reduceMotion() && window_->isVisible();
  if (moving) crossFade(content_, 0.24);
  progress_.step = step;
  notice_ = notice;
  saveProgress();
  rebuildStepList();
  buildPage();
  if (moving) slideIn(direction);
  if (!changed && !announceIt) return;
  QString spoken = L10n::localized(QStringLiteral("Step %d of %d"), {OnboardingSteps::index(step) + 1, OnboardingSteps::count}) +
                   QStringLiteral(", ") + OnboardingSteps::title(step);
  if (notice) spoken += QStringLiteral(" ") + *notice;
  announce(spoken);
}

void OnboardingWindowController::slideIn(int direction) {
  if (!page_) return;
  auto* slide = new QVariantAnimation;
  slide->setStartValue(double(direction * 22));
  slide->setEndValue(0.0);
  slide->setDuration(360);
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment({0.16, 1.0}, {0.3, 1.0}, {1, 1});
  slide->setEasingCurve(curve);
  QPointer<QWidget> page = page_;
  connect(slide, &QVariantAnimation::valueChanged, page, [page](const QVariant& value) {
    if (page) page->move(int(std::lround(value.toDouble())), page->y());
  });
  Animations::add(page_, QStringLiteral("onboarding.slide"), slide);
}

void OnboardingWindowController::next() {
  if (progress_.step == OnboardingStep::screenRecording && !granted_.contains(Permission::screenRecording))
    progress_.skippedScreenRecording = true;
  if (const auto following = OnboardingSteps::next(progress_.step)) go(*following, std::nullopt, false);
  else finish();
}

void OnboardingWindowController::back() {
  if (const auto previous = OnboardingSteps::previous(progress_.step)) go(*previous, std::nullopt, false);
}

void OnboardingWindowController::complete() {
  stopTimers();
  if (!settings_.value(AppSettingsKeys::onboardingCompleted) && OnboardingServices::shared().markWhatsNewSeen)
    OnboardingServices::shared().markWhatsNewSeen();
  settings_.setValue(AppSettingsKeys::onboardingCompleted, true);
  OnboardingProgress::remove(settings_);
}

void OnboardingWindowController::finish() {
  complete();
  window_->hide();
  if (const auto& changed = SettingsServices::shared().workWindowsChanged) changed();
  if (const auto& showMain = OnboardingServices::shared().showMainWindow) showMain();
}

void OnboardingWindowController::restartNow() {
  saveProgress();
  if (system_.relaunch) system_.relaunch();
}

void OnboardingWindowController::saveProgress() {
  if (settings_.value(AppSettingsKeys::onboardingCompleted)) return;
  progress_.granted.clear();
  for (Permission permission : granted_) progress_.granted.insert(rawValue(permission));
  progress_.save(settings_);
}

void OnboardingWindowController::refreshPermissions() {
  const std::set<Permission> before = granted_;
  refreshGranted();
  if (granted_ == before) return;
  std::vector<Permission> newly;
  for (Permission permission : allPermissions)
    if (granted_.contains(permission) && !before.contains(permission)) newly.push_back(permission);
  saveProgress();
  rebuildStepList();
  const OnboardingStep step = progress_.step;
  if (step == OnboardingStep::screenRecording || step == OnboardingStep::permissions ||
      step == OnboardingStep::tryCapture || step == OnboardingStep::done) {
    notice_ = newly.empty() ? std::nullopt : std::optional(permissionsTurnedOnText(newly));
    justTurnedOn_ = {newly.begin(), newly.end()};
    buildPage();
    justTurnedOn_.clear();
  }
  if (newly.empty()) return;
  announce(permissionsTurnedOnText(newly));
  const bool screenArrived = step == OnboardingStep::screenRecording &&
                             std::ranges::find(newly, Permission::screenRecording) != newly.end() &&
                             granted_.contains(Permission::screenRecording);
  const bool lastOptionalArrived =
      step == OnboardingStep::permissions &&
      std::ranges::any_of(newly, [](Permission p) { return p != Permission::screenRecording; }) &&
      allOptionalGranted(granted_);
  const auto following = OnboardingSteps::next(step);
  if ((screenArrived || lastOptionalArrived) && following) {
    advanceWork_.cancel();
    QPointer<OnboardingWindowController> self(this);
    advanceWork_ = MainTimers::shared().schedule(autoAdvanceDelay, [self, step, following] {
      if (self && self->progress_.step == step) self->go(*following, std::nullopt, false);
    });
  }
}

void OnboardingWindowController::becameActive() {
  if (system_.refresh) system_.refresh();
  refreshPermissions();
  if (!system_.screenshotShortcuts) return;
  auto shortcuts = system_.screenshotShortcuts();
  if (shortcuts == systemShortcuts_) return;
  systemShortcuts_ = std::move(shortcuts);
  rebuildStepList();
  if (progress_.step == OnboardingStep::shortcuts && !recorderIsRecording()) buildPage();
}

void OnboardingWindowController::shortcutsChanged() {
  if (recorderIsRecording()) return;
  rebuildStepList();
  if (progress_.step == OnboardingStep::shortcuts || progress_.step == OnboardingStep::tryCapture) buildPage();
}

void OnboardingWindowController::captureCompleted(const QVariant& object) {
  if (progress_.step != OnboardingStep::tryCapture || !window_->isVisible()) return;
  progress_.captured = true;
  firstCapture_ = object.metaType() == QMetaType::fromType<QUuid>() ? std::optional(object.value<QUuid>()) : std::nullopt;
  saveProgress();
  rebuildStepList();
  crossFade(content_, 0.24);
  celebrating_ = true;
  buildPage();
  celebrating_ = false;
  announce(L10n::localized(QStringLiteral("Nice, that's your first capture!")));
  window_->raise();
}

bool OnboardingWindowController::recorderIsRecording() const {
  if (!page_) return false;
  const auto recorders = page_->findChildren<ShortcutRecorderButton*>();
  return std::ranges::any_of(recorders, [](const ShortcutRecorderButton* r) { return r->isRecording(); });
}

void OnboardingWindowController::stopShortcutRecording() {
  if (!page_) return;
  for (ShortcutRecorderButton* recorder : page_->findChildren<ShortcutRecorderButton*>()) recorder->stopRecording();
}

void OnboardingWindowController::announce(const QString& text) {
  if (window_->isVisible()) pictavo::announce(window_, text, AnnouncementPriority::high);
}

}  // namespace pictavo
