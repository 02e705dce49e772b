// A program of io alone: it builds and runs without Qt. Reads the file named
// by its argument by position, as mirolan-cli does, and says how long it is.

#include "io/FileIo.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    try {
        const mirolan::io::FilePiece piece = mirolan::io::readPiece(argv[1], 0, 16);
        std::printf("%lld\n", static_cast<long long>(piece.size));
    } catch (const mirolan::engine::Error &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
