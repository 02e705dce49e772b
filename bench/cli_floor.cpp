// The least two commands of mirolan-cli must do, as a process of its own that
// links the C library alone: the floors bench_cli measures the tool against.
//
//   cli_floor show FIRMWARE         the glyphs as show prints them: 32 lines of
//                                   180 '#' (ink) and '.' (background)
//   cli_floor import FIRMWARE SEED  a new block of bytes made from SEED, put in
//                                   durably as import does: a clone of the file
//                                   (or a copy inside the kernel that keeps its
//                                   holes, its writing started a piece at a
//                                   time), the block, the file's owner,
//                                   group and mode (and the question whether
//                                   it has extended attributes), fdatasync,
//                                   the rename over the file, a sync of its
//                                   folder
//   cli_floor peak COMMAND...       runs COMMAND and prints its peak resident
//                                   memory in KiB: a process this small forks
//                                   it, so that the figure is COMMAND's own and
//                                   not the memory of whoever started it
//
// Written against the firmware's layout alone, on purpose with nothing of the
// program's own code.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr off_t BlockOffset = 0x8CF5D5;
constexpr int Glyphs = 10;
constexpr int RecordBytes = 73;  // 72 bytes of bitmap and the width byte
constexpr int BlockBytes = Glyphs * RecordBytes - 1;
constexpr unsigned char WidthByte = 0x12;
constexpr int CellWidth = 18;
constexpr int Rows = 32;
constexpr int LineBytes = Glyphs * CellWidth + 1;

int failed(const char *what, const char *path)
{
    std::fprintf(stderr, "cli_floor: %s %s: %s\n", what, path, std::strerror(errno));
    return 1;
}

// Row y of a glyph is bit y % 8 of the bytes of page y / 8, one per column.
int show(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed("open", path);
    struct stat status{};
    unsigned char block[BlockBytes];
    if (::fstat(fd, &status) != 0 || status.st_size < BlockOffset + BlockBytes
        || ::pread(fd, block, sizeof block, BlockOffset) != BlockBytes)
        return failed("read", path);
    ::close(fd);

    char text[Rows * LineBytes];
    char *out = text;
    for (int y = 0; y < Rows; ++y) {
        const unsigned char *page = block + (y / 8) * CellWidth;
        const unsigned bit = 1U << (y % 8);
        for (int glyph = 0; glyph < Glyphs; ++glyph) {
            for (int x = 0; x < CellWidth; ++x)
                *out++ = (page[glyph * RecordBytes + x] & bit) ? '#' : '.';
        }
        *out++ = '\n';
    }
    return ::write(STDOUT_FILENO, text, sizeof text) == ssize_t(sizeof text) ? 0 : failed("write", "stdout");
}

// The data ranges of `in`, copied in the kernel; the holes between stay holes.
// A mebibyte at a time, as the tool copies, each piece's writing started at
// once, so that the final sync waits for the last piece alone.
bool copyData(int in, int out, off_t length)
{
    constexpr loff_t Piece = 1 << 20;
    for (off_t at = 0; at < length;) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        const off_t end = data < 0 ? length : ::lseek(in, data, SEEK_HOLE);
        if (data < 0)
            data = at;
        for (loff_t from = data, to = data; from < end;) {
            const loff_t start = to;
            if (::copy_file_range(in, &from, out, &to, size_t(end - from < Piece ? end - from : Piece), 0)
                <= 0)
                return false;
            ::sync_file_range(out, start, to - start, SYNC_FILE_RANGE_WRITE);
        }
        at = end;
    }
    return ::ftruncate(out, length) == 0;
}

int import(const char *path, const char *seed)
{
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status{};
    if (in < 0 || ::fstat(in, &status) != 0)
        return failed("open", path);

    char folder[4096];
    const char *slash = std::strrchr(path, '/');
    const int folderLength = slash ? int(slash - path) : 1;
    std::snprintf(folder, sizeof folder, "%.*s", folderLength, slash ? path : ".");
    char temporary[4200];
    std::snprintf(temporary, sizeof temporary, "%s/.cli_floor-XXXXXX", folder);
    const int out = ::mkostemp(temporary, O_CLOEXEC);
    if (out < 0)
        return failed("create", temporary);
    if (::ioctl(out, FICLONE, in) != 0 && !copyData(in, out, status.st_size))
        return failed("copy", path);

    unsigned char block[BlockBytes];
    std::memset(block, int(std::strtol(seed, nullptr, 10) & 0xff), sizeof block);
    for (int glyph = 0; glyph + 1 < Glyphs; ++glyph)
        block[glyph * RecordBytes + RecordBytes - 1] = WidthByte;
    // The replaced file's owner, group and mode, and the question whether it
    // has extended attributes to keep: a copy renamed over a file is that
    // file to its users only with them, and mkostemp's copy is the caller's,
    // 0600, without any.
    if (::pwrite(out, block, sizeof block, BlockOffset) != BlockBytes
        || (::flistxattr(in, nullptr, 0) < 0 && errno != ENOTSUP)
        || ::fchown(out, status.st_uid, status.st_gid) != 0 || ::fchmod(out, status.st_mode & 07777) != 0
        || ::fdatasync(out) != 0)
        return failed("write", temporary);
    if (::rename(temporary, path) != 0)
        return failed("rename", temporary);
    // The replaced file is closed last, as the tool closes it: on XFS the
    // freeing of its shared blocks would otherwise ride on the folder's sync.
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0)
        return failed("sync", folder);
    ::close(dir);
    ::close(out);
    ::close(in);
    return 0;
}

} // namespace

int peak(char **command)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execv(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        return 1;
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "peak") == 0)
        return peak(argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "show") == 0)
        return show(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "import") == 0)
        return import(argv[2], argv[3]);
    std::fprintf(
        stderr,
        "usage: cli_floor show FIRMWARE | cli_floor import FIRMWARE SEED | cli_floor peak COMMAND...\n");
    return 2;
}
