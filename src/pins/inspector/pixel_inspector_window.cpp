#include "pins/inspector/pixel_inspector_window.h"

#include "foundation/clipboard/clipboard_hand_over.h"
#include "capture/store/capture_index.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/fields/themed_fields.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "pins/inspector/format_row.h"
#include "pins/inspector/inspector_measurement.h"
#include "pins/inspector/inspector_ruler.h"
#include "pins/inspector/mode_switcher.h"
#include "pins/inspector/pixel_inspector_canvas.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <cmath>

namespace pictavo {
namespace {

QHash<QUuid, PixelInspectorWindow*>& inspectorRegistry() {
  static QHash<QUuid, PixelInspectorWindow*> windows;
  return windows;
}

struct InspectorPresenter {
  PixelInspectorWindow::WindowPresenter present = [](QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
  };
  bool installed = false;
};

InspectorPresenter& inspectorPresenter() {
  static InspectorPresenter presenter;
  return presenter;
}

QString inspectorText(const char* english) { return L10n::localized(QString::fromUtf8(english)); }

CardView* inspectorLine(QWidget* parent = nullptr) {
  return new CardView(Theme::separator(), std::nullopt, 0, parent);
}

Label* inspectorHeading(const char* english) {
  return makeLabel(inspectorText(english), 13, Theme::textPrimary(), 1, false, Theme::FontWeight::bold);
}

// The comparison card's panel fill; the theme has no such colour yet.
ThemeColor inspectorPanelFill() { return Theme::dynamic(QColor(247, 247, 247), QColor(52, 52, 52)); }

void copyInspectorText(const QString& text) { ClipboardHandOver::putText(text); }

QString measurementIdentifierID(const QString& identifier) { return identifier.section(QLatin1Char('.'), -1); }

}  // namespace

void PixelInspectorWindow::setWindowPresenter(WindowPresenter presenter) {
  if (!presenter) return;
  inspectorPresenter().present = std::move(presenter);
  inspectorPresenter().installed = true;
}

bool PixelInspectorWindow::hasInstalledPresenter() { return inspectorPresenter().installed; }

const QHash<QUuid, PixelInspectorWindow*>& PixelInspectorWindow::openWindows() { return inspectorRegistry(); }

PixelInspectorWindow* PixelInspectorWindow::open(const QImage& image, const std::optional<QString>& title,
                                                 AppSettings& settings, CaptureStore& store) {
  auto* inspector = new PixelInspectorWindow(image, title, settings, store);
  inspectorRegistry().insert(inspector->id(), inspector);
  inspector->showWindow();
  return inspector;
}

PixelInspectorWindow::PixelInspectorWindow(const QImage& image, const std::optional<QString>& title,
                                           AppSettings& settings, CaptureStore& store)
    : settings_(settings), store_(store) {
  canvas_ = new PixelInspectorCanvas(image, settings);
  window_ = new QWidget(nullptr, Qt::Window);
  title_ = title && !title->isEmpty() ? inspectorText("Measure & Pick Colors · %1").arg(*title)
                                      : inspectorText("Measure & Pick Colors");
  window_->setWindowTitle(title_);
  setIdentifier(window_, QStringLiteral("inspector.window"));
  window_->setMinimumSize(900, 560);
  window_->resize(1180, 800);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), window_->size());
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
  }
  window_->installEventFilter(this);
  buildInterface();
  connectCanvas();
  canvas_->setFocus();
  const QPointer self(this);
  observers_.push_back(settings_.notificationCenter().addObserver(AppSettings::didChangeNotification(), [self](const Notification&) {
    if (!self) return;
    self->reloadRecentColors();
    self->refreshColor();
  }));
  zoomToFit();
}

PixelInspectorWindow::~PixelInspectorWindow() {
  observers_.clear();
  inspectorRegistry().remove(id_);
  delete window_;
}

void PixelInspectorWindow::showWindow() {
  inspectorPresenter().present(window_);
  canvas_->setFocus();
}

bool PixelInspectorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close) {
    // Nothing is kept: the window and its controller go once it has closed.
    inspectorRegistry().remove(id_);
    deleteLater();
  }
  return QObject::eventFilter(watched, event);
}

void PixelInspectorWindow::connectCanvas() {
  const QPointer self(this);
  canvas_->onHover = [self](int x, int y, std::optional<PixelColor>) {
    if (!self) return;
    self->positionLabel_->setText(inspectorText("X %1 · Y %2").arg(x).arg(y));
    self->refreshColor();
  };
  canvas_->onInfo = [self](const QString& text) {
    if (self) self->hintLabel_->setText(text);
  };
  canvas_->onMeasurementsChanged = [self] {
    if (self) self->reloadMeasurements();
  };
  canvas_->onColorPicked = [](PixelColor color) {
    Toast::show(inspectorText("Copied"), color.text(0), QStringLiteral("eyedropper"));
  };
  canvas_->onOverlayChanged = [self] {
    if (self) self->updateOffsetLabel();
  };
  canvas_->onBoundsChanged = [self] {
    if (!self) return;
    self->topRuler_->update();
    self->leftRuler_->update();
  };
  canvas_->onMagnifyEnded = [self] {
    if (self) self->syncZoomDisplay();
  };
}

void PixelInspectorWindow::buildInterface() {
  auto* root = new QVBoxLayout(window_);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(buildTopBar());
  CardView* underBar = inspectorLine();
  underBar->setFixedHeight(1);
  root->addWidget(underBar);

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  root->addLayout(body, 1);

  auto* imageArea = new QGridLayout;
  imageArea->setSpacing(0);
  auto* corner = new CardView(Theme::fillSecondary(), std::nullopt, 0);
  corner->setFixedSize(24, 24);
  topRuler_ = new InspectorRuler(InspectorRuler::Orientation::horizontal);
  topRuler_->setFixedHeight(24);
  leftRuler_ = new InspectorRuler(InspectorRuler::Orientation::vertical);
  leftRuler_->setFixedWidth(24);
  topRuler_->setCanvas(canvas_);
  leftRuler_->setCanvas(canvas_);
  imageArea->addWidget(corner, 0, 0);
  imageArea->addWidget(topRuler_, 0, 1);
  imageArea->addWidget(leftRuler_, 1, 0);
  imageArea->addWidget(canvas_, 1, 1);

  auto* imageColumn = new QVBoxLayout;
  imageColumn->setSpacing(0);
  imageColumn->addLayout(imageArea, 1);
  CardView* overStatus = inspectorLine();
  overStatus->setFixedHeight(1);
  imageColumn->addWidget(overStatus);
  auto* statusBar = new CardView(Theme::fillSubtle(), std::nullopt, 0);
  statusBar->setFixedHeight(32);
  positionLabel_ = makeLabel(QStringLiteral("X 0 · Y 0"), 12);
  positionLabel_->setFont(Theme::monoFont(12));
  setIdentifier(positionLabel_, QStringLiteral("inspector.position"));
  statusSwatch_ = new CardView(std::nullopt, Theme::separator(), 3);
  statusSwatch_->setFixedSize(12, 12);
  statusHex_ = makeLabel(QString(), 12);
  statusHex_->setFont(Theme::monoFont(12));
  statusHex_->setMinimumWidth(64);
  hintLabel_ = makeLabel(QString(), 12, Theme::textSecondary());
  hintLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  StackView* statusRow = hStack({positionLabel_, statusSwatch_, statusHex_, new Spacer, hintLabel_}, 8);
  statusRow->setCustomSpacing(16, positionLabel_);
  pinEdges(statusRow, statusBar, QMargins(14, 0, 14, 0));
  imageColumn->addWidget(statusBar);
  body->addLayout(imageColumn, 1);

  CardView* sideLine = inspectorLine();
  sideLine->setFixedWidth(1);
  body->addWidget(sideLine);
  body->addWidget(buildSidePanel());

  reloadRecentColors();
  reloadMeasurements();
  reloadCompareBox();
  refreshColor();
  updateHint();
}

QWidget* PixelInspectorWindow::buildTopBar() {
  auto* bar = new CardView(Theme::fillSubtle(), std::nullopt, 0);
  bar->setFixedHeight(52);
  Label* title = makeLabel(title_, 13, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  modeSwitcher_ = new ModeSwitcher;
  const QPointer self(this);
  modeSwitcher_->onChange = [self](InspectorMode mode) {
    if (self) self->setMode(mode);
  };
  zoomButton_ = new OBButton(QStringLiteral("100%"), OBButton::Style::secondary, OBButton::Size::small);
  setIdentifier(zoomButton_, QStringLiteral("inspector.zoom"));
  zoomButton_->setAccessibleName(inspectorText("Zoom"));
  auto* zoomMenu = new QMenu(zoomButton_);
  const std::pair<QString, double> zooms[] = {{inspectorText("Fit"), 0}, {QStringLiteral("50%"), 0.5},
                                              {QStringLiteral("100%"), 1}, {QStringLiteral("200%"), 2},
                                              {QStringLiteral("400%"), 4}, {QStringLiteral("800%"), 8},
                                              {QStringLiteral("1600%"), 16}};
  for (const auto& [text, value] : zooms) {
    QAction* item = zoomMenu->addAction(text);
    item->setData(value);
    connect(item, &QAction::triggered, this, [this, value] { zoomChosen(value); });
  }
  connect(zoomButton_, &QAbstractButton::clicked, zoomMenu,
          [this, zoomMenu] { zoomMenu->popup(zoomButton_->mapToGlobal(QPoint(0, zoomButton_->height() + 4))); });
  auto* clear = new OBButton(inspectorText("Clear Rulers"), OBButton::Style::secondary, OBButton::Size::small);
  setIdentifier(clear, QStringLiteral("inspector.clear"));
  connect(clear, &QAbstractButton::clicked, this, [this] { clearRulers(); });
  StackView* row = hStack({title, new Spacer, modeSwitcher_, zoomButton_, clear}, 12);
  pinEdges(row, bar, QMargins(16, 0, 16, 0));
  return bar;
}

QWidget* PixelInspectorWindow::buildSidePanel() {
  auto* panel = new CardView(Theme::controlSurface(), std::nullopt, 0);
  panel->setFixedWidth(320);
  auto* scroll = new QScrollArea(panel);
  useThemedScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  pinEdges(scroll, panel);

  auto* compareCard = new CardView(inspectorPanelFill(), std::nullopt, 10);
  compareCard->setFixedWidth(sidebarWidth);
  compareBox_ = new StackView(Qt::Vertical);
  compareBox_->setSpacing(10);
  compareBox_->setAlignment(StackView::Alignment::leading);
  pinEdges(compareBox_, compareCard, QMargins(14, 14, 14, 14));

  StackView* sections = vStack({buildColorSection(), buildRecentSection(), buildMeasurementSection(), compareCard}, 20);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(20, 18, 20, 18);
  layout->addWidget(sections);
  layout->addStretch(1);
  scroll->setWidget(content);
  // The panel's own fill shows through; the scroll area would paint the style's window colour.
  content->setAutoFillBackground(false);
  return panel;
}

QWidget* PixelInspectorWindow::buildColorSection() {
  swatch_ = new CardView(std::nullopt, Theme::separator(), 10);
  setIdentifier(swatch_, QStringLiteral("inspector.swatch"));
  swatch_->setFixedWidth(64);
  QList<QWidget*> rows;
  for (int format = 0; format < 3; ++format) {
    auto* row = new FormatRow(format);
    row->setFixedSize(204, 26);
    connect(row, &QAbstractButton::clicked, this, [this, format] { copyFormat(format); });
    formatRows_.push_back(row);
    rows.push_back(row);
  }
  StackView* column = vStack(rows, 4);
  swatch_->setFixedHeight(column->sizeHint().height());
  StackView* readout = hStack({swatch_, column}, 12, StackView::Alignment::leading);
  readout->setFixedWidth(sidebarWidth);
  Label* note = makeLabel(inspectorText("Click a format to copy it and make it the default. Tab copies the default."), 12,
                          Theme::textSecondary(), 3);
  note->setPreferredMaxLayoutWidth(sidebarWidth);
  return vStack({inspectorHeading("Color at Pointer"), readout, note}, 10);
}

QWidget* PixelInspectorWindow::buildRecentSection() {
  auto* copyAll = new OBButton(inspectorText("Copy All"), OBButton::Style::link, OBButton::Size::small);
  setIdentifier(copyAll, QStringLiteral("inspector.copyRecent"));
  connect(copyAll, &QAbstractButton::clicked, this, [this] { copyRecentColors(); });
  StackView* header = hStack({inspectorHeading("Recent Colors"), new Spacer, copyAll}, 8);
  header->setFixedWidth(sidebarWidth);
  recentGrid_ = new QWidget;
  auto* grid = new QGridLayout(recentGrid_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  return vStack({header, recentGrid_}, 10);
}

QWidget* PixelInspectorWindow::buildMeasurementSection() {
  auto* card = new CardView(std::nullopt, Theme::separator(), 10);
  card->setFixedWidth(sidebarWidth);
  measurementList_ = new StackView(Qt::Vertical);
  measurementList_->setAlignment(StackView::Alignment::fill);
  pinEdges(measurementList_, card);
  auto* copySizes = new OBButton(inspectorText("Copy All Sizes"), OBButton::Style::secondary, OBButton::Size::small);
  setIdentifier(copySizes, QStringLiteral("inspector.copySizes"));
  copySizes->setFixedWidth(sidebarWidth);
  connect(copySizes, &QAbstractButton::clicked, this, [this] { copyAllSizes(); });
  return vStack({inspectorHeading("Measurements"), card, copySizes}, 10);
}

void PixelInspectorWindow::zoomChosen(std::optional<double> value) {
  if (!value) return;
  if (*value == 0) return zoomToFit();
  canvas_->setMagnification(*value);
  syncZoomDisplay();
}

void PixelInspectorWindow::zoomToFit() {
  if (QLayout* layout = window_->layout()) layout->activate();
  const QSizeF content = canvas_->contentSize();
  if (content.width() <= 0 || content.height() <= 0) return;
  const QSize image = canvas_->image().size();
  const double fit = 0.96 * std::min(content.width() / image.width(), content.height() / image.height());
  canvas_->setMinimumMagnification(std::min(PixelInspectorCanvas::defaultMinimumMagnification, std::max(fit, 0.002)));
  canvas_->setMagnification(std::min(fit, 1.0));
  syncZoomDisplay();
}

void PixelInspectorWindow::syncZoomDisplay() {
  zoomButton_->setTitle(QString::number(std::lround(canvas_->magnification() * 100)) + QLatin1Char('%'));
  topRuler_->update();
  leftRuler_->update();
  canvas_->viewport()->update();
}

void PixelInspectorWindow::clearRulers() { canvas_->clearRulers(); }

void PixelInspectorWindow::refreshColor() {
  const std::optional<PixelColor> color = canvas_->currentColor();
  if (!shownColor_ || *shownColor_ != color) {
    shownColor_ = color;
    if (color) {
      const ThemeColor fill = ThemeColor::fixed(QColor(color->red, color->green, color->blue));
      swatch_->setFillColor(fill);
      statusSwatch_->setFillColor(fill);
      statusHex_->setText(color->text(0));
    } else {
      swatch_->setFillColor(Theme::fillSecondary());
      statusSwatch_->setFillColor(std::nullopt);
      statusHex_->setText(QString());
    }
  }
  const int defaultFormat = settings_.colorFormat();
  for (FormatRow* row : formatRows_) {
    const int format = std::clamp(row->format(), 0, 2);
    row->setValue(color ? color->displayText(format) : QStringLiteral("—"));
    row->setDefault(row->format() == defaultFormat);
  }
}

void PixelInspectorWindow::reloadRecentColors() {
  auto* grid = static_cast<QGridLayout*>(recentGrid_->layout());
  while (QLayoutItem* item = grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  QStringList colors;
  for (const QString& hex : settings_.recentColors().mid(0, 16)) {
    if (PixelColor::fromHex(hex)) colors.push_back(hex);
  }
  if (colors.isEmpty()) {
    grid->addWidget(makeLabel(inspectorText("Colors you pick appear here."), 12, Theme::textSecondary()), 0, 0);
    return;
  }
  for (qsizetype i = 0; i < colors.size(); ++i) {
    const QString hex = colors[i];
    const PixelColor color = *PixelColor::fromHex(hex);
    auto* swatch = new SwatchButton(QColor(color.red, color.green, color.blue), hex, 29);
    swatch->setSquared(true);
    swatch->setToolTip(hex);
    setIdentifier(swatch, QStringLiteral("inspector.recent.") + hex);
    swatch->setAccessibleName(hex);
    connect(swatch, &QAbstractButton::clicked, this, [this, hex] { copyRecentColor(hex); });
    grid->addWidget(swatch, int(i / 8), int(i % 8));
  }
}

void PixelInspectorWindow::copyFormat(int format) {
  settings_.setColorFormat(format);
  canvas_->copyColor(format);
  refreshColor();
  if (const auto color = canvas_->currentColor())
    Toast::show(inspectorText("Copied"), color->text(format), QStringLiteral("eyedropper"));
}

void PixelInspectorWindow::copyRecentColor(const QString& hex) {
  const QString text = PixelColor::fromHex(hex).value_or(PixelColor{}).text(settings_.colorFormat());
  copyInspectorText(text);
  Toast::show(inspectorText("Copied"), text, QStringLiteral("eyedropper"));
}

void PixelInspectorWindow::copyRecentColors() {
  const QStringList stored = settings_.recentColors();
  const int format = settings_.colorFormat();
  QStringList lines;
  for (const QString& hex : stored) {
    if (const auto color = PixelColor::fromHex(hex)) lines.push_back(color->text(format));
  }
  if (lines.isEmpty()) return;
  copyInspectorText(lines.join(QLatin1Char('\n')));
  Toast::show(inspectorText("Copied"), inspectorText("%1 colors").arg(stored.size()), QStringLiteral("eyedropper"));
}

QString PixelInspectorWindow::allSizesText() const {
  QStringList lines;
  for (const InspectorMeasurement& measurement : canvas_->measurements())
    lines.push_back(measurement.name + QStringLiteral(": ") + measurement.measurement.label());
  return lines.join(QLatin1Char('\n'));
}

void PixelInspectorWindow::copyAllSizes() {
  const QString text = allSizesText();
  if (text.isEmpty()) return;
  copyInspectorText(text);
  Toast::show(inspectorText("Copied"), inspectorText("%1 measurements").arg(canvas_->measurements().size()),
              QStringLiteral("ruler"));
}

void PixelInspectorWindow::reloadMeasurements() {
  for (QWidget* view : QList<QWidget*>(measurementList_->arrangedViews())) {
    measurementList_->removeArrangedView(view);
    view->deleteLater();
  }
  const auto& measurements = canvas_->measurements();
  if (measurements.empty()) {
    StackView* empty = hStack({makeLabel(inspectorText("Drag on the image to measure."), 12, Theme::textSecondary())}, 0,
                              StackView::Alignment::center);
    empty->setContentsMargins(12, 10, 12, 10);
    measurementList_->addArrangedView(empty);
    return;
  }
  for (std::size_t i = 0; i < measurements.size(); ++i) {
    if (i > 0) {
      CardView* line = inspectorLine();
      line->setFixedHeight(1);
      measurementList_->addArrangedView(line);
    }
    measurementList_->addArrangedView(measurementRow(measurements[i]));
  }
}

QWidget* PixelInspectorWindow::measurementRow(const InspectorMeasurement& measurement) {
  const QString id = measurement.id.toString(QUuid::WithoutBraces).toUpper();
  auto* chip = new CardView(ThemeColor::fixed(measurement.color), std::nullopt, 2);
  chip->setFixedSize(10, 10);
  auto* name = new ThemedLineEdit(measurement.name);
  name->setFrame(false);
  name->setFill(ThemeColor::fixed(Qt::transparent));
  name->setFont(Theme::font(12));
  setIdentifier(name, QStringLiteral("inspector.measurement.") + id);
  name->setAccessibleName(inspectorText("Measurement name"));
  name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(name, &QLineEdit::editingFinished, this, [this, name] { renameMeasurement(name->objectName(), name->text()); });
  Label* value = makeLabel(measurement.measurement.label(), 12, Theme::textPrimary(), 1, false, Theme::FontWeight::semibold);
  value->setFont(Theme::monoFont(12, Theme::FontWeight::semibold));
  value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* remove = new SymbolButton(QStringLiteral("xmark"), inspectorText("Remove Measurement"), SymbolButton::Style::plain, 20);
  remove->setPointSize(10);
  remove->setToolTip(inspectorText("Remove Measurement"));
  setIdentifier(remove, QStringLiteral("inspector.removeMeasurement.") + id);
  remove->setAccessibleName(inspectorText("Remove Measurement"));
  connect(remove, &QAbstractButton::clicked, this, [this, remove] { removeMeasurement(remove->objectName()); });
  StackView* row = hStack({chip, name, value, remove}, 8);
  row->setContentsMargins(12, 0, 6, 0);
  row->setFixedHeight(36);
  return row;
}

void PixelInspectorWindow::removeMeasurement(const QString& identifier) {
  const QUuid id(measurementIdentifierID(identifier));
  if (id.isNull()) return;
  canvas_->removeMeasurement(id);
}

void PixelInspectorWindow::renameMeasurement(const QString& identifier, const QString& text) {
  const QUuid id(measurementIdentifierID(identifier));
  const QString name = text.trimmed();
  if (id.isNull() || name.isEmpty()) return;
  canvas_->renameMeasurement(id, name);
}

void PixelInspectorWindow::setMode(InspectorMode mode) {
  canvas_->setMode(mode);
  modeSwitcher_->setMode(mode);
  updateHint();
  canvas_->setFocus();
  if (mode == InspectorMode::compare && !canvas_->hasOverlay()) {
    if (auto* choose = firstSubview<QWidget>(compareBox_, QStringLiteral("inspector.compare.choose"))) showOverlayMenu(choose);
  }
}

void PixelInspectorWindow::updateHint() {
  switch (canvas_->mode()) {
    case InspectorMode::measure:
      return hintLabel_->setText(inspectorText(
          "Drag to measure · Drag from a ruler to add a guide · Tab copies color · Ctrl+C copies size · Pinch to zoom"));
    case InspectorMode::color: return hintLabel_->setText(inspectorText("Click to pick a color · Tab copies color · Pinch to zoom"));
    case InspectorMode::compare:
      return hintLabel_->setText(inspectorText("Drag or use the arrow keys to align the overlay · Pinch to zoom"));
  }
}

}  // namespace pictavo
