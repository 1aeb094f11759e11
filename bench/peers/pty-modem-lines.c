/* Preloaded into a serial terminal (LD_PRELOAD) by the peers benchmark, so that it can open a
 * pseudo-terminal as if it were a serial port.
 *
 * A pseudo-terminal has no modem lines: the kernel refuses TIOCMGET, TIOCMSET, TIOCMBIS and
 * TIOCMBIC on it (ENOTTY, or EINVAL on older kernels), which a serial terminal may take for a
 * failed port (its control-line calls fail). This module replaces ioctl(). Every request goes to
 * the C library's ioctl first, unchanged; only when that refuses one of the four modem-line
 * requests with ENOTTY or EINVAL, and the descriptor is the slave side of a pseudo-terminal
 * (a character device of the Unix 98 slave majors 136-143), does the module answer it itself:
 * it keeps one set of lines for the process, DTR and RTS as last set (both on at first, as a
 * port raises them when it opens), CTS, DSR and CD always on (the other end is there), and
 * TIOCMGET reports them; the call then succeeds. Anything else, on any descriptor, is the C
 * library's answer, its errno included. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

typedef int (*ioctl_fn)(int, unsigned long, ...);

static int output_lines = TIOCM_DTR | TIOCM_RTS;
static const int input_lines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;

static int is_pty_slave(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return 0;
    return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

static int is_modem_request(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

int ioctl(int fd, unsigned long request, ...) {
    static ioctl_fn real;
    if (!real)
        real = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);

    const int result = real(fd, request, arg);
    if (result == 0 || !is_modem_request(request) || (errno != ENOTTY && errno != EINVAL))
        return result;
    const int refused = errno;
    if (!is_pty_slave(fd) || !arg) {
        errno = refused;
        return result;
    }
    int* lines = (int*)arg;
    const int settable = TIOCM_DTR | TIOCM_RTS;
    if (request == TIOCMGET)
        *lines = output_lines | input_lines;
    else if (request == TIOCMSET)
        output_lines = *lines & settable;
    else if (request == TIOCMBIS)
        output_lines |= *lines & settable;
    else
        output_lines &= ~(*lines & settable);
    return 0;
}
