// The canvas as spoken labels see it.
#include "editor/canvas/project_canvas_view.h"
#include "foundation/l10n/l10n.h"

namespace pictavo {
namespace {

class ProjectSpokenLabelCanvas final : public SpokenLabelCanvas {
 public:
  explicit ProjectSpokenLabelCanvas(ProjectCanvasView& canvas) : canvas_(canvas) {}

  void setShapeFinishedHandler(std::function<void(const AnnotationItem&)> handler) override {
    // Whoever listened before keeps hearing first.
    canvas_.onShapeFinished = [previous = canvas_.onShapeFinished, handler = std::move(handler)](const AnnotationItem& item) {
      if (previous) previous(item);
      if (handler) handler(item);
    };
  }
  std::vector<AnnotationItem> spokenLabelAnnotations() const override { return canvas_.document().annotations; }
  QRectF labelBounds() const override { return canvas_.document().contentRect(); }
  QRectF viewRect(const QRectF& canvasRect) const override {
    return canvas_.widgetRect(canvas_.imageToView(canvasRect));
  }
  TextStyle labelTextStyle() const override { return canvas_.textStyle(); }
  bool editsText() const override { return canvas_.isEditingText(); }
  void addSpokenLabel(const AnnotationItem& label) override {
    canvas_.addSpokenLabel(label, L10n::localized(QStringLiteral("Spoken Label")));
  }
  std::vector<QRectF> reservedRects() const override { return {}; }
  std::optional<AnnotationTool> spokenLabelTool() const override { return canvas_.tool(); }
  QWidget* spokenLabelView() override { return &canvas_; }

 private:
  ProjectCanvasView& canvas_;
};

}  // namespace

void ProjectCanvasView::attachSpokenLabels(const SpokenLabelControllerFactory& factory) {
  if (!factory || spokenLabels_) return;
  spokenLabelCanvas_ = std::make_unique<ProjectSpokenLabelCanvas>(*this);
  spokenLabels_ = factory(*spokenLabelCanvas_);
}

}  // namespace pictavo
