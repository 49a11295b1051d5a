#pragma once

#include "capture/store/capture_entry.h"

#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QGridLayout;
class QLineEdit;
class QPlainTextEdit;

namespace pictavo {

class CardView;
class EditorCanvas;
class Label;
class OBButton;

// The Info tab: the editable title, the facts of the capture and, for history captures, the text that was
// recognised in it after saving.
class EditorInfoPane final : public QWidget {
  Q_OBJECT

 public:
  explicit EditorInfoPane(EditorCanvas& canvas, QWidget* parent = nullptr);

  std::function<void(const QString&)> onRename;
  bool isHistoryCapture() const { return historyCapture_; }
  void setHistoryCapture(bool historyCapture);

  // Shows the document as it is now, with the history item as last read.
  void refresh();
  // Reads the history item again (its recognised text), then refreshes: when the tab opens and when a change
  // of the history names the capture, never on each edit.
  void reloadEntry();
  // How the history item is read; tests count. Empty: the shared store's entry.
  static inline std::function<std::optional<CaptureEntry>(const QUuid&)> readEntry;
  void commitTitle();
  void copyRecognizedText();
  void revealInFolder();

  // The facts shown, name and value, for tests.
  std::vector<std::pair<QString, QString>> facts() const { return facts_; }
  QLineEdit* titleField() const { return titleField_; }
  QPlainTextEdit* textView() const { return textView_; }
  Label* noText() const { return noText_; }
  OBButton* copyText() const { return copyText_; }
  OBButton* reveal() const { return reveal_; }
  QWidget* textHeader() const { return textHeader_; }
  CardView* textCard() const { return textCard_; }

 private:
  EditorCanvas& canvas_;
  bool historyCapture_ = true;
  QLineEdit* titleField_;
  QGridLayout* grid_;
  QPlainTextEdit* textView_;
  CardView* textCard_;
  CardView* textLine_;
  QWidget* textHeader_;
  Label* noText_;
  OBButton* copyText_;
  OBButton* reveal_;
  // Rows of the grid: rebuilt when the facts shown change, otherwise only their values are set.
  void showFacts();
  std::vector<std::pair<QString, QString>> facts_;
  std::vector<QString> factNames_;
  std::vector<Label*> factValues_;
  std::optional<CaptureEntry> entry_;
};

}  // namespace pictavo
