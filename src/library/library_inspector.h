#pragma once

#include "capture/store/capture_entry.h"
#include "capture/store/thumbnail_loader.h"

#include <QDateTime>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QGridLayout;
class QLineEdit;

namespace pictavo {

class CaptureStore;
class CardView;
class Label;
class LibraryPageActions;
class LibraryPreview;
class OBButton;

// The detail panel at the right of the History page: nothing selected, one capture (preview, name, facts,
// recognised text, actions) or several (count, copy, delete).
class LibraryInspector : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t largestPreviewPixels = 40'000'000;
  static constexpr int previewPixelSize = 720;

  explicit LibraryInspector(QWidget* parent = nullptr);

  // The page's actions, held weakly: every button does nothing once the page is gone.
  void setController(std::weak_ptr<LibraryPageActions> controller) { controller_ = std::move(controller); }

  void showNothing();
  void showMultiple(int count);
  void show(const CaptureEntry& entry, CaptureStore& store, bool isPinned);

  enum class Face { nothing, single, multiple };
  Face face() const;
  const std::optional<QUuid>& currentID() const { return currentID_; }
  const QString& currentTitle() const { return currentTitle_; }
  bool currentIsRecording() const { return currentIsRecording_; }
  // Full-size preview loads started so far (each show of a new capture or version starts at most one).
  int previewLoadsStarted() const { return previewLoadsStarted_; }

  LibraryPreview* preview() const { return preview_; }
  QLineEdit* nameField() const { return nameField_; }
  Label* textLabel() const { return textLabel_; }
  OBButton* copyTextButton() const { return copyTextButton_; }
  Label* caption() const { return caption_; }
  OBButton* editButton() const { return editButton_; }
  OBButton* copyButton() const { return copyButton_; }
  OBButton* pinButton() const { return pinButton_; }
  QWidget* textHeader() const { return textHeader_; }
  QWidget* actionRowTwo() const { return exportRow_; }
  Label* multipleTitle() const { return multipleTitle_; }
  OBButton* multipleDelete() const { return multipleDelete_; }
  // The fact rows shown, as label and value.
  QList<QPair<QString, QString>> infoRows() const;

  // The name field's edit ended: renames the capture the editing began for.
  void commitRename();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildSingle();
  void buildMultiple();
  void showFace(Face face);
  void retitle(bool recording);
  void loadPreview(const CaptureEntry& entry, CaptureStore& store);
  void fillInfo(const CaptureEntry& entry, bool isPinned);
  // `textIsRead`: the history reads the text of its captures.
  void fillText(const CaptureEntry& entry, bool textIsRead);
  void cancelPreviewLoad();
  void beginEditing();
  // Each action takes the capture shown and the live page, or does nothing.
  void withCurrent(const std::function<void(const QUuid&, LibraryPageActions&)>& action);

  std::weak_ptr<LibraryPageActions> controller_;
  LibraryPreview* preview_;
  QLineEdit* nameField_;
  QWidget* infoHolder_;
  QGridLayout* info_;
  CardView* textBox_;
  Label* textLabel_;
  OBButton* copyTextButton_;
  QWidget* single_;
  QWidget* multiple_;
  Label* multipleTitle_;
  OBButton* multipleDelete_;
  Label* nothing_;
  Label* caption_;
  QWidget* textHeader_;
  OBButton* editButton_;
  OBButton* copyButton_;
  OBButton* pinButton_;
  QWidget* exportRow_;

  std::optional<QUuid> currentID_;
  std::optional<QDateTime> currentVersion_;
  QString currentTitle_;
  bool currentIsRecording_ = false;
  std::shared_ptr<ThumbnailLoader::Operation> previewLoad_;
  std::shared_ptr<ThumbnailLoader::Operation> thumbnailLoad_;
  bool showsFullPreview_ = false;  // a thumbnail decoded later must not replace it
  int previewLoadsStarted_ = 0;
  // The capture (and its title then) whose name the user is editing.
  std::optional<QUuid> editingID_;
  QString editingTitle_;
  CaptureStore* store_ = nullptr;
};

}  // namespace pictavo
