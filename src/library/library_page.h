#pragma once

#include "capture/store/capture_index.h"
#include "library/library_model.h"
#include "library/library_view_controller.h"
#include "platform/notifications/notification_center.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QMenu;
class QMimeData;

namespace pictavo {

class CaptureStore;
class CardView;
class Label;
class LibraryBatchBar;
class LibraryChipFlow;
class LibraryCollectionView;
class LibraryFilterChip;
class LibraryInspector;
class LibraryMenuButton;
class LibraryPageActions;
class LibraryTableView;
class OBButton;
class QuickLookWindow;
struct QuickLookPreview;
class SearchBox;

// The History page's root view ("main.page.library"): header, search and chips, the grid or the list or an
// empty state, the inspector or the batch bar. It owns the page's model and actions.
class LibraryPage : public QWidget {
  Q_OBJECT

 public:
  using LVC = LibraryViewController;

  LibraryPage(const LVC::Main& main, QWidget* parent = nullptr);
  ~LibraryPage() override;

  LibraryModel& model() { return *model_; }
  LibraryPageActions& actions() { return *actions_; }
  std::shared_ptr<LibraryPageActions> sharedActions() const { return actions_; }
  LibraryCollectionView* collectionView() const { return collectionView_; }
  LibraryTableView* tableView() const { return tableView_; }
  LibraryInspector* inspector() const { return inspector_; }
  LibraryBatchBar* batchBar() const { return batchBar_; }
  QLineEdit* searchField() const;
  Label* countLabel() const { return countLabel_; }
  OBButton* selectButton() const { return selectButton_; }
  QWidget* emptyHolder() const { return emptyHolder_; }
  bool showsEmptyState() const { return showsEmptyState_; }
  // None for a filter left out.
  LibraryFilterChip* chip(LVC::Filter filter) const {
    const auto found = chips_.find(filter);
    return found == chips_.end() ? nullptr : found->second;
  }
  LibraryMenuButton* rangeButton() const { return rangeButton_; }
  LibraryMenuButton* sortButton() const { return sortButton_; }
  QuickLookWindow* quickLook() const { return quickLook_.get(); }
  bool isShowingQuickLook() const { return isShowingQuickLook_; }

  void search(const QString& query);
  void restartReload();
  void teardown();
  void setSelecting(bool on);
  void toggleQuickLook();
  // The preview's item at `index` of the selection; none while no preview is up or past the last selected.
  std::optional<QuickLookPreview> previewItem(int index) const;
  void openFirstSelected();
  void fitColumns();
  // The context menu for the ids, drawn from the page's menu items; none for no ids.
  QMenu* contextMenu(const std::vector<QUuid>& ids);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildHeader();
  void buildContent();
  void observe();
  void reloadViews();
  void updateHeaderControls();
  void selectionChanged();
  void updateEmptyState();
  void applySelectingLayout();
  void applyContentVisibility();
  QMenu* rangeMenu();
  QMenu* sortMenu();
  void configureItem(class LibraryItem* item, const CaptureEntry& entry);
  QWidget* activeView() const;
  void scrollSelectionToVisible();
  std::unique_ptr<QMimeData> pasteboardWriter(const std::vector<QUuid>& ids) const;

  CaptureStore& store_;
  std::shared_ptr<CaptureIndex> index_;
  AppSettings& settings_;
  std::function<QWidget*()> window_;
  std::unique_ptr<LibraryModel> model_;
  std::shared_ptr<LibraryPageActions> actions_;

  SearchBox* searchBox_;
  Label* countLabel_;
  OBButton* importButton_;
  OBButton* selectButton_;
  QButtonGroup* viewToggle_;
  std::map<LVC::Filter, LibraryFilterChip*> chips_;
  LibraryMenuButton* rangeButton_;
  LibraryMenuButton* sortButton_;
  LibraryChipFlow* chipFlow_;
  LibraryCollectionView* collectionView_;
  LibraryTableView* tableView_;
  QWidget* listHolder_;
  QWidget* emptyHolder_;
  LibraryInspector* inspector_;
  CardView* inspectorLine_;
  LibraryBatchBar* batchBar_;
  bool showsEmptyState_ = false;
  std::map<LVC::ListColumn, int> columnWidths_;
  int timeGrouped_ = 0;
  int timeDated_ = 0;
  double listWidth_ = 0;
  std::vector<NotificationCenter::Observation> observers_;
  void showQuickLook(int count);

  std::unique_ptr<QuickLookWindow> quickLook_;
  bool isShowingQuickLook_ = false;
  bool syncingSelection_ = false;
};

}  // namespace pictavo
