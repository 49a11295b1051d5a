// Renders every control of the capture overlay in its states, over a light and a dark screen picture, into
// one PNG for people to look at.

#include "capture/overlay/editor/overlay_text_editor.h"
#include "capture/overlay/hud/overlay_hud_bar.h"
#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/overlay/views/overlay_chip.h"
#include "capture/overlay/views/overlay_delay_menu.h"
#include "capture/overlay/views/overlay_hint_bar.h"
#include "capture/overlay/views/overlay_loupe_view.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/overlay/views/overlay_selection_frame.h"
#include "capture/overlay/views/overlay_tooltip_view.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace pictavo {
namespace {

constexpr int screenWidth = 1500;
constexpr int screenHeight = 980;

// A made-up screen: a window with text and coloured blocks, light or dark.
QImage screenPicture(bool dark) {
  QImage image(screenWidth, screenHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  QLinearGradient ground(0, 0, screenWidth, screenHeight);
  ground.setColorAt(0, dark ? QColor(34, 38, 48) : QColor(236, 240, 246));
  ground.setColorAt(1, dark ? QColor(18, 20, 26) : QColor(206, 218, 236));
  p.fillRect(image.rect(), ground);
  const QColor ink = dark ? QColor(220, 224, 230) : QColor(40, 44, 52);
  p.setPen(ink);
  p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
  for (int y = 30; y < screenHeight; y += 26)
    p.drawText(640, y, QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(y));
  const QColor blocks[] = {QColor(242, 56, 44), QColor(255, 203, 48), QColor(20, 165, 122), QColor(58, 141, 255)};
  for (int i = 0; i < 4; ++i) p.fillRect(1100 + i * 90, 560, 80, 80, blocks[i]);
  return image;
}

class Screen : public QWidget {
 public:
  Screen(QImage picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
    resize(picture_.size());
  }
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

 private:
  QImage picture_;
};

enum class State { normal, hover, pressed, disabled, on };

void applyState(OverlayHUDButton* button, State state) {
  if (state == State::hover || state == State::pressed) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(button, &enter);
  }
  if (state == State::pressed) button->setDown(true);
  if (state == State::disabled) button->setEnabled(false);
  if (state == State::on) button->setOn(true);
}

// Heads-up buttons live on dark bars: the grid sits on one.
void buttonGrid(QWidget* screen, int left, int top) {
  auto* panel = new OverlayHUDBar(screen);
  panel->applyFloatingStyle(16);
  panel->setGeometry(left, top, 680, 330);
  screen = panel;
  left = 14;
  top = 14;
  using Kind = OverlayHUDButton::Kind;
  struct Sample {
    Kind kind;
    std::optional<QString> symbol;
    QString text;
    bool animates;
  };
  const Sample samples[] = {
      {Kind::icon, QString("xmark"), {}, false},          {Kind::iconText, QString("timer"), "Delay Off", true},
      {Kind::iconText, QString("display"), "Full Screen", false}, {Kind::done, QString("checkmark"), {}, false},
      {Kind::primaryText, QString("arrow.down.to.line.compact"), "Start", false},
      {Kind::swatch, std::nullopt, {}, false},            {Kind::dot, std::nullopt, {}, true},
  };
  const State states[] = {State::normal, State::hover, State::pressed, State::disabled, State::on};
  int y = top;
  for (const Sample& s : samples) {
    int x = left;
    for (State state : states) {
      auto* button = new OverlayHUDButton(s.kind, s.symbol, s.text, s.text, "sampler.button", screen);
      button->setAnimatesStates(s.animates);
      if (s.kind == Kind::swatch) button->setSwatchColor(QColor(242, 56, 44));
      applyState(button, state);
      button->move(x, y);
      x += std::max(button->width(), 60) + 14;
    }
    y += 38;
  }
  auto* meter = new OverlayHUDButton(Kind::iconText, QString("mic"), "Microphone", "Microphone", "sampler.meter", screen);
  meter->setLevel(0.55f);
  meter->setTrailingKey(QString("M"));
  meter->setShowsChevron(true);
  meter->resize(meter->naturalSize());
  meter->move(left, y);
}

OverlayToolbarView* toolbar(QWidget* screen, QPoint at, std::optional<AnnotationTool> tool, bool above = false) {
  auto* bar = new OverlayToolbarView(screen);
  bar->setStyleBarAbove(above);
  bar->setSelectedTool(tool);
  bar->setCanUndo(true);
  bar->move(at);
  return bar;
}

void populate(Screen* screen) {
  auto* modes = new OverlayModeBar(screen);
  modes->setOnLastArea([] {});
  modes->setOnSize([](OverlayHUDButton*) {});
  modes->setSizePreset(SelectionPreset::size(1200, 630));
  modes->setDelay(3);
  modes->move(20, 16);
  auto* recording = new OverlayModeBar(screen);
  recording->setRecordingScreen(true);
  recording->move(20, 70);
  auto* narrow = new OverlayModeBar(screen);
  narrow->setOnLastArea([] {});
  narrow->setMode(CaptureMode::window);
  narrow->setShowsCursor(true);
  narrow->setMaximumWidth(640);
  narrow->move(20, 124);

  toolbar(screen, {20, 184}, AnnotationTool::rectangle);
  auto* text = toolbar(screen, {20, 280}, AnnotationTool::text);
  text->setTextStyle(TextStyle::outline);
  text->setSelectedColor(QColor(58, 141, 255));
  auto* mosaic = toolbar(screen, {20, 376}, AnnotationTool::mosaic, true);
  mosaic->setSpokenLabels(SpokenLabelAvailability::microphoneDenied);
  toolbar(screen, {20, 472}, AnnotationTool::arrow);
  auto* scrolling = toolbar(screen, {860, 472}, std::nullopt);
  scrolling->setLayout(OverlayToolbarView::Layout::scrolling);

  buttonGrid(screen, 20, 580);

  auto* delay = new OverlayDelayMenu(3, screen);
  delay->move(1320, 16);

  auto* frame = new OverlaySelectionFrame(screen);
  frame->setGeometry(640, 600, 440, 360);
  frame->setShape(OverlaySelectionFrame::Shape{QRectF(40, 60, 300, 200), false, 0, true}, true, false);
  auto* window = new OverlaySelectionFrame(screen);
  window->setGeometry(1100, 660, 380, 150);
  window->setShape(OverlaySelectionFrame::Shape{QRectF(20, 20, 220, 110), true, 10, false}, false, false);

  auto* editor = new OverlayTextEditor(QColor(242, 56, 44), StrokeSize::medium, TextStyle::plain, std::nullopt, 700, 700, screen);
  editor->setPlainText(QStringLiteral("Typed in place"));
  new OverlayTextEditor(QColor(58, 141, 255), StrokeSize::small, TextStyle::block, std::nullopt, 700, 780, screen);
  auto* outline = new OverlayTextEditor(QColor(255, 255, 255), StrokeSize::large, TextStyle::outline, std::nullopt, 700, 820, screen);
  outline->setPlainText(QStringLiteral("Outlined"));
  auto* marker = new OverlayTextEditor(QColor(255, 203, 48), StrokeSize::medium, TextStyle::marker, 150.0, 880, 800, screen);
  marker->setPlainText(QStringLiteral("A marker line that wraps"));

  auto* hints = new OverlayHintBar(screen);
  hints->setItems({OverlayHintBar::Item::text("Drag to select an area"), OverlayHintBar::Item::separator(),
                   OverlayHintBar::Item::key("Space", "Move selection"), OverlayHintBar::Item::key("ESC", "Cancel")});
  hints->move(660, 960 - 36 - 8);
  auto* tip = new OverlayTooltipView(screen);
  tip->show(QStringLiteral("Rectangle"), QString("R"));
  tip->move(860, 560);

  const OverlayChip::Content chips[] = {
      {std::nullopt, std::nullopt, "1200 × 630", std::nullopt},
      {QString("macwindow"), QString("Terminal"), "800 × 600", QString("Space to move")},
  };
  int chipY = 520;
  for (const auto& content : chips) {
    auto* chip = new OverlayChip(screen);
    chip->setContent(content);
    chip->setGeometry(1100, chipY, int(OverlayChip::width(content)), OverlayChip::height);
    chip->show();
    chipY += 34;
  }
  auto* loupe = new OverlayLoupeView(screen);
  loupe->setImage(screen->picture());
  loupe->setSample(OverlayLoupeView::Sample{QPointF(1180, 380), QPoint(1180, 600), 980, 0, std::nullopt});
  loupe->move(1310, 170);
  loupe->show();
  auto* copied = new OverlayLoupeView(screen);
  copied->setImage(screen->picture());
  copied->setSample(OverlayLoupeView::Sample{QPointF(1101, 380), QPoint(1101, 561), 980, 2, QString("#F2382C")});
  copied->move(1120, 170);
  copied->show();
}

}  // namespace
}  // namespace pictavo

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* out = argc > 1 ? argv[1] : "overlay-chrome.png";
  QWidget root;
  root.resize(pictavo::screenWidth, 2 * pictavo::screenHeight);
  for (bool dark : {false, true}) {
    auto* screen = new pictavo::Screen(pictavo::screenPicture(dark), &root);
    screen->move(0, dark ? pictavo::screenHeight : 0);
    pictavo::populate(screen);
  }
  root.show();
  QCoreApplication::processEvents();
  QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  root.render(&image);
  if (!image.save(QString::fromLocal8Bit(out))) {
    std::fprintf(stderr, "cannot write %s\n", out);
    return 1;
  }
  return 0;
}
