#pragma once

#include "foundation/actions/capture_mode.h"
#include "mainwindow/main_window.h"
#include "mainwindow/main_window_services.h"
#include "platform/notifications/notification_center.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;

namespace pictavo {

class AppSettings;
class CaptureIndex;
class CaptureStore;
class HistoryPage;
class MainPageRefreshable;
class MainSidebarView;

// The application's home base: one window with the sidebar and one page at a time. Pages are made on first
// selection and kept; closing the window only hides it. Main thread only.
class MainWindowController : public QObject {
  Q_OBJECT

 public:
  // How each page is made; tests put their own.
  struct PageFactories {
    std::function<std::unique_ptr<MainPageRefreshable>(MainWindowController&)> home;
    std::function<std::unique_ptr<HistoryPage>(MainWindowController&)> library;
    std::function<std::unique_ptr<MainPageRefreshable>(MainWindowController&)> tutorials;
    std::function<std::unique_ptr<MainPageRefreshable>(MainWindowController&)> pins;
  };
  static PageFactories standardPages();

  // Over the shared store and settings; made on first use.
  static MainWindowController& shared();
  MainWindowController(CaptureStore& store, AppSettings& settings, std::filesystem::path tutorialsDirectory,
                       std::optional<MainPage> page = std::nullopt, PageFactories pages = standardPages());
  ~MainWindowController() override;

  CaptureStore& store() const { return store_; }
  const std::shared_ptr<CaptureIndex>& index() const { return index_; }
  AppSettings& settings() const { return settings_; }
  const std::filesystem::path& tutorialsDirectory() const { return tutorialsDirectory_; }
  MainWindow* window() const { return window_; }
  MainSidebarView* sidebar() const { return sidebar_; }
  MainPage page() const { return page_; }

  // Selects the page and brings the window to the front.
  void show(MainPage page);
  void select(MainPage page);
  void refreshSidebar();
  // The page controller, made when needed.
  MainPageRefreshable& pageController(MainPage page);
  HistoryPage& library();
  bool hasPage(MainPage page) const { return pages_[index(page)] != nullptr; }
  const std::vector<MainPageRefreshable*>& loadedPages() const { return loadedPages_; }
  QWidget* currentView() const { return current_; }

  // The guides the Tutorials row counts and the page lists: the last list read. Reading runs off the main
  // thread, once until cleared; the row and the page are refreshed when a list arrives.
  const std::vector<MainWindowServices::Tutorial>& tutorialSummaries();
  // Whether a list has arrived since the window was made.
  bool tutorialsLoaded() const { return tutorialsLoaded_; }
  void clearCachedTutorials();

  // Ctrl+F: the search field of the History or home page.
  void performFind();
  // Writes the window's frame into the settings.
  void saveFrame();

 private:
  static std::size_t index(MainPage page) { return static_cast<std::size_t>(page); }
  void buildWindow();
  void restoreFrame();
  void observe();
  void windowDidClose();

  CaptureStore& store_;
  std::shared_ptr<CaptureIndex> index_;
  AppSettings& settings_;
  std::filesystem::path tutorialsDirectory_;
  PageFactories factories_;
  MainPage page_ = MainPage::home;
  std::array<std::unique_ptr<MainPageRefreshable>, 4> pages_;
  std::vector<MainPageRefreshable*> loadedPages_;
  QPointer<MainWindow> window_;
  MainSidebarView* sidebar_ = nullptr;
  QStackedLayout* container_ = nullptr;
  QPointer<QWidget> current_;
  std::vector<NotificationCenter::Observation> observers_;
  void loadTutorials();
  std::vector<MainWindowServices::Tutorial> tutorials_;
  bool tutorialsLoaded_ = false;
  bool tutorialsStale_ = true;
  bool tutorialsLoading_ = false;
  // Raised by every clear, so a list read before it is read again.
  std::uint64_t tutorialsGeneration_ = 0;
};

}  // namespace pictavo
