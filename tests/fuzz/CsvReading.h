#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One CSV record as RFC 4180 reads it, for the fuzz targets' checks: fields split at commas, a
// field in double quotes may hold commas, line breaks and doubled quotes; an unquoted field
// holds no quote and no line break. The record ends with LF (or CR LF), which must end the text.
// None for a text that is not exactly one such record.
inline std::optional<std::vector<std::string>> ReadCsvRecord(std::string_view text) {
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    for (;;) {
        std::string& field = fields.back();
        if (i < text.size() && text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                if (text[i] == '"')
                    return std::nullopt;
                field += text[i++];
            }
        }
        if (i >= text.size())
            return std::nullopt;
        if (text[i] == ',') {
            ++i;
            fields.emplace_back();
            continue;
        }
        const std::string_view end = text.substr(i);
        if (end == "\n" || end == "\r\n")
            return fields;
        return std::nullopt;
    }
}
