// Firmware reading from a file: the first two bytes choose where the file ends
// around the glyph block, the rest are the block's bytes. A file that holds
// the block gives exactly its glyphs; one that does not is refused.

#include "fuzz/FuzzSupport.h"

#include "core/GlyphStrip.h"
#include "io/Firmware.h"
#include "support/Glyphs.h"
#include "support/PlainIo.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

using namespace mirolan;

namespace {

QString gPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    // Sparse files of 9 MB on a file system in memory where there is one.
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                  : QDir::tempPath();
    gPath = QStringLiteral("%1/mirolan-fuzz-firmware-%2.bin").arg(dir).arg(::getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // From 16 bytes before the block to 16 past its end.
    const qint64 length = FontBlockOffset - 16 + (data[0] | data[1] << 8) % (BlockLength + 33);
    QByteArray block(reinterpret_cast<const char *>(data + 2),
                     qsizetype(std::min<std::size_t>(size - 2, BlockLength)));
    block.resize(BlockLength, '\0');

    const QByteArray name = QFile::encodeName(gPath);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, length) != 0)
        fuzz::fail("cannot make the firmware file");
    const qint64 inFile = std::min<qint64>(BlockLength, length - FontBlockOffset);
    if (inFile > 0 && ::pwrite(fd, block.constData(), std::size_t(inFile), FontBlockOffset) != inFile)
        fuzz::fail("cannot write the firmware file");
    ::close(fd);

    try {
        const QImage strip = toQImage(io::readFirmwareStrip(fixtures::local(gPath)));
        if (length < FontBlockEnd)
            fuzz::fail("a firmware too short for the block was read");
        QImage expected = newStrip();
        DecodeGlyphBlock(block, expected);
        if (strip != expected)
            fuzz::fail("the glyphs read differ from the block in the file");
    } catch (const engine::Error &error) {
        if (length >= FontBlockEnd)
            fuzz::fail("a firmware holding the block was refused");
        if (!messageOf(error).contains(QDir::toNativeSeparators(gPath)))
            fuzz::fail("a refusal that does not name the file");
    }
    ::unlink(name.constData());
    return 0;
}
