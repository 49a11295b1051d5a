#pragma once

#include <QString>
#include <QWidget>

#include <functional>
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

  void refresh();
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
  std::vector<std::pair<QString, QString>> facts_;
};

}  // namespace pictavo
