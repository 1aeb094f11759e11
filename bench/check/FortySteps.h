#pragma once

#include <string>
#include <vector>

// The test plan of the benches of kxr-check and the station: 40 steps, 17 keys' LEDs on and off,
// the buzzer, the joystick's side, pan and tilt, each expecting [Ok].
namespace FortySteps {

// The plan's 40 commands, framed, in order.
inline std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    const int keys[] = {13, 14, 15, 16, 17, 31, 32, 34, 35, 36, 38, 39, 41, 42, 44, 45, 46};
    for (const char* sign : {"+", "-"}) {
        for (const int key : keys)
            commands.push_back("[Led" + std::string(sign) + std::to_string(key) + "]");
    }
    for (const char* other : {"[Buzzer+]", "[Buzzer-]", "[Orientation+]", "[Orientation-]",
                              "[JoyDirX-]", "[JoyDirY-]"})
        commands.push_back(other);
    return commands;
}

// The plan as its TOML file holds it.
inline std::string PlanText() {
    std::string text = "name = \"40 steps\"\n";
    for (const std::string& command : Commands())
        text += "[[step]]\nsend = \"" + command + "\"\nreply = \"[Ok]\"\n";
    return text;
}

} // namespace FortySteps
