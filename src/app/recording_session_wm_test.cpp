// One screen recording made with the built `Pictavo` as a user makes it: the record shortcut opens the
// selection, Return starts the full screen, the shortcut stops it, and the movie reaches the history.
#include "app/recording_e2e_support.h"
#include "foundation/settings/app_settings.h"
#include "recording/session/recording_settings.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

TEST(RecordingSessionWmTest, TheRecordShortcutRecordsTheScreenIntoTheHistory) {
  setRecordingSettings(0, false);

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  QThread::msleep(3000);  // the shortcuts are grabbed once the launch has settled

  pressKeys(QStringLiteral("super+alt+m"));
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(20))) << output();
  QThread::msleep(1000);
  pressKeys(QStringLiteral("Return"));
  // Writing has started once the in-progress folder holds a movie.
  ASSERT_TRUE(eventually(recordingBeingWritten, std::chrono::seconds(30))) << output();
  QElapsedTimer sinceWriting;
  sinceWriting.start();
  QThread::msleep(3000);
  // One press stops it: the press that opened the selection left no key behind as still held.
  const double stopPress = sinceWriting.elapsed() / 1000.0;
  pressKeys(QStringLiteral("super+alt+m"));

  ASSERT_TRUE(eventually([] { return !filedMovies().empty(); }, std::chrono::seconds(60))) << output();
  const auto movies = filedMovies();
  ASSERT_EQ(movies.size(), 1u);
  const double duration = probedDuration(movies.front());
  EXPECT_GT(duration, 2.0);
  // The movie ends at the press that stopped it, not later.
  EXPECT_LT(duration, stopPress + 5.0);
  // Filed: the recording's in-progress folder is gone.
  EXPECT_TRUE(nothingInProgress());
}

}  // namespace
}  // namespace pictavo
