#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include "foundation/image/image_format.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class QMenu;
class QTimer;

namespace pictavo {

struct CaptureDocument;
class PinAccessoryPanel;
class PinContentView;
class PinLockHint;
class PinPanel;
class PinToolbar;

// One pin: a picture in a frameless window above the others, zoomed, faded, locked so clicks pass through,
// with a toolbar while the pointer is over it and a hint while it is locked. The manager owns it; its
// window closes with it. Main thread only.
class PinWindowController : public QObject {
  Q_OBJECT

 public:
  static constexpr double opacitySteps[] = {1.0, 0.8, 0.6, 0.4};

  // The window is not shown until showWindow().
  PinWindowController(const QImage& image, QSizeF points, const QUuid& documentID, const QRectF& rect);
  ~PinWindowController() override;

  const QImage& sourceImage() const { return sourceImage_; }
  QSizeF pointSize() const { return pointSize_; }
  // Null for a pin that did not come from the history.
  const QUuid& documentID() const { return documentID_; }
  bool isLocked() const { return isLocked_; }
  void setLocked(bool locked);
  double storedOpacity() const { return storedOpacity_; }
  QSizeF originalSize() const { return originalSize_; }
  double zoomScale() const { return zoomScale_; }
  bool isHidden() const { return isHidden_; }
  bool isDismissing() const { return isDismissing_; }
  bool showsOnAllDesktops() const { return allDesktops_; }

  PinPanel* window() const { return panel_; }
  PinContentView* pinView() const { return pinView_; }
  PinToolbar* toolbar() const { return toolbar_; }
  PinAccessoryPanel* toolbarPanel() const { return toolbarPanel_; }
  PinAccessoryPanel* lockHintPanel() const { return lockHintPanel_; }

  void showWindow();
  void setOpacity(double opacity);
  void setZoom(double scale, std::optional<QPointF> anchor = std::nullopt);
  void setShowsOnAllDesktops(bool all);
  void toggleShowsOnAllDesktops() { setShowsOnAllDesktops(!allDesktops_); }

  void showToolbar();
  void hideToolbar(bool animated);
  void pointerLeft();
  void cancelToolbarHide();
  void showLockHint(double seconds);
  void hideLockHint();
  void refreshLockHint(QPointF pointer);
  void layoutAccessories();

  // Hiding all pins takes this pin away (or brings it back) with its accessories.
  void setHiddenByManager(bool hidden);
  void reveal();
  void closePin();
  void closeImmediately();
  // Closes without telling the manager (closing all pins announces per pin itself).
  void closeWindow();

  // Commands.
  void copyImage();
  void saveImage();
  void openInEditor();
  void recognizeText();
  // The pixel inspector on this pin's picture.
  void openInspector();
  bool waitsForPendingCapture() const;
  QMenu* makeMenu();

  // The lock change without the manager's announcement (unlocking all announces itself).
  void applyLock(bool locked);

 private:
  void runOwnSavePanel();
  void saveOwnFile(const std::filesystem::path& file, ImageFormat format, std::optional<std::int64_t> counter);
  void withStoredDocument(std::function<void(std::optional<CaptureDocument>)> then) const;
  void openPictureInEditor();
  void buildLockHint();

  QImage sourceImage_;
  QSizeF pointSize_;
  QUuid documentID_;
  bool isLocked_ = false;
  double storedOpacity_ = 1.0;
  QSizeF originalSize_;
  double zoomScale_ = 1.0;
  bool allDesktops_ = true;
  PinPanel* panel_ = nullptr;
  PinContentView* pinView_ = nullptr;
  PinToolbar* toolbar_ = nullptr;
  PinAccessoryPanel* toolbarPanel_ = nullptr;
  PinAccessoryPanel* lockHintPanel_ = nullptr;
  QTimer* hideToolbarWork_ = nullptr;
  QDateTime lockHintUntil_;
  QTimer* lockHintTimer_ = nullptr;
  bool isHidden_ = false;
  bool isDismissing_ = false;
  int toolbarGeneration_ = 0;
  bool closed_ = false;
};

}  // namespace pictavo
