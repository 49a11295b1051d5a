#pragma once

#include "captions/caption_line.h"
#include "media/scene/video_edit_ranges.h"
#include "media/scene/video_key_card.h"
#include "media/scene/video_mask.h"
#include "video/timeline/timeline_accessibility_host.h"
#include "video/timeline/video_timeline_drag.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QPainter;

namespace pictavo {

namespace MainUI {
class ActionMenu;
}

// The video editor's timeline: a time ruler, a filmstrip with the cuts over it, the zoom and speed-up lanes and six
// lanes that can be hidden, laid out along one time axis. It edits nothing: the editor writes the edit into its
// fields, and every change the user makes leaves through a callback. Times are seconds of the source recording.
class VideoTimelineView : public QWidget, public TimelineAccessibilityHost {
  Q_OBJECT

 public:
  using Drag = TimelineDrag;

  // The lanes that can be hidden, in their top-to-bottom order.
  enum class OptionalLane { masks, pointer, keys, captions, microphone, system };
  // The trim handle a trim report moved.
  enum class TrimHandle { start, end };
  static constexpr std::array<OptionalLane, 6> optionalLanes{OptionalLane::masks, OptionalLane::pointer,
                                                             OptionalLane::keys, OptionalLane::captions,
                                                             OptionalLane::microphone, OptionalLane::system};

  // A horizontal band: only a y and a height; bandRect() spreads it across the content area.
  struct Band {
    double y = 0;
    double height = 0;
    bool operator==(const Band&) const = default;
  };
  // The lane's height and the y it has when no lane is hidden.
  static Band band(OptionalLane lane);

  // The row of each mask in the masks lane and the number of rows (1 to 3).
  struct MaskRows {
    QHash<QUuid, std::int64_t> rows;
    std::int64_t count = 1;
    bool operator==(const MaskRows&) const = default;
  };

  struct DetailRequest {
    double step = 0;
    std::vector<int> slots;  // nearest the window's middle first
  };

  static constexpr double sideInset = 12;
  static constexpr Band rulerBand{0, 18};
  static constexpr Band filmstripBand{26, 50};
  static constexpr Band zoomBand{82, 28};
  static constexpr Band speedBand{116, 28};
  static constexpr int detailFrameLimit = 160;

  explicit VideoTimelineView(QWidget* parent = nullptr);
  ~VideoTimelineView() override;

  // The edit, as the editor last wrote it. Setters redraw (and rebuild the accessibility elements) only when the
  // value changed, except where noted.
  double duration() const { return duration_; }
  void setDuration(double duration);  // always shows the whole recording
  double visibleStart() const { return visibleStart_; }
  void setVisibleStart(double start) { visibleStart_ = start; }
  double visibleLength() const { return visibleLength_; }
  void setVisibleLength(double length) { visibleLength_ = length; }
  double start() const { return start_; }
  void setStart(double start);
  double end() const { return end_; }
  void setEnd(double end);
  double playhead() const { return playhead_; }
  void setPlayhead(double playhead);
  double frameStep() const override { return frameStep_; }
  void setFrameStep(double step) { frameStep_ = step; }
  const std::vector<QImage>& frames() const { return frames_; }
  void setFrames(std::vector<QImage> frames);
  double detailStep() const { return detailStep_; }
  const std::map<int, QImage>& detailFrames() const { return detailFrames_; }
  const std::optional<std::vector<float>>& microphone() const { return microphone_; }
  void setMicrophone(std::optional<std::vector<float>> levels);
  const std::optional<std::vector<float>>& systemAudio() const { return systemAudio_; }
  void setSystemAudio(std::optional<std::vector<float>> levels);
  bool hasMicrophone() const { return hasMicrophone_; }
  void setHasMicrophone(bool has);
  bool hasSystemAudio() const { return hasSystemAudio_; }
  void setHasSystemAudio(bool has);
  bool mutesMicrophone() const { return mutesMicrophone_; }
  void setMutesMicrophone(bool mutes);
  bool mutesSystemAudio() const { return mutesSystemAudio_; }
  void setMutesSystemAudio(bool mutes);
  const std::vector<VideoZoom>& zooms() const { return zooms_; }
  void setZooms(const std::vector<VideoZoom>& zooms);
  std::optional<QUuid> selectedZoom() const { return selectedZoom_; }
  void setSelectedZoom(std::optional<QUuid> id);
  const std::vector<VideoCut>& cuts() const { return cuts_; }
  void setCuts(const std::vector<VideoCut>& cuts);
  std::optional<QUuid> selectedCut() const { return selectedCut_; }
  void setSelectedCut(std::optional<QUuid> id);
  const std::vector<VideoSpeed>& speeds() const { return speeds_; }
  void setSpeeds(const std::vector<VideoSpeed>& speeds);
  std::optional<QUuid> selectedSpeed() const { return selectedSpeed_; }
  void setSelectedSpeed(std::optional<QUuid> id);
  const std::vector<VideoMask>& masks() const { return masks_; }
  void setMasks(const std::vector<VideoMask>& masks);  // recomputes maskRows()
  std::optional<QUuid> selectedMask() const { return selectedMask_; }
  void setSelectedMask(std::optional<QUuid> id);
  const MaskRows& maskRows() const { return maskRows_; }
  const std::vector<VideoPointerHide>& pointerHides() const { return pointerHides_; }
  void setPointerHides(const std::vector<VideoPointerHide>& hides);
  std::optional<QUuid> selectedPointerHide() const { return selectedPointerHide_; }
  void setSelectedPointerHide(std::optional<QUuid> id);
  bool canHidePointer() const { return canHidePointer_; }
  void setCanHidePointer(bool can);
  const QString& pointerNote() const { return pointerNote_; }
  void setPointerNote(const QString& note);
  const std::vector<VideoKeyCard>& keyCards() const { return keyCards_; }
  void setKeyCards(const std::vector<VideoKeyCard>& cards);
  const std::vector<double>& hiddenKeys() const { return hiddenKeys_; }
  void setHiddenKeys(const std::vector<double>& starts);
  const QString& keysNote() const { return keysNote_; }
  void setKeysNote(const QString& note);
  const std::vector<CaptionLine>& captionLines() const { return *captionLines_; }
  void setCaptionLines(const std::vector<CaptionLine>& lines);
  // Kept as given, without a copy; none is no lines.
  void setCaptionLines(SharedCaptionLines lines);
  const std::vector<double>& markers() const { return markers_; }
  void setMarkers(const std::vector<double>& markers);
  const std::set<OptionalLane>& hiddenLanes() const { return hiddenLanes_; }
  void setHiddenLanes(const std::set<OptionalLane>& lanes);

  // What the user does. Each is called only when set.
  std::function<void()> onLanes;
  std::function<void()> onView;
  std::function<void(double)> onScrub;
  std::function<void(double start, double end, bool final, TrimHandle moved)> onTrim;
  std::function<void(const std::vector<VideoZoom>&, bool final)> onZooms;
  std::function<void(std::optional<QUuid>)> onSelectZoom;
  std::function<void(double)> onAddZoom;
  std::function<void(const std::vector<VideoCut>&, bool final)> onCuts;
  std::function<void(std::optional<QUuid>)> onSelectCut;
  std::function<void(double)> onAddCut;
  std::function<void(const std::vector<VideoSpeed>&, bool final)> onSpeeds;
  std::function<void(std::optional<QUuid>)> onSelectSpeed;
  std::function<void(double)> onAddSpeed;
  std::function<void(const QUuid&, double rate)> onSpeedRate;
  std::function<void(const std::vector<VideoMask>&, bool final)> onMasks;
  std::function<void(std::optional<QUuid>)> onSelectMask;
  std::function<void(double)> onAddMask;
  std::function<void(const std::vector<VideoPointerHide>&, bool final)> onPointerHides;
  std::function<void(std::optional<QUuid>)> onSelectPointerHide;
  std::function<void(double)> onAddPointerHide;
  std::function<void(double cardStart)> onToggleKey;
  std::function<void(int index, double start, double end, bool final)> onCaptionTimes;
  std::function<void(int index)> onChooseCaption;
  std::function<void(int index)> onEditCaption;
  std::function<void(int index)> onRemoveCaption;
  std::function<void()> onDelete;
  std::function<bool(QKeyEvent*)> onKey;

  // Geometry, read from the fields and the bounds on every call.
  double preferredHeight() const;
  Band laneFrame(OptionalLane lane) const;  // height 0 while hidden
  QRectF bandRect(double y, double height) const;
  QRectF bandRect(Band band) const { return bandRect(band.y, band.height); }
  QRectF laneRect(OptionalLane lane) const { return bandRect(laneFrame(lane)); }
  QRectF lanesArea() const;
  double contentWidth() const;
  double shownLength() const;
  double xForTime(double time) const;
  double timeForX(double x) const;
  double zoomLevel() const;
  double maximumZoom() const;
  std::optional<Drag> trimHandle(QPointF point) const;
  // Whether `point` lies on the trim handle of `kind` as it is drawn: 12 points wide just outside the kept range,
  // across the lanes.
  bool isOnDrawnTrimHandle(QPointF point, TimelineDrag::Kind kind) const;
  bool isLaneShown(OptionalLane lane) const { return !hiddenLanes_.contains(lane); }

  // The visible window.
  void setZoom(double level, double anchor);
  void scroll(double by);
  void scrollToShow(double time, bool following);
  std::optional<DetailRequest> detailRequest() const;
  void setDetailFrame(const QImage& image, int slot, double step);
  void clearDetailFrames();

  // Placement of new segments.
  static MaskRows maskRows(const std::vector<VideoMask>& masks);
  // Where a lane's placeholder goes: inside the kept span between the trim handles, cut short with "…" when the
  // span is narrower; the text and the rectangle it fills.
  static std::pair<QString, QRectF> placedNote(const QString& note, const QFontMetricsF& metrics, const QRectF& lane,
                                               double keptLeft, double keptRight);
  std::optional<double> freeStart(double time, const std::vector<std::pair<double, double>>& ranges, double length,
                                  double minimumLength) const;
  std::optional<double> newZoomStart(double time) const;
  std::optional<double> newSpeedStart(double time) const;
  std::optional<double> newPointerHideStart(double time) const;
  double newMaskStart(double time) const;

  // What a press at a point would grab.
  std::optional<Drag> zoomDrag(QPointF point) const;
  std::optional<Drag> speedDrag(QPointF point) const;
  std::optional<Drag> maskDrag(QPointF point) const;
  std::optional<Drag> pointerHideDrag(QPointF point) const;
  std::optional<Drag> cutDrag(QPointF point) const;
  std::optional<Drag> captionDrag(QPointF point) const;
  std::optional<VideoKeyCard> keyCard(QPointF point) const;
  QRectF maskFrame(const VideoMask& mask) const;
  // Where the resize cursor shows: both trim handles and the edges of segments wider than 18 points.
  std::vector<QRectF> cursorRects() const;

  // Gesture state.
  const std::optional<Drag>& drag() const { return drag_; }
  std::optional<double> snapGuide() const { return snapGuide_; }
  const std::optional<VideoCut>& pendingCut() const { return pendingCut_; }
  std::optional<double> hoverTime() const { return hoverTime_; }
  std::optional<double> hoverSpeedTime() const { return hoverSpeedTime_; }
  std::optional<double> hoverHideTime() const { return hoverHideTime_; }
  std::optional<double> hoverMaskTime() const { return hoverMaskTime_; }
  bool snaps() const { return snaps_; }

  // Snapping: the candidate within 6 points of `time` at the current scale, nearest first, earlier on a tie.
  std::optional<double> snapped(double time, const std::vector<double>& candidates) const;
  std::vector<double> snapTargets(bool includingTrim, std::optional<QUuid> zoom = {}, std::optional<QUuid> speed = {},
                                  std::optional<QUuid> mask = {}, std::optional<QUuid> pointerHide = {},
                                  std::optional<QUuid> cut = {}, std::optional<std::int64_t> caption = {}) const;

  // The secondary-click menu for a point; none on the ruler or without a recording. Building it selects what lies
  // under the point.
  MainUI::ActionMenu* menuAt(QPointF point);

  // Accessibility: the trim handles and one element per segment and card, kept in step with the fields.
  void refreshAccessibilityElements();
  std::vector<TimelineElement*> accessibilityChildren();
  // The same children one at a time, as screen readers ask for them: a caption line's element is made when it is
  // first asked for, and its texts and frame are worked out then.
  int accessibilityChildCount() override;
  TimelineElement* accessibilityChild(int index) override;
  int accessibilityIndexOf(const TimelineElement* element) override;
  TimelineElement* accessibilityChildAt(QPoint global) override;
  QString captionElementLabel(int index) const override;
  QString captionElementValue(int index) const override;
  QRectF captionElementFrame(int index) const override;
  // Steps behind the accessibility actions.
  void stepTrim(bool isStart, double by) override;
  void stepSpeedRate(const QUuid& id, bool up) override;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct DragRules;

  // The rest of what the accessibility elements ask of the timeline.
  QWidget* timelineWidget() override { return this; }
  void selectSegment(TimelineElement::Kind kind, const QUuid& id) override;
  void toggleKey(double cardStart) override;
  void chooseCaption(int index) override;
  void editCaption(int index) override;

  // Window changes (zoom, scroll).
  void windowChanged();
  // Pointer handling.
  void press(QPointF point, int clickCount, Qt::KeyboardModifiers modifiers);
  void updateHover(QPointF point);
  void clearHover();
  void updateCursor(QPointF point);
  void updateDrag(bool final, double x);
  void clearSelection();

  // Editing one step of a drag.
  void updateSegmentDrag(const Drag& drag, bool final, double time);
  void updateCutRange(bool final, double from, double to);
  void updateCaptionDrag(const Drag& drag, bool final, double time);

  // Drawing.
  void drawRuler(QPainter& painter) const;
  void drawFilmstrip(QPainter& painter) const;
  void drawZoomLane(QPainter& painter) const;
  void drawSpeedLane(QPainter& painter) const;
  void drawPointerLane(QPainter& painter) const;
  void drawMaskLane(QPainter& painter) const;
  void drawKeysLane(QPainter& painter) const;
  void drawCaptionLane(QPainter& painter) const;
  void drawWaveformLane(QPainter& painter, const std::optional<std::vector<float>>& levels, bool hasTrack, bool muted,
                        const QString& note, const QRectF& rect) const;
  void drawCuts(QPainter& painter, const QRectF& area) const;
  void drawTrim(QPainter& painter) const;
  void drawTrack(QPainter& painter, const QRectF& rect, const std::optional<QString>& note) const;
  void drawLabel(QPainter& painter, const QString& text, const QColor& color, const std::optional<QString>& symbol,
                 const QRectF& rect) const;
  void drawPreview(QPainter& painter, const QRectF& rect, const QColor& color) const;
  void drawSegment(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& accent,
                   bool selected) const;
  void drawTrimHandle(QPainter& painter, double x, double y, double height, bool isStart) const;
  template <class Segment>
  void drawSegmentLane(QPainter& painter, const QRectF& lane, const std::vector<Segment>& segments,
                       std::optional<QUuid> selected, std::optional<double> hover, double previewLength,
                       const QString& note, const QColor& fill, const QColor& marked, const QColor& accent,
                       const std::function<std::pair<QString, std::optional<QString>>(const Segment&)>& label) const;

  // The edit.
  double duration_ = 0;
  double visibleStart_ = 0;
  double visibleLength_ = 0;
  double start_ = 0;
  double end_ = 0;
  double playhead_ = 0;
  double frameStep_ = 1.0 / 30;
  std::vector<QImage> frames_;
  double detailStep_ = 0;
  std::map<int, QImage> detailFrames_;
  std::optional<std::vector<float>> microphone_;
  std::optional<std::vector<float>> systemAudio_;
  bool hasMicrophone_ = false;
  bool hasSystemAudio_ = false;
  bool mutesMicrophone_ = false;
  bool mutesSystemAudio_ = false;
  std::vector<VideoZoom> zooms_;
  std::optional<QUuid> selectedZoom_;
  std::vector<VideoCut> cuts_;
  std::optional<QUuid> selectedCut_;
  std::vector<VideoSpeed> speeds_;
  std::optional<QUuid> selectedSpeed_;
  std::vector<VideoMask> masks_;
  std::optional<QUuid> selectedMask_;
  MaskRows maskRows_;
  std::vector<VideoPointerHide> pointerHides_;
  std::optional<QUuid> selectedPointerHide_;
  bool canHidePointer_ = false;
  QString pointerNote_;
  std::vector<VideoKeyCard> keyCards_;
  std::vector<double> hiddenKeys_;
  QString keysNote_;
  // Never null.
  SharedCaptionLines captionLines_ = std::make_shared<const std::vector<CaptionLine>>();
  // The timeline's own copy while a line is dragged, the one `captionLines_` then points to.
  std::shared_ptr<std::vector<CaptionLine>> draggedCaptionLines_;
  // Each line's text with the rows it was joined from: painting and the screen reader's labels ask for every
  // shown line again and again, and joining a long one is not free.
  mutable std::vector<std::pair<QStringList, QString>> captionTexts_;
  const QString& captionText(std::size_t index) const;
  std::vector<double> markers_;
  std::set<OptionalLane> hiddenLanes_;

  // The gesture in progress.
  std::optional<Drag> drag_;
  double dragPlayhead_ = 0;
  QPointF dragOrigin_;
  bool hasMoved_ = false;
  double handleGrab_ = 0;
  bool snaps_ = true;
  std::optional<double> snapGuide_;
  std::optional<VideoCut> pendingCut_;
  std::optional<double> hoverTime_;
  std::optional<double> hoverSpeedTime_;
  std::optional<double> hoverHideTime_;
  std::optional<double> hoverMaskTime_;

  // Accessibility elements, owned by Qt's accessibility cache once made.
  TimelineElement* startElement_ = nullptr;
  TimelineElement* endElement_ = nullptr;
  std::vector<TimelineElement*> zoomElements_;
  std::vector<TimelineElement*> cutElements_;
  std::vector<TimelineElement*> speedElements_;
  std::vector<TimelineElement*> maskElements_;
  std::vector<TimelineElement*> hideElements_;
  std::vector<TimelineElement*> keyElements_;
  // Null until a screen reader asks for the line.
  std::vector<TimelineElement*> captionElements_;
  // The element lists shown, in the children's order after the two trim handles.
  std::vector<std::vector<TimelineElement*>*> shownElementLists();
  TimelineElement* trimElement(bool isStart);
};

// Whether `hiddenKeys` hides the card starting at `start` (a hidden time within 0.0005 s).
bool isKeyCardHidden(const std::vector<double>& hiddenKeys, double start);

}  // namespace pictavo
