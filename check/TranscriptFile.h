#pragma once

#include "ReportFile.h"
#include "TrafficRecord.h"

#include <string>

// The file that --transcript names, and the record of the run's traffic that goes into it, in
// the form the console saves: the search's probes, the identity queries, the commands and
// every block received, each with its time. The file is opened before anything is sent, so
// that one that cannot be written stops the run before the keyboard is touched; the record goes
// into it, whole (ReportFile), when the run is over, whatever came of it.
class TranscriptFile {
public:
    // Throws std::runtime_error with a message for the user when the system refuses the file.
    explicit TranscriptFile(const std::string& path) : file_("transcript", path) {}

    // What the run's exchange records into.
    TrafficRecord& Record() { return record_; }

    // Writes the record, its header naming `program`. A message for the user when the file did
    // not take it whole; empty when it did.
    std::string Write(const std::string& program) {
        record_.Write(program, [this](std::string_view piece) { file_.Write(piece); });
        return file_.Commit();
    }

private:
    TrafficRecord record_;
    ReportFile file_;
};
