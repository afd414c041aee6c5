#pragma once

// A subscriber directory for the engine's look-ups: subscribers by number,
// and a table that cannot be read while it is closed.

#include "engine/SubscriberLookup.h"

#include <QString>

#include <map>

namespace korvane::test {

// A directory of subscribers by number; Unavailable while Closed.
class FakeDirectory final : public SubscriberLookup {
public:
    Result LocateSubscriber(const QString& number, SubscriberRecord& record, QString& error) override
    {
        ++lookups;
        if (closed) {
            error = QStringLiteral("Набор данных закрыт");
            return Result::Unavailable;
        }
        const auto it = subscribers.find(number);
        if (it == subscribers.end())
            return Result::NotFound;
        record = it->second;
        return Result::Found;
    }
    std::map<QString, SubscriberRecord> subscribers;
    bool closed = false;
    int lookups = 0;
};

} // namespace korvane::test
