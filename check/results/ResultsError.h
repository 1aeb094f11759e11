#pragma once

#include <stdexcept>
#include <string>

// Why the store did not take a unit, in words for the person at the station ("the results file
// /data/results.sqlite is locked by another program (waited 2000 ms)").
class ResultsError : public std::runtime_error {
public:
    enum class Kind {
        // The store is away for now (file locked, read-only or on a full disk; server down or
        // refusing): a later try may well work.
        Away,
        // The store cannot be used as it is (a newer schema, not a results database, a password
        // in the URI, no client for the engine in this build): nothing changes until a person
        // acts.
        Refused,
    };
    ResultsError(Kind kind, const std::string& reason) : std::runtime_error(reason), kind_(kind) {}
    Kind WhatKind() const { return kind_; }

private:
    Kind kind_;
};
