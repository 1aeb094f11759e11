#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kxr {

class TForm;

// The application object: the title, the program's forms, the message loop and the end of the
// program.
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Sets up the windowing backend for a program with windows. Call it first.
    void Initialize(int argc, char** argv);
    // The same for a program without windows (a command-line tool): messages, timers and
    // serial ports work, and no display is needed.
    void InitializeWithoutWindows(int argc, char** argv);

    // The text of the task-bar button and the caption of every message box.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Creates a form of class T, stores it in `reference` and, for the first form, makes it the
    // main form. The application owns it until Run ends.
    template <typename T> void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        Adopt(std::move(form), reinterpret_cast<TForm**>(&reference));
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and handles messages until the end of the program has been asked
    // for; then destroys the forms that CreateForm made. Returns the exit code.
    int Run();

    // Handles every message that waits for the user-interface thread (data-received events,
    // timers, painting, input) and returns when none is left.
    void ProcessMessages();

    // Waits until a message comes (none is lost: it may already be waiting), then handles
    // every waiting message and returns. A loop of its own calls it: a timer bounds the wait.
    void HandleMessage();

    // Asks for the end of the program. The request is a message: it is noticed when messages
    // are next handled (in the main loop, a modal loop or ProcessMessages), which is when
    // Terminated() turns true; the main loop and any modal loop then end.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // For the backend: the request to end has been taken from the queue.
    void SetTerminated(bool terminated) { terminated_ = terminated; }

private:
    struct OwnedForm {
        std::unique_ptr<TForm> form;
        TForm** reference;
    };
    void Adopt(std::unique_ptr<TForm> form, TForm** reference);
    void DestroyForms();

    std::string title_;
    bool terminated_ = false;
    TForm* mainForm_ = nullptr;
    std::vector<OwnedForm> forms_;
};

extern TApplication* Application;

} // namespace kxr
