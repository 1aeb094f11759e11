// The program entry: the application object with its title, the main window, the main loop.
#include "Unit1.h"

#include <kxr/Application.h>

using kxr::Application;

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    Application->SetTitle("KXR Virtual Com Test");
    Application->CreateForm(Form1);
    // The main loop shows the main window; the window's own show handler starts the search.
    return Application->Run();
}
