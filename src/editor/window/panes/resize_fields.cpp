#include "editor/window/panes/resize_fields.h"

#include "editor/window/editor_text.h"
#include "editor/window/panes/annotate_pane.h"
#include "foundation/widgets/label/label.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace pictavo {
namespace {

double resizeRound(double value) { return std::round(value); }

std::optional<long long> resizeInteger(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  if (bytes.isEmpty() || QString::fromLatin1(bytes) != text) return std::nullopt;
  const char* begin = bytes.constData();
  const char* end = begin + bytes.size();
  if (*begin == '+') ++begin;
  if (begin == end || (begin != bytes.constData() && *begin == '-')) return std::nullopt;
  long long value = 0;
  const auto [last, error] = std::from_chars(begin, end, value, 10);
  if (error != std::errc() || last != end) return std::nullopt;
  return value;
}

}  // namespace

bool ResizeChoice::isAcceptable() const {
  if (size == original) return false;
  const double w = size.width();
  const double h = size.height();
  return w >= minimumSide && h >= minimumSide && w <= maximumSide && h <= maximumSide && w * h <= maximumPixels;
}

ResizeFields::ResizeFields(double pixelWidth, double pixelHeight, double pixelScale) {
  choice_.original = QSizeF(pixelWidth, pixelHeight);
  choice_.minimumSide = std::max(2.0, std::ceil(2 * pixelScale));
  choice_.size = choice_.original;
  view_ = new QWidget;
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(8);
  grid->setHorizontalSpacing(8);
  const auto row = [&](int at, const char* title, const QString& unit, const QString& id) {
    auto* field = new QLineEdit;
    field->setFont(Theme::monoFont(12));
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(90);
    field->setAccessibleName(editorText(title));
    field->setObjectName(id);
    grid->addWidget(makeLabel(editorText(title), 12), at, 0, Qt::AlignRight);
    grid->addWidget(field, at, 1);
    grid->addWidget(makeLabel(unit, 12), at, 2);
    QObject::connect(field, &QLineEdit::textEdited, field, [this, field] { fieldEdited(field); });
    return field;
  };
  percent_ = row(0, "Percentage", QStringLiteral("%"), QStringLiteral("editor.resize.percent"));
  width_ = row(1, "Width", QStringLiteral("px"), QStringLiteral("editor.resize.width"));
  height_ = row(2, "Height", QStringLiteral("px"), QStringLiteral("editor.resize.height"));
  keep_ = new QCheckBox(editorText("Keep Proportions"));
  keep_->setObjectName(QStringLiteral("editor.resize.keep"));
  keep_->setChecked(true);
  QObject::connect(keep_, &QCheckBox::toggled, keep_, [this] { keepChanged(); });
  auto* column = new QVBoxLayout(view_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addLayout(grid);
  column->addWidget(keep_, 0, Qt::AlignLeft);
  view_->adjustSize();
  fill(nullptr);
}

void ResizeFields::fill(QLineEdit* except) {
  const QSizeF original = choice_.original;
  const QSizeF size = choice_.size;
  if (except != percent_) {
    const double ratio = size.width() / std::max(original.width(), 1.0);
    if (std::abs(size.height() - resizeRound(original.height() * ratio)) <= 1) {
      percent_->setText(QString::asprintf("%g", std::round(ratio * 1000) / 10));
    } else {
      percent_->clear();
    }
  }
  if (except != width_) width_->setText(QString::number(static_cast<long long>(size.width())));
  if (except != height_) height_->setText(QString::number(static_cast<long long>(size.height())));
}

void ResizeFields::fieldEdited(QLineEdit* field) {
  const QString text = field->text().trimmed();
  const QSizeF original = choice_.original;
  if (field == percent_) {
    QString point = text;
    point.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> percent = EditorAnnotatePane::readNumber(point);
    if (!percent || !std::isfinite(*percent) || *percent <= 0) return;
    choice_.size = QSizeF(std::max(1.0, resizeRound(original.width() * *percent / 100)),
                          std::max(1.0, resizeRound(original.height() * *percent / 100)));
  } else {
    const std::optional<long long> value = resizeInteger(text);
    if (!value || *value <= 0) return;
    const double side = double(*value);
    if (field == width_) {
      choice_.size.setWidth(side);
      if (choice_.keepsProportions) {
        choice_.size.setHeight(std::max(1.0, resizeRound(side * original.height() / std::max(original.width(), 1.0))));
      }
    } else {
      choice_.size.setHeight(side);
      if (choice_.keepsProportions) {
        choice_.size.setWidth(std::max(1.0, resizeRound(side * original.width() / std::max(original.height(), 1.0))));
      }
    }
  }
  fill(field);
  if (onChange) onChange();
}

void ResizeFields::keepChanged() {
  choice_.keepsProportions = keep_->isChecked();
  if (choice_.keepsProportions) {
    const double width = std::max(1.0, std::trunc(choice_.size.width()));
    choice_.size = QSizeF(width, std::max(1.0, resizeRound(width * choice_.original.height() /
                                                            std::max(choice_.original.width(), 1.0))));
  }
  fill(nullptr);
  if (onChange) onChange();
}

}  // namespace pictavo
