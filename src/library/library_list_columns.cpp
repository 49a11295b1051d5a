#include "library/library_list_columns.h"

#include "capture/store/capture_kind.h"
#include "foundation/format/format.h"
#include "foundation/raw_value.h"
#include "foundation/theme/theme.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

int measuredWidth(const QString& text, const QFont& font) {
  return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

int headerWidth(LibraryListColumns::Column column) {
  return measuredWidth(LibraryViewController::title(column), Theme::font(12, Theme::FontWeight::medium)) + 28;
}

}  // namespace

LibraryListColumns::Widths LibraryListColumns::measure() {
  using C = Column;
  Widths widths;
  widths.preferred[C::name] = std::max(220, headerWidth(C::name) + 14);
  int kinds = 0;
  for (CaptureKind kind : allCases<CaptureKind>()) kinds = std::max(kinds, measuredWidth(title(kind), Theme::font(12)));
  widths.preferred[C::type] = std::max(headerWidth(C::type), kinds + 20);
  const QFont digits = Theme::digitsFont(12);
  widths.preferred[C::size] = std::max(headerWidth(C::size), measuredWidth(Format::pixelSize(88888, 88888), digits) + 20);
  const int bytes = std::max(measuredWidth(Format::bytes(999900000), digits), measuredWidth(Format::bytes(1000412), digits));
  widths.preferred[C::file] = std::max(headerWidth(C::file), bytes + 20);
  widths.timeGrouped = std::max(headerWidth(C::time), widestTimeWidth(false) + 20);
  widths.timeDated = std::max(headerWidth(C::time), widestTimeWidth(true) + 20);
  return widths;
}

std::optional<LibraryListColumns::Fit> LibraryListColumns::fit(const std::map<Column, int>& preferred, int width) {
  if (width <= 0) return std::nullopt;
  using C = Column;
  auto widthOf = [&](C column) {
    const auto found = preferred.find(column);
    return found == preferred.end() ? 0 : found->second;
  };
  Fit fit{{C::name, C::type, C::size, C::file, C::time}, 0};
  auto sum = [&] {
    int total = 0;
    for (C column : fit.visible) total += widthOf(column);
    return total;
  };
  for (C column : {C::file, C::size, C::type}) {
    if (sum() > width) fit.visible.erase(column);
  }
  fit.nameWidth = std::max(nameMinimum, width - sum() + widthOf(C::name));
  return fit;
}

int LibraryListColumns::widestTimeWidth(bool dated) {
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<QDateTime> samples{now, now.addSecs(-86'400), now.addSecs(-259'200)};
  for (int month : {5, 9, 12}) samples.emplace_back(QDate(2026, month, 28), QTime(22, 58));
  const QFont digits = Theme::digitsFont(12);
  int widest = 0;
  for (const QDateTime& sample : samples) {
    if (!sample.isValid()) continue;
    widest = std::max(widest, measuredWidth(dated ? Format::dateTime(sample) : Format::time(sample), digits));
  }
  return widest;
}

}  // namespace pictavo
