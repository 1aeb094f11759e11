#include "ResultsKeeper.h"

#include "ResultsError.h"

UnitRecord StorableUnit(const UnitRecord& unit) {
    UnitRecord u = unit;
    for (std::string* text : {&u.unitId, &u.serial, &u.model, &u.firmware, &u.date, &u.plan,
                              &u.station, &u.operatorName, &u.started, &u.ended, &u.outcome})
        *text = StorableText(*text);
    for (StepRecord& step : u.steps)
        for (std::string* text : {&step.name, &step.sent, &step.reply, &step.outcome})
            *text = StorableText(*text);
    return u;
}

ResultsKeeper::ResultsKeeper(std::unique_ptr<ResultsStore> store, const std::string& spoolPath)
    : store_(std::move(store)), spool_(spoolPath) {}

ResultsKeeper::Drained ResultsKeeper::Drain() {
    Drained drained;
    const auto& units = spool_.Units();
    for (; storedAhead_ < units.size(); ++storedAhead_) {
        try {
            if (store_->Put(units[storedAhead_]))
                ++drained.stored;
        } catch (const ResultsError& e) {
            drained.waiting = units.size() - storedAhead_;
            drained.reason = e.what();
            return drained;
        }
    }
    // All of them are in the store: a power loss before the spool is emptied sends them again,
    // and the store takes each once.
    if (!spool_.Empty()) {
        try {
            spool_.Clear();
        } catch (const SpoolError&) {
            // They are stored; the spool is emptied at the next try, and this program sends
            // none of them again meanwhile. The unit being kept is not held up by it.
            return drained;
        }
    }
    storedAhead_ = 0;
    return drained;
}

ResultsKeeper::Kept ResultsKeeper::Keep(const UnitRecord& record) {
    const UnitRecord unit = StorableUnit(record);
    CheckUnitRecord(unit);
    Kept kept;
    if (!spool_.Units().empty()) {
        // The units before it go first, so that the store gets them in order.
        const Drained drained = Drain();
        if (drained.waiting > 0) {
            spool_.Append(unit);
            kept.reason = drained.reason;
            kept.waiting = Waiting();
            return kept;
        }
    }
    try {
        store_->Put(unit);
        kept.stored = true;
    } catch (const ResultsError& e) {
        spool_.Append(unit);
        kept.reason = e.what();
    }
    kept.waiting = Waiting();
    return kept;
}
