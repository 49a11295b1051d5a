#pragma once

#include "platform/notifications/notification_center.h"

#include <QRect>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace pictavo {

class Label;
class ProgressLine;

// The small dark pill on a capture's thumbnail while that capture uploads for a link: a link symbol, a thin bar
// and a percentage. Hidden when no upload of its capture runs. Main thread.
class ShareUploadBadge : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 104;
  static constexpr int height = 22;

  explicit ShareUploadBadge(std::optional<QUuid> captureID = std::nullopt, QWidget* parent = nullptr);

  const std::optional<QUuid>& captureID() const { return captureID_; }
  void setCaptureID(const std::optional<QUuid>& id);
  // Centred on `midX`, its top edge at `top` (top-down coordinates of the parent).
  static QRect frame(double midX, double top);

  QString percentText() const;
  double barFraction() const;
  bool barIndeterminate() const;

 private:
  void refresh();

  std::optional<QUuid> captureID_;
  ProgressLine* bar_ = nullptr;
  Label* percent_ = nullptr;
  NotificationCenter::Observation observer_;
};

}  // namespace pictavo
