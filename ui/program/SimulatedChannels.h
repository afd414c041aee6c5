// The channels that run on a simulated network, said at the start.
#pragma once

#include <QStringList>

#include <functional>

namespace korvane {

// One line for each channel that Active names (1..8) whose port (COMn, as
// KORVANE_COM<n> maps it) leads to a simulated network: its calls and
// telegrams reach no real line, and the operator is told so.
QStringList SimulatedChannelLines(const std::function<bool(int channel)>& active);

} // namespace korvane
