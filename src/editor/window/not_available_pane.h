#pragma once

#include <QString>
#include <QWidget>

namespace pictavo {

// Stands in for an inspector pane that is not in this build, and says so.
class NotAvailablePane final : public QWidget {
  Q_OBJECT

 public:
  explicit NotAvailablePane(const QString& feature, QWidget* parent = nullptr);
};

}  // namespace pictavo
