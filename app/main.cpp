// The program entry: the application object with its title, the main window, the main loop.
#include "Application.h"
#include "Unit1.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    Application->Initialize();
    Application->SetTitle("KXR Virtual Com Test");
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    // The main loop shows the main window; the window's own show handler starts the search.
    window->show();
    const int result = Application->Run();
    Form1 = nullptr;
    return result;
}
