// kxr-fuzz-writer-dump JSON_CORPUS CSV_CORPUS: what kxr-check's writers make of the inputs of
// the json and csv fuzz targets, for Python's json and csv to read back (check_writers.py).
// One line per output: its kind, the bytes written, then the texts it must hold, in order
// (the JSON strings as a walk through the object meets them, or the CSV fields). Every byte
// string is in hex behind "=", a JSON null is "-".
#include "CheckReport.h"
#include "CsvRecord.h"
#include "FuzzedResult.h"
#include "ShownText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string Hex(const std::string& bytes) {
    std::string hex = "=";
    for (const char c : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        hex += digits;
    }
    return hex;
}

std::string Item(const std::optional<std::string>& bytes) {
    return bytes ? Hex(Utf8Text(*bytes)) : "-";
}

std::vector<std::string> Inputs(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> inputs;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

void DumpJson(const std::string& bytes) {
    FuzzedDataProvider input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const CheckResult result = FuzzedResult(input);
    std::cout << "json " << Hex(CheckReport::Json(result));
    std::cout << " " << (result.Found() ? Hex("COM" + std::to_string(result.port)) : "-");
    for (const CheckResult::Identity& identity : result.identity)
        std::cout << " " << Item(identity.shown);
    for (const CheckResult::Command& command : result.commands)
        std::cout << " " << Item(command.frame) << " " << Item(command.reply);
    for (const CheckResult::Check& check : result.checks) {
        std::cout << " " << (check.field.empty() ? Item(check.frame) : Hex(check.field)) << " "
                  << Item(check.expected) << " " << Item(check.actual);
    }
    const std::string error = CheckReport::ErrorText(result);
    std::cout << " " << (error.empty() ? "-" : Item(error)) << "\n";
}

void DumpCsv(const std::string& bytes) {
    FuzzedDataProvider input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const FuzzedRow row = FuzzedCsvInput(input);
    std::cout << "csv " << Hex(CsvRecord::Row(row.result, row.time)) << " "
              << Hex(CsvRecord::IsoUtc(row.time)) << " "
              << Hex(row.result.Found() ? "COM" + std::to_string(row.result.port) : "");
    for (const CheckResult::Identity& identity : row.result.identity)
        std::cout << " " << Hex(identity.shown ? ShownText(*identity.shown) : "");
    std::cout << " " << Hex(row.result.ResultWord()) << " " << Hex(ArgumentText(row.result.plan))
              << " " << Hex(row.result.FailedStep()) << " " << Hex(ArgumentText(row.result.station))
              << " " << Hex(ArgumentText(row.result.operatorName)) << "\n";
    // Behind another field: a line of one empty field is an empty line, which readers skip.
    std::cout << "csv " << Hex("port," + CsvRecord::Field(row.loose) + "\n") << " " << Hex("port")
              << " " << Hex(row.loose) << "\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kxr-fuzz-writer-dump JSON_CORPUS CSV_CORPUS\n";
        return 2;
    }
    for (const std::string& input : Inputs(argv[1]))
        DumpJson(input);
    for (const std::string& input : Inputs(argv[2]))
        DumpCsv(input);
    return 0;
}
