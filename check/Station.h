#pragma once

#include <string>

struct CheckOptions;
class Confirmation;
struct Plan;

// kxr-check --station: one keyboard after another at the end of a production line, until
// Ctrl+C. For each unit: "Waiting for a keyboard..." (with --scan, first "Scan the serial
// number:"); a port that comes (at the start, every port there) is probed as the search probes,
// and the first keyboard that answers is the unit; who it is and what the results store knows
// of its serial number; the plan's steps (the scanned serial number checked against the
// keyboard's); the unit kept in the results store, or in the spool when the store is away; the
// verdict in large letters ("NOT STORED YET" and why, when the store did not take it); the
// unit's reports (--junit and --transcript: a file per unit in a folder; --record: a row);
// then "Unplug the keyboard": the next unit starts only once this one's port went away, so that
// no unit is tested twice by accident. A status line keeps the shift's counts. The spool is
// sent at the start and between units. Ctrl+C ends the station once the unit under test is
// kept; a second Ctrl+C ends it at once.
//
// The exit status: 0 when Ctrl+C (or the end of the scanner's input) ended it; 2 for a results
// store or a spool that cannot be used, before any unit; 5 when a unit's result could be kept
// neither in the store nor in the spool (the station stops after telling it) or a unit's
// report could not be written.
int RunStation(const CheckOptions& options, const Plan& plan, Confirmation* confirm,
               const std::string& program);
