// Require in the replay test: the test names the corpus file and the property it broke.
#include "Property.h"

void Require(bool holds, std::string_view what) {
    if (!holds)
        throw PropertyBroken{std::string(what)};
}
