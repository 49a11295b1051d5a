#pragma once

#include <QWidget>

namespace pictavo {

class Label;
class OBButton;

// The bar along the bottom of the History page in selecting mode: the count and the batch actions.
class LibraryBatchBar : public QWidget {
  Q_OBJECT

 public:
  explicit LibraryBatchBar(QWidget* parent = nullptr);

  void update(int selected, int visible);

  Label* countLabel() const { return countLabel_; }
  OBButton* selectAllButton() const { return selectAllButton_; }
  OBButton* copyButton() const { return copyButton_; }
  OBButton* exportButton() const { return exportButton_; }
  OBButton* deleteButton() const { return deleteButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Label* countLabel_;
  OBButton* selectAllButton_;
  OBButton* copyButton_;
  OBButton* exportButton_;
  OBButton* deleteButton_;
};

}  // namespace pictavo
