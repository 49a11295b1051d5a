#include "mainwindow/main_window_controller.h"

#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/setting_key.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "mainwindow/history_page.h"
#include "mainwindow/home_view_controller.h"
#include "mainwindow/library_history_page.h"
#include "mainwindow/pins_view_controller.h"
#include "mainwindow/tutorials_view_controller.h"
#include "mainui/main_ui.h"
#include "mainwindow/main_sidebar_view.h"
#include "mainwindow/main_window.h"
#include "mainwindow/main_window_frame.h"
#include "mainui/main_thread_observer.h"
#include "pins/pin_manager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/paths/app_paths.h"

#include <QGuiApplication>
#include <QPointer>
#include <QHBoxLayout>
#include <QScreen>
#include <QStackedLayout>
#include <QThread>

namespace pictavo {
namespace {

// The window's frame, as Qt saves it; saving it is no settings change anyone needs to hear about.
const SettingKey<std::optional<QByteArray>>& mainWindowFrameKey() {
  static const auto key = Setting::data(QStringLiteral("MainWindow"), false);
  return key;
}

}  // namespace

MainWindowController::PageFactories MainWindowController::standardPages() {
  PageFactories pages;
  pages.home = [](MainWindowController& main) { return std::make_unique<HomeViewController>(main); };
  pages.library = [](MainWindowController& main) { return std::make_unique<LibraryHistoryPage>(main); };
  pages.tutorials = [](MainWindowController& main) { return std::make_unique<TutorialsViewController>(main); };
  pages.pins = [](MainWindowController& main) { return std::make_unique<PinsViewController>(main); };
  return pages;
}

MainWindowController& MainWindowController::shared() {
  static MainWindowController* controller = new MainWindowController(
      CaptureStore::shared(), AppSettings::shared(), AppPaths::applicationSupport() / "Guides");
  return *controller;
}

MainWindowController::MainWindowController(CaptureStore& store, AppSettings& settings,
                                           std::filesystem::path tutorialsDirectory, std::optional<MainPage> page,
                                           PageFactories pages)
    : store_(store),
      index_(&store == &CaptureStore::shared() ? CaptureIndex::shared() : CaptureIndex::index(store)),
      settings_(settings),
      tutorialsDirectory_(std::move(tutorialsDirectory)),
      factories_(std::move(pages)) {
  buildWindow();
  restoreFrame();
  observe();
  if (page) select(*page);
}

MainWindowController::~MainWindowController() {
  observers_.clear();
  for (MainPageRefreshable* page : loadedPages_) page->stopObserving();
  delete window_;
}

void MainWindowController::buildWindow() {
  window_ = new MainWindow;
  auto* content = new CardView(MainUI::pageBackground(), std::nullopt, 0, window_);
  auto* divider = new CardView(Theme::border(), std::nullopt, 0);
  divider->setFixedWidth(1);
  sidebar_ = new MainSidebarView;
  auto* container = new QWidget;
  container_ = new QStackedLayout(container);
  container_->setContentsMargins(0, 0, 0, 0);
  container->setObjectName(QStringLiteral("main.container"));

  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(sidebar_);
  row->addWidget(divider);
  row->addWidget(container, 1);
  auto* fill = new QHBoxLayout(window_);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(content);

  QPointer<MainWindowController> self(this);
  sidebar_->onSelect = [self](MainPage page) {
    if (self) self->select(page);
  };
  sidebar_->onSettings = [] {
    if (const auto& show = MainWindowServices::shared().showSettings) return show(QStringLiteral("settings.section.general"));
    mainWindowNotAvailable(L10n::localized(QStringLiteral("Settings")));
  };
  sidebar_->onPermissions = [] {
    if (const auto& show = MainWindowServices::shared().showSettings) return show(QStringLiteral("settings.section.permissions"));
    mainWindowNotAvailable(L10n::localized(QStringLiteral("Settings")));
  };
  sidebar_->onAllowAccess = [self] {
    if (const auto& request = MainWindowServices::shared().requestScreenRecording) request();
    if (self) self->refreshSidebar();
  };
  window_->onClose = [self] {
    if (self) self->windowDidClose();
  };
  window_->onFind = [self] {
    if (self) self->performFind();
  };
  window_->onActivate = [] {
    if (const auto& snapshot = MainWindowServices::shared().snapshotPermissions) snapshot();
  };
}

void MainWindowController::restoreFrame() {
  const std::optional<QByteArray> saved = settings_.value(mainWindowFrameKey());
  const bool restored = saved && window_->restoreGeometry(*saved);
  QList<QRect> screens;
  for (QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return;
  const QRect frame = window_->geometry();
  const QRect mended = MainWindowFrame::mended(frame, restored, screens, primary->availableGeometry());
  if (mended != frame) window_->move(mended.topLeft());
}

void MainWindowController::saveFrame() {
  if (window_) settings_.setValue(mainWindowFrameKey(), std::optional<QByteArray>(window_->saveGeometry()));
}

void MainWindowController::observe() {
  auto refresh = [this](const Notification&) { refreshSidebar(); };
  observers_.push_back(observeOnMain(this, CaptureIndex::changedNotification, [this](const Notification& n) {
    if (n.object.value<CaptureIndex*>() == index_.get()) refreshSidebar();
  }));
  observers_.push_back(observeOnMain(this, QStringLiteral("Orbeni.TutorialChanged"), [this](const Notification&) {
    clearCachedTutorials();
    refreshSidebar();
  }));
  observers_.push_back(observeOnMain(this, PinManager::pinsChanged, refresh));
  observers_.push_back(observeOnMain(this, QStringLiteral("Orbeni.PermissionsChanged"), refresh));
  observers_.push_back(observeOnMain(this, AppSettings::didChangeNotification(), refresh));
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state != Qt::ApplicationActive) return;
      clearCachedTutorials();
      if (const auto& snapshot = MainWindowServices::shared().snapshotPermissions) snapshot();
    });
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
      if (window_ && window_->isVisible()) saveFrame();
    });
  }
}

void MainWindowController::show(MainPage page) {
  select(page);
  if (const auto& showWork = MainWindowServices::shared().showWorkWindow) {
    showWork(window_);
  } else {
    window_->show();
  }
  window_->raise();
  window_->activateWindow();
}

MainPageRefreshable& MainWindowController::pageController(MainPage page) {
  std::unique_ptr<MainPageRefreshable>& slot = pages_[index(page)];
  if (!slot) {
    switch (page) {
      case MainPage::home: slot = factories_.home(*this); break;
      case MainPage::library: slot = factories_.library(*this); break;
      case MainPage::tutorials: slot = factories_.tutorials(*this); break;
      case MainPage::pins: slot = factories_.pins(*this); break;
    }
    loadedPages_.push_back(slot.get());
  }
  return *slot;
}

HistoryPage& MainWindowController::library() {
  return static_cast<HistoryPage&>(pageController(MainPage::library));
}

void MainWindowController::select(MainPage page) {
  page_ = page;
  MainPageRefreshable& controller = pageController(page);
  QWidget* view = controller.view();
  if (current_ != view) {
    if (container_->indexOf(view) < 0) container_->addWidget(view);
    container_->setCurrentWidget(view);
    current_ = view;
  }
  controller.refreshPage();
  refreshSidebar();
  // The keyboard's place follows the page shown, whoever chose it: a ring left on another row, or on the page
  // left, would mark what is no longer in use.
  QWidget* focused = window_->focusWidget();
  if (!focused || sidebar_->isAncestorOf(focused) || !focused->isVisibleTo(window_))
    sidebar_->row(page)->setFocus(Qt::OtherFocusReason);
}

void MainWindowController::refreshSidebar() {
  // Never waits for the history: the cached count, and a background load when nothing is cached yet.
  const int history = index_->isLoaded() ? static_cast<int>(index_->count()) : (index_->entries(), 0);
  const int tutorials = static_cast<int>(tutorialSummaries().size());
  const int pins = static_cast<int>(PinManager::shared().controllers().size());
  sidebar_->update(page_, history, tutorials, pins);
}

const std::vector<MainWindowServices::Tutorial>& MainWindowController::tutorialSummaries() {
  if (tutorialsStale_ && !tutorialsLoading_) loadTutorials();
  return tutorials_;
}

void MainWindowController::clearCachedTutorials() {
  tutorialsStale_ = true;
  ++tutorialsGeneration_;
}

void MainWindowController::loadTutorials() {
  const auto& read = MainWindowServices::shared().tutorialSummaries;
  if (!read) {
    tutorialsStale_ = false;
    tutorialsLoaded_ = true;
    return;
  }
  // A guide without its summary is read whole, which can take long: never on the interface thread.
  static DispatchQueue listing(QStringLiteral("tutorial listing"));
  tutorialsLoading_ = true;
  QPointer<MainWindowController> self(this);
  listing.async([self, read, folder = tutorialsDirectory_, generation = tutorialsGeneration_] {
    auto list = std::make_shared<std::vector<MainWindowServices::Tutorial>>(read(folder));
    MainQueue::async([self, list, generation] {
      if (!self) return;
      self->tutorialsLoading_ = false;
      if (self->tutorialsGeneration_ != generation) {
        self->tutorialSummaries();  // cleared meanwhile: read again
        return;
      }
      self->tutorials_ = std::move(*list);
      self->tutorialsLoaded_ = true;
      self->tutorialsStale_ = false;
      self->refreshSidebar();
      if (self->hasPage(MainPage::tutorials) && self->page_ == MainPage::tutorials)
        self->pageController(MainPage::tutorials).refreshPage();
    });
  });
}

void MainWindowController::performFind() {
  if (page_ == MainPage::library && hasPage(MainPage::library)) library().focusSearch();
  if (page_ == MainPage::home && hasPage(MainPage::home)) static_cast<HomeViewController&>(pageController(MainPage::home)).focusSearch();
}

void MainWindowController::windowDidClose() {
  saveFrame();
  if (const auto& changed = MainWindowServices::shared().workWindowsChanged) changed();
}

}  // namespace pictavo
