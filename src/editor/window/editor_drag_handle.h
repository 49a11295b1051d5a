#pragma once

#include "capture/store/capture_document.h"
#include "editor/window/editor_drag_file.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

class OBButton;

// The "Drag" handle of the top bar: a press starts writing the edited image as a file (once the spoken labels
// are in); moving 3 points with the button held drags that file out as soon as it exists; a click explains
// the handle.
class EditorDragHandle final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double dragDistance = 3;

  EditorDragHandle();

  std::function<std::optional<CaptureDocument>()> document = [] { return std::optional<CaptureDocument>(); };
  std::function<QImage()> preview = [] { return QImage(); };
  // The spoken-label gate: true when it keeps `then` to run once the labels are in; unset or false, the file is
  // written at once.
  std::function<bool(std::function<void()> then)> waitForLabels;
  // Starts the drag itself; tests replace it. Default: the delivery's file drag of the "text/uri-list".
  std::function<void(EditorDragHandle*, const std::filesystem::path&, const QImage&)> beginDrag;

  EditorDragFile* file() const { return file_.get(); }
  OBButton* button() const { return button_; }
  bool dragPending() const { return wantsDrag_; }

  void explain();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void fileWritten(EditorDragFile* file);
  void startDrag();

  OBButton* button_;
  std::shared_ptr<EditorDragFile> file_;
  std::optional<QPoint> pressedAt_;
  bool held_ = false;
  bool wantsDrag_ = false;
};

}  // namespace pictavo
