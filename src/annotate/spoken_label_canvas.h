#pragma once

// What a canvas and its spoken-label controller know of each other. The voice library sits above both
// canvases: they hold a controller only through SpokenLabelControl, made by a factory the application fills.

#include "annotate/annotation_item.h"

#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace pictavo {

// The state of "Speak After Each Shape" as the spoken-label controller computes it.
// `noSpeechModel` and `speechPaused`: on, with a microphone, but a shape could not listen: no recogniser serves
// the user's language (and no voice service is set), or the voice service rests for a while.
enum class SpokenLabelAvailability { on, off, needsMicrophone, microphoneDenied, noSpeechModel, speechPaused };

// A canvas that takes spoken labels. Canvas coordinates are annotation points (y up).
class SpokenLabelCanvas {
 public:
  virtual ~SpokenLabelCanvas() = default;
  // The controller is told of every finished shape.
  virtual void setShapeFinishedHandler(std::function<void(const AnnotationItem&)> handler) = 0;
  virtual std::vector<AnnotationItem> spokenLabelAnnotations() const = 0;
  // Where labels may go.
  virtual QRectF labelBounds() const = 0;
  // Canvas coordinates to the canvas widget's own (y down).
  virtual QRectF viewRect(const QRectF& canvasRect) const = 0;
  virtual TextStyle labelTextStyle() const = 0;
  virtual bool editsText() const = 0;
  // One undoable change.
  virtual void addSpokenLabel(const AnnotationItem& label) = 0;
  // Widget rectangles the label interface keeps clear of.
  virtual std::vector<QRectF> reservedRects() const = 0;
  virtual std::optional<AnnotationTool> spokenLabelTool() const = 0;
  // The widget the overlay lies over.
  virtual QWidget* spokenLabelView() = 0;
};

// What a canvas asks of its controller.
class SpokenLabelControl {
 public:
  virtual ~SpokenLabelControl() = default;
  virtual SpokenLabelAvailability availability() const = 0;
  virtual void setOnAvailabilityChange(std::function<void(SpokenLabelAvailability)> handler) = 0;
  virtual void toggle() = 0;
  // True: `then` runs once no label is still being transcribed (or after 3 s), and the caller stops now.
  virtual bool waitForLabels(std::function<void()> then) = 0;
  virtual void close() = 0;
  // The on/off button for a tool strip, owned by the controller until placed.
  virtual QWidget* toggleButton() = 0;
};

using SpokenLabelControllerFactory = std::function<std::unique_ptr<SpokenLabelControl>(SpokenLabelCanvas& canvas)>;

}  // namespace pictavo
