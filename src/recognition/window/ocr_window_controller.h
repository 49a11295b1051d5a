#pragma once

#include "recognition/capture_recognition_result.h"
#include "recognition/recognition_error.h"
#include "recognition/recognition_languages.h"
#include "recognition/window/ocr_block_row.h"
#include "recognition/window/ocr_results_table.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;

namespace pictavo {

class AppSettings;
class CardView;
class DispatchQueue;
class Label;
class OBButton;
class OCRImageCanvas;
class OCRSidebarCell;
class RecognitionCancellation;

// The one recognised-text window: a screenshot beside the text blocks and QR codes read from it. Runs go to
// the window's serial queue and come back to the main thread, where only the current run's outcome counts.
class OCRWindowController : public QObject, private OCRResultsTable::DataSource {
  Q_OBJECT

 public:
  struct State {
    enum class Kind { idle, recognizing, done, empty, failed };
    Kind kind = Kind::idle;
    QString message;  // of `failed`
    bool operator==(const State&) const = default;
  };
  struct SidebarRow {
    enum class Kind { block, codes, heading, footer };
    Kind kind;
    int block = 0;
    auto operator<=>(const SidebarRow&) const = default;
  };
  using Recognize = std::function<Recognized<CaptureRecognitionResult>(
      const QImage& image, const RecognitionLanguages& languages, RecognitionCancellation& cancellation)>;
  // Brings a window forward; the application hands in its work-window registry at start-up.
  using WindowPresenter = std::function<void(QWidget* window)>;

  static OCRWindowController& shared();
  static void setWindowPresenter(WindowPresenter presenter);
  static DispatchQueue& queue();

  // `recognize` defaults to the application's one recognition entry.
  explicit OCRWindowController(AppSettings& settings, Recognize recognize = {});
  ~OCRWindowController() override;

  // Shows the image, brings the window forward and reads it. Main thread.
  void show(const QImage& image, const std::optional<QString>& title = std::nullopt);

  // Actions of the window's controls.
  void languageChanged();
  void lineBreaksChanged();
  void copyAllText();
  void copy();
  void copyBlock(int index);
  void copyCode(int index);
  void openCode(int index);
  void retry();
  void windowWillClose();
  void selectBlock(int index, bool copy);
  void moveSelection(int delta);
  void copySelection();
  // Edit ▸ Copy is enabled exactly then.
  bool canCopy() const;

  QString blockText(int index) const;
  const State& state() const { return state_; }
  const CaptureRecognitionResult& result() const { return result_; }
  std::optional<int> selectedBlock() const { return selectedBlock_; }
  std::optional<int> copiedBlock() const { return copiedBlock_; }
  const RecognitionLanguages& activeLanguages() const { return activeLanguages_; }
  const std::vector<SidebarRow>& sidebarRows() const { return sidebarRows_; }
  int firstBlockRow() const { return firstBlockRow_; }
  OCRBlockRow::LabelWidths blockLabelWidths() const { return blockLabelWidths_; }
  double rowHeight(int row);
  QWidget* window() const { return window_; }
  OCRImageCanvas* canvas() const { return canvas_; }
  OCRResultsTable* table() const { return table_; }
  QComboBox* languagePopup() const { return languagePopup_; }
  QCheckBox* lineBreakSwitch() const { return lineBreakSwitch_; }

 private:
  void buildWindowContent();
  void buildHeader(QWidget* header);
  QWidget* buildStatusView();
  void startRecognition();
  void deliverRecognition(Recognized<CaptureRecognitionResult> outcome);
  void finishRecognition(Recognized<CaptureRecognitionResult> outcome);
  void renderState();
  void showStatus(const QString& title, const QString& message, bool showsRetry);
  void announce(const QString& text);
  void copyToPasteboard(const QString& text);
  std::optional<RecognitionLanguages> selectedLanguages() const;

  // The results list (rows, cells, heights, code cards).
  int numberOfRows() const override { return int(sidebarRows_.size()); }
  double heightOfRow(int row) override { return rowHeight(row); }
  QWidget* viewForRow(int row) override { return rowView(row); }
  void buildDoneRows();
  // "Text · 3 blocks", one text for every count: the heading of the blocks, also announced.
  static QString blocksTitle(int count);
  void clearRows();
  void refreshBlockRows(std::optional<int> oldBlock, int newBlock);
  QWidget* rowView(int row);
  QWidget* codeCard(const RecognizedCode& code, int index);

  AppSettings& settings_;
  Recognize recognize_;
  State state_;
  CaptureRecognitionResult result_;
  std::optional<int> selectedBlock_;
  std::optional<int> copiedBlock_;
  QImage image_;
  QUuid recognitionID_ = QUuid::createUuid();
  std::shared_ptr<RecognitionCancellation> cancellation_;
  RecognitionLanguages activeLanguages_;
  QPointer<QWidget> window_;
  OCRImageCanvas* canvas_ = nullptr;
  Label* titleLabel_ = nullptr;
  QComboBox* languagePopup_ = nullptr;
  QCheckBox* lineBreakSwitch_ = nullptr;
  OBButton* copyAllButton_ = nullptr;
  QAction* copyAction_ = nullptr;
  OCRResultsTable* table_ = nullptr;
  std::vector<SidebarRow> sidebarRows_;
  std::map<SidebarRow, OCRSidebarCell*> sidebarCells_;
  int firstBlockRow_ = 0;
  OCRBlockRow::LabelWidths blockLabelWidths_;
  std::map<int, double> blockHeights_;
  Label* measuringLabel_ = nullptr;
  QWidget* statusView_ = nullptr;
  QWidget* spinner_ = nullptr;
  Label* statusTitle_ = nullptr;
  Label* statusMessage_ = nullptr;
  OBButton* retryButton_ = nullptr;
  Label* footer_ = nullptr;
  State renderedState_;
};

}  // namespace pictavo
