#pragma once

#include "annotate/annotation_item.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QSpinBox;
class QVBoxLayout;

namespace pictavo {

class SegmentedControl;
class EditorLayersTable;
class Label;
class OBButton;
class ProjectCanvasView;
class SwatchButton;
class SymbolButton;

// The Annotate tab: the style of what is drawn next or is selected, the crop controls while cropping, and
// the annotations as layers. It keeps no document state: every control runs a canvas command and then
// everything is read back from the canvas by refresh().
class EditorAnnotatePane final : public QWidget {
 public:
  // The lazily built style parts, in on-screen order.
  enum class Part { fontSize = 0, fill, arrow, textStyle, step, mosaic, strength, spotlight, snap, actions, crop };

  explicit EditorAnnotatePane(ProjectCanvasView& canvas, QWidget* parent = nullptr);
  ~EditorAnnotatePane() override;

  std::function<void()> onCaptureImage;
  // The screen colour sampler; the pins' picker unless a test replaces it.
  std::function<void(std::function<void(std::optional<QColor>)>)> sampler;
  // Reads the chosen image files and adds them; the window installs it (a file dialog).
  std::function<void()> onAddImage;

  ProjectCanvasView& canvas() const { return canvas_; }
  void refresh();
  bool setPart(Part part, bool visible);
  bool isPartShown(Part part) const;
  // The parts built so far in the order they stand in the style section.
  std::vector<Part> partsInOrder() const;

  // Colours.
  void paletteChosen(const SwatchButton& swatch);
  void openColorPanel();
  void customColorChosen(const QColor& color);
  void sampleScreenColor();
  void favoriteToggled();
  void favoriteMenuChosen(const QString& hex);
  void releaseColorPanel();

  // Style parts.
  void sizeChosen();
  void fontSizeStepped();
  void fontSizeTyped();
  void styleSegmentChosen(Part part);
  void snapChosen();
  void bringToFront();
  void duplicateSelection();
  void deleteSelection();

  // Crop part.
  void cropRatioChosen();
  void turnChosen(int tag);
  void outputChosen();
  // The custom width and resize alerts (window-modal, deleting themselves when done).
  QDialog* askCustomWidth();
  QDialog* resizeChosen();

  // Layers.
  const std::vector<AnnotationItem>& rows() const { return rows_; }
  bool isUpdatingSelection() const { return updatingSelection_; }
  void tableSelectionChanged();
  void moveLayer(int from, int to);
  void applyToSelection(const std::function<void(ProjectCanvasView&)>& command);
  QMenu* showAddImageMenu();
  void addImageChosen();
  void captureImageChosen();

  // Views, for the window, tests and pictures.
  struct Views {
    Label* titleLabel = nullptr;
    Label* statusLabel = nullptr;
    std::vector<SwatchButton*> swatches;
    SymbolButton* customColor = nullptr;
    SymbolButton* sampleColor = nullptr;
    SymbolButton* favoriteToggle = nullptr;
    QWidget* favoriteRow = nullptr;
    QWidget* favoriteLine = nullptr;
    QWidget* recentRow = nullptr;
    QWidget* recentLine = nullptr;
    QWidget* colorBlock = nullptr;
    QWidget* sizeRow = nullptr;
    Label* sizeLabel = nullptr;
    SegmentedControl* sizeControl = nullptr;
    QWidget* styleSection = nullptr;
    QLineEdit* fontSizeField = nullptr;
    QSpinBox* fontSizeStepper = nullptr;
    std::map<Part, SegmentedControl*> segments;  // fill … spotlight
    QCheckBox* snapCheckbox = nullptr;
    QComboBox* cropRatioPopup = nullptr;
    QComboBox* outputPopup = nullptr;
    Label* outputValue = nullptr;
    EditorLayersTable* table = nullptr;
    Label* emptyLayers = nullptr;
    SymbolButton* addImage = nullptr;
  };
  const Views& views() const { return views_; }
  QWidget* part(Part part) const;

 private:
  void buildColorBlock();
  void buildSizeRow();
  QWidget* buildLayersSection(QVBoxLayout* pane);
  QWidget* makePart(Part part);
  QWidget* makeCropPart();
  void refreshColors(const QString& currentHex);
  void rebuildColorRow(QWidget* row, QWidget* line, const QStringList& colors, const QString& kind,
                       const QString& menuTitle, bool menuEnabled, const QString& currentHex);
  void refreshCropControls();
  void refreshLayers();
  void applyColor(const QColor& color);
  QColor subjectColor() const;

  ProjectCanvasView& canvas_;
  Views views_;
  QVBoxLayout* sectionLayout_ = nullptr;
  std::map<Part, QWidget*> parts_;
  std::vector<AnnotationItem> rows_;
  bool updatingSelection_ = false;
};

}  // namespace pictavo
