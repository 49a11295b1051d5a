#pragma once

#include "foundation/theme/theme.h"
#include "foundation/widgets/fields/themed_fields.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace pictavo {

class IconTile;
class Label;
class OBButton;
class SymbolView;
class KeyCapView;

// A small coloured status chip; it never stretches or truncates.
class Chip : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { neutral, info, warning, success, danger, hud, hudSuccess, hudWarning };
  struct Colors {
    QColor fill;
    QColor text;
  };
  static Colors colors(Kind kind, const Appearance& appearance);

  Chip(const QString& text, Kind kind, double size = 11, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  Kind kind() const { return kind_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  Kind kind_;
};

// A keyboard key cap ("Ctrl", "Shift", "Enter").
class KeyCapView : public QWidget {
  Q_OBJECT

 public:
  enum class Style { window, hud, onBrand };

  explicit KeyCapView(const QString& text, Style style = Style::window, bool large = false, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont capFont() const;

  QString text_;
  Style style_;
  bool large_;
};

// A rounded tile with a centred symbol; decoration only, the surrounding control carries the label.
class IconTile : public QWidget {
  Q_OBJECT

 public:
  IconTile(const QString& symbol, ThemeColor fill = Theme::surfaceMuted(), ThemeColor tint = Theme::textTertiary(),
           int side = 32, double radius = 9, double symbolSize = 16, QWidget* parent = nullptr);

  void setTint(const ThemeColor& tint);
  void setFill(const ThemeColor& fill);
  const ThemeColor& fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeColor fill_;
  double radius_;
  SymbolView* icon_;
};

// A line edit that reports when it gains and loses keyboard focus.
class FocusReportingSearchField : public ThemedLineEdit {
  Q_OBJECT

 public:
  using ThemedLineEdit::ThemedLineEdit;
  std::function<void(bool)> onFocus;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// The search box of the history and home pages: a magnifier, the field and an optional key cap.
class SearchBox : public QWidget {
  Q_OBJECT

 public:
  explicit SearchBox(const QString& placeholder, const std::optional<QString>& shortcut = std::nullopt, int height = 36,
                     double fontSize = 13, QWidget* parent = nullptr);

  FocusReportingSearchField* field() const { return field_; }
  bool isFocused() const { return focused_; }
  double radius() const { return radius_; }
  // The width that shows the whole placeholder; owners use it for the box's width.
  int preferredWidth() const { return preferredWidth_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  FocusReportingSearchField* field_;
  bool focused_ = false;
  double radius_;
  int preferredWidth_ = 0;
};

// An image in a rounded tile: cropped to fill it, or whole with letterbox bands in the fill colour.
class ThumbnailView : public QWidget {
  Q_OBJECT

 public:
  explicit ThumbnailView(double cornerRadius, QWidget* parent = nullptr);

  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  const std::optional<QString>& accessibilityText() const { return accessibilityText_; }
  void setAccessibilityText(const std::optional<QString>& text);
  bool fitsInside() const { return fitsInside_; }
  void setFitsInside(bool fits);
  bool showsBorder() const { return showsBorder_; }
  void setShowsBorder(bool shows);

  // Where the image is drawn in a tile of `bounds`.
  QRectF imageRect(const QRectF& bounds) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Everything the drawing depends on: a change of picture, size, scale, colours or options draws it again.
  struct BakeKey {
    qint64 image = 0;
    QSize size;
    qreal scale = 0;
    QRgb fill = 0;
    QRgb edge = 0;
    bool fitsInside = false;
    bool showsBorder = false;
    friend bool operator==(const BakeKey&, const BakeKey&) = default;
  };
  QImage bake(const QColor& fill, const QColor& edge, qreal scale) const;

  QImage image_;
  QImage baked_;
  std::optional<BakeKey> bakedFor_;
  std::optional<QString> accessibilityText_;
  bool fitsInside_ = false;
  bool showsBorder_ = true;
  double radius_;
};

// The placeholder where a list has nothing to show: a tile, a title, a message and an optional button.
class EmptyStateView : public QWidget {
  Q_OBJECT

 public:
  EmptyStateView(const QString& symbol, const QString& title, const QString& message,
                 const std::optional<QString>& actionTitle = std::nullopt, bool framed = false, QWidget* parent = nullptr);

  bool framed() const { return framed_; }
  OBButton* actionButton() const { return actionButton_; }
  Label* messageLabel() const { return messageLabel_; }
  int messageWidth() const { return messageWidth_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool framed_;
  OBButton* actionButton_ = nullptr;
  Label* messageLabel_;
  int messageWidth_;
};

}  // namespace pictavo
