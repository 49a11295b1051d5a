#pragma once

// Raw values of enumerations: the one pattern every subsystem uses.
//
// An enumeration gets its raw values from one table, a specialisation of RawValues<E> in namespace pictavo:
//
//   enum class OverlayCorner { bottomRight, bottomLeft, topRight, topLeft };
//   template <> struct RawValues<OverlayCorner> {
//     static constexpr auto entries = rawValueTable<OverlayCorner, std::string_view>({
//         {OverlayCorner::bottomRight, "bottomRight"}, {OverlayCorner::bottomLeft, "bottomLeft"},
//         {OverlayCorner::topRight, "topRight"}, {OverlayCorner::topLeft, "topLeft"}});
//   };
//
// or, for integer raw values equal to the case's position, `= positionalRawValues<StrokeSize, 3>();`.
// Then rawValue(E) gives the raw value (a QString for text tables, the integer otherwise),
// enumFromRaw<E>(raw) the case or nothing (exact, case-sensitive match), and allCases<E>() every case in
// table order. Text raw values are ASCII.

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pictavo {

template <typename E, typename Raw>
struct RawValueEntry {
  E value;
  Raw raw;
};

template <typename E>
struct RawValues;

template <typename E, typename Raw, std::size_t N>
constexpr std::array<RawValueEntry<E, Raw>, N> rawValueTable(const RawValueEntry<E, Raw> (&entries)[N]) {
  std::array<RawValueEntry<E, Raw>, N> table{};
  for (std::size_t i = 0; i < N; ++i) table[i] = entries[i];
  return table;
}

template <typename E, std::size_t N>
constexpr std::array<RawValueEntry<E, int>, N> positionalRawValues() {
  std::array<RawValueEntry<E, int>, N> table{};
  for (std::size_t i = 0; i < N; ++i) table[i] = {static_cast<E>(i), static_cast<int>(i)};
  return table;
}

template <typename E>
concept HasRawValues = std::is_enum_v<E> && requires {
  { RawValues<E>::entries.size() } -> std::convertible_to<std::size_t>;
  RawValues<E>::entries[0].value;
  RawValues<E>::entries[0].raw;
};

template <HasRawValues E>
using RawValueType = std::remove_cvref_t<decltype(RawValues<E>::entries[0].raw)>;

template <typename E>
concept HasTextRawValues = HasRawValues<E> && std::same_as<RawValueType<E>, std::string_view>;

template <typename E>
concept HasIntegerRawValues = HasRawValues<E> && std::integral<RawValueType<E>>;

namespace raw_value_detail {
inline QLatin1StringView latin1(std::string_view text) {
  return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace raw_value_detail

// The raw value of a case. A value outside the table (a cast from a foreign integer) gives the empty text or 0.
template <HasTextRawValues E>
QString rawValue(E value) {
  for (const auto& entry : RawValues<E>::entries) {
    if (entry.value == value) return QString(raw_value_detail::latin1(entry.raw));
  }
  return {};
}

template <HasIntegerRawValues E>
constexpr RawValueType<E> rawValue(E value) {
  for (const auto& entry : RawValues<E>::entries) {
    if (entry.value == value) return entry.raw;
  }
  return RawValueType<E>{};
}

// The case whose raw value is exactly `raw`, or nothing.
template <HasTextRawValues E>
std::optional<E> enumFromRaw(std::string_view raw) {
  for (const auto& entry : RawValues<E>::entries) {
    if (entry.raw == raw) return entry.value;
  }
  return std::nullopt;
}

template <HasTextRawValues E>
std::optional<E> enumFromRaw(const QString& raw) {
  for (const auto& entry : RawValues<E>::entries) {
    if (raw == raw_value_detail::latin1(entry.raw)) return entry.value;
  }
  return std::nullopt;
}

template <HasTextRawValues E>
std::optional<E> enumFromRaw(const char* raw) {
  return enumFromRaw<E>(std::string_view(raw));
}

template <HasIntegerRawValues E>
constexpr std::optional<E> enumFromRaw(std::int64_t raw) {
  for (const auto& entry : RawValues<E>::entries) {
    if (static_cast<std::int64_t>(entry.raw) == raw) return entry.value;
  }
  return std::nullopt;
}

// Every case, in table order.
template <HasRawValues E>
std::span<const E> allCases() {
  static const auto cases = [] {
    std::array<E, RawValues<E>::entries.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = RawValues<E>::entries[i].value;
    return all;
  }();
  return cases;
}

}  // namespace pictavo
