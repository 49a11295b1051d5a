#include "annotate/preview_render_assets.h"
#include "platform/testing/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Need = PreviewRenderAssets::Need;

AnnotationItem redaction(AnnotationTool tool, RedactionStrength strength, QRectF r = {0, 0, 10, 10}) {
  AnnotationItem item(tool, {}, StrokeSize::small, r.topLeft(), r.bottomRight());
  item.strength = strength;
  return item;
}

QImage picture(int w, int h) {
  QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
  image.fill(QColor(40, 90, 200));
  return image;
}

// Runs the main loop until `done` or a generous deadline; the deadline only guards against hangs.
TEST(PreviewRenderAssets, NeedsAndBlurItems) {
  EXPECT_TRUE(PreviewRenderAssets::needs({}, AnnotationTool::arrow, RedactionStrength::light).empty());
  EXPECT_EQ(PreviewRenderAssets::needs({}, AnnotationTool::blur, RedactionStrength::strong),
            (PreviewRenderAssets::Needs{{AnnotationTool::blur, RedactionStrength::strong}}));
  const auto twoBlurs = {redaction(AnnotationTool::blur, RedactionStrength::light),
                         redaction(AnnotationTool::blur, RedactionStrength::light, {5, 5, 20, 20}),
                         redaction(AnnotationTool::blur, RedactionStrength::strong)};
  EXPECT_EQ(PreviewRenderAssets::needs(twoBlurs, std::nullopt, RedactionStrength::medium).size(), 2u);
  const auto table = PreviewRenderAssets::blurItems(twoBlurs);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at(RedactionStrength::light)[1], QRectF(5, 5, 20, 20));
  EXPECT_TRUE(PreviewRenderAssets::blurItems({redaction(AnnotationTool::mosaic, RedactionStrength::light)}).empty());
}

TEST(PreviewRenderAssets, SmallPicturesArePreparedAtOnce) {
  PreviewRenderAssets previews;
  int changes = 0;
  previews.onChange = [&] { ++changes; };
  previews.update(picture(2000, 1000), nullptr, QUuid::createUuid(), {2000, 1000});
  const auto assets = previews.request({{AnnotationTool::blur, RedactionStrength::light}});
  EXPECT_TRUE(assets.blurs.count(RedactionStrength::light));
  EXPECT_EQ(previews.runningOperations(), 0u);
  EXPECT_EQ(changes, 0);

  auto ready = std::make_shared<RedactionBitmap>(picture(4, 4), QSizeF(4, 4));
  previews.update(picture(4, 4), ready, QUuid::createUuid(), {4, 4});
  EXPECT_EQ(previews.request({{AnnotationTool::mosaic, RedactionStrength::medium}}).mosaic, ready);
}

TEST(PreviewRenderAssets, LargePicturesArePreparedInTheBackgroundOnce) {
  PreviewRenderAssets previews;
  int changes = 0;
  previews.onChange = [&] { ++changes; };
  previews.update(picture(2001, 1000), nullptr, QUuid::createUuid(), {2001, 1000});
  const Need need{AnnotationTool::mosaic, RedactionStrength::strong};
  EXPECT_FALSE(previews.request({need}).mosaics.count(RedactionStrength::strong));
  previews.request({need});
  EXPECT_EQ(previews.runningOperations(), 1u);
  ASSERT_TRUE(processEventsUntil([&] { return changes == 1; }, std::chrono::seconds(60)));
  EXPECT_TRUE(previews.request({need}).mosaics.count(RedactionStrength::strong));
  EXPECT_EQ(previews.runningOperations(), 0u);
}

TEST(PreviewRenderAssets, StaleResultsAreDropped) {
  PreviewRenderAssets previews;
  int changes = 0;
  previews.onChange = [&] { ++changes; };
  previews.update(picture(3000, 1000), nullptr, QUuid::createUuid(), {3000, 1000});
  previews.request({{AnnotationTool::blur, RedactionStrength::medium}});
  previews.update(picture(3000, 1000), nullptr, QUuid::createUuid(), {3000, 1000});
  // Let any finished work reach the main queue, then make sure it changed nothing.
  const int generation = previews.generation();
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(previews.generation(), generation);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(previews.request({}).blur);
}

TEST(PreviewRenderAssets, LargePictureBlurPatchesCoverTheirItems) {
  PreviewRenderAssets previews;
  int changes = 0;
  previews.onChange = [&] { ++changes; };
  previews.update(picture(3000, 1000), nullptr, QUuid::createUuid(), {3000, 1000});
  const std::vector<AnnotationItem> items{redaction(AnnotationTool::blur, RedactionStrength::medium, {100, 100, 100, 40}),
                                          redaction(AnnotationTool::blur, RedactionStrength::medium, {10, 10, 1, 50})};
  const auto needs = PreviewRenderAssets::needs(items, std::nullopt, RedactionStrength::medium);
  const auto table = PreviewRenderAssets::blurItems(items);
  previews.assets(needs, table);  // block grid first
  ASSERT_TRUE(processEventsUntil([&] { return changes == 1; }, std::chrono::seconds(60)));
  auto partial = previews.assets(needs, table);  // then one patch
  ASSERT_TRUE(partial.blur);
  EXPECT_EQ(previews.runningOperations(), 1u);
  ASSERT_TRUE(processEventsUntil([&] { return changes == 2; }, std::chrono::seconds(60)));
  partial = previews.assets(needs, table);
  EXPECT_EQ(previews.runningOperations(), 0u);  // covered, and the 1-point-wide item needs no patch
  auto rep = std::dynamic_pointer_cast<const RedactionImageRep>(partial.blur);
  ASSERT_TRUE(rep);
  ASSERT_EQ(rep->parts().size(), 1u);
  // Grown by 200 points on every side (and the one-pixel seam of every blurred part), clipped to the picture.
  EXPECT_EQ(rep->parts()[0].frame, QRectF(0, 0, 401, 341));
}

}  // namespace
}  // namespace pictavo
