#pragma once

#include "TrafficRecord.h"

#include <memory>
#include <string>

namespace kxr {
class TFileStream;
}

// The file that --transcript names, and the record of the run's traffic that goes into it, in
// the form the console saves: the search's probes, the identity queries, the commands and
// every block received, each with its time. The file is created before anything is sent, so
// that one that cannot be written stops the run before the keyboard is touched; the record goes
// into it when the run is over, whatever came of it.
class TranscriptFile {
public:
    // Creates `path`, or empties the file of that name. Throws std::runtime_error with a message
    // for the user when the system refuses.
    explicit TranscriptFile(const std::string& path);
    ~TranscriptFile();
    TranscriptFile(const TranscriptFile&) = delete;
    TranscriptFile& operator=(const TranscriptFile&) = delete;

    // What the run's exchange records into.
    TrafficRecord& Record() { return record_; }

    // Writes the record, its header naming `program`. A message for the user when the file did
    // not take it whole; empty when it did.
    std::string Write(const std::string& program);

private:
    std::string path_;
    TrafficRecord record_;
    std::unique_ptr<kxr::TFileStream> file_;
};
