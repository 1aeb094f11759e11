#pragma once

#include "ResultsSpool.h"
#include "ResultsStore.h"

#include <memory>
#include <string>
#include <vector>

// What the station calls once per unit: the unit goes to the store, or, when the store does not
// take it, to the spool, and the station is told why. The spool is sent, in order, before each
// unit and whenever Drain is called; a unit sent again (a power loss between the store's commit
// and the spool's emptying) is stored once, by its unit id.
class ResultsKeeper {
public:
    struct Kept {
        bool stored = false;   // committed in the store (or there already)
        std::string reason;    // when not: why, for the verdict's "NOT STORED YET"
        std::size_t waiting = 0; // units in the spool now
    };
    struct Drained {
        std::size_t stored = 0;  // units the store took now
        std::size_t waiting = 0; // units still in the spool
        std::string reason;      // when some wait: why
    };

    // Opens (or makes) the spool at `spoolPath` and takes it for this program: throws
    // SpoolError when it cannot (another program holds it, the disk refuses). Nothing is sent
    // yet: call Drain at the start.
    ResultsKeeper(std::unique_ptr<ResultsStore> store, const std::string& spoolPath);

    // Keeps `unit`: first what the spool holds, then the unit, in the store; when the store
    // does not take them, the unit is appended to the spool, on the disk before this returns.
    // Throws SpoolError when the spool cannot be written either: the unit is then kept nowhere,
    // and the station must say so. Texts that are not valid UTF-8 are kept with markers
    // (StorableText). Throws std::invalid_argument for a unit that is not well formed
    // (CheckUnitRecord).
    Kept Keep(const UnitRecord& unit);

    // Sends what the spool holds, in order, until the store stops taking units.
    Drained Drain();

    std::size_t Waiting() const { return spool_.Units().size(); }
    // What opening the spool found (a line cut short by a power loss, lines that are no unit).
    const std::vector<std::string>& Notes() const { return spool_.Notes(); }
    const std::string& SpoolPath() const { return spool_.Path(); }
    ResultsStore& Store() { return *store_; }

private:
    std::unique_ptr<ResultsStore> store_;
    ResultsSpool spool_;
    // The first units of the spool that this program has seen stored: not sent again.
    std::size_t storedAhead_ = 0;
};

// `unit` with every text made storable (StorableText).
UnitRecord StorableUnit(const UnitRecord& unit);
