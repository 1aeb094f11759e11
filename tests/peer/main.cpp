// kxr-line-peer <link dir> <ready file>: serves the line peer (see PeerServer.h) and writes its TCP
// port, one line, to <ready file> (a fifo the starting script reads, or a plain file) once it
// listens.
#include "PeerServer.h"

#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kxr-line-peer <link dir> <ready file>\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    try {
        kxr::linetest::PeerServer server(argv[1]);
        const int port = server.Listen();
        if (FILE* ready = std::fopen(argv[2], "w")) {
            std::fprintf(ready, "%d\n", port);
            std::fclose(ready);
        }
        server.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kxr-line-peer: %s\n", e.what());
        return 1;
    }
    return 0;
}
