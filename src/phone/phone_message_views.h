#pragma once

// What the stage shows instead of a phone: how to connect one while none is chosen, and the error with a way
// on after a failure.

#include "phone/phone_source.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace pictavo {

class Label;
class PhoneBarButton;

// A rounded square with a symbol.
class PhoneIconTile final : public QWidget {
 public:
  PhoneIconTile(QString symbol, QColor fill, QColor tint, QWidget* parent);
  void setSymbol(QString symbol);
  const QString& symbol() const { return symbol_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  QColor fill_;
  QColor tint_;
};

// One way of connecting a phone: a round badge, a line of text and an optional link at its end.
class PhoneOptionRow final : public QWidget {
 public:
  PhoneOptionRow(QString badge, QColor badgeFill, QColor badgeText, QString title, std::optional<QString> link,
                 QWidget* parent);
  std::function<void()> onLink;
  QAbstractButton* linkButton() const { return link_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString badge_;
  QColor badgeFill_;
  QColor badgeText_;
  QString title_;
  QAbstractButton* link_ = nullptr;
};

class PhoneEmptyView final : public QWidget {
 public:
  // `iPhoneTools`: the iPhone row is ticked only when its tools are installed, else it names what is missing.
  PhoneEmptyView(QWidget* parent, bool iPhoneTools);
  std::function<void()> onAndroidHelp;
  // 420 wide, as high as its body text needs.
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int bodyHeight() const;

  PhoneIconTile* icon_;
  Label* title_;
  Label* body_;
  PhoneOptionRow* iPhoneRow_;
  PhoneOptionRow* androidRow_;
};

class PhoneFailureView final : public QWidget {
 public:
  explicit PhoneFailureView(QWidget* parent);
  std::function<void()> onAction;
  // The error's icon, title and message, and "Try Again".
  void configure(const PhoneError& error);
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int titleHeight() const;
  int messageHeight() const;

  PhoneIconTile* icon_;
  Label* title_;
  Label* message_;
  PhoneBarButton* button_;
};

}  // namespace pictavo
