#pragma once

#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace pictavo {

// The editor's zoom model: the magnification bounds, the ladder of steps, fitting and the read-out.
namespace EditorZoom {

inline constexpr double minimum = 0.05;
inline constexpr double maximum = 8;
inline constexpr double tolerance = 0.001;
inline constexpr std::array<double, 15> ladder{0.1, 0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1, 1.25, 1.5, 2, 3, 4, 6, 8};

double clamp(double magnification);
double stepIn(double magnification);
double stepOut(double magnification);
// The zoom that fits a canvas of `canvas` points into a scroll view of `view` points, never enlarging;
// none when either is too small to decide.
std::optional<double> fit(QSizeF view, QSizeF canvas);
// "67%", "100%", "5%".
QString label(double magnification);

}  // namespace EditorZoom
}  // namespace pictavo
