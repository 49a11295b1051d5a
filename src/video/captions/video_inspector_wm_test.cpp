// The inspector column in a plain window on a display with a window manager: the pointer and the keyboard, driven
// through XTest as a user's hand would, drag a Look slider, draw and move a mask area, apply a saved look and
// retype a caption line; the callbacks carry what the panes promise.
#include "annotate/video_look_preset.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "foundation/settings/app_settings.h"
#include "platform/defaults/user_defaults.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/pointer_drag.h"
#include "video/captions/video_caption_lines.h"
#include "video/captions/video_captions_pane.h"
#include "video/inspector/video_area_pad.h"
#include "video/inspector/video_look_pane.h"
#include "video/inspector/video_mask_pane.h"
#include "video/inspector/video_slider_row.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

QStringList at(QPoint p) { return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())}; }

// Press at `from`, travel to `to` in small steps, release.
bool handDrag(QPoint from, QPoint to) {
  QStringList moves = at(from);
  moves << QStringLiteral("mousedown") << QStringLiteral("1");
  for (int i = 1; i <= 8; ++i) {
    const QPoint p = from + (to - from) * i / 8;
    moves << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y()) << QStringLiteral("sleep")
          << QStringLiteral("0.05");
  }
  moves << QStringLiteral("mouseup") << QStringLiteral("1");
  return testing::runXdotool(moves);
}

bool handClick(QPoint p, int repeat = 1) {
  QStringList click = at(p);
  click << QStringLiteral("click") << QStringLiteral("--repeat") << QString::number(repeat) << QStringLiteral("1");
  return testing::runXdotool(click);
}

void settle() { processEventsUntil([] { return false; }, 400ms); }

struct InspectorWindow : ::testing::Test {
  UserDefaults defaults{AppPaths::configFolder() / "inspector-wm-defaults.json"};
  AppSettings settings{defaults};
  QWidget window;
  VideoLookPane* look = nullptr;
  VideoMaskPane* mask = nullptr;
  VideoCaptionsPane* captions = nullptr;
  std::vector<std::pair<VideoLook, bool>> looks;
  std::vector<std::pair<QRectF, bool>> areas;
  std::vector<std::pair<int, QString>> texts;

  void SetUp() override {
    VideoLookPreset::store(settings, {});
    look = new VideoLookPane(settings);
    mask = new VideoMaskPane;
    auto* captionsColumn = new QScrollArea;
    captions = new VideoCaptionsPane;
    captionsColumn->setWidget(captions);
    captionsColumn->setWidgetResizable(true);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* column : QList<QWidget*>{look, mask, captionsColumn}) {
      column->setFixedWidth(316);
      row->addWidget(column);
    }
    look->update(VideoLook{}, std::nullopt, VideoLookPane::Pointer::none, 0, {1920, 1080}, std::nullopt, false,
                 std::nullopt, std::nullopt, VideoLookPane::Pointer::none, std::nullopt, std::nullopt);
    mask->update(VideoMask::make(1, 4, {0.1, 0.1, 0.3, 0.3}), 1, QImage(), {1920, 1080});
    RecordingCaptions document;
    document.lines = {{1, 3, {QStringLiteral("Welcome to the review.")}, std::nullopt},
                      {4, 6, {QStringLiteral("Thanks for watching.")}, std::nullopt}};
    captions->refresh(document.sharedLines(), VideoCaptionOptions{}, {false, false});
    look->onLook = [this](const VideoLook& changed, bool live) { looks.emplace_back(changed, live); };
    mask->onArea = [this](QRectF area, bool live) {
      areas.emplace_back(area, live);
      // The editor applies the area and refreshes the pane.
      mask->update(VideoMask::make(1, 4, area), 1, QImage(), {1920, 1080});
    };
    captions->onText = [this](int line, const QString& text) { texts.emplace_back(line, text); };
    window.resize(3 * 316, 860);
    window.move(0, 0);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }, 10s));
    processEventsUntil([] { return false; }, 700ms);
  }

  static QPoint centre(const QWidget* view, QPointF at) { return view->mapToGlobal(at).toPoint(); }
};

TEST_F(InspectorWindow, AHandDragsSlidersDrawsAreasAppliesALookAndRetypesALine) {
  // A Look slider: live reports while dragging, then exactly one final.
  QSlider* padding = look->padding()->slider();
  QStyleOptionSlider option;
  option.initFrom(padding);
  option.orientation = Qt::Horizontal;
  option.minimum = padding->minimum();
  option.maximum = padding->maximum();
  option.sliderPosition = padding->value();
  option.sliderValue = padding->value();
  const QRect handle = padding->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, padding);
  const QPoint from = centre(padding, QPointF(handle.center()));
  ASSERT_TRUE(handDrag(from, from + QPoint(120, 0)));
  settle();
  ASSERT_GE(looks.size(), 3u);
  EXPECT_FALSE(looks.back().second);
  EXPECT_EQ(std::count_if(looks.begin(), looks.end(), [](const auto& report) { return !report.second; }), 1);
  EXPECT_GT(looks.back().first.padding, 0.05);

  // The mask area: drawn anew outside the area, then moved from inside it.
  VideoAreaPad* pad = mask->pad();
  const QRectF picture = pad->pictureRect();
  const auto inPad = [&](double x, double y) {
    return centre(pad, QPointF(picture.x() + x * picture.width(), picture.y() + y * picture.height()));
  };
  ASSERT_TRUE(handDrag(inPad(0.5, 0.5), inPad(0.9, 0.9)));
  settle();
  ASSERT_GE(areas.size(), 2u);
  EXPECT_TRUE(areas.front().second);
  EXPECT_FALSE(areas.back().second);
  EXPECT_NEAR(areas.back().first.x(), 0.5, 0.02);
  EXPECT_NEAR(areas.back().first.width(), 0.4, 0.02);
  areas.clear();
  ASSERT_TRUE(handDrag(inPad(0.7, 0.7), inPad(0.6, 0.6)));
  settle();
  ASSERT_FALSE(areas.empty());
  EXPECT_NEAR(areas.back().first.x(), 0.4, 0.02);
  EXPECT_NEAR(areas.back().first.width(), 0.4, 0.02);

  // A saved look, chosen from the menu.
  VideoLook saved;
  saved.background = QStringLiteral("ocean");
  saved.padding = 0.1;
  ASSERT_TRUE(VideoLookPreset::save(settings, saved, QStringLiteral("Ocean talk")));
  looks.clear();
  EditorPillButton* savedButton = look->savedPresetsButton();
  ASSERT_TRUE(handClick(centre(savedButton, QPointF(savedButton->rect().center()))));
  QMenu* menu = nullptr;
  ASSERT_TRUE(processEventsUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5s));
  processEventsUntil([] { return false; }, 300ms);
  QAction* entry = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == QStringLiteral("Ocean talk")) entry = action;
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(handClick(centre(menu, QPointF(menu->actionGeometry(entry).center()))));
  ASSERT_TRUE(processEventsUntil([&] { return !looks.empty(); }, 5s));
  EXPECT_EQ(looks.back().first.background, "ocean");
  EXPECT_FALSE(looks.back().second);

  // A caption line: double-click, type, Return.
  VideoCaptionTable* table = captions->lines()->table();
  const QRect rowRect = table->visualRect(table->model()->index(1, 0));
  ASSERT_TRUE(handClick(centre(table->viewport(), QPointF(rowRect.center().x() - 20, rowRect.center().y())), 2));
  ASSERT_TRUE(processEventsUntil([&] { return table->isEditing(); }, 5s));
  ASSERT_TRUE(testing::runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
  ASSERT_TRUE(testing::runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                QStringLiteral("See you soon")}));
  ASSERT_TRUE(testing::runXdotool({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(processEventsUntil([&] { return !texts.empty(); }, 5s));
  EXPECT_EQ(texts.back(), (std::pair<int, QString>{1, QStringLiteral("See you soon")}));
  EXPECT_EQ(texts.size(), 1u);
}

}  // namespace
}  // namespace pictavo
