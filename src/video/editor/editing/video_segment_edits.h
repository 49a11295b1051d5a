#pragma once

#include "video/editor/editing/video_edit_host.h"

#include <QPointF>
#include <QRectF>

#include <initializer_list>
#include <optional>
#include <vector>

namespace pictavo {

// Adding, changing and removing the edit's segments and key cards. Each operation ends in one commit, or while a
// gesture goes on in the live refresh only; an operation whose target is missing does nothing.
class VideoSegmentEdits {
 public:
  explicit VideoSegmentEdits(VideoEditHost& host) : host_(host) {}

  // Adding (an add over an existing segment of the kind selects that one instead).
  void addZoom(double t);
  void addCut(double t);
  void speedUpAtPlayhead();
  void addSpeed(double t);
  void addPointerHide(double t);
  void addMask(double t);
  void addMaskAtPlayhead();
  void toggleKeyCard(double t);

  // Reports of the timeline while a segment moves (final at mouse up).
  void zoomsChanged(const std::vector<VideoZoom>& zooms, bool isFinal);
  void cutsChanged(const std::vector<VideoCut>& cuts, bool isFinal);
  void speedsChanged(const std::vector<VideoSpeed>& speeds, bool isFinal);
  void pointerHidesChanged(const std::vector<VideoPointerHide>& hides, bool isFinal);
  void masksChanged(const std::vector<VideoMask>& masks, bool isFinal);

  // The given speed-up, else the selected one; the commit clamps the rate.
  void setSpeedRate(double rate, std::optional<QUuid> id);
  void setSelectedSpeedRate(double rate) { setSpeedRate(rate, std::nullopt); }

  // Deletes the selected zoom, speed-up, mask, pointer hide or cut, the first in that order that is selected.
  void deleteSelection();
  void deleteSelectedZoom();
  void deleteSelectedSpeed();
  void deleteSelectedMask();
  void deleteSelectedPointerHide();
  void deleteSelectedCut();
  void removeAllZooms();
  void removeAllSpeeds();
  void removeAllMasks();

  void setSelectedZoomScale(double scale, bool isFinal);
  void setSelectedZoomFocus(std::optional<QPointF> focus, bool isFinal);
  // None: the zoom follows the edit's motion.
  void setSelectedZoomMotion(std::optional<VideoZoomMotion> motion);
  void setDefaultZoomMotion(VideoZoomMotion motion);
  // Replaces the automatic zooms with fresh ones from the clicks, keeping every manual zoom.
  void makeZoomsFromClicks();
  void speedUpTyping();

  void setSelectedMaskKind(VideoMask::Kind kind);
  void setSelectedMaskAmount(double amount, bool live);
  void setSelectedMaskRect(QRectF rect, bool live);

  // Appends a made segment, normalises its list, commits and selects it by its id.
  void appendSpeed(const VideoSpeed& speed);
  void appendMask(const VideoMask& mask);

  // The zoom at `index` of `zooms` (sorted by start) re-timed for its own new motion, or for a new default motion.
  VideoZoom zoomSettingMotion(const std::vector<VideoZoom>& zooms, std::size_t index,
                              std::optional<VideoZoomMotion> motion) const;
  VideoZoom zoomForDefaultMotion(const std::vector<VideoZoom>& zooms, std::size_t index,
                                 VideoZoomMotion motion) const;

 private:
  // A gesture's report: the final one commits; a live one stores in memory, redraws the timeline, re-renders the
  // picture when asked and refreshes the panes named.
  void report(const VideoEdit& edit, bool isFinal, bool rerenders, std::initializer_list<VideoEditorRefresh> panes);
  void setZoomField(const std::function<void(VideoZoom&)>& change, bool isFinal);
  void setMaskField(const std::function<void(VideoMask&)>& change, bool commits);
  VideoZoom retimed(const std::vector<VideoZoom>& zooms, std::size_t index, std::optional<VideoZoomMotion> own,
                    VideoZoomMotion defaultMotion) const;

  VideoEditHost& host_;
};

}  // namespace pictavo
