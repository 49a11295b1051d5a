#include "phone/phone_recording_flow.h"

#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "media/scene/video_edit.h"
#include "phone/phone_settings.h"
#include "platform/testing/event_loop.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace pictavo::testing {
namespace {

TEST(PhoneRecordingLimits, GIFsStopAt30SecondsAndPhonesJustBeforeTheirLimit) {
  using Kind = RecordingStopReason::Kind;
  struct Case {
    double elapsed;
    bool gif;
    std::optional<double> maximum;
    std::optional<Kind> stop;
  };
  const Case cases[] = {
      {29.9, true, std::nullopt, std::nullopt}, {30, true, std::nullopt, Kind::gifLimit},
      {30, true, 180, Kind::gifLimit},          {179.4, false, 180, std::nullopt},
      {179.5, false, 180, Kind::user},          {3600, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto stop = PhoneRecordingFlow::automaticStop(c.elapsed, c.gif, c.maximum);
    EXPECT_EQ(stop ? std::optional(stop->kind) : std::nullopt, c.stop) << c.elapsed;
  }
}

class RecordingFlow : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  PhoneRecordingServices services;
  std::vector<RecordingResult> filed;
  std::vector<Notice> notices;
  std::vector<QString> toasts;
  std::optional<std::expected<std::filesystem::path, QString>> gifAnswer;
  std::optional<StoreError> refusal;
  std::vector<CaptureNotice> errorCards;
  PhoneDevice phone{QStringLiteral("adb:R5"),
                    QStringLiteral("Pixel 8"),
                    PhoneDevice::Kind::android,
                    PhoneDevice::Connection::usb,
                    true,
                    QSize(1080, 2400),
                    2.5};

  void SetUp() override {
    services.file = [this](const RecordingResult& result, const QString&) -> std::expected<QUuid, StoreError> {
      if (refusal) return std::unexpected(*refusal);
      filed.push_back(result);
      return QUuid::createUuid();
    };
    services.showNotice = [this](const Notice& notice) { notices.push_back(notice); };
    services.showToast = [this](const QString& title, const QString&, const QString&, double) {
      toasts.push_back(title);
    };
    services.convertToGIF = [this](const std::filesystem::path&,
                                   std::function<void(std::expected<std::filesystem::path, QString>)> done) {
      done(*gifAnswer);
    };
    CaptureUI::Presenter presenter;
    presenter.showNotice = [this](const CaptureNotice& notice) { errorCards.push_back(notice); };
    CaptureUI::setPresenter(presenter);
  }
  void TearDown() override {
    CaptureUI::setPresenter({});
    AppSettings::shared().setValue(PhoneSettings::deviceFrame, true);
  }

  std::filesystem::path movie(const char* name = "phone.mp4") {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    file.open(QIODevice::WriteOnly);
    file.write("movie");
    return file.fileName().toStdString();
  }

  std::optional<QUuid> finish(RecordingResult result, bool gif = false) {
    std::optional<std::optional<QUuid>> done;
    PhoneRecordingFlow::finish(result, {phone.name, phone, gif}, AppSettings::shared(), services,
                               [&](std::optional<QUuid> id) { done = id; });
    EXPECT_TRUE(processEventsUntil([&] { return done.has_value(); }));
    return done.value_or(std::nullopt);
  }

  RecordingResult recorded(RecordingStopReason::Kind reason = RecordingStopReason::Kind::user) {
    RecordingResult result;
    result.fileURL = movie();
    result.duration = 179.5;
    result.pixelSize = QSizeF(1080, 2400);
    result.stopReason = RecordingStopReason::of(reason);
    return result;
  }
};

TEST_F(RecordingFlow, AMovieIsFiledWithItsEventsAndFramedEdit) {
  ASSERT_TRUE(finish(recorded()));
  ASSERT_EQ(filed.size(), 1u);
  ASSERT_TRUE(filed[0].eventsURL);
  EXPECT_EQ(filed[0].eventsURL->filename(), "phone.events.json");
  const auto events = RecordingEvents::load(*filed[0].eventsURL);
  ASSERT_TRUE(events);
  EXPECT_DOUBLE_EQ(events->duration, 179.5);
  EXPECT_EQ(events->source.frame, (RecordingEvents::Rect{0, 0, 432, 960}));
  ASSERT_TRUE(filed[0].edit);
  const auto edit = VideoEdit::fromJson(nlohmann::json::parse(filed[0].edit->toStdString()));
  ASSERT_TRUE(edit);
  EXPECT_TRUE(notices.empty());  // a stop by the user says nothing
}

// A phone may record its movie smaller than its screen (Android's recorder keeps within what its encoder takes),
// and a GIF is smaller still: the history gets the file's size, which its tile shows, not the phone's.
TEST_F(RecordingFlow, TheHistoryGetsTheSizeOfTheFileNotOfThePhone) {
  const auto made = [&](const char* name, const char* size) {
    const QString file = folder.filePath(QString::fromLatin1(name));
    const int status = QProcess::execute(
        QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc2=size=%1:rate=10:duration=0.5").arg(QString::fromLatin1(size)),
                                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), file});
    return status == 0 ? std::optional(file.toStdString()) : std::nullopt;
  };
  const auto movie = made("screen.mp4", "720x1600");
  const auto gif = made("screen.gif", "180x400");
  ASSERT_TRUE(movie && gif) << "ffmpeg is needed";
  struct Case {
    bool makesGIF;
    QSizeF size;
  } cases[] = {{false, QSizeF(720, 1600)}, {true, QSizeF(180, 400)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.makesGIF ? "GIF" : "movie");
    filed.clear();
    std::filesystem::copy_file(*movie, folder.filePath(QStringLiteral("take.mp4")).toStdString(),
                               std::filesystem::copy_options::overwrite_existing);
    gifAnswer = *gif;
    RecordingResult result = recorded();
    result.fileURL = folder.filePath(QStringLiteral("take.mp4")).toStdString();
    ASSERT_TRUE(finish(result, c.makesGIF));
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].pixelSize, c.size);
  }
}

TEST_F(RecordingFlow, TheFramedEditKeepsTheUsersLook) {
  VideoLook mine = VideoLook{}.normalized();
  mine.padding = 0.15;
  mine.background = QStringLiteral("#336699");
  services.defaultLook = [mine] { return std::optional(mine); };
  ASSERT_TRUE(finish(recorded()));
  ASSERT_TRUE(filed[0].edit);
  const auto edit = VideoEdit::fromJson(nlohmann::json::parse(filed[0].edit->toStdString()));
  ASSERT_TRUE(edit && edit->look);
  EXPECT_DOUBLE_EQ(edit->look->padding, 0.15);
  EXPECT_EQ(edit->look->background, QStringLiteral("#336699"));
  EXPECT_TRUE(edit->look->device);
}

TEST_F(RecordingFlow, WithoutTheFrameTheMovieHasNoEdit) {
  AppSettings::shared().setValue(PhoneSettings::deviceFrame, false);
  ASSERT_TRUE(finish(recorded()));
  EXPECT_FALSE(filed[0].edit);
  EXPECT_TRUE(filed[0].eventsURL);
}

TEST_F(RecordingFlow, AGIFHasNoEventsAndItsMovieGoes) {
  QFile gif(folder.filePath(QStringLiteral("made.gif")));
  gif.open(QIODevice::WriteOnly);
  gif.close();
  gifAnswer = gif.fileName().toStdString();
  const RecordingResult result = recorded(RecordingStopReason::Kind::gifLimit);
  ASSERT_TRUE(finish(result, true));
  EXPECT_EQ(filed[0].fileURL.filename(), "made.gif");
  EXPECT_FALSE(filed[0].eventsURL);
  EXPECT_FALSE(std::filesystem::exists(result.fileURL));
  EXPECT_EQ(toasts, std::vector<QString>{"GIF stopped at 30 seconds"});
}

TEST_F(RecordingFlow, AFailedGIFKeepsTheMovieAndSaysSo) {
  gifAnswer = std::unexpected(QStringLiteral("The encoder stopped."));
  ASSERT_TRUE(finish(recorded(), true));
  EXPECT_EQ(filed[0].fileURL.extension(), ".mp4");
  EXPECT_TRUE(filed[0].eventsURL);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, QStringLiteral("The GIF couldn't be made"));
  EXPECT_TRUE(notices[0].message.contains(QStringLiteral("The encoder stopped.")));
}

TEST_F(RecordingFlow, AnUnwritableEventsFileKeepsTheMovieAndSaysSoOnlyWhenTheFrameWasAskedFor) {
  for (const bool frame : {true, false}) {
    SCOPED_TRACE(frame ? "frame on" : "frame off");
    AppSettings::shared().setValue(PhoneSettings::deviceFrame, frame);
    filed.clear();
    notices.clear();
    RecordingResult result = recorded();
    // A folder where the events file would go.
    std::filesystem::create_directory(std::filesystem::path(result.fileURL).replace_extension("events.json"));
    ASSERT_TRUE(finish(result));
    EXPECT_FALSE(filed[0].eventsURL);
    EXPECT_FALSE(filed[0].edit);
    if (frame) {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].title, QStringLiteral("The recording is saved without its phone frame"));
    } else {
      EXPECT_TRUE(notices.empty());
    }
  }
}

TEST_F(RecordingFlow, ARefusedRecordingLeavesNoFilesAndIsShownOnTheApplicationsErrorCard) {
  struct Case {
    const char* what;
    StoreError error;
    const char* title;
  } cases[] = {
      {"a full disk", PosixError{ENOSPC, "write", {}}, "Not enough disk space"},
      {"another failure", PosixError{EACCES, "rename", {}}, "Something went wrong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    refusal = c.error;
    notices.clear();
    errorCards.clear();
    const RecordingResult result = recorded();
    EXPECT_FALSE(finish(result));
    EXPECT_FALSE(std::filesystem::exists(result.fileURL));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(result.fileURL).replace_extension("events.json")));
    EXPECT_TRUE(notices.empty()) << "not the phone window's own notice";
    ASSERT_EQ(errorCards.size(), 1u);
    EXPECT_EQ(errorCards[0].title, QString::fromUtf8(c.title));
  }
}

TEST_F(RecordingFlow, ACutShortRecordingOffersToOpenIt) {
  std::optional<QUuid> opened;
  services.openRecording = [&](const QUuid& id) { opened = id; };
  const auto id = finish(recorded(RecordingStopReason::Kind::displayDisconnected));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, QStringLiteral("The phone was disconnected, so recording stopped"));
  EXPECT_TRUE(notices[0].message.contains(QStringLiteral("02:59")));
  notices[0].actions.front().handler();
  EXPECT_EQ(opened, id);
}

}  // namespace
}  // namespace pictavo::testing
