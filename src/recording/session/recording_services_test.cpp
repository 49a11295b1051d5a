#include "recording/session/recording_services.h"

#include "capture/store/capture_store.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/unavailable_recording_library.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(RecordingServicesTest, TheLibraryIsTheSharedStoreEveryTime) {
  RecordingLibrary& first = RecordingServices::library();
  EXPECT_EQ(&first, &RecordingServices::library());
  EXPECT_EQ(static_cast<RecordingLibrary*>(&RecordingServices::store()), &first);
  EXPECT_EQ(&RecordingServices::store(), &CaptureStore::shared());
}

TEST(RecordingServicesTest, TheUnavailableEngineRefusesAtOnceAndIgnoresCommands) {
  UnavailableRecordingEngine engine;
  bool finished = false;
  engine.onFinish = [&](RecordingEngine::Outcome) { finished = true; };
  std::optional<std::optional<RecordingEngineError>> started;
  engine.start({}, {}, {}, [&](std::optional<RecordingEngineError> error) { started = error; });
  ASSERT_TRUE(started && *started);
  EXPECT_TRUE(std::holds_alternative<RecordingError>(**started));
  EXPECT_FALSE(engine.prepare({}, {}, {}));
  engine.pause();
  engine.addMarker();
  engine.stop();
  EXPECT_EQ(engine.elapsed(), 0);
  EXPECT_EQ(engine.audioLevel(), 0);
  EXPECT_FALSE(engine.isPaused());
  EXPECT_FALSE(engine.cameraFrameSink());
  EXPECT_FALSE(finished);
}

TEST(RecordingServicesTest, TheUnavailableLibraryFilesNothing) {
  UnavailableRecordingLibrary library;
  const QUuid id = QUuid::createUuid();
  EXPECT_EQ(RecordingLibraryCalls::videoEdit(library, id), VideoEdit{});
  const auto added = RecordingLibraryCalls::addRecording(library, RecordingResult{}, QStringLiteral("A"), {});
  ASSERT_FALSE(added);
  EXPECT_TRUE(added.error().is(CaptureError::Kind::unavailable));
  EXPECT_EQ(added.error().message(), QStringLiteral("Not available yet: History"));
  EXPECT_FALSE(RecordingLibraryCalls::setVideoEdit(library, VideoEdit{}, id));
  EXPECT_FALSE(library.mediaURL(id));
  EXPECT_FALSE(RecordingLibraryCalls::recordingEvents(library, id));
}

}  // namespace
}  // namespace pictavo
