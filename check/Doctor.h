#pragma once

#include "CheckOptions.h"
#include "DoctorResult.h"

#include <ostream>

// kxr-check --doctor: looks at what stands between the console and the keyboard on this
// machine. The system's side (kxr::CheckSerialSystem: access and groups, services that take
// ports, confinement, the links folder), then every COM number of the port list (its device,
// what the system knows of it, whether anything keeps it from being opened now), then the
// keyboard, searched for as the check searches, with the rule the system needs for it.
class Doctor {
public:
    Doctor(const CheckOptions& options, std::ostream& progress)
        : options_(options), progress_(progress) {}

    DoctorResult Run();

private:
    void LookAtPort(int number, DoctorResult& result);
    void FindKeyboard(DoctorResult& result);

    CheckOptions options_;
    std::ostream& progress_;
};
