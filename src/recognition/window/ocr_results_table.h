#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <vector>

namespace pictavo {

// A scrolled column of rows whose heights the data source measures. Rows are views placed one under
// another; views named as reusable are kept after a reload and handed out again.
class OCRResultsTable : public QScrollArea {
  Q_OBJECT

 public:
  class DataSource {
   public:
    virtual ~DataSource() = default;
    virtual int numberOfRows() const = 0;
    virtual double heightOfRow(int row) = 0;
    virtual QWidget* viewForRow(int row) = 0;
  };

  explicit OCRResultsTable(QWidget* parent = nullptr);

  void setDataSource(DataSource* source) { source_ = source; }
  void reloadData();
  // Heights are asked again and the rows placed anew.
  void noteHeightOfRowsChanged();
  // The view shown for `row`, or none; never makes one.
  QWidget* viewAtRow(int row) const;
  // A view with `identifier` that no row uses now, or none.
  QWidget* makeReusableView(const QString& identifier);
  int numberOfRows() const { return int(rows_.size()); }
  QRect rectOfRow(int row) const;
  void scrollRowToVisible(int row);
  void scrollToTop();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Row {
    QPointer<QWidget> view;
    int height = 1;
  };
  void place();

  DataSource* source_ = nullptr;
  QWidget* content_;
  std::vector<Row> rows_;
  std::vector<QPointer<QWidget>> reusable_;
};

}  // namespace pictavo
