/*
 * Asks a question on the prompt stream and waits for one key: y or n in either case answers, and
 * no key at all gives nullopt.
 */
#include "Confirmation.h"

#include "ShownText.h"

#include <kxr/Terminal.h>

std::optional<bool> TerminalConfirmation::Ask(const std::string& question) {
    prompt_ << ArgumentText(question) << " (y/n) " << std::flush;
    for (;;) {
        const std::optional<char> key = kxr::ReadTerminalKey();
        if (!key) {
            prompt_ << "(no answer)" << std::endl;
            return std::nullopt;
        }
        // Other keys are passed over without asking again.
        if (*key == 'y' || *key == 'Y' || *key == 'n' || *key == 'N') {
            const bool yes = *key == 'y' || *key == 'Y';
            prompt_ << (yes ? "y" : "n") << std::endl;
            return yes;
        }
    }
}
