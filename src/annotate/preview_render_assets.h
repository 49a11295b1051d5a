#pragma once

#include "annotate/redaction_assets.h"

#include <QImage>
#include <QSizeF>
#include <QUuid>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pictavo {

// Prepares the redaction images one canvas shows: synchronously for small pictures, in the background for
// large ones, handing the canvas whatever is ready at each draw. Main thread only.
class PreviewRenderAssets {
 public:
  static constexpr qint64 largeImagePixels = 2'000'000;

  struct Need {
    AnnotationTool tool;
    RedactionStrength strength;
    auto operator<=>(const Need&) const = default;
  };
  using Needs = std::set<Need>;
  using BlurItems = std::map<RedactionStrength, std::vector<QRectF>>;

  PreviewRenderAssets();
  ~PreviewRenderAssets();
  PreviewRenderAssets(const PreviewRenderAssets&) = delete;
  PreviewRenderAssets& operator=(const PreviewRenderAssets&) = delete;

  // Called on the main thread after a background result has been applied.
  std::function<void()> onChange;

  static Needs needs(const std::vector<AnnotationItem>& items, std::optional<AnnotationTool> tool,
                     RedactionStrength strength);
  static BlurItems blurItems(const std::vector<AnnotationItem>& items);

  // A new base image: cancels all work and forgets everything but the caller's ready medium mosaic.
  void update(std::optional<QImage> image, RedactionImagePtr mosaic, const QUuid& seed, QSizeF logicalSize);
  // Whole-image previews of every need.
  RenderAssets request(const Needs& needs);
  // For large pictures: coarse block grids plus exactly blurred patches around the blur items.
  RenderAssets assets(const Needs& needs, const BlurItems& blurItems);

  int generation() const { return generation_; }
  std::size_t runningOperations() const { return operations_.size() + partOperations_.size(); }

 private:
  struct Operation {
    std::atomic<bool> cancelled{false};
  };
  using OperationPtr = std::shared_ptr<Operation>;
  struct Alive {
    PreviewRenderAssets* owner;
  };

  bool isLarge() const;
  void prepare(const Need& need);
  void prepareBlocks(const Need& need);
  void startPart(const QRectF& rect, RedactionStrength strength, const std::vector<QRectF>& rects);
  void rebuildPartial(const Need& need);
  void cancelAll();
  // Runs `compute` on the shared queue and `apply` on the main thread while the result is still current.
  template <typename Result>
  void enqueue(const OperationPtr& operation, std::function<Result()> compute,
               std::function<void(PreviewRenderAssets&, Result)> apply);

  std::optional<QImage> image_;
  QSizeF logicalSize_;
  QUuid seed_ = QUuid::createUuid();
  RenderAssets values_;
  std::set<Need> resolved_;
  std::map<Need, OperationPtr> operations_;
  int generation_ = 0;
  std::map<Need, RedactionBlocks> blocks_;
  std::map<RedactionStrength, std::vector<RedactionImageRep::Part>> parts_;
  std::map<RedactionStrength, OperationPtr> partOperations_;
  RenderAssets partial_;
  std::shared_ptr<Alive> alive_;
};

}  // namespace pictavo
