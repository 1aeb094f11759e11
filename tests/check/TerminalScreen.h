#pragma once

#include "Pty.h"

#include <chrono>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

// A terminal the test reads as a screen: a pseudo-terminal `rows` x `columns` as a terminal
// window sets it up (its output post-processed: "\n" goes out as "\r\n"), and what a program
// writes to it laid out by libvterm, the terminal emulator library, into cells with their
// characters, colours and attributes.
class TerminalScreen {
public:
    TerminalScreen(int rows, int columns)
        : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns), &vterm_free) {
        termios tio{};
        const int slave = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::tcgetattr(slave, &tio);
        tio.c_oflag |= OPOST | ONLCR;
        ::tcsetattr(slave, TCSANOW, &tio);
        ::close(slave);
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(pty_.MasterFd(), TIOCSWINSZ, &size);
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
    }

    // The device a program writes to.
    const std::string& Device() const { return pty_.SlavePath(); }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // Every byte that came, as it came.
    const std::string& Bytes() const { return bytes_; }

    // Lays out what comes until `text` is on the screen or `limit` runs out; the row it is on,
    // or -1.
    int WaitFor(const std::string& text, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const int row = Find(text); row >= 0)
                return row;
            if (std::chrono::steady_clock::now() >= end)
                return -1;
            std::string came;
            if (pty_.WaitRead(came, std::chrono::milliseconds(50))) {
                bytes_ += came;
                vterm_input_write(vt_.get(), came.data(), came.size());
            }
        }
    }

    // The text of row `row`, in UTF-8, without the blanks at its end.
    std::string Row(int row) const {
        char text[4096];
        const VTermRect rect{row, row + 1, 0, columns_};
        const std::size_t size = vterm_screen_get_text(screen_, text, sizeof text, rect);
        std::string line(text, size);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        return line;
    }
    // The whole screen, a line per row.
    std::string Text() const {
        std::string text;
        for (int row = 0; row < rows_; ++row)
            text += Row(row) + "\n";
        return text;
    }
    // The first row that holds `text`; -1 when none does.
    int Find(const std::string& text) const {
        for (int row = 0; row < rows_; ++row) {
            if (Row(row).find(text) != std::string::npos)
                return row;
        }
        return -1;
    }

    VTermScreenCell Cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }
    // The background of a cell as a palette index (1 red, 2 green, 3 yellow); -1 for the
    // terminal's default background.
    int Background(int row, int column) const {
        const VTermScreenCell cell = Cell(row, column);
        if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg))
            return -1;
        return cell.bg.indexed.idx;
    }

private:
    Pty pty_;
    int rows_;
    int columns_;
    std::unique_ptr<VTerm, decltype(&vterm_free)> vt_;
    VTermScreen* screen_ = nullptr;
    std::string bytes_;
};
