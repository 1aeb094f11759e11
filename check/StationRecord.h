#pragma once

#include "UnitRecord.h"

#include <string>

struct CheckResult;

// A unit tested at a station as the results store keeps it, made from the station's result in
// this one place. The steps are the identity checks first (the plan's [expect] and [match], and
// the scanned serial number: named "identity: firmware", "identity: scanned serial", sent the
// query, received the value as the report shows it), then the plan's steps (a keyed step per
// key). The outcome is pass only when the unit passed; a lost line is an error. Texts as the
// reports show them (control bytes as markers); times in the station's local time.
UnitRecord StationRecord(const CheckResult& result, const std::string& unitId);

// The serial number the unit is kept under: the keyboard's own, or when it gave none the one
// scanned off it; empty when neither is known.
std::string StationSerial(const CheckResult& result);
