#include "platform/wayland/pipewire_stream.h"

#include "platform/testing/event_loop.h"
#include "platform/wayland/testing/pipewire_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace pictavo::wayland {
namespace {

using testing::PipeWireDaemon;
using testing::PipeWireTestProducer;
using namespace std::chrono_literals;

// What the stream handed over, gathered across its thread.
struct Received {
  std::mutex mutex;
  int frames = 0;
  QImage last;
  std::atomic<int> lost{0};
  QString reason;

  PipeWireStream::Callbacks callbacks() {
    return {.frame =
                [this](const QImage& frame) {
                  std::lock_guard lock(mutex);
                  ++frames;
                  last = frame.copy();
                },
            .lost =
                [this](const QString& why) {
                  {
                    std::lock_guard lock(mutex);
                    reason = why;
                  }
                  ++lost;
                }};
  }
  int frameCount() {
    std::lock_guard lock(mutex);
    return frames;
  }
  QImage lastFrame() {
    std::lock_guard lock(mutex);
    return last;
  }
};

class PipeWireStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    daemon_ = PipeWireDaemon::start(&error);
    ASSERT_TRUE(daemon_) << error;
    producer_ = PipeWireTestProducer::start(daemon_->connect(), kSize, 30, &error);
    ASSERT_TRUE(producer_) << error;
    const auto node = producer_->nodeId();
    ASSERT_TRUE(node) << "the producer got no node";
    node_ = *node;
  }

  std::unique_ptr<PipeWireStream> open() {
    QString error;
    auto stream = PipeWireStream::open(daemon_->connect(), node_, received_.callbacks(), &error);
    EXPECT_TRUE(stream) << error.toStdString();
    return stream;
  }

  bool waitForFrames(int count, std::chrono::milliseconds limit = 10s) {
    return processEventsUntil([&] { return received_.frameCount() >= count; }, limit);
  }

  static constexpr QSize kSize{64, 48};
  std::unique_ptr<PipeWireDaemon> daemon_;
  std::unique_ptr<PipeWireTestProducer> producer_;
  std::uint32_t node_ = 0;
  Received received_;
};

TEST_F(PipeWireStreamTest, HandsOverTheProducersFramesAtTheAgreedSize) {
  producer_->setRed(200);
  auto stream = open();
  ASSERT_TRUE(waitForFrames(3)) << "frames sent: " << producer_->framesSent();
  EXPECT_EQ(stream->size(), kSize);
  const QImage frame = received_.lastFrame();
  ASSERT_EQ(frame.size(), kSize);
  EXPECT_EQ(frame.format(), QImage::Format_RGB32);
  for (const QPoint at : {QPoint(0, 0), QPoint(63, 0), QPoint(17, 29), QPoint(63, 47)}) {
    EXPECT_EQ(frame.pixel(at), PipeWireTestProducer::pixel(at.x(), at.y(), 200)) << at.x() << "," << at.y();
  }
  EXPECT_EQ(stream->droppedBuffers(), 0u);
  EXPECT_EQ(received_.lost, 0);
}

// A producer that only offers RGBx: the frame says so, and reads as the same colours.
TEST_F(PipeWireStreamTest, TakesRgbOrderedFramesAsSuch) {
  std::string error;
  auto rgb = PipeWireTestProducer::start(daemon_->connect(), kSize, 30, &error, PipeWireTestProducer::Order::rgbx);
  ASSERT_TRUE(rgb) << error;
  rgb->setRed(200);
  const auto node = rgb->nodeId();
  ASSERT_TRUE(node);
  node_ = *node;
  auto stream = open();
  ASSERT_TRUE(waitForFrames(1));
  const QImage frame = received_.lastFrame();
  EXPECT_EQ(frame.format(), QImage::Format_RGBX8888);
  EXPECT_EQ(frame.pixel(17, 29), PipeWireTestProducer::pixel(17, 29, 200));
}

// A buffer that does not hold the frame it claims is dropped without a look at its pixels; the stream goes on
// and takes good frames again.
TEST_F(PipeWireStreamTest, DropsBuffersThatDoNotHoldAWholeFrame) {
  auto stream = open();
  ASSERT_TRUE(waitForFrames(1));
  for (const auto fault : {PipeWireTestProducer::Fault::shortChunk, PipeWireTestProducer::Fault::narrowStride,
                           PipeWireTestProducer::Fault::offsetPastEnd}) {
    SCOPED_TRACE(int(fault));
    producer_->setFault(fault);
    // Frames already on their way when the fault began may still arrive; after them, none.
    const std::uint64_t droppedBefore = stream->droppedBuffers();
    ASSERT_TRUE(processEventsUntil([&] { return stream->droppedBuffers() >= droppedBefore + 2; }, 10s));
    const int framesAtFault = received_.frameCount();
    const std::uint64_t dropped = stream->droppedBuffers();
    ASSERT_TRUE(processEventsUntil([&] { return stream->droppedBuffers() >= dropped + 5; }, 10s));
    EXPECT_EQ(received_.frameCount(), framesAtFault);

    producer_->setFault(PipeWireTestProducer::Fault::none);
    ASSERT_TRUE(waitForFrames(framesAtFault + 2)) << "no frames after the fault ended";
    EXPECT_EQ(received_.lastFrame().size(), kSize);
  }
  EXPECT_EQ(received_.lost, 0);
}

TEST_F(PipeWireStreamTest, ReportsAProducerThatGoesAwayOnce) {
  auto stream = open();
  ASSERT_TRUE(waitForFrames(1));
  producer_.reset();
  ASSERT_TRUE(processEventsUntil([&] { return received_.lost > 0; }, 10s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(received_.lost, 1);
}

TEST_F(PipeWireStreamTest, ReportsARemoteThatGoesAwayOnce) {
  auto stream = open();
  ASSERT_TRUE(waitForFrames(1));
  daemon_->kill();
  ASSERT_TRUE(processEventsUntil([&] { return received_.lost > 0; }, 10s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(received_.lost, 1);
}

TEST_F(PipeWireStreamTest, TellsNothingOnceDestroyed) {
  auto stream = open();
  ASSERT_TRUE(waitForFrames(1));
  stream.reset();
  const int frames = received_.frameCount();
  producer_.reset();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(received_.frameCount(), frames);
  EXPECT_EQ(received_.lost, 0);
}

}  // namespace
}  // namespace pictavo::wayland
