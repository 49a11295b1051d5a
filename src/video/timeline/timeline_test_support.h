#pragma once

// For the timeline's tests: a view of a known size with every callback written down, and pointer events delivered
// straight to it as a hand would produce them.

#include "video/timeline/video_timeline_view.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

namespace pictavo::timelinetest {

// Every callback of the view, in the order the view made them, as short texts ("scrub 30", "zooms final").
struct Reports {
  std::vector<std::string> calls;
  std::vector<VideoZoom> zooms;
  std::vector<VideoCut> cuts;
  std::vector<VideoSpeed> speeds;
  std::vector<VideoMask> masks;
  std::vector<VideoPointerHide> hides;
  std::vector<double> trim;  // start, end of the last trim report
  std::vector<VideoTimelineView::TrimHandle> trimHandles;  // the handle of every trim report
  std::vector<bool> finals;  // the final flag of every list and trim report

  void clear() { *this = Reports(); }
  std::size_t count(const std::string& prefix) const {
    std::size_t n = 0;
    for (const std::string& call : calls) n += call.starts_with(prefix);
    return n;
  }
};

inline std::string number(double value) { return QString::number(value, 'g', 6).toStdString(); }

inline std::string idText(const std::optional<QUuid>& id) {
  return id ? id->toString(QUuid::WithoutBraces).left(8).toStdString() : std::string("none");
}

inline void record(VideoTimelineView& view, Reports& r) {
  view.onLanes = [&r] { r.calls.push_back("lanes"); };
  view.onView = [&r] { r.calls.push_back("view"); };
  view.onScrub = [&r](double t) { r.calls.push_back("scrub " + number(t)); };
  view.onTrim = [&r](double s, double e, bool final, VideoTimelineView::TrimHandle moved) {
    r.calls.push_back("trim " + number(s) + " " + number(e) + (final ? " final" : ""));
    r.trim = {s, e};
    r.trimHandles.push_back(moved);
    r.finals.push_back(final);
  };
  const auto list = [&r](const char* name, auto& store) {
    return [&r, name, &store](const auto& items, bool final) {
      r.calls.push_back(std::string(name) + (final ? " final" : ""));
      store = items;
      r.finals.push_back(final);
    };
  };
  view.onZooms = list("zooms", r.zooms);
  view.onCuts = list("cuts", r.cuts);
  view.onSpeeds = list("speeds", r.speeds);
  view.onMasks = list("masks", r.masks);
  view.onPointerHides = list("hides", r.hides);
  const auto select = [&r](const char* name) {
    return [&r, name](std::optional<QUuid> id) { r.calls.push_back(std::string(name) + " " + idText(id)); };
  };
  view.onSelectZoom = select("selectZoom");
  view.onSelectCut = select("selectCut");
  view.onSelectSpeed = select("selectSpeed");
  view.onSelectMask = select("selectMask");
  view.onSelectPointerHide = select("selectHide");
  const auto add = [&r](const char* name) {
    return [&r, name](double t) { r.calls.push_back(std::string(name) + " " + number(t)); };
  };
  view.onAddZoom = add("addZoom");
  view.onAddCut = add("addCut");
  view.onAddSpeed = add("addSpeed");
  view.onAddMask = add("addMask");
  view.onAddPointerHide = add("addHide");
  view.onToggleKey = add("toggleKey");
  view.onSpeedRate = [&r](const QUuid& id, double rate) { r.calls.push_back("rate " + idText(id) + " " + number(rate)); };
  view.onCaptionTimes = [&r](int i, double s, double e, bool final) {
    r.calls.push_back("captionTimes " + std::to_string(i) + " " + number(s) + " " + number(e) + (final ? " final" : ""));
  };
  view.onChooseCaption = [&r](int i) { r.calls.push_back("chooseCaption " + std::to_string(i)); };
  view.onEditCaption = [&r](int i) { r.calls.push_back("editCaption " + std::to_string(i)); };
  view.onRemoveCaption = [&r](int i) { r.calls.push_back("removeCaption " + std::to_string(i)); };
  view.onDelete = [&r] { r.calls.push_back("delete"); };
}

// A view `width` points wide showing a recording of `duration` seconds whole: with width 1024 and duration 100,
// x(t) = 12 + 10 t.
inline std::unique_ptr<VideoTimelineView> makeView(double width = 1024, double duration = 100) {
  auto view = std::make_unique<VideoTimelineView>();
  view->resize(int(width), int(view->preferredHeight()));
  view->setDuration(duration);
  view->setStart(0);
  view->setEnd(duration);
  return view;
}

// x of a time in the view makeView() gives by default: 12 + 10 t.
inline double at(double t) { return 12 + 10 * t; }

inline void mouse(QWidget& view, QEvent::Type type, QPointF p, Qt::MouseButtons held,
                  Qt::KeyboardModifiers modifiers = {}) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, p, view.mapToGlobal(p), button, held, modifiers);
  QCoreApplication::sendEvent(&view, &event);
}

inline void press(QWidget& view, QPointF p, Qt::KeyboardModifiers modifiers = {}) {
  mouse(view, QEvent::MouseButtonPress, p, Qt::LeftButton, modifiers);
}
inline void dragTo(QWidget& view, QPointF p, Qt::KeyboardModifiers modifiers = {}) {
  mouse(view, QEvent::MouseMove, p, Qt::LeftButton, modifiers);
}
inline void release(QWidget& view, QPointF p, Qt::KeyboardModifiers modifiers = {}) {
  mouse(view, QEvent::MouseButtonRelease, p, Qt::NoButton, modifiers);
}
inline void hover(QWidget& view, QPointF p) { mouse(view, QEvent::MouseMove, p, Qt::NoButton); }
inline void doubleClick(QWidget& view, QPointF p) {
  press(view, p);
  release(view, p);
  mouse(view, QEvent::MouseButtonDblClick, p, Qt::LeftButton);
  release(view, p);
}

// A whole drag from `from` to `to` in `steps` moves.
inline void drag(QWidget& view, QPointF from, QPointF to, int steps = 4, Qt::KeyboardModifiers modifiers = {}) {
  press(view, from, modifiers);
  for (int i = 1; i <= steps; ++i) dragTo(view, from + (to - from) * (double(i) / steps), modifiers);
  release(view, to, modifiers);
}

template <class Segment>
Segment segment(double start, double end) {
  Segment s;
  s.start = start;
  s.end = end;
  return s;
}

}  // namespace pictavo::timelinetest
