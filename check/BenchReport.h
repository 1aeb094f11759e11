#pragma once

#include <string>

struct BenchResult;

// How a run of kxr-check --all is told: a section per keyboard in COM order, each as a run on
// that keyboard alone reports it (CheckReport), or one JSON object holding those runs' objects.
class BenchReport {
public:
    // The keyboards' reports, a blank line between them, then after a blank line the ports that
    // could not be opened; empty when no keyboard was found (the not-found text, which names
    // those ports, goes to standard error).
    static std::string Text(const BenchResult& result);
    // One JSON object on one line: keyboards (each the object of a run on that keyboard alone),
    // found, passed, failed, lost, unopened, status, and error (the not-found text, or null).
    static std::string Json(const BenchResult& result);
    // What went wrong: the not-found text, or a line for each keyboard lost; "\n" line ends;
    // empty when nothing did.
    static std::string ErrorText(const BenchResult& result);
};
