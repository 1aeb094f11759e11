// kxr-screenshots: the documentation's pictures, made by the console itself. On an X display
// (./dev screenshots starts a virtual one), it starts the console against the keyboard emulator,
// brings it to each state through the mouse and the keyboard, as a user would, and saves what
// the screen shows as PNG files:
//   console-found-<backend>.png      the keyboard found, its identity read, a few commands sent
//   console-log-menu-<backend>.png   the traffic log's menu, opened with the right button
//   console-lost-<backend>.png       the emulator ended: the keyboard lost
//   console-not-found-<backend>.png  no keyboard answered; the ports that could not be opened
//                                    named (on Linux, one held by another program)
// Usage: kxr-screenshots FOLDER qt
//        kxr-screenshots FOLDER wine WINE CONSOLE_EXE RUNTIME_DIR COM
// For Wine, RUNTIME_DIR is the folder whose links folder Wine maps and COM the number of the port
// that leads to the emulator's link (./dev sets the scene as for the tests under Wine).
//
// The screen is read with Qt's own grab of the X root window: one way for both backends (Wine's
// windows are X windows too), menus and message boxes included, with no program to install,
// and every picture in memory to tell when the screen has settled.
#include "ChildProcess.h"
#include "ConsolePlaces.h"
#include "E2eEnvironment.h"
#include "Pty.h"
#include "XWindows.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using console_places::Point;
namespace fs = std::filesystem;

namespace {

const std::string kWindowName = "^KXR Virtual Com Test 0\\.80$";
// Message boxes carry the application's title.
const std::string kBoxName = "^KXR Virtual Com Test$";

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Require(bool condition, const std::string& what) {
    if (!condition)
        throw Failure(what);
}

// The number of pixels in which two pictures of the same size differ.
long Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return static_cast<long>(a.width()) * a.height() + 1;
    long differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            differ += p[x] != q[x];
    }
    return differ;
}

// What the screen shows now, cut to the windows on it (the bare root is black).
QImage Screen() {
    QImage all = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < all.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(all.constScanLine(y));
        for (int x = 0; x < all.width(); ++x) {
            if ((row[x] & 0xFFFFFF) != 0)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box.isEmpty() ? all : all.copy(box);
}

// A text edit's caret blinks: pictures that differ in fewer pixels than this are the same.
constexpr long kBlink = 64;

// The screen once it has settled (the same in four pictures a tenth of a second apart) into a
// picture that is not `before` and that `ready` accepts; throws when it has not within 20 s.
QImage Settled(const std::string& what, const QImage* before = nullptr) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    QImage last = Screen();
    int same = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms); // the screen tells no event to wait on
        QImage now = Screen();
        same = Difference(now, last) <= kBlink ? same + 1 : 0;
        last = std::move(now);
        if (same >= 3 && (!before || Difference(last, *before) > kBlink))
            return last;
    }
    throw Failure("the screen did not settle into " + what);
}

void Save(const QImage& picture, const fs::path& file) {
    Require(picture.save(QString::fromStdString(file.string()), "PNG"),
            "could not write " + file.string());
    std::printf("%s (%dx%d)\n", file.c_str(), picture.width(), picture.height());
}

// One console under test, on one backend.
struct Backend {
    std::string name;
    Point client;    // where the window's client area starts inside its X window
    std::string com; // the emulator's COM number
    ChildProcess::Env simEnv;
    std::function<std::unique_ptr<ChildProcess>()> startConsole;
};

// The Qt console on the display, in the world of `env` (its links folder).
Backend QtBackend(ChildProcess::Env env) {
    env["QT_QPA_PLATFORM"] = "xcb";
    return {"qt", {0, 0}, "2", env, [env] {
                return std::make_unique<ChildProcess>(E2eEnvironment::ConsoleBinary(),
                                                      std::vector<std::string>{}, env);
            }};
}

class Session {
public:
    Session(Backend backend, fs::path folder)
        : backend_(std::move(backend)), folder_(std::move(folder)) {}

    // Found, its log's menu, lost.
    void Connected() {
        sim_ = std::make_unique<ChildProcess>(E2eEnvironment::SimBinary(),
                                              std::vector<std::string>{"--com", backend_.com},
                                              backend_.simEnv);
        Require(sim_->WaitForOutput("keyboard on COM" + backend_.com, 10s),
                "the emulator did not start: " + sim_->Output());
        console_ = backend_.startConsole();
        FindWindow();
        Require(sim_->WaitForOutput("tx [Ready]", 30s), "the console did not probe the emulator");
        // The controls show once the search is over: the command list's white comes out of the
        // window's grey.
        Require(Shows(console_places::kCommandListBlank, qRgb(255, 255, 255)),
                "the console did not show its controls");
        Click(console_places::KeyButton(4, 3)); // key 45
        Click(console_places::CommandRow(14)); // [Led+#]
        Require(Received("[Led+45]"), "the command list's click did not reach the emulator");
        Click(console_places::kSerialLabel);
        Require(Received("[SerialNo?]"), "the serial number was not asked");
        Click(console_places::kFirmwareLabel);
        Require(Received("[Firmware?]"), "the firmware version was not asked");
        // Asked once more: the first query after the search has been seen to leave its label
        // as it was, with its reply in the log.
        Click(console_places::kSerialLabel);
        for (int i = 0; i < 100 && sim_->Count("rx [SerialNo?]") < 2; ++i)
            sim_->Gather(100ms);
        Require(sim_->Count("rx [SerialNo?]") == 2, "the serial number was not asked again");
        Click(console_places::kCommandBox);
        Xdotool({"type", "--delay", "20", "Buzzer+"});
        Xdotool({"key", "Return"});
        Require(Received("[Buzzer+]"), "the typed command did not reach the emulator");
        Require(sim_->WaitForOutput("tx [Ok]", 5s), "the emulator did not answer");
        const QImage found = Settled("the keyboard found");
        Save(found, Picture("found"));

        Click(console_places::kTrafficLog, 3);
        const QImage menu = Settled("the log's menu", &found);
        Save(menu, Picture("log-menu"));
        // A click beside the menu closes it, where no control takes the click.
        Click(console_places::kNoControl);
        const QImage closed = Settled("the menu closed", &menu);

        sim_->Terminate();
        sim_.reset();
        Save(Settled("the keyboard lost", &closed), Picture("lost"));
        EndConsole();
    }

    // Not found: the console's message box, after a search where nothing answered.
    void NotFound() {
        console_ = backend_.startConsole();
        FindWindow();
        std::string box = x_windows::Find(kBoxName, *console_, 60s);
        Require(!box.empty(), "no message box");
        Save(Settled("the not-found message"), Picture("not-found"));
        EndConsole();
    }

    ~Session() {
        if (console_)
            EndConsole();
    }

private:
    void FindWindow() {
        window_ = x_windows::Find(kWindowName, *console_, 60s);
        Require(!window_.empty(), "the console's window did not show: " + console_->Output());
    }
    // Whether the window shows `colour` at `place` of its client area within 30 s.
    bool Shows(Point place, QRgb colour) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        const WId id = std::stoul(window_);
        while (std::chrono::steady_clock::now() < end) {
            const QImage window = QGuiApplication::primaryScreen()->grabWindow(id).toImage();
            const QPoint at(backend_.client.x + place.x, backend_.client.y + place.y);
            if (window.valid(at) && (window.pixel(at) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    void EndConsole() {
        console_->Terminate();
        console_.reset();
    }
    void Click(Point place, int button = 1) {
        Require(x_windows::Click(window_, backend_.client.x + place.x,
                                 backend_.client.y + place.y, button),
                "xdotool could not click");
    }
    void Xdotool(const std::vector<std::string>& args) {
        std::string out;
        Require(x_windows::Xdotool(args, &out), "xdotool: " + out);
    }
    bool Received(const std::string& frame, std::chrono::milliseconds limit = 10s) {
        return sim_->WaitForOutput("rx " + frame, limit);
    }
    fs::path Picture(const std::string& state) const {
        return folder_ / ("console-" + state + "-" + backend_.name + ".png");
    }

    Backend backend_;
    fs::path folder_;
    std::string window_;
    std::unique_ptr<ChildProcess> sim_;
    std::unique_ptr<ChildProcess> console_;
};

int Usage() {
    std::fprintf(stderr, "usage: kxr-screenshots FOLDER qt\n"
                         "       kxr-screenshots FOLDER wine WINE CONSOLE_EXE RUNTIME_DIR COM\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const fs::path folder = argv[1];
    const std::string backend = argv[2];
    if (!((backend == "qt" && argc == 3) || (backend == "wine" && argc == 7)))
        return Usage();
    // The grab reads the X display the consoles run on.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    try {
        fs::create_directories(folder);
        if (backend == "qt") {
            // A world of the program's own: the emulator and the ports in a links folder.
            E2eEnvironment world;
            Session(QtBackend(world.Env()), folder).Connected();

            // Nothing answers: COM1 is a line that another program (cat) holds.
            E2eEnvironment empty;
            Pty held;
            ChildProcess holder("/bin/cat", {held.SlavePath()});
            for (int i = 0; i < 50 && !holder.HoldsOpen(held.SlavePath()); ++i)
                holder.Gather(100ms);
            Require(holder.HoldsOpen(held.SlavePath()), "cat did not open the line");
            held.CloseSlave();
            empty.Link("com1", held.SlavePath());
            Session(QtBackend(empty.Env()), folder).NotFound();
        } else {
            const std::string wine = argv[3], exe = argv[4], runtime = argv[5], com = argv[6];
            // Wine's programs write to a file: through a pipe, Wine's own processes would hold it.
            const std::string log = runtime + "/console.log";
            Backend windows{
                "wine", console_places::kWineClient, com,
                {{"XDG_RUNTIME_DIR", runtime}, {"KXR_PORTMAP_LINKS_ONLY", "1"}}, [&] {
                    return std::make_unique<ChildProcess>(
                        "/bin/sh",
                        std::vector<std::string>{"-c", "exec \"$0\" \"$1\" >\"$2\" 2>&1", wine,
                                                 exe, log});
                }};
            Session(windows, folder).Connected();
            // The emulator is gone, and its port with it.
            Session(windows, folder).NotFound();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kxr-screenshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
