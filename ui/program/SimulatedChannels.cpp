// The lines that name the channels on a simulated network.
#include "ui/program/SimulatedChannels.h"

#include "platform/serial/SerialPortMap.h"
#include "protocols/ProtocolModel.h"

namespace korvane {

// For each channel from 1 to kChannelCount that Active accepts, the channel's port is looked up in
// the serial port map. Only a target beginning with sim: adds a line, naming the channel and that
// target. Inactive channels and real ports add nothing, so the list is empty when no active
// channel is simulated.
QStringList SimulatedChannelLines(const std::function<bool(int channel)>& active)
{
    QStringList lines;
    for (int c = 1; c <= kChannelCount; ++c) {
        if (!active(c))
            continue;
        // Channel 3, for example, is looked up under the device-path form \\.\COM3.
        const QString target = serial::SerialPortMap::resolve(QStringLiteral("\\\\.\\COM%1").arg(c));
        if (target.startsWith(QLatin1String("sim:")))
            lines << QStringLiteral("Канал %1 работает на имитаторе телексной сети (%2), а не на настоящей линии")
                         .arg(c)
                         .arg(target);
    }
    return lines;
}

} // namespace korvane
