#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pictavo {

class SecureInputMonitor;

// Asks the accessibility bus for the element under a click and describes it by its label and kind (the step
// title rules). `done` runs on the bus's thread, also when nothing was found. False when the bus is not
// listening: the step keeps its first title.
bool describeClickedElement(const SecureInputMonitor& bus, QPoint pixel, std::optional<std::uint32_t> process,
                            std::function<void(std::optional<QString> label, std::optional<QString> noun)> done);

}  // namespace pictavo
