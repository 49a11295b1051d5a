#include "annotate/preview_render_assets.h"

#include "platform/dispatch/dispatch_queue.h"

#include <QRunnable>
#include <QThreadPool>

namespace pictavo {

namespace {

// "Orbeni.RedactionPreviews": two operations at a time for the whole process, in the order they were added.
QThreadPool& previewQueue() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setObjectName(QStringLiteral("Orbeni.RedactionPreviews"));
    p->setMaxThreadCount(2);
    return p;
  }();
  return *pool;
}

}  // namespace

PreviewRenderAssets::PreviewRenderAssets() : alive_(std::make_shared<Alive>(Alive{this})) {}

PreviewRenderAssets::~PreviewRenderAssets() {
  cancelAll();
  alive_.reset();
}

PreviewRenderAssets::Needs PreviewRenderAssets::needs(const std::vector<AnnotationItem>& items,
                                                      std::optional<AnnotationTool> tool, RedactionStrength strength) {
  Needs out;
  for (const auto& item : items)
    if (item.tool == AnnotationTool::mosaic || item.tool == AnnotationTool::blur) out.insert({item.tool, item.strength});
  if (tool && (*tool == AnnotationTool::mosaic || *tool == AnnotationTool::blur)) out.insert({*tool, strength});
  return out;
}

PreviewRenderAssets::BlurItems PreviewRenderAssets::blurItems(const std::vector<AnnotationItem>& items) {
  BlurItems out;
  for (const auto& item : items)
    if (item.tool == AnnotationTool::blur) out[item.strength].push_back(item.rect());
  return out;
}

void PreviewRenderAssets::cancelAll() {
  for (auto& [need, op] : operations_) op->cancelled = true;
  for (auto& [strength, op] : partOperations_) op->cancelled = true;
  operations_.clear();
  partOperations_.clear();
}

void PreviewRenderAssets::update(std::optional<QImage> image, RedactionImagePtr mosaic, const QUuid& seed,
                                 QSizeF logicalSize) {
  ++generation_;
  cancelAll();
  blocks_.clear();
  parts_.clear();
  partial_ = RenderAssets();
  image_ = std::move(image);
  logicalSize_ = logicalSize;
  seed_ = seed;
  values_ = RenderAssets(mosaic, nullptr);
  resolved_.clear();
  if (mosaic) resolved_.insert({AnnotationTool::mosaic, RedactionStrength::medium});
}

bool PreviewRenderAssets::isLarge() const {
  return image_ && qint64(image_->width()) * image_->height() > largeImagePixels;
}

template <typename Result>
void PreviewRenderAssets::enqueue(const OperationPtr& operation, std::function<Result()> compute,
                                  std::function<void(PreviewRenderAssets&, Result)> apply) {
  const int generation = generation_;
  std::weak_ptr<Alive> owner = alive_;
  std::weak_ptr<Operation> weakOperation = operation;
  previewQueue().start([=] {
    {
      auto op = weakOperation.lock();
      if (!op || op->cancelled) return;
    }
    Result result = compute();
    MainQueue::async([=] {
      auto alive = owner.lock();
      auto op = weakOperation.lock();
      if (!alive || !op || op->cancelled || alive->owner->generation_ != generation) return;
      apply(*alive->owner, result);
    });
  });
}

void PreviewRenderAssets::prepare(const Need& need) {
  if (resolved_.count(need) || operations_.count(need) || !image_) return;
  const std::set<RedactionStrength> one{need.strength};
  const bool mosaic = need.tool == AnnotationTool::mosaic;
  if (!isLarge()) {
    values_.merge(RedactionAssets::makeAssets(*image_, mosaic ? one : std::set<RedactionStrength>{},
                                              mosaic ? std::set<RedactionStrength>{} : one, seed_, logicalSize_));
    resolved_.insert(need);
    return;
  }
  auto operation = std::make_shared<Operation>();
  operations_[need] = operation;
  const QImage image = *image_;
  const QSizeF size = logicalSize_;
  const QUuid seed = seed_;
  enqueue<RenderAssets>(
      operation,
      [=] {
        return RedactionAssets::makeAssets(image, mosaic ? one : std::set<RedactionStrength>{},
                                           mosaic ? std::set<RedactionStrength>{} : one, seed, size);
      },
      [need](PreviewRenderAssets& self, RenderAssets result) {
        self.values_.merge(result);
        self.resolved_.insert(need);
        self.operations_.erase(need);
        if (self.onChange) self.onChange();
      });
}

RenderAssets PreviewRenderAssets::request(const Needs& needs) {
  for (const Need& need : needs) prepare(need);
  return values_;
}

void PreviewRenderAssets::prepareBlocks(const Need& need) {
  if (operations_.count(need) || !image_) return;
  const double scale = image_->width() / std::max(logicalSize_.width(), 1.0);
  const double side = need.tool == AnnotationTool::mosaic
                          ? scale * RedactionStrengths::mosaicBlockSize(need.strength)
                          : scale * RedactionStrengths::blurRadius(need.strength) * 0.5;
  auto operation = std::make_shared<Operation>();
  operations_[need] = operation;
  const QImage image = *image_;
  const QUuid seed = seed_;
  enqueue<std::optional<RedactionBlocks>>(
      operation, [=] { return RedactionBlocks::make(image, seed, side); },
      [need](PreviewRenderAssets& self, std::optional<RedactionBlocks> result) {
        self.operations_.erase(need);
        if (result) {
          self.blocks_[need] = *result;
          self.rebuildPartial(need);
        }
        if (self.onChange) self.onChange();
      });
}

void PreviewRenderAssets::startPart(const QRectF& rect, RedactionStrength strength, const std::vector<QRectF>& rects) {
  const RedactionBlocks blocks = blocks_.at({AnnotationTool::blur, strength});
  const double margin = std::max(0.5 * std::max(rect.width(), rect.height()), 200.0);
  const double radius = image_->width() * RedactionStrengths::blurRadius(strength) / std::max(logicalSize_.width(), 1.0);
  const QSizeF size = logicalSize_;
  auto operation = std::make_shared<Operation>();
  partOperations_[strength] = operation;
  enqueue<RedactionImageRep::Part>(
      operation,
      [=] {
        return RedactionImageRep::blurPart(blocks, radius, rect.adjusted(-margin, -margin, margin, margin), size);
      },
      [strength, rects](PreviewRenderAssets& self, RedactionImageRep::Part part) {
        self.partOperations_.erase(strength);
        auto& list = self.parts_[strength];
        // Patches that no longer touch any blur item of this strength go.
        std::erase_if(list, [&](const RedactionImageRep::Part& existing) {
          return std::none_of(rects.begin(), rects.end(),
                              [&](const QRectF& r) { return existing.frame.intersects(r); });
        });
        list.push_back(std::move(part));
        self.rebuildPartial({AnnotationTool::blur, strength});
        if (self.onChange) self.onChange();
      });
}

RenderAssets PreviewRenderAssets::assets(const Needs& needs, const BlurItems& blurItems) {
  if (!image_ || !isLarge()) return request(needs);
  for (const Need& need : needs) {
    if (!blocks_.count(need)) {
      prepareBlocks(need);
      continue;
    }
    if (need.tool == AnnotationTool::mosaic || partOperations_.count(need.strength)) continue;
    const auto found = blurItems.find(need.strength);
    const std::vector<QRectF> rects = found == blurItems.end() ? std::vector<QRectF>{} : found->second;
    const QRectF whole(QPointF(0, 0), logicalSize_);
    for (const QRectF& r : rects) {
      const QRectF clipped = r.intersected(whole);
      if (clipped.width() <= 1 || clipped.height() <= 1) continue;
      const auto& existing = parts_[need.strength];
      if (std::any_of(existing.begin(), existing.end(),
                      [&](const RedactionImageRep::Part& p) { return p.frame.contains(clipped); }))
        continue;
      startPart(r, need.strength, rects);
      break;
    }
  }
  return partial_;
}

void PreviewRenderAssets::rebuildPartial(const Need& need) {
  const auto found = blocks_.find(need);
  if (found == blocks_.end()) return;
  std::vector<RedactionImageRep::Part> parts;
  if (need.tool == AnnotationTool::blur) {
    if (auto p = parts_.find(need.strength); p != parts_.end()) parts = p->second;
  }
  auto image = RedactionImageRep::image(found->second, std::move(parts), logicalSize_);
  if (need.tool == AnnotationTool::mosaic) partial_.setMosaic(image, need.strength);
  else partial_.setBlur(image, need.strength);
}

}  // namespace pictavo
