// Renders every control of the widget kit in its states, in the light and the dark appearance, with a
// toast, a notice and the whole symbol set, into one PNG (the first thing people look at).

#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/feedback/notice_center.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QApplication>
#include <QDirIterator>
#include <QEnterEvent>
#include <QGridLayout>
#include <QPainter>

#include <cstdio>
#include <memory>

namespace pictavo {
namespace {

enum class State { normal, hover, pressed, disabled, selected };

const char* stateName(State state) {
  switch (state) {
    case State::normal: return "normal";
    case State::hover: return "hover";
    case State::pressed: return "pressed";
    case State::disabled: return "disabled";
    case State::selected: return "selected";
  }
  return "";
}

void applyState(QAbstractButton* button, State state) {
  if (state == State::hover || state == State::pressed) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(button, &enter);
  }
  if (state == State::pressed) button->setDown(true);
  if (state == State::disabled) button->setEnabled(false);
  if (auto* symbol = qobject_cast<SymbolButton*>(button); symbol && state == State::selected) symbol->setSelectedState(true);
}

const char* styleName(OBButton::Style style) {
  static const char* names[] = {"primary", "secondary", "danger", "dangerFilled", "info", "record", "outline",
                                "tinted", "dangerText", "hud", "hudPrimary", "hudOutline", "link"};
  return names[int(style)];
}

Label* caption(const QString& text, const ThemeColor& color = Theme::textTertiary()) {
  return makeLabel(text, 11, color, 1, false, Theme::FontWeight::medium);
}

Label* heading(const QString& text, const ThemeColor& color = Theme::textPrimary()) {
  return makeLabel(text, 14, color, 1, false, Theme::FontWeight::semibold);
}

// A surface painted in the window background of its appearance.
class Sheet : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::windowBackground().resolve(effectiveAppearance(this)));
  }
};

QWidget* buttonGrid(const QList<OBButton::Style>& styles, const ThemeColor& captionColor) {
  auto* grid = new QWidget;
  auto* layout = new QGridLayout(grid);
  layout->setHorizontalSpacing(14);
  layout->setVerticalSpacing(8);
  const State states[] = {State::normal, State::hover, State::pressed, State::disabled};
  for (int column = 0; column < 4; ++column) layout->addWidget(caption(stateName(states[column]), captionColor), 0, column + 1);
  int row = 1;
  for (OBButton::Style style : styles) {
    layout->addWidget(caption(styleName(style), captionColor), row, 0);
    for (int column = 0; column < 4; ++column) {
      auto* button = new OBButton(style == OBButton::Style::link ? "Learn More" : "Save Copy", style,
                                  OBButton::Size::regular, row % 3 == 0 ? std::optional<QString>("square.and.arrow.down") : std::nullopt);
      if (row % 4 == 1) button->setShortcutHint(QString("Ctrl+S"));
      applyState(button, states[column]);
      layout->addWidget(button, row, column + 1, Qt::AlignLeft);
    }
    ++row;
  }
  auto* sizes = hStack({new OBButton("Small", OBButton::Style::primary, OBButton::Size::small),
                        new OBButton("Regular", OBButton::Style::primary, OBButton::Size::regular),
                        new OBButton("Large", OBButton::Style::primary, OBButton::Size::large),
                        new OBButton("", OBButton::Style::secondary, OBButton::Size::regular, QString("gearshape"))},
                       10);
  layout->addWidget(caption("sizes", captionColor), row, 0);
  layout->addWidget(sizes, row, 1, 1, 4, Qt::AlignLeft);
  return grid;
}

QWidget* symbolButtonRow(SymbolButton::Style style, const ThemeColor& captionColor) {
  auto* row = hStack({}, 10);
  const State states[] = {State::normal, State::hover, State::pressed, State::selected, State::disabled};
  for (State state : states) {
    auto* button = new SymbolButton(style == SymbolButton::Style::hud ? "pause.fill" : "crop", "Button", style, 28);
    applyState(button, state);
    row->addArrangedView(vStack({button, caption(stateName(state), captionColor)}, 4, StackView::Alignment::center));
  }
  auto* tinted = new SymbolButton("drop.fill", "Tinted", style, 28);
  tinted->setTint(Theme::hudDanger());
  row->addArrangedView(vStack({tinted, caption("tint", captionColor)}, 4, StackView::Alignment::center));
  return row;
}

std::unique_ptr<QWidget> windowControls() {
  auto sheet = std::make_unique<Sheet>();
  auto* column = vStack({}, 14);
  column->addArrangedView(heading("Buttons"));
  column->addArrangedView(buttonGrid({OBButton::Style::primary, OBButton::Style::secondary, OBButton::Style::danger,
                                      OBButton::Style::dangerFilled, OBButton::Style::info, OBButton::Style::record,
                                      OBButton::Style::outline, OBButton::Style::tinted, OBButton::Style::dangerText,
                                      OBButton::Style::link},
                                     Theme::textTertiary()));
  column->addArrangedView(heading("Symbol buttons and swatches"));
  column->addArrangedView(symbolButtonRow(SymbolButton::Style::toolbar, Theme::textTertiary()));
  auto* swatches = hStack({}, 8);
  int index = 0;
  for (const auto& entry : Theme::annotationPalette()) {
    auto* swatch = new SwatchButton(entry.color, entry.name, 26);
    swatch->setChosen(index++ == 3);
    swatches->addArrangedView(swatch);
  }
  auto* squared = new SwatchButton(QColor(255, 140, 60), "Gradient", 26);
  squared->setSquared(true);
  squared->setGradientEnd(QColor(160, 60, 220));
  squared->setChosen(true);
  swatches->addArrangedView(squared);
  column->addArrangedView(swatches);

  column->addArrangedView(heading("Status views"));
  auto* chips = hStack({}, 8);
  const std::pair<Chip::Kind, const char*> kinds[] = {{Chip::Kind::neutral, "Neutral"}, {Chip::Kind::info, "Info"},
                                                      {Chip::Kind::warning, "Warning"}, {Chip::Kind::success, "Saved"},
                                                      {Chip::Kind::danger, "Failed"}};
  for (const auto& [kind, text] : kinds) chips->addArrangedView(new Chip(text, kind));
  chips->addArrangedView(new KeyCapView("Ctrl"));
  chips->addArrangedView(new KeyCapView("Shift"));
  chips->addArrangedView(new KeyCapView("4", KeyCapView::Style::window, true));
  chips->addArrangedView(new KeyCapView("Ctrl", KeyCapView::Style::onBrand));
  chips->addArrangedView(new IconTile("photo"));
  chips->addArrangedView(new IconTile("video.fill", Theme::accentSoft(), Theme::accentText()));
  column->addArrangedView(chips);

  auto* search = new SearchBox("Search captures", QString("Ctrl+F"));
  search->setFixedWidth(search->preferredWidth());
  auto* focused = new SearchBox("Search", std::nullopt, 42);
  focused->setFixedWidth(focused->preferredWidth() + 40);
  focused->field()->setText("invoice");
  focused->field()->onFocus(true);
  column->addArrangedView(hStack({search, focused}, 16));

  QImage picture(160, 90, QImage::Format_ARGB32);
  {
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 160, 90);
    gradient.setColorAt(0, QColor(58, 141, 255));
    gradient.setColorAt(1, QColor(168, 79, 204));
    painter.fillRect(picture.rect(), gradient);
    painter.fillRect(QRect(20, 20, 50, 30), QColor(255, 255, 255, 200));
  }
  auto* fill = new ThumbnailView(8);
  fill->setImage(picture);
  fill->setFixedSize(90, 90);
  auto* fit = new ThumbnailView(8);
  fit->setImage(picture);
  fit->setFitsInside(true);
  fit->setFixedSize(90, 90);
  auto* card = new CardView;
  card->setFixedSize(140, 90);
  pinEdges(vStack({heading("Card"), caption("Grouped content")}, 4), card, QMargins(12, 12, 12, 12));
  auto* empty = new EmptyStateView("photo.stack", "No captures yet", "Take a screenshot and it shows up here.",
                                   QString("Capture Area"));
  empty->setFixedSize(300, 210);
  auto* framed = new EmptyStateView("pin", "Nothing pinned", "Pin a capture to keep it above every window.",
                                    std::nullopt, true);
  framed->setFixedSize(340, 210);
  column->addArrangedView(hStack({fill, fit, card, empty, framed}, 14, StackView::Alignment::leading));
  auto* longEmpty = new EmptyStateView(
      "magnifyingglass", "No captures match",
      "Nothing in your history matches these filters and this search. Clear the search, choose another date "
      "range or show every kind of capture to see more.",
      QString("Clear Filters"));
  longEmpty->setFixedSize(420, 250);
  auto* longFramed = new EmptyStateView(
      "pin", "Nothing pinned",
      "Pin a capture to keep it above every window while you work. Pins stay until you close them, and you can "
      "hide or show them all at once from the tray menu.",
      std::nullopt, true);
  longFramed->setFixedSize(440, 250);
  column->addArrangedView(hStack({longEmpty, longFramed}, 14, StackView::Alignment::leading));

  column->addArrangedView(heading("Progress"));
  auto* progress = hStack({}, 14);
  for (double fraction : {0.0, 0.01, 0.45, 1.0}) {
    auto* line = new ProgressLine;
    line->trackColor = Theme::fillSecondary();
    line->setFixedSize(120, 4);
    line->setFraction(fraction);
    progress->addArrangedView(vStack({line, caption(QString::number(fraction))}, 4));
  }
  column->addArrangedView(progress);
  pinEdges(column, sheet.get(), QMargins(20, 20, 20, 20));
  return sheet;
}

std::unique_ptr<QWidget> hudControls() {
  auto hud = std::make_unique<HUDView>();
  auto* column = vStack({}, 12);
  const ThemeColor captionColor = Theme::hudTextSecondary();
  column->addArrangedView(heading("HUD", Theme::hudText()));
  column->addArrangedView(buttonGrid({OBButton::Style::hud, OBButton::Style::hudPrimary, OBButton::Style::hudOutline},
                                     captionColor));
  column->addArrangedView(symbolButtonRow(SymbolButton::Style::hud, captionColor));
  auto* chips = hStack({new Chip("REC", Chip::Kind::hud), new Chip("Uploaded", Chip::Kind::hudSuccess),
                        new Chip("Low space", Chip::Kind::hudWarning), new KeyCapView("Esc", KeyCapView::Style::hud)},
                       8);
  column->addArrangedView(chips);
  auto* line = new ProgressLine;
  line->setFixedSize(200, 4);
  line->setFraction(0.62);
  column->addArrangedView(line);
  pinEdges(column, hud.get(), QMargins(18, 16, 18, 16));
  return hud;
}

std::unique_ptr<QWidget> symbolSheet() {
  auto sheet = std::make_unique<Sheet>();
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  QStringList names;
  QDirIterator it(":/pictavo/symbols", {"*.svg"});
  while (it.hasNext()) names << QFileInfo(it.next()).completeBaseName();
  names.sort();
  const int columns = 8;
  for (int i = 0; i < names.size(); ++i) {
    auto* icon = new IconTile(names[i], Theme::surface(), Theme::textPrimary(), 26, 6, 15);
    auto* name = makeLabel(names[i], 9.5, Theme::textTertiary());
    name->setFixedWidth(150);
    grid->addWidget(hStack({icon, name}, 6), i / columns, i % columns);
  }
  auto* column = vStack({heading("Symbols")}, 10);
  auto* holder = new QWidget;
  holder->setLayout(grid);
  column->addArrangedView(holder);
  pinEdges(column, sheet.get(), QMargins(20, 16, 20, 16));
  return sheet;
}

// Takes the window it draws, which goes once drawn.
QImage render(std::unique_ptr<QWidget> widget) {
  widget->adjustSize();
  widget->layout()->activate();
  widget->resize(widget->sizeHint());
  // Laid out as on screen: wrapped labels get their height only once the layouts run on a shown window.
  widget->show();
  QApplication::processEvents();
  QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  widget->render(&image);
  return image;
}

QImage renderPanel(QWidget* panel) {
  QImage image(panel->size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  panel->render(&image);
  return image;
}

// Shows a notice card, draws it and takes it down again.
QImage renderNotice(const Notice& notice) {
  HUDPanel* card = NoticeCenter::shared().show(notice);
  QImage image = renderPanel(card);
  NoticeCenter::shared().dismiss(card);
  return image;
}

}  // namespace
}  // namespace pictavo

int main(int argc, char** argv) {
  using namespace pictavo;
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kit-sampler.png");

  SystemAppearance light;
  SystemAppearance::setCurrent(light);
  const QImage lightSheet = render(windowControls());
  SystemAppearance dark;
  dark.dark = true;
  SystemAppearance::setCurrent(dark);
  const QImage darkSheet = render(windowControls());
  SystemAppearance::setCurrent(light);
  const QImage hud = render(hudControls());

  Toast::show("Saved", QString("Screenshot 2026-12-16 at 10.42.png"), "checkmark");
  const QImage toast = renderPanel(Toast::panel());
  Toast::show("Video Copied", QString("4.2 MB"), "doc.on.doc", 2, {{"Undo", false, nullptr}, {"Open", true, nullptr}});
  const QImage toastWithButtons = renderPanel(Toast::panel());
  Toast::show("Saved", QString("Screenshot 2026-12-16 at 10.42.31 of a window with a very long title in another app.png"),
              "checkmark");
  const QImage longToast = renderPanel(Toast::panel());
  Notice failed;
  failed.style = Notice::Style::error;
  failed.title = "Couldn't capture this screen";
  failed.message = "The display may have changed while capturing. Your clipboard and history were not changed.";
  failed.actions = {{"Try Again", true, nullptr}, {"Close", false, nullptr}};
  const QImage notice = renderNotice(failed);
  Notice permission;
  permission.style = Notice::Style::permission;
  permission.title = "Screen capture permission needed";
  permission.message = "Without it Pictavo can't capture the screen. Allow it when the desktop asks, then try again.";
  const QImage permissionNotice = renderNotice(permission);
  Notice confirmation;
  confirmation.style = Notice::Style::warning;
  confirmation.title = "Open the clipboard image?";
  confirmation.message = "Another app or a web page asked Pictavo to open the image on your clipboard in the editor "
                         "and keep it in History. Allow it only if you started this.";
  confirmation.actions = {{"Allow", true, nullptr}, {"Cancel", false, nullptr}};
  const QImage confirmationNotice = renderNotice(confirmation);
  const QImage symbols = render(symbolSheet());
  // The dismissed cards go now, while the application still runs.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const int gap = 24;
  const QSize lightSize = lightSheet.size() / 2;
  const QSize darkSize = darkSheet.size() / 2;
  const int feedbackWidth =
      std::max({hud.width() / 2, toast.width() / 2, toastWithButtons.width() / 2, longToast.width() / 2,
                notice.width() / 2 + permissionNotice.width() / 2 + confirmationNotice.width() / 2 + 2 * gap});
  const int width = std::max(lightSize.width() + darkSize.width() + gap, std::max(feedbackWidth, symbols.width() / 2)) + 2 * gap;
  const int noticesHeight = std::max({notice.height(), permissionNotice.height(), confirmationNotice.height()}) / 2;
  const int feedbackHeight = hud.height() / 2 + gap + toast.height() / 2 + gap + toastWithButtons.height() / 2 + gap +
                             longToast.height() / 2 + gap + noticesHeight;
  const int height = gap + std::max(lightSize.height(), darkSize.height()) + gap + feedbackHeight + gap +
                     symbols.height() / 2 + gap;
  QImage canvas(QSize(width, height) * 2, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(2);
  canvas.fill(QColor(128, 132, 140));
  {
    QPainter painter(&canvas);
    int y = gap;
    painter.drawImage(QPoint(gap, y), lightSheet);
    painter.drawImage(QPoint(gap + lightSize.width() + gap, y), darkSheet);
    y += std::max(lightSize.height(), darkSize.height()) + gap;
    painter.drawImage(QPoint(gap, y), hud);
    y += hud.height() / 2 + gap;
    painter.drawImage(QPoint(gap, y), toast);
    y += toast.height() / 2 + gap;
    painter.drawImage(QPoint(gap, y), toastWithButtons);
    y += toastWithButtons.height() / 2 + gap;
    painter.drawImage(QPoint(gap, y), longToast);
    y += longToast.height() / 2 + gap;
    painter.drawImage(QPoint(gap, y), notice);
    painter.drawImage(QPoint(gap + notice.width() / 2 + gap, y), permissionNotice);
    painter.drawImage(QPoint(gap + notice.width() / 2 + permissionNotice.width() / 2 + 2 * gap, y), confirmationNotice);
    y += noticesHeight + gap;
    painter.drawImage(QPoint(gap, y), symbols);
  }
  if (!canvas.save(out)) {
    std::fprintf(stderr, "kit sampler: cannot write %s\n", qPrintable(out));
    return 1;
  }
  std::printf("kit sampler: wrote %s\n", qPrintable(out));
  return 0;
}
