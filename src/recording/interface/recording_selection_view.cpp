#include "recording/interface/recording_selection_view.h"

#include "capture/engine/recording/recording_geometry.h"
#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/layout/view_tree.h"
#include "platform/sound/alert_sound.h"
#include "recording/interface/recording_devices.h"
#include "recording/interface/recording_selection_frame.h"
#include "recording/interface/recording_start_badge.h"
#include "recording/session/recording_window_size.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

using Target = RecordingSetupBar::Target;

QString viewText(const char* text) { return L10n::localized(QString::fromUtf8(text)); }

QRectF integral(const QRectF& r) {
  const double left = std::floor(r.left());
  const double top = std::floor(r.top());
  return QRectF(QPointF(left, top), QPointF(std::ceil(r.right()), std::ceil(r.bottom())));
}

QRectF spanning(QPointF a, QPointF b) {
  return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Handle points in model coordinates (y up), in hit-test order.
std::array<QPointF, 8> modelHandlePoints(const QRectF& r) {
  const double midX = r.center().x();
  const double midY = r.center().y();
  const double minY = r.top();
  const double maxY = r.bottom();
  return {QPointF(r.left(), minY), QPointF(midX, minY), QPointF(r.right(), minY), QPointF(r.right(), midY),
          QPointF(r.right(), maxY), QPointF(midX, maxY), QPointF(r.left(), maxY), QPointF(r.left(), midY)};
}

}  // namespace

RecordingSelectionView::RecordingSelectionView(const QRectF& screenFrame, std::uint32_t displayID,
                                               std::vector<DetectedWindow> windows, const RecordingOptions& options,
                                               bool keystrokesAllowed, double backingScale, const QRectF& visibleFrame,
                                               QWidget* parent)
    : QWidget(parent), screenFrame_(screenFrame), displayID_(displayID), backingScale_(backingScale),
      visibleFrame_(visibleFrame.isEmpty() ? screenFrame : visibleFrame), windows_(std::move(windows)) {
  resize(screenFrame.size().toSize());
  const auto snapshot = RecordingDevices::snapshot();
  frameView_ = new RecordingSelectionFrame(this);
  frameView_->setGeometry(rect());
  startBadge_ = new RecordingStartBadge(this);
  startBadge_->hide();
  sizeChip_ = new RecordingSizeChip(this);
  sizeChip_->hide();
  noteChip_ = new RecordingSizeChip(this);
  noteChip_->hide();
  modeBar_ = new OverlayModeBar(this);
  setupBar_ = new RecordingSetupBar(options, keystrokesAllowed, snapshot ? snapshot->microphones : std::vector<RecordingDevices::Device>{},
                                    snapshot ? snapshot->cameras : std::vector<RecordingDevices::Device>{}, this);
  setIdentifier(this, QStringLiteral("rec.overlay"));
  setAccessibleRole(this, QAccessible::Grouping);
  setAccessibleName(viewText("Select the area to record"));
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  forceAppearance(this, Appearance{.dark = true});

  QPointer<RecordingSelectionView> self(this);
  connect(startBadge_->button(), &QAbstractButton::clicked, this, [this] { start(); });
  connect(startBadge_->sizeButton(), &QAbstractButton::clicked, this, [this] { showWindowSizes(); });
  modeBar_->setRecordingScreen(true);
  modeBar_->onSelectMode = [self](CaptureMode mode) {
    if (self && self->onSwitchMode) self->onSwitchMode(mode);
  };
  modeBar_->onRecord = [self] {
    if (self && self->onRecordSteps) self->onRecordSteps();
  };
  modeBar_->onRecordScreen = [self] {
    if (self) self->recordScreen();
  };
  modeBar_->onExit = [self] {
    if (self && self->onCancel) self->onCancel();
  };
  setupBar_->onStart = [self] {
    if (self) self->start();
  };
  setupBar_->onCancel = [self] {
    if (self && self->onCancel) self->onCancel();
  };
  setupBar_->onChooseTarget = [self](Target target) {
    if (self) self->choose(target);
  };
  // Newer device lists replace the snapshot the bar was made with, without holding the interface.
  RecordingDevices::refresh([self](const RecordingDevices::Snapshot& found) {
    if (self) self->setupBar_->setDevices(found.microphones, found.cameras);
  });
  selectionDidChange();
}

RecordingSetupBar::Target RecordingSelectionView::target() const { return setupBar_->target(); }

QRectF RecordingSelectionView::toView(const QRectF& r) const { return QRectF(r.x(), height() - r.bottom(), r.width(), r.height()); }

QPointF RecordingSelectionView::toModel(const QPointF& p) const { return QPointF(p.x(), height() - p.y()); }

QString RecordingSelectionView::pixelText(const QRectF& r) const {
  return Format::pixelSize(std::llround(r.width() * backingScale_), std::llround(r.height() * backingScale_));
}

void RecordingSelectionView::selectionDidChange() {
  setupBar_->setCanStart(selection_.has_value());
  if (selection_)
    setupBar_->setSelectionPixelSize(
        RecordingGeometry::videoSize(setupBar_->options().codec, selection_->width(), selection_->height(), backingScale_));
  else
    setupBar_->setSelectionPixelSize(std::nullopt);
  layoutBars();
  refreshChrome();
  setAccessibleValue(this, selection_ ? L10n::localized(QStringLiteral("Selected %@"), {pixelText(*selection_)})
                                      : QString());
  if (onSelectionChange) onSelectionChange();
}

std::optional<RecordingTarget> RecordingSelectionView::currentTarget() const {
  if (!selection_) return std::nullopt;
  RecordingTarget target;
  target.displayID = displayID_;
  target.rect = selection_->translated(screenFrame_.topLeft());
  if (selectedWindow_) {
    target.windowID = selectedWindow_->windowID;
    target.title = selectedWindow_->title.isEmpty() ? selectedWindow_->ownerName : selectedWindow_->title;
    if (!selectedWindow_->ownerName.isEmpty()) target.sourceApp = selectedWindow_->ownerName;
  } else {
    target.title = *selection_ == bounds() ? viewText("Full Screen") : viewText("Screen recording");
    // Named after the application the recording shows, as the command names it: the whole display after the
    // frontmost application, an area after the one whose window is under its middle, as a screenshot is.
    const bool whole = *selection_ == bounds();
    for (const DetectedWindow& w : windows_) {
      if (w.windowID == 0 || w.ownerName.isEmpty() || !(whole || w.frame.contains(selection_->center()))) continue;
      target.sourceApp = w.ownerName;
      break;
    }
  }
  return target;
}

std::optional<RecordingLastSource> RecordingSelectionView::lastSource() const {
  const auto target = currentTarget();
  if (!target) return std::nullopt;
  RecordingLastSource source;
  if (setupBar_->target() == Target::fullScreen) {
    source.kind = RecordingLastSource::Kind::fullScreen;
  } else if (setupBar_->target() == Target::window && target->windowID) {
    source.kind = RecordingLastSource::Kind::window;
    source.windowID = target->windowID;
  } else {
    source.kind = RecordingLastSource::Kind::area;
    source.rect = target->rect;
  }
  return source;
}

void RecordingSelectionView::restore(const std::optional<RecordingLastSource>& source) {
  if (!source) return;
  switch (source->kind) {
    case RecordingLastSource::Kind::fullScreen: selectFullScreen(); break;
    case RecordingLastSource::Kind::window:
      if (source->windowID) {
        for (const auto& w : windows_)
          if (w.windowID == *source->windowID) {
            select(w, w.frame);
            break;
          }
      }
      break;
    case RecordingLastSource::Kind::area:
      if (!source->rect) {
        choose(Target::area);
      } else {
        const QRectF local = source->rect->translated(-screenFrame_.topLeft());
        if (bounds().contains(local)) select(std::nullopt, local);
        else choose(Target::area);
      }
      break;
  }
  isRestored_ = selection_.has_value();
}

void RecordingSelectionView::leaveOutWindows() {
  setupBar_->setOffersWindows(false);
  if (setupBar_->target() == Target::window && !selection_) selectFullScreen();
}

void RecordingSelectionView::leaveOutModes(const std::vector<CaptureMode>& modes) { modeBar_->leaveOut(modes); }

void RecordingSelectionView::leaveOutSteps() { modeBar_->leaveOutSteps(); }

void RecordingSelectionView::choose(Target target) {
  if (target == Target::window && !setupBar_->offersWindows()) return;
  const std::optional<QRectF> previous = selection_;
  hovered_.reset();
  isRestored_ = false;
  selectedWindow_.reset();
  setupBar_->setTarget(target);
  switch (target) {
    case Target::fullScreen: selection_ = bounds(); break;
    case Target::window: selection_.reset(); break;
    case Target::area:
      if (!previous || *previous == bounds()) selection_.reset();
      break;
  }
  selectionDidChange();
}

void RecordingSelectionView::selectFullScreen() {
  hovered_.reset();
  isRestored_ = false;
  selectedWindow_.reset();
  setupBar_->setTarget(Target::fullScreen);
  selection_ = bounds();
  selectionDidChange();
}

void RecordingSelectionView::select(const std::optional<DetectedWindow>& window, const QRectF& rect) {
  const QRectF r = integral(rect).intersected(bounds());
  if (r.isEmpty() || r.width() < 16 || r.height() < 16) return;
  isRestored_ = false;
  selectedWindow_ = window;
  setupBar_->setTarget(window ? Target::window : Target::area);
  selection_ = r;
  selectionDidChange();
}

void RecordingSelectionView::start() {
  const auto target = currentTarget();
  if (!target) {
    platform::alertSound();
    return;
  }
  setupBar_->closeMenus(false);
  if (onStart) onStart(*target);
}

void RecordingSelectionView::recordScreen() {
  if (!selection_) {
    hovered_.reset();
    isRestored_ = false;
    selectedWindow_.reset();
    setupBar_->setTarget(Target::fullScreen);
    selection_ = bounds();
    selectionDidChange();
  }
  start();
}

std::optional<DetectedWindow> RecordingSelectionView::window(QPointF p) const {
  for (const auto& w : windows_)
    if (w.frame.contains(p)) return w;
  return std::nullopt;
}

std::optional<RecordingSelectionView::Handle> RecordingSelectionView::handle(QPointF p) const {
  if (!selection_ || setupBar_->target() == Target::fullScreen) return std::nullopt;
  const auto points = modelHandlePoints(*selection_);
  for (std::size_t i = 0; i < points.size(); ++i)
    if (std::abs(points[i].x() - p.x()) <= 7 && std::abs(points[i].y() - p.y()) <= 7) return Handle(i);
  return std::nullopt;
}

void RecordingSelectionView::pointerMoved(QPointF p) {
  const Target kind = setupBar_->target();
  const bool picking = (!selection_ && kind == Target::window) || isRestored_;
  if (!picking) return;
  std::optional<DetectedWindow> found;
  if (!selection_ ||
      (isRestored_ && (kind == Target::fullScreen || (!selection_->contains(p) && !handle(p)))))
    found = window(p);
  const bool same = (!found && !hovered_) || (found && hovered_ && found->windowID == hovered_->windowID);
  if (same) return;
  hovered_ = found;
  refreshChrome();
}

void RecordingSelectionView::mousePressEvent(QMouseEvent* event) {
  const QPointF p = toModel(event->position());
  if (QWidget* panel = setupBar_->activePanel()) {
    if (!panel->geometry().contains(event->position().toPoint())) setupBar_->closeMenus(false);
    return;
  }
  mouseDownPoint_ = p;
  isDragging_ = false;
  createdArea_ = false;
  drag_.reset();
  if (setupBar_->target() != Target::fullScreen && selection_) {
    if (const auto h = handle(p)) drag_ = ResizeDrag{*h, *selection_};
    else if (selection_->contains(p)) drag_ = MoveDrag{p, *selection_};
  }
  if (!drag_) drag_ = CreateDrag{p};
}

void RecordingSelectionView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF raw = toModel(event->position());
  if (!mouseDownPoint_ || !drag_) {
    pointerMoved(raw);
    return;
  }
  const QPointF u(std::clamp(raw.x(), 0.0, double(width())), std::clamp(raw.y(), 0.0, double(height())));
  if (!isDragging_) {
    if (std::hypot(u.x() - mouseDownPoint_->x(), u.y() - mouseDownPoint_->y()) <= 3) return;
    isDragging_ = true;
    hovered_.reset();
  }
  QRectF next;
  if (const auto* move = std::get_if<MoveDrag>(&*drag_)) {
    QRectF r = move->selection.translated(u - move->start);
    r.moveLeft(std::clamp(r.left(), 0.0, width() - r.width()));
    r.moveTop(std::clamp(r.top(), 0.0, height() - r.height()));
    next = r;
    isRestored_ = false;
    selectedWindow_.reset();
    setupBar_->setTarget(Target::area);
  } else if (const auto* resize = std::get_if<ResizeDrag>(&*drag_)) {
    isRestored_ = false;
    selectedWindow_.reset();
    setupBar_->setTarget(Target::area);
    double x0 = resize->selection.left(), x1 = resize->selection.right();
    double y0 = resize->selection.top(), y1 = resize->selection.bottom();  // y0 is the bottom edge (y up)
    switch (resize->handle) {
      case Handle::bottomLeft: x0 = u.x(), y0 = u.y(); break;
      case Handle::bottom: y0 = u.y(); break;
      case Handle::bottomRight: x1 = u.x(), y0 = u.y(); break;
      case Handle::right: x1 = u.x(); break;
      case Handle::topRight: x1 = u.x(), y1 = u.y(); break;
      case Handle::top: y1 = u.y(); break;
      case Handle::topLeft: x0 = u.x(), y1 = u.y(); break;
      case Handle::left: x0 = u.x(); break;
    }
    next = spanning(QPointF(x0, y0), QPointF(x1, y1));
  } else {
    const auto& create = std::get<CreateDrag>(*drag_);
    next = spanning(create.start, u);
    if (!createdArea_ && (next.width() < 16 || next.height() < 16)) return;
    createdArea_ = true;
    isRestored_ = false;
    selectedWindow_.reset();
    setupBar_->setTarget(Target::area);
  }
  selection_ = integral(next);
  selectionDidChange();
}

void RecordingSelectionView::mouseReleaseEvent(QMouseEvent* event) {
  if (!mouseDownPoint_ && !drag_) return;
  const QPointF p = toModel(event->position());
  const bool madeNoArea = drag_ && std::holds_alternative<CreateDrag>(*drag_) && !createdArea_;
  if (madeNoArea) {
    if (setupBar_->target() == Target::window || isRestored_) {
      const QPointF at = isDragging_ && mouseDownPoint_ ? *mouseDownPoint_ : p;
      if (const auto w = window(at)) {
        hovered_.reset();
        drag_.reset();
        mouseDownPoint_.reset();
        isDragging_ = false;
        select(w, w->frame);
      }
    }
  } else if (isDragging_ && selection_ && (selection_->width() < 16 || selection_->height() < 16)) {
    selection_.reset();
  }
  drag_.reset();
  mouseDownPoint_.reset();
  isDragging_ = false;
  createdArea_ = false;
  selectionDidChange();
}

void RecordingSelectionView::keyPressEvent(QKeyEvent* event) {
  const auto mods = event->modifiers();
  switch (event->key()) {
    case Qt::Key_F:
      if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) break;
      hovered_.reset();
      selectFullScreen();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!setupBar_->pressFocused()) start();
      return;
    case Qt::Key_Tab:
      setupBar_->moveFocus(mods & Qt::ShiftModifier);
      return;
    case Qt::Key_Backtab:
      setupBar_->moveFocus(true);
      return;
    case Qt::Key_Space:
      if (setupBar_->pressFocused()) return;
      break;
    case Qt::Key_Escape:
      if (setupBar_->activePanel()) setupBar_->closeMenus(true);
      else if (onCancel) onCancel();
      return;
    case Qt::Key_Left:
    case Qt::Key_Up:
      if (setupBar_->moveFocusWithinGroup(-1)) return;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      if (setupBar_->moveFocusWithinGroup(1)) return;
      break;
    default: break;
  }
  QWidget::keyPressEvent(event);
}

// Tab must reach the view rather than move Qt's own focus.
bool RecordingSelectionView::focusNextPrevChild(bool) { return false; }

void RecordingSelectionView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  frameView_->setGeometry(rect());
  layoutBars();
}

void RecordingSelectionView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (animatedIn_) return;
  animatedIn_ = true;
  setupBar_->animateIn();
}

void RecordingSelectionView::layoutBars() {
  modeBar_->setHidden(isDragging_);
  modeBar_->move(int(std::lround(width() / 2.0 - modeBar_->width() / 2.0)), 14);
  if (isDragging_) {
    setupBar_->closeMenus(false);
    setupBar_->hide();
  } else {
    setupBar_->show();
  }
  const int x = std::max(8, int(std::lround(width() / 2.0 - setupBar_->width() / 2.0)));
  setupBar_->move(x, height() - 24 - setupBar_->height());
  setupBar_->updateFocusRing();
}

void RecordingSelectionView::refreshChrome() {
  const Target kind = setupBar_->target();
  std::optional<RecordingSelectionFrame::Shape> shape;
  if (!selection_) {
    if (kind == Target::window && hovered_) shape = RecordingSelectionFrame::Shape{toView(hovered_->frame.intersected(bounds())), 12, false};
  } else {
    const bool handles = kind != Target::fullScreen && !(isDragging_ && drag_ && std::holds_alternative<CreateDrag>(*drag_));
    shape = RecordingSelectionFrame::Shape{toView(*selection_), selectedWindow_ ? 12.0 : 0.0, handles};
  }
  frameView_->setShape(shape, !drag_.has_value());
  frameView_->setHover(selection_ && isRestored_ && hovered_ ? std::optional<QRectF>(toView(hovered_->frame)) : std::nullopt);

  if (!selection_ || isDragging_) {
    startBadge_->hide();
  } else {
    QStringList parts;
    QString name;
    if (selectedWindow_) name = selectedWindow_->ownerName.isEmpty() ? selectedWindow_->title : selectedWindow_->ownerName;
    else if (*selection_ == bounds()) name = viewText("Display");
    if (!name.isEmpty()) parts << name;
    parts << pixelText(*selection_);
    bool offersSizes = false;
    if (selectedWindow_ && kind == Target::window) {
      for (const QSizeF& preset : RecordingWindowSize::presets())
        if (preset.width() <= visibleFrame_.width() && preset.height() <= visibleFrame_.height()) offersSizes = true;
    }
    startBadge_->configure(parts.join(QStringLiteral(" · ")), offersSizes);
    const QSize badge = startBadge_->size();
    const QSize pill = startBadge_->pillSize();
    const int m = RecordingStartBadge::margin;
    const QRectF& s = *selection_;
    double x = std::round(s.center().x() - badge.width() / 2.0);
    double y = 0;  // model y of the badge's bottom edge
    if (s.width() >= pill.width() + 24 && s.height() >= pill.height() + 24) {
      y = std::round(s.center().y() - badge.height() / 2.0);
    } else {
      y = s.top() - 10 - badge.height() + m;
      if (y + m < RecordingBarStyle::barHeight + 40) y = s.bottom() + 10 - m;
    }
    x = std::max(-m + 8.0, std::min(width() - badge.width() + m - 8.0, x));
    y = std::max(-m + 8.0, std::min(height() - badge.height() + m - 8.0, y));
    const QRect frame = toView(QRectF(x, y, badge.width(), badge.height())).toRect();
    const bool wasHidden = startBadge_->isHidden();
    const bool moved = startBadge_->geometry() != frame;
    startBadge_->setGeometry(frame);
    startBadge_->show();
    if (wasHidden || (!drag_ && moved)) startBadge_->pop();
  }

  if (isDragging_ && selection_) {
    sizeChip_->setText(pixelText(*selection_));
    const QRectF sel = toView(*selection_);
    QPointF at(sel.left(), sel.top() - 8 - sizeChip_->height());
    if (at.y() < 4) at = QPointF(sel.left() + 8, sel.top() + 8);
    sizeChip_->move(at.toPoint());
    sizeChip_->show();
    sizeChip_->raise();
  } else {
    sizeChip_->hide();
  }
}

void RecordingSelectionView::showWindowSizes() {
  const QRect anchor(startBadge_->sizeButton()->mapTo(this, QPoint(0, 0)), startBadge_->sizeButton()->size());
  setupBar_->showMenu(RecordingSetupBar::MenuKind::windowSize, anchor, [this] { return windowSizeMenu(); });
}

RecordingChoiceMenu* RecordingSelectionView::windowSizeMenu() {
  if (!selectedWindow_ || setupBar_->target() != Target::window) return nullptr;
  std::vector<RecordingChoiceMenu::Row> rows;
  QPointer<RecordingSelectionView> self(this);
  for (const QSizeF& preset : RecordingWindowSize::presets()) {
    if (preset.width() > visibleFrame_.width() || preset.height() > visibleFrame_.height()) continue;
    rows.push_back({Format::pixelSize(std::llround(preset.width()), std::llround(preset.height())),
                    RecordingWindowSize::isSize(selectedWindow_->frame, preset),
                    QStringLiteral("rec.menu.windowSize.%1x%2").arg(std::llround(preset.width())).arg(std::llround(preset.height())),
                    false, false, [self, preset] {
                      if (!self) return;
                      self->setupBar_->closeMenus(false);
                      self->resizeWindow(preset);
                    }});
  }
  if (rows.empty()) return nullptr;
  return new RecordingChoiceMenu(viewText("Resize Window"), std::move(rows), QStringLiteral("rec.menu.windowSize"), 170);
}

void RecordingSelectionView::resizeWindow(QSizeF size) {
  if (!selectedWindow_) return;
  using Failure = RecordingWindowSize::Failure;
  const auto& trusted = RecordingWindowSize::isTrusted();
  if (trusted && !trusted()) {
    if (onAllowResizing) onAllowResizing();
    return;
  }
  const auto& resize = RecordingWindowSize::resize();
  if (!resize) return windowResized(size, std::unexpected(Failure::notFound));
  // The window manager answers in its own time; the selection may be gone by then.
  QPointer<RecordingSelectionView> self(this);
  resize(selectedWindow_->windowID, size, visibleFrame_, [self, size](RecordingWindowSize::Result result) {
    if (self) self->windowResized(size, result);
  });
}

void RecordingSelectionView::windowResized(QSizeF size, const RecordingWindowSize::Result& result) {
  using Failure = RecordingWindowSize::Failure;
  if (!selectedWindow_) return;
  if (!result) {
    switch (result.error()) {
      case Failure::notAllowed:
        if (onAllowResizing) onAllowResizing();
        break;
      case Failure::notFound: showNote(viewText("The window couldn't be resized")); break;
      case Failure::fixedSize: showNote(viewText("This window can't be resized")); break;
      case Failure::tooLarge:
        showNote(L10n::localized(QStringLiteral("The window doesn't fit on this screen at %@"), {Format::pixelSize(size)}));
        break;
    }
    return;
  }
  const QRectF global = *result;
  const QRectF local = integral(global.translated(-screenFrame_.topLeft())).intersected(bounds());
  if (local.isEmpty()) return;
  DetectedWindow resized = *selectedWindow_;
  resized.frame = local;
  for (auto& w : windows_)
    if (w.windowID == resized.windowID) w = resized;
  select(resized, local);
  if (!RecordingWindowSize::isSize(global, size))
    showNote(L10n::localized(QStringLiteral("Resized to %@, the closest size this window takes"),
                             {Format::pixelSize(std::llround(global.width()), std::llround(global.height()))}));
}

void RecordingSelectionView::showNote(const QString& text) {
  noteWork_.cancel();
  noteChip_->setText(text);
  QRectF anchor = bounds();
  if (!startBadge_->isHidden()) {
    const int m = RecordingStartBadge::margin;
    anchor = QRectF(startBadge_->geometry().adjusted(m, m, -m, -m));
    anchor = QRectF(anchor.x(), height() - anchor.bottom() - 1, anchor.width(), anchor.height());
  } else if (selection_) {
    anchor = *selection_;
  }
  const double w = noteChip_->width();
  const double x = std::max(8.0, std::min(width() - w - 8, std::round(anchor.center().x() - w / 2)));
  const double y = std::max(8.0, anchor.top() - 8 - noteChip_->height());
  noteChip_->setGeometry(toView(QRectF(x, y, w, noteChip_->height())).toRect());
  noteChip_->show();
  noteChip_->raise();
  announce(this, text, AnnouncementPriority::high);
  QPointer<RecordingSizeChip> chip(noteChip_);
  noteWork_ = MainTimers::shared().schedule(std::chrono::seconds(3), [chip] {
    if (chip) chip->hide();
  });
}

}  // namespace pictavo
