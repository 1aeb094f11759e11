#pragma once

// The figures a benchmark prints, also kept as a data file for the plots (bench/plots.py) and
// committed beside them in docs/benchmarks/: tab-separated values, a header line of column
// names, one row per measurement; lines that begin with "#" say what was run, and when.
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

class DataFile {
public:
    // With an empty `path`, rows go nowhere.
    DataFile(const std::string& path, const std::string& about,
             const std::vector<std::string>& columns)
        : path_(path), columns_(columns.size()) {
        if (path.empty())
            return;
        file_ = std::fopen(path.c_str(), "w");
        if (!file_)
            throw std::runtime_error("cannot write " + path);
        char when[32];
        const std::time_t now = std::time(nullptr);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
        std::fprintf(file_, "# %s\n# run %s\n", about.c_str(), when);
        Line(columns);
    }
    ~DataFile() {
        if (file_ && std::fclose(file_) != 0)
            std::fprintf(stderr, "could not write %s\n", path_.c_str());
    }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    void Row(const std::vector<std::string>& cells) {
        if (cells.size() != columns_)
            throw std::logic_error("a row of " + std::to_string(cells.size()) + " cells for " +
                                   std::to_string(columns_) + " columns");
        if (file_)
            Line(cells);
    }

    // A figure as the row shows it: three decimals.
    static std::string Number(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", value);
        return text;
    }

private:
    void Line(const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            std::fprintf(file_, "%s%s", i ? "\t" : "", cells[i].c_str());
        std::fprintf(file_, "\n");
        std::fflush(file_);
    }

    std::FILE* file_ = nullptr;
    std::string path_;
    std::size_t columns_ = 0;
};
