#pragma once

#include "Plan.h"

#include <string>
#include <string_view>

// Test plans in TOML, as a production line writes them:
//
//   name = "KXR end of line"        # in every report
//   [expect]                        # identity, exact values: model, firmware, date, serial
//   firmware = "2.10"
//   [match]                         # identity, regular expressions over the whole value
//   serial = '^A\d{4}$'
//   [[step]]
//   name = "every LED on"           # optional; default: the framed command
//   send = "Led+Al"                 # framed as on the command line; "#" is the key
//   reply = "[Ok]"                  # exactly; or match = '<regex>'; or neither: any reply
//   timeout_ms = 500                # 1-60000
//   retries = 1                     # extra tries after a failed or missing reply
//   keys = "all"                    # or [13, 14, 87]: once per key, in order
//   confirm = "Did the buzzer sound?"   # the person answers y or n after the reply
//   min = 2024.0                    # the number the reply's value begins with, checked
//   max = 2030.0
//
// Every error is one line for a person: "plan.toml:12:1: unknown key 'tiemout_ms' in a step
// (it takes ...)", with the line and column of what is wrong.
class PlanReader {
public:
    // The plan in `text`, the contents of the file `source`; "#" in a step without keys stands
    // for `defaultKey`. Throws std::invalid_argument, its message beginning "source:line:column: ".
    static Plan Read(std::string_view text, const std::string& source, int defaultKey);
    // The plan in the file `path`. Throws std::invalid_argument also when the file cannot be
    // read ("cannot read the plan FILE: reason").
    static Plan Load(const std::string& path, int defaultKey);
};
