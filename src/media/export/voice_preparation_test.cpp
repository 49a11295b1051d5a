#include "media/export/voice_preparation.h"

#include "media/export/movie_export_test_support.h"
#include "media/export/video_export.h"
#include "media/export/video_voice.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Role = RecordingAudioRole;

VideoEdit voiceEdit(bool reducesNoise, bool evensOut, bool muted = false) {
  VideoEdit edit;
  edit.reducesNoise = reducesNoise;
  edit.evensOutVoice = evensOut;
  edit.mutesMicrophone = muted;
  return edit;
}

TEST(VoicePreparation, NoMicrophoneToPrepareGivesNothingEvenWhenCancelled) {
  VideoExportTask cancelled;
  cancelled.cancel();
  const fs::path nowhere = "/nonexistent/video.mp4";
  struct Row {
    std::vector<Role> roles;
    VideoEdit edit;
  };
  const Row rows[] = {
      {{Role::systemAudio}, voiceEdit(true, true)},
      {{}, voiceEdit(true, true)},
      {{Role::microphone}, voiceEdit(true, true, true)},
      {{Role::microphone}, voiceEdit(false, false)},
  };
  for (const Row& row : rows) {
    const auto prepared = VoicePreparation::prepare(nowhere, row.edit, row.roles, cancelled);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(*prepared, VoicePreparation{});
  }
}

TEST(VoicePreparation, NoiseReductionGivesTheSidecarAndMeasuresIt) {
  QTemporaryDir dir;
  const fs::path recording = fs::path(dir.path().toStdString()) / "video.mp4";
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString(recording.string()), {.seconds = 2, .channels = 1}));
  VideoExportTask task;
  const auto prepared = VoicePreparation::prepare(recording, voiceEdit(true, true), {Role::microphone}, task);
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(prepared->voice);
  EXPECT_EQ(prepared->voice->filename(), "video.voice.m4a");
  ASSERT_TRUE(prepared->loudness);
  EXPECT_TRUE(prepared->loudness->integrated);

  VideoExportTask cancelled;
  cancelled.cancel();
  const auto stopped = VoicePreparation::prepare(recording, voiceEdit(false, true), {Role::microphone}, cancelled);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), VideoExportError::cancelled());
}

// A voice sidecar that is a link to a sound outside the recording's folder is never used: the voice is made again
// from the recording, in place of the link, and the sound outside is left as it was.
TEST(VoicePreparation, AVoiceSidecarThatIsALinkIsMadeAgain) {
  QTemporaryDir dir, elsewhere;
  const fs::path recording = fs::path(dir.path().toStdString()) / "video.mp4";
  const fs::path tone = elsewhere.filePath(QStringLiteral("tone.m4a")).toStdString();
  // The sound outside is newer than the recording, as a voice made from it would be.
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString(recording.string()), {.seconds = 2, .channels = 1}));
  ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString(tone.string()), {.seconds = 1, .video = false}));
  const auto toneSize = fs::file_size(tone);
  const fs::path sidecar = recording.parent_path() / "video.voice.m4a";
  fs::create_symlink(tone, sidecar);
  EXPECT_FALSE(VideoVoice::isFresh(sidecar, recording));

  VideoExportTask task;
  const auto prepared = VoicePreparation::prepare(recording, voiceEdit(true, false), {Role::microphone}, task);
  ASSERT_TRUE(prepared);
  ASSERT_EQ(prepared->voice, sidecar);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sidecar)));
  EXPECT_EQ(fs::file_size(tone), toneSize);
}

// The real peer: FFmpeg's EBU R128 meter on the exported movie.
double integratedLoudness(const QString& file) {
  const auto run = exporttest::runTool(QStringLiteral("ffmpeg"),
                                       {QStringLiteral("-nostats"), QStringLiteral("-i"), file, QStringLiteral("-af"),
                                        QStringLiteral("ebur128"), QStringLiteral("-f"), QStringLiteral("null"),
                                        QStringLiteral("-")});
  const auto matches = QRegularExpression(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS")).globalMatch(run.err);
  double last = 0;
  for (auto it = matches; it.hasNext();) last = it.next().captured(1).toDouble();
  return last;
}

TEST(VoicePreparation, AnEvenedOutVoiceExportsAtMinusSixteenLUFS) {
  QTemporaryDir dir;
  const QString recording = dir.filePath(QStringLiteral("video.mp4"));
  // A loud mono voice: levelling brings it down (raising a tone is held back by its peak).
  ASSERT_TRUE(exporttest::makeRecording(recording, {.seconds = 6, .channels = 1, .volume = 4}));
  ASSERT_GT(integratedLoudness(recording), -12);
  const QString out = dir.filePath(QStringLiteral("out.mp4"));
  VideoExportTask task;
  ASSERT_TRUE(VideoExport::writeMovie(recording.toStdString(), voiceEdit(false, true), nullptr, {},
                                      out.toStdString(), task, {}));
  EXPECT_NEAR(integratedLoudness(out), -16, 1);
}

}  // namespace
}  // namespace pictavo
