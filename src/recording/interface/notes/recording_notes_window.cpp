#include "recording/interface/notes/recording_notes_window.h"

#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/l10n/l10n.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/surfaces/themed_scroll_bars.h"
#include "foundation/widgets/symbols/symbol_image.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/sound/alert_sound.h"
#include "recording/interface/recording_screen_points.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace pictavo {
namespace {

constexpr int notesResizeGrip = 12;
constexpr double notesCornerRadius = 10;

QString notesText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

QLabel* notesLabel(QWidget* parent, const QString& text, const QColor& color, double size, double weight) {
  auto* label = new QLabel(text, parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setFont(Theme::font(size, weight));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

std::vector<QRectF> notesScreenFrames() {
  std::vector<QRectF> frames;
  for (const QScreen* screen : QGuiApplication::screens())
    frames.push_back(RecordingScreenPoints::toModel(screen->availableGeometry()));
  return frames;
}

double notesClockSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

QRectF RecordingNotesWindow::initialFrame(const std::optional<QRectF>& stored, const QRectF& visible,
                                          const std::vector<QRectF>& screens) {
  if (stored)
    for (const QRectF& screen : screens) {
      const QRectF shown = stored->intersected(screen);
      if (shown.width() >= 120 && shown.height() >= 60) return *stored;
    }
  const QRectF v = visible.isEmpty() ? QRectF(0, 0, 1440, 900) : visible;
  const double width = std::min(v.width() - 32, defaultWidth);
  const double height = std::min(v.height() - 32, defaultHeight);
  return QRectF(std::round(v.center().x() - width / 2), std::round(v.y() + v.height() - 16 - height), width, height);
}

RecordingNotesWindow::RecordingNotesWindow(AppSettings& settings, std::optional<QRectF> screen)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint |
                           Qt::NoDropShadowWindowHint),
      now(&notesClockSeconds),
      settings_(settings),
      notes_(RecordingNotes::stored(settings)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName(QStringLiteral("rec.notes"));
  setWindowTitle(notesText("Speaker Notes"));
  setMinimumSize(int(RecordingNotes::minimumWidth), int(RecordingNotes::minimumHeight));
  setMouseTracking(true);

  textView_ = new QTextEdit(this);
  useThemedScrollBars(textView_);
  textView_->setObjectName(QStringLiteral("rec.notes.text"));
  textView_->setAccessibleName(notesText("Speaker Notes"));
  textView_->setAcceptRichText(false);
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  textView_->viewport()->setAutoFillBackground(false);
  textView_->setAutoFillBackground(false);
  textView_->document()->setDocumentMargin(6);
  QPalette palette = textView_->palette();
  palette.setColor(QPalette::Text, RecordingBarStyle::text());
  palette.setColor(QPalette::Base, Qt::transparent);
  textView_->setPalette(palette);
  // A thin dark scroller over the text, like the rest of the heads-up surfaces.
  textView_->setStyleSheet(QStringLiteral(
      "QTextEdit { background: transparent; }"
      "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  textView_->installEventFilter(this);
  textView_->viewport()->installEventFilter(this);

  placeholder_ = notesLabel(this, notesText("Write what you'll say. It scrolls by itself while you record."),
                            RecordingBarStyle::tertiaryText(), 15, Theme::FontWeight::regular);
  placeholder_->setWordWrap(true);
  placeholder_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  hint_ = notesLabel(this, notesText("Not in the video"), RecordingBarStyle::tertiaryText(), 11,
                     Theme::FontWeight::regular);
  hint_->setObjectName(QStringLiteral("rec.notes.hint"));
  hintIcon_ = notesLabel(this, QString(), RecordingBarStyle::tertiaryText(), 11, Theme::FontWeight::regular);
  if (const auto eye = symbolImage(QStringLiteral("eye.slash"), 11, Theme::FontWeight::medium))
    hintIcon_->setPixmap(QPixmap::fromImage(eye->rendered(RecordingBarStyle::tertiaryText(), devicePixelRatioF())));
  hintIcon_->setAlignment(Qt::AlignCenter);
  speedLabel_ = notesLabel(this, QString(), RecordingBarStyle::secondaryText(), 12, Theme::FontWeight::semibold);
  speedLabel_->setObjectName(QStringLiteral("rec.notes.speed"));
  speedLabel_->setAlignment(Qt::AlignCenter);

  auto button = [this](const char* symbol, const char* label, const char* identifier, std::function<void()> action) {
    auto* made = new OverlayHUDButton(OverlayHUDButton::Kind::icon, QString::fromLatin1(symbol), QString(),
                                      notesText(label), QString::fromLatin1(identifier), this);
    made->setToolTip(notesText(label));
    made->setAnimatesStates(true);
    made->setFocusPolicy(Qt::NoFocus);
    connect(made, &QAbstractButton::clicked, this, std::move(action));
    return made;
  };
  smaller_ = button("textformat.size.smaller", "Smaller Text", "rec.notes.smaller", [this] { makeSmaller(); });
  larger_ = button("textformat.size.larger", "Larger Text", "rec.notes.larger", [this] { makeLarger(); });
  slower_ = button("tortoise", "Scroll Slower", "rec.notes.slower", [this] { scrollSlower(); });
  faster_ = button("hare", "Scroll Faster", "rec.notes.faster", [this] { scrollFaster(); });
  toTop_ = button("arrow.up.to.line", "Back to the Top", "rec.notes.top", [this] { scrollToTop(); });
  close_ = button("xmark", "Close", "rec.notes.close", [this] { close(); });

  timer_ = new QTimer(this);
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(1000 / 60);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  saveWork_ = new QTimer(this);
  saveWork_->setSingleShot(true);
  saveWork_->setInterval(500);
  connect(saveWork_, &QTimer::timeout, this, [this] { save(); });

  const QRectF visible = screen.value_or(RecordingScreenPoints::primaryFrame());
  setGeometry(RecordingScreenPoints::toLogical(initialFrame(notes_.frame, visible, notesScreenFrames())));

  applyFont();
  textView_->setPlainText(notes_.text);
  applyFont();
  placeholder_->setVisible(notes_.text.isEmpty());
  updateControls();
  connect(textView_, &QTextEdit::textChanged, this, [this] { textChanged(); });
  layoutContent();
}

RecordingNotesWindow::~RecordingNotesWindow() = default;

void RecordingNotesWindow::layoutContent() {
  const int w = width();
  const int h = height();
  textView_->setGeometry(16, int(titleHeight), w - 32, h - 64);
  placeholder_->setGeometry(16 + 6, 34 + 6, w - 44, 60);
  hintIcon_->setGeometry(16, h - 25, 16, 14);
  toTop_->setGeometry(w - 38, h - 31, 28, 26);
  faster_->setGeometry(toTop_->x() - 36, h - 31, 28, 26);
  speedLabel_->setGeometry(faster_->x() - 22, h - 26, 22, 16);
  slower_->setGeometry(speedLabel_->x() - 28, h - 31, 28, 26);
  larger_->setGeometry(slower_->x() - 36, h - 31, 28, 26);
  smaller_->setGeometry(larger_->x() - 28, h - 31, 28, 26);
  hint_->setGeometry(36, h - 26, std::max(0, smaller_->x() - 44), 15);
  close_->setGeometry(w - 34, 2, 28, 24);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), notesCornerRadius, notesCornerRadius);
  // No compositing manager means no translucency: the rounded corners are cut out instead.
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void RecordingNotesWindow::applyFont() {
  const QFont font = Theme::font(notes_.fontSize, Theme::FontWeight::medium);
  textView_->setFont(font);
  textView_->document()->setDefaultFont(font);
  QTextCursor all(textView_->document());
  all.select(QTextCursor::Document);
  QTextCharFormat characters;
  characters.setFont(font);
  characters.setForeground(RecordingBarStyle::text());
  all.mergeCharFormat(characters);
  QTextBlockFormat lines;
  lines.setLineHeight(110, QTextBlockFormat::ProportionalHeight);
  all.mergeBlockFormat(lines);
  textView_->setCurrentCharFormat(characters);
  placeholder_->setFont(Theme::font(std::min(notes_.fontSize, 17.0), Theme::FontWeight::regular));
}

void RecordingNotesWindow::updateControls() {
  speedLabel_->setText(QString::number(notes_.speed));
  speedLabel_->setAccessibleName(notesText("Scroll speed %1").arg(notes_.speed));
  smaller_->setEnabled(notes_.fontSize > RecordingNotes::minimumFontSize);
  larger_->setEnabled(notes_.fontSize < RecordingNotes::maximumFontSize);
  slower_->setEnabled(notes_.speed > RecordingNotes::minimumSpeed);
  faster_->setEnabled(notes_.speed < RecordingNotes::maximumSpeed);
}

void RecordingNotesWindow::change(const std::function<void(RecordingNotes&)>& edit) {
  RecordingNotes changed = notes_;
  edit(changed);
  changed = changed.normalized();
  if (changed == notes_) {
    platform::alertSound();
    return;
  }
  const bool resized = changed.fontSize != notes_.fontSize;
  notes_ = changed;
  if (resized) applyFont();
  updateControls();
  save();
}

void RecordingNotesWindow::makeSmaller() { change([](RecordingNotes& n) { n.fontSize -= 2; }); }
void RecordingNotesWindow::makeLarger() { change([](RecordingNotes& n) { n.fontSize += 2; }); }
void RecordingNotesWindow::scrollSlower() { change([](RecordingNotes& n) { n.speed -= 1; }); }
void RecordingNotesWindow::scrollFaster() { change([](RecordingNotes& n) { n.speed += 1; }); }

void RecordingNotesWindow::textChanged() {
  notes_.text = textView_->toPlainText();
  placeholder_->setVisible(notes_.text.isEmpty());
  saveWork_->start();
}

void RecordingNotesWindow::save() {
  saveWork_->stop();
  RecordingNotes saved = notes_;
  saved.isShown = RecordingNotes::stored(settings_).isShown;  // the owner's to change, never the panel's
  saved.frame = RecordingScreenPoints::toModel(geometry());
  RecordingNotes::store(settings_, saved);
}

void RecordingNotesWindow::setScrolling(bool scrolling) {
  if (scrolling == scrolling_) return;
  scrolling_ = scrolling;
  restartTimer();
}

void RecordingNotesWindow::restartTimer() {
  timer_->stop();
  lastTick_.reset();
  offset_ = textView_->verticalScrollBar()->value();
  if (scrolling_) timer_->start();
}

void RecordingNotesWindow::scrollToTop() {
  offset_ = 0;
  textView_->verticalScrollBar()->setValue(0);
}

void RecordingNotesWindow::tick() {
  const double t = now();
  if (lastTick_) advance(std::clamp(t - *lastTick_, 0.0, 0.1));
  lastTick_ = t;
}

void RecordingNotesWindow::advance(double seconds) {
  if (isKey() && textView_->hasFocus()) return;  // the text stands still while the user edits it
  QScrollBar* bar = textView_->verticalScrollBar();
  if (std::abs(bar->value() - offset_) > 1) offset_ = bar->value();  // scrolled by hand
  const double limit = std::max(0, bar->maximum());
  offset_ = std::min(offset_ + seconds * notes_.speed * notes_.fontSize * 1.3 / 10, limit);
  bar->setValue(int(std::lround(offset_)));
}

void RecordingNotesWindow::stopScrolling() {
  setScrolling(false);
  save();
  onClose = nullptr;
  onDoneTyping = nullptr;
  hide();
  deleteLater();
}

bool RecordingNotesWindow::isKey() const { return isActiveWindow(); }

void RecordingNotesWindow::orderFront(int level) {
  level_ = level;
  show();
  raise();
}

bool RecordingNotesWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == textView_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    textView_->clearFocus();
    if (onDoneTyping) onDoneTyping();
    return true;
  }
  // The window manager does not hand the keyboard to an unmanaged window: take it when the text is clicked.
  if (watched == textView_->viewport() && event->type() == QEvent::MouseButtonPress) {
    activateWindow();
    textView_->setFocus(Qt::MouseFocusReason);
  }
  return QWidget::eventFilter(watched, event);
}

void RecordingNotesWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = RecordingBarStyle::raisedBackground();
  fill.setAlpha(255);
  painter.fillRect(rect(), fill);
  painter.setPen(QPen(RecordingBarStyle::border(), 1));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), notesCornerRadius, notesCornerRadius);
  painter.setPen(RecordingBarStyle::secondaryText());
  painter.setFont(Theme::font(12, Theme::FontWeight::semibold));
  painter.drawText(QRectF(0, 0, width(), titleHeight), Qt::AlignCenter, windowTitle());
}

void RecordingNotesWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutContent();
}

void RecordingNotesWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  drag_ = at.x() >= width() - notesResizeGrip && at.y() >= height() - notesResizeGrip ? Drag::resize : Drag::move;
  dragStart_ = event->globalPosition().toPoint();
  frameAtDragStart_ = geometry();
}

void RecordingNotesWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (drag_ == Drag::none) {
    const bool grip = at.x() >= width() - notesResizeGrip && at.y() >= height() - notesResizeGrip;
    setCursor(grip ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    return;
  }
  const QPoint by = event->globalPosition().toPoint() - dragStart_;
  if (drag_ == Drag::move) move(frameAtDragStart_.topLeft() + by);
  else resize(std::max(minimumWidth(), frameAtDragStart_.width() + by.x()),
              std::max(minimumHeight(), frameAtDragStart_.height() + by.y()));
}

void RecordingNotesWindow::mouseReleaseEvent(QMouseEvent*) {
  if (drag_ == Drag::none) return;
  drag_ = Drag::none;
  save();
}

void RecordingNotesWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  MainQueue::async([panel = QPointer<RecordingNotesWindow>(this)] {
    if (panel && panel->onClose) panel->onClose();
  });
}

}  // namespace pictavo
