/*
 * Log lines go to WriteLog when it is set, otherwise to the daily log.
 */
#include "engine/EngineEnvironment.h"

#include "support/LogFile.h"

namespace korvane {

void EngineEnvironment::Log(const QString& line) const
{
    if (WriteLog)
        WriteLog(line);
    else
        WriteLogLine(line);
}

} // namespace korvane
