#include "annotate/video_look_preset.h"
#include "platform/paths/app_paths.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "video/inspector/inspector_test_support.h"
#include "video/inspector/video_area_pad.h"
#include "video/inspector/video_backdrop_swatch.h"
#include "video/inspector/video_look_pane.h"
#include "video/inspector/video_slider_row.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QCheckBox>
#include <QInputDialog>
#include <QComboBox>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <vector>

namespace pictavo {
namespace {

using inspectortest::laidOutProblems;
using inspectortest::shown;
using Pointer = VideoLookPane::Pointer;

struct LookPane : ::testing::Test {
  std::filesystem::path file = AppPaths::configFolder() / "look-pane-defaults.json";
  UserDefaults defaults{file};
  AppSettings settings{defaults};
  VideoLookPane pane{settings};
  std::vector<std::pair<VideoLook, bool>> looks;

  void SetUp() override {
    VideoLookPreset::store(settings, {});
    pane.onLook = [this](const VideoLook& look, bool live) { looks.emplace_back(look, live); };
  }
  void show(const VideoLook& look, Pointer pointer = Pointer::drawable,
            std::optional<VideoDevice> device = std::nullopt, std::optional<VideoBubble> bubble = VideoBubble{}) {
    pane.update(look, VideoCursorStyle{}, pointer, 0.3, {1920, 1080}, VideoClickStyle{}, true, true,
                VideoKeysStyle{}, Pointer::drawable, bubble, device);
  }
};

TEST_F(LookPane, ABackdropBringsAFrameOnlyToALookWithoutOne) {
  struct Case {
    VideoLook start;
    std::optional<QString> background;
    double padding, roundness, shadow;
  };
  VideoLook framed;
  framed.roundness = 0.2;
  const Case cases[] = {
      {VideoLook{}, QStringLiteral("aurora"), 0.06, 0.4, 0.5},
      {framed, QStringLiteral("aurora"), 0, 0.2, 0},
      {VideoLook{}, std::nullopt, 0, 0, 0},
  };
  for (const Case& c : cases) {
    show(c.start);
    looks.clear();
    pane.setBackground(c.background, false);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0].first.background, c.background);
    EXPECT_DOUBLE_EQ(looks[0].first.padding, c.padding);
    EXPECT_DOUBLE_EQ(looks[0].first.roundness, c.roundness);
    EXPECT_DOUBLE_EQ(looks[0].first.shadow, c.shadow);
    EXPECT_FALSE(looks[0].second);
  }
  // The swatch of the first backdrop is the same choice.
  show(VideoLook{});
  looks.clear();
  pane.swatches()[1]->click();
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(looks[0].first.background, "aurora");
}

TEST_F(LookPane, RefreshMarksTheBackdropTheDeviceAndThePills) {
  VideoLook custom;
  custom.background = QStringLiteral("#12ab34");
  show(custom);
  for (VideoBackdropSwatch* swatch : pane.swatches()) EXPECT_FALSE(swatch->isChosen());
  EXPECT_TRUE(pane.customSwatch()->isSelectedState());

  VideoLook phone;
  phone.device = VideoDevice{QStringLiteral("iPhone"), QStringLiteral("silver")};
  phone.aspect = VideoAspect::vertical;
  show(phone, Pointer::drawable, VideoDevice{QStringLiteral("iPhone"), QStringLiteral("graphite")});
  EXPECT_FALSE(shown(pane.roundness(), pane)) << "a device frame has its own corners";
  EXPECT_FALSE(pane.framingPopup()->isEnabled());
  EXPECT_EQ(pane.framingPopup()->currentText(), "Fit to Canvas");
  EXPECT_TRUE(pane.deviceSwitch()->isChecked());
  EXPECT_TRUE(pane.deviceSwatches()[1]->isChosen());
  EXPECT_TRUE(pane.presetButtons()[0]->isChosen()) << "None whatever the aspect and device";
  EXPECT_EQ(pane.aspectControl()->selectedSegment(), 2);

  show(VideoLook{});
  EXPECT_FALSE(shown(pane.deviceRow(), pane)) << "a screen recording has no device frame";
  EXPECT_TRUE(pane.swatches()[0]->isChosen());
}

TEST_F(LookPane, ABuiltInLookKeepsAspectFramingAndDevice) {
  VideoLook look;
  look.aspect = VideoAspect::vertical;
  look.framing = VideoFraming::followPointer;
  show(look);
  looks.clear();
  pane.presetButtons()[1]->click();
  ASSERT_EQ(looks.size(), 1u);
  const VideoLook& studio = looks[0].first;
  EXPECT_EQ(studio.background, "aurora");
  EXPECT_DOUBLE_EQ(studio.padding, 0.07);
  EXPECT_DOUBLE_EQ(studio.roundness, 0.45);
  EXPECT_DOUBLE_EQ(studio.shadow, 0.6);
  EXPECT_EQ(studio.aspect, VideoAspect::vertical);
  EXPECT_EQ(studio.framing, VideoFraming::followPointer);
  show(studio);
  EXPECT_TRUE(pane.presetButtons()[1]->isChosen());
  EXPECT_FALSE(pane.presetButtons()[0]->isChosen());
}

TEST_F(LookPane, SavedLooksAreCappedAtTwelveAndActOnlyOnTheNameTheMenuShowed) {
  show(VideoLook{});
  QMenu* menu = pane.makeSavedPresetsMenu();
  EXPECT_EQ(menu->actions().size(), 3);
  for (int i = 1; i <= 12; ++i) ASSERT_TRUE(pane.saveLookPresetNamed(QStringLiteral("Look %1").arg(i)));
  EXPECT_FALSE(pane.saveLookPresetNamed(QStringLiteral("Look 13")));
  EXPECT_FALSE(pane.saveLookPresetNamed(QStringLiteral("   ")));
  EXPECT_EQ(VideoLookPreset::saved(settings).size(), 12u);
  menu = pane.makeSavedPresetsMenu();
  EXPECT_EQ(menu->actions().size(), 3 + 1 + 12 + 1);
  EXPECT_EQ(menu->actions().back()->menu()->actions().size(), 12);

  // Another window deleted the first look after this menu was made: position 0 now names another look.
  std::vector<VideoLookPreset> list = VideoLookPreset::saved(settings);
  list.erase(list.begin());
  VideoLookPreset::store(settings, list);
  pane.deleteLookPreset(0, QStringLiteral("Look 1"));
  EXPECT_EQ(VideoLookPreset::saved(settings).size(), 11u);
  looks.clear();
  pane.chooseSavedPreset(0, QStringLiteral("Look 1"));
  EXPECT_TRUE(looks.empty());
  pane.chooseSavedPreset(0, QStringLiteral("Look 2"));
  EXPECT_EQ(looks.size(), 1u);
  pane.deleteLookPreset(0, QStringLiteral("Look 2"));
  EXPECT_EQ(VideoLookPreset::saved(settings).front().name, "Look 3");
}

// A look that cannot be kept (the settings cannot be written) says so, and the saved looks stay as they were.
TEST_F(LookPane, ALookThatCannotBeWrittenShowsTheFailureAndKeepsTheSavedList) {
  ASSERT_TRUE(pane.saveLookPresetNamed(QStringLiteral("Kept")));
  std::vector<QString> shown;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice& notice) { shown.push_back(notice.title); }});
  const QByteArray folder = QFile::encodeName(QString::fromStdString(file.parent_path().string()));
  ASSERT_EQ(::getuid() == 0 ? ::chown(folder.constData(), 4242, 4242) : ::chmod(folder.constData(), 0500), 0);
  const auto restore = qScopeGuard([&] {
    CaptureUI::setPresenter({});
    (void)(::getuid() == 0 ? ::chown(folder.constData(), 0, 0) : ::chmod(folder.constData(), 0700));
  });
  EXPECT_FALSE(pane.saveLookPresetNamed(QStringLiteral("Lost")));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], QStringLiteral("Something went wrong"));
  const auto saved = VideoLookPreset::saved(settings);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, QStringLiteral("Kept"));
}

TEST_F(LookPane, TheSaveAlertProposesTheNextPresetNumber) {
  ASSERT_TRUE(pane.saveLookPresetNamed(QStringLiteral("One")));
  ASSERT_TRUE(pane.saveLookPresetNamed(QStringLiteral("Two")));
  pane.saveLookPreset();
  auto* alert = pane.findChild<QInputDialog*>(QStringLiteral("video.look.saveAlert"));
  if (!alert) alert = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->textValue(), "Preset 3");
  alert->setTextValue(QStringLiteral("Two"));
  alert->accept();
  EXPECT_EQ(VideoLookPreset::saved(settings).size(), 2u) << "the same name replaces its look";
}

TEST_F(LookPane, ACustomColourIsReportedLiveThenFinal400MillisecondsLater) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  show(VideoLook{});
  looks.clear();
  pane.colorChosen(QColor(0x12, 0x34, 0x56));
  timers.advance(std::chrono::milliseconds(300));
  pane.colorChosen(QColor(0x12, 0x34, 0x57));
  timers.advance(std::chrono::milliseconds(399));
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_TRUE(looks[0].second && looks[1].second);
  EXPECT_EQ(looks[1].first.background, "#123457");
  timers.advance(std::chrono::milliseconds(1));
  ASSERT_EQ(looks.size(), 3u);
  EXPECT_FALSE(looks[2].second);

  pane.colorChosen(QColor(Qt::red));
  pane.finishColorEditing();
  ASSERT_EQ(looks.size(), 5u);
  EXPECT_FALSE(looks[4].second);
  EXPECT_EQ(looks[4].first.background, "#FF0000");
  EXPECT_FALSE(pane.hasPendingColor());
  timers.advance(std::chrono::seconds(1));
  EXPECT_EQ(looks.size(), 5u);
  MainTimers::setShared(nullptr);
}

TEST_F(LookPane, CropReportsNoneForTheWholePicture) {
  std::vector<std::pair<std::optional<QRectF>, bool>> crops;
  pane.onCrop = [&](const std::optional<QRectF>& crop, bool live) { crops.emplace_back(crop, live); };
  pane.setCrop(QRectF(0.0001, 0.0002, 0.9999, 0.9998), QImage(), {1920, 1080});
  EXPECT_FALSE(pane.cropReset()->isEnabled());
  EXPECT_EQ(pane.cropSize()->text(), "1920 × 1080");
  pane.setCrop(QRectF(0.25, 0.25, 0.5, 0.5), QImage(), {1920, 1080});
  EXPECT_TRUE(pane.cropReset()->isEnabled());
  EXPECT_EQ(pane.cropSize()->text(), "960 × 540");
  EXPECT_TRUE(crops.empty());
  inspectortest::key(pane.cropPad(), Qt::Key_Right);
  ASSERT_EQ(crops.size(), 1u);
  EXPECT_FALSE(crops[0].second);
}

TEST_F(LookPane, ThePointerSectionShowsWhatTheRecordingOffers) {
  pane.update(VideoLook{}, std::nullopt, Pointer::inVideo, 0, {16, 9}, std::nullopt, false, std::nullopt,
              std::nullopt, Pointer::inVideo, std::nullopt, std::nullopt);
  EXPECT_EQ(laidOutProblems(pane, 2400), "");
  EXPECT_TRUE(shown(pane.pointerTitle(), pane));
  EXPECT_TRUE(shown(pane.pointerNote(), pane));
  EXPECT_FALSE(shown(pane.pointerSwitch(), pane));
  EXPECT_EQ(pane.keysNote()->text(), "The keys are part of this recording's picture.");
  EXPECT_FALSE(shown(pane.keysSwitch(), pane));
  for (QWidget* view : pane.cameraViews()) EXPECT_FALSE(shown(view, pane)) << "no camera, no camera section";

  pane.update(VideoLook{}, std::nullopt, Pointer::none, 0, {16, 9}, std::nullopt, false, std::nullopt,
              std::nullopt, Pointer::none, std::nullopt, std::nullopt);
  EXPECT_FALSE(shown(pane.pointerTitle(), pane));

  std::vector<std::optional<VideoCursorStyle>> cursors;
  pane.onCursor = [&](const std::optional<VideoCursorStyle>& style, bool) { cursors.push_back(style); };
  pane.update(VideoLook{}, std::nullopt, Pointer::drawable, 0, {16, 9}, std::nullopt, true, false, std::nullopt,
              Pointer::drawable, std::nullopt, std::nullopt);
  EXPECT_FALSE(pane.pointerSize()->slider()->isEnabled());
  pane.pointerSwitch()->click();
  ASSERT_EQ(cursors.size(), 1u);
  EXPECT_EQ(cursors[0], VideoCursorStyle{});
  EXPECT_TRUE(pane.pointerSize()->slider()->isEnabled());
  pane.pointerSwitch()->click();
  EXPECT_EQ(cursors.back(), std::nullopt);
}

TEST_F(LookPane, RingsReportTheirColourAndKeysAndCameraTheirStyles) {
  std::vector<std::optional<VideoClickStyle>> rings;
  pane.onRings = [&](const std::optional<VideoClickStyle>& style) { rings.push_back(style); };
  pane.update(VideoLook{}, VideoCursorStyle{}, Pointer::drawable, 0, {1920, 1080}, VideoClickStyle{"#f2382c"}, true,
              true, std::nullopt, Pointer::drawable, std::nullopt, std::nullopt);
  EXPECT_TRUE(pane.ringSwatches()[1]->isChosen()) << "colours compare without letter case";
  pane.ringsSwitch()->click();
  EXPECT_EQ(rings.back(), std::nullopt);
  EXPECT_FALSE(pane.ringSwatches()[0]->isEnabled());
  pane.ringsSwitch()->click();
  EXPECT_EQ(rings.back()->color, "#f2382c");
  pane.ringSwatches()[2]->click();
  EXPECT_EQ(rings.back()->color, "#3A8DFF");

  std::vector<std::optional<VideoKeysStyle>> keys;
  pane.onKeys = [&](const std::optional<VideoKeysStyle>& style, bool) { keys.push_back(style); };
  pane.keysSwitch()->click();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], VideoKeysStyle{});

  VideoBubble bubble;
  bubble.size = 0.2;
  bubble.center = bubble.cornerCenter(VideoBubble::Corner::bottomRight, {1920, 1080});
  bubble.shape = CameraShape::roundedRect;
  bubble.cornerRadius = 0.3;
  pane.update(VideoLook{}, VideoCursorStyle{}, Pointer::drawable, 0, {1920, 1080}, std::nullopt, true, true,
              std::nullopt, Pointer::drawable, bubble, std::nullopt);
  EXPECT_EQ(pane.cameraCorner()->selectedSegment(), 3);
  std::vector<VideoBubble> bubbles;
  pane.onBubble = [&](const VideoBubble& changed, bool) { bubbles.push_back(changed); };
  pane.cameraSize()->setValue(0.3);
  pane.cameraSize()->slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_EQ(bubbles.size(), 1u);
  EXPECT_EQ(bubbles[0].corner(bubbles[0].center, {1920, 1080}), VideoBubble::Corner::bottomRight);
  pane.cameraShape()->segment(1)->click();
  EXPECT_EQ(bubbles.back().cornerRadius, std::nullopt);
}

TEST_F(LookPane, LaysOutAtTheColumnWidthWithEverySectionShown) {
  VideoLook look;
  look.device = VideoDevice{QStringLiteral("iPhone"), QStringLiteral("gold")};
  show(look, Pointer::drawable, VideoDevice{QStringLiteral("iPhone"), QStringLiteral("gold")});
  EXPECT_EQ(laidOutProblems(pane, 2600), "");
}

}  // namespace
}  // namespace pictavo
