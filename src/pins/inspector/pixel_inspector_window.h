#pragma once

#include "pins/inspector/inspector_guide.h"
#include "pins/inspector/pixel_color.h"
#include "platform/notifications/notification_center.h"

#include <QHash>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

class QWidget;

namespace pictavo {

class AppSettings;
class CaptureIndex;
class CaptureStore;
class CardView;
class FormatRow;
class InspectorRuler;
class Label;
class ModeSwitcher;
class OBButton;
class PixelInspectorCanvas;
class StackView;
struct InspectorMeasurement;

// "Measure & Pick Colors": one picture with rulers and guides, measurements, the colour under the pointer in
// three text formats with the recent colours, and a second picture laid over it for comparison. Several may
// be open at once, each kept alive by `openWindows` until it closes. Main thread.
class PixelInspectorWindow : public QObject {
  Q_OBJECT

 public:
  // Brings a window forward; the application hands in its work-window registry at start-up.
  using WindowPresenter = std::function<void(QWidget* window)>;
  static void setWindowPresenter(WindowPresenter presenter);
  static bool hasInstalledPresenter();

  static const QHash<QUuid, PixelInspectorWindow*>& openWindows();
  // Opens a new inspector on `image`, enters it in `openWindows` and shows it.
  static PixelInspectorWindow* open(const QImage& image, const std::optional<QString>& title, AppSettings& settings,
                                    CaptureStore& store);

  PixelInspectorWindow(const QImage& image, const std::optional<QString>& title, AppSettings& settings,
                       CaptureStore& store);
  ~PixelInspectorWindow() override;

  const QUuid& id() const { return id_; }
  QWidget* window() const { return window_; }
  PixelInspectorCanvas* canvas() const { return canvas_; }
  ModeSwitcher* modeSwitcher() const { return modeSwitcher_; }
  OBButton* zoomButton() const { return zoomButton_; }
  Label* hintLabel() const { return hintLabel_; }
  Label* positionLabel() const { return positionLabel_; }
  Label* offsetLabel() const { return offsetLabel_; }
  CardView* swatch() const { return swatch_; }
  CardView* statusSwatch() const { return statusSwatch_; }
  Label* statusHex() const { return statusHex_; }
  const std::vector<FormatRow*>& formatRows() const { return formatRows_; }
  QWidget* recentGrid() const { return recentGrid_; }
  StackView* measurementList() const { return measurementList_; }
  StackView* compareBox() const { return compareBox_; }
  // The overlay source menu last shown, while it exists.
  QMenu* overlayMenu() const { return overlayMenu_; }

  void showWindow();
  // The history the overlay menu lists; made from the store on first use unless set.
  void setHistoryIndex(std::shared_ptr<CaptureIndex> index) { historyIndex_ = std::move(index); }

  // Actions of the window's controls.
  void zoomChosen(std::optional<double> value);
  void clearRulers();
  void copyFormat(int format);
  void copyRecentColor(const QString& hex);
  void copyRecentColors();
  void copyAllSizes();
  void removeMeasurement(const QString& identifier);
  void renameMeasurement(const QString& identifier, const QString& text);
  void setMode(InspectorMode mode);
  void zoomToFit();
  void syncZoomDisplay();
  void refreshColor();
  void reloadRecentColors();
  void reloadMeasurements();
  void updateHint();
  QString allSizesText() const;

  // Overlay comparison.
  void reloadCompareBox();
  void updateOffsetLabel();
  QMenu* makeOverlayMenu();
  void showOverlayMenu(QWidget* from);
  void applyOverlay(const QImage& overlay);
  void overlayFromHistory(const QVariant& id);
  void overlayFromFile();
  void overlayFromClipboard();
  void overlayOpacityChanged(double value);
  void overlayDifferenceChanged(bool on);
  void overlayMatchChanged(bool on);
  void removeOverlay();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildInterface();
  QWidget* buildTopBar();
  QWidget* buildSidePanel();
  QWidget* buildColorSection();
  QWidget* buildRecentSection();
  QWidget* buildMeasurementSection();
  QWidget* measurementRow(const InspectorMeasurement& measurement);
  void connectCanvas();
  std::shared_ptr<CaptureIndex> historyIndex();

  QUuid id_ = QUuid::createUuid();
  AppSettings& settings_;
  CaptureStore& store_;
  std::shared_ptr<CaptureIndex> historyIndex_;
  QString title_;
  QWidget* window_ = nullptr;
  PixelInspectorCanvas* canvas_ = nullptr;
  InspectorRuler* topRuler_ = nullptr;
  InspectorRuler* leftRuler_ = nullptr;
  ModeSwitcher* modeSwitcher_ = nullptr;
  OBButton* zoomButton_ = nullptr;
  Label* positionLabel_ = nullptr;
  CardView* statusSwatch_ = nullptr;
  Label* statusHex_ = nullptr;
  Label* hintLabel_ = nullptr;
  CardView* swatch_ = nullptr;
  std::vector<FormatRow*> formatRows_;
  QWidget* recentGrid_ = nullptr;
  StackView* measurementList_ = nullptr;
  StackView* compareBox_ = nullptr;
  Label* offsetLabel_ = nullptr;
  std::vector<NotificationCenter::Observation> observers_;
  static constexpr int sidebarWidth = 280;
  std::optional<std::optional<PixelColor>> shownColor_;
  QPointer<QMenu> overlayMenu_;
};

}  // namespace pictavo
