#pragma once

#include <QAccessibleInterface>
#include <QPointer>
#include <QRectF>
#include <QUuid>

#include <optional>

namespace pictavo {

class TimelineAccessibilityHost;

// One accessibility element of the timeline: a trim handle, a segment, a keystroke card or a caption line. It
// keeps the timeline weakly; once the timeline is gone its actions do nothing. Qt's accessibility cache owns it.
class TimelineElement : public QAccessibleInterface,
                        public QAccessibleActionInterface,
                        public QAccessibleValueInterface {
 public:
  enum class Kind { trimHandle, zoomSegment, speedSegment, maskSegment, hideSegment, keySegment, captionSegment,
                    cutSegment };

  TimelineElement(TimelineAccessibilityHost* timeline, Kind kind, bool isStart = false);

  Kind kind() const { return kind_; }
  bool isStart() const { return isStart_; }

  // The segment the element stands for: an id, a card's start or a caption line's index; absent until the first
  // refresh. A caption line's element is made with its index.
  std::optional<QUuid> id;
  std::optional<double> start;
  std::optional<int> index;

  // Set by each refresh, except a caption line's: its label, value and frame are read from the timeline when
  // asked, so a transcript's hundreds of thousands of lines cost nothing per refresh.
  QString label;
  QString value;
  QString help;
  QRectF frame;          // in the timeline's coordinates
  double number = 0;     // the slider's value: a trim time or a rate
  double minimum = 0;
  double maximum = 0;

  // The actions; each says whether it counted as handled.
  bool performPress();
  bool performIncrement();
  bool performDecrement();
  bool performChangeText();
  static QString changeTextAction();

  // QAccessibleInterface
  bool isValid() const override { return true; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleActionInterface
  QStringList actionNames() const override;
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // QAccessibleValueInterface (sliders)
  QVariant currentValue() const override { return number; }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return maximum; }
  QVariant minimumValue() const override { return minimum; }
  QVariant minimumStepSize() const override;

 private:
  bool isSlider() const { return kind_ == Kind::trimHandle || kind_ == Kind::speedSegment; }
  QString shownLabel() const;
  QString shownValue() const;

  // The timeline while its widget lives, else none.
  TimelineAccessibilityHost* timeline() const { return widget_ ? timeline_ : nullptr; }

  TimelineAccessibilityHost* timeline_;
  QPointer<QWidget> widget_;
  Kind kind_;
  bool isStart_ = false;
};

}  // namespace pictavo
