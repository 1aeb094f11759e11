// How long the search takes to find the keyboard when it sits on the k-th port tried, the
// ports before it silent, measured from showing the window to "KXR found on COM" in Label1.
// The floor is what the fixed waits alone cost: the 100 ms start-up delay and the 200 ms reply
// wait of every port probed. The ratio shows what opening, closing and probing add.
//
// The ports are pseudo-terminals linked as COM1..COMk in a private links folder (the Linux
// port map); the machine's real serial ports are left out.
#include "Label.h"
#include "StringList.h"
#include "SysUtils.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Line {
    int master = -1;
    int slave = -1;
    std::string path;
};

Line OpenLine() {
    Line line;
    char name[256] = {};
    if (openpty(&line.master, &line.slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        std::exit(1);
    }
    termios tio{};
    tcgetattr(line.slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(line.slave, TCSANOW, &tio);
    line.path = name;
    return line;
}

// The keyboard: answers every [Status?] with [Ready]. Silent lines are drained so that
// nothing backs up on them.
class Peers {
public:
    Peers(const std::vector<Line>& lines, int keyboard) : lines_(lines), keyboard_(keyboard) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Peers() {
        stop_ = true;
        thread_.join();
    }

private:
    void Run() {
        std::vector<pollfd> fds;
        for (const Line& line : lines_)
            fds.push_back({line.master, POLLIN, 0});
        std::string pending;
        while (!stop_) {
            if (::poll(fds.data(), fds.size(), 5) <= 0)
                continue;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                char buf[512];
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0 || static_cast<int>(i) != keyboard_)
                    continue;
                pending.append(buf, static_cast<std::size_t>(n));
                if (pending.find("[Status?]") != std::string::npos) {
                    pending.clear();
                    const char reply[] = "[Ready]";
                    if (::write(fds[i].fd, reply, sizeof reply - 1) < 0)
                        std::perror("write");
                }
            }
        }
    }

    const std::vector<Line>& lines_;
    const int keyboard_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One run: k ports, the keyboard on the one that the search tries last. Milliseconds.
double TimeToFind(int k) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString links = runtime.path() + "/kxr-com";
    QDir().mkpath(links);

    std::vector<Line> lines;
    TStringList names;
    for (int n = 1; n <= k; ++n) {
        lines.push_back(OpenLine());
        QFile::link(QString::fromStdString(lines.back().path), links + "/com" + QString::number(n));
        names.Add("COM" + IntToStr(n));
    }
    names.Sort();
    const int last = StrToInt(names[names.Count() - 1].substr(3));
    Peers peers(lines, last - 1);

    TForm1 form;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer watch;
    double found = -1;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (form.Label1->Caption().rfind("KXR found on COM", 0) == 0) {
            found = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    watch.start(1);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    form.show();
    clock.start();
    loop.exec();

    for (Line& line : lines) {
        ::close(line.master);
        ::close(line.slave);
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KXR_PORTMAP_LINKS_ONLY", "1");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    std::printf("%4s %10s %10s %10s %8s   (%d runs each; median)\n", "k", "found ms", "floor ms",
                "over ms", "ratio", runs);
    for (int k : {1, 4, 16}) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r)
            times.push_back(TimeToFind(k));
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        const double floor = 100.0 + 200.0 * k;
        if (median < 0) {
            std::printf("%4d   keyboard not found\n", k);
            continue;
        }
        std::printf("%4d %10.1f %10.1f %10.1f %8.3f\n", k, median, floor, median - floor,
                    median / floor);
    }
    return 0;
}
