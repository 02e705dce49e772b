// Reading and writing whole files: round trips, the suffix rule, and every
// failure leaving the files on disk as they were.

#include "core/Error.h"
#include "core/FontBlock.h"
#include "io/FileIo.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace mirolan;
using fixtures::readFile;
using fixtures::snapshot;
using fixtures::writeFile;

namespace {

QString writeMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// `write` must fail with the message naming `target` and `reason`, and leave
// every entry under `root` as it was: no file changed, none left behind.
void checkFailedWrite(const QString &root, const QString &target, const QString &reason,
                      const std::function<void()> &write)
{
    const auto before = snapshot(root);
    try {
        write();
        QFAIL("a write that cannot succeed reported success");
    } catch (const Error &e) {
        QCOMPARE(e.message(), writeMessage(target, reason));
    }
    const auto after = snapshot(root);
    QCOMPARE(after.keys(), before.keys());
    QVERIFY2(after == before, "a file changed");
}

enum class Fault { Directory, ThroughRegularFile, MissingDirectory, FullDisk, FailsMidway };

// What stands at a name a reader is given.
enum class Entry { Regular, Fifo, Device, Directory, Socket, LinkToFifo, Missing };

// How writePatchedCopy moves the bytes it copies.
enum class Copy { InKernel, ThroughBuffer };

// Turns both injected faults off again however a test ends.
void resetFaults()
{
    io::testing::failWritesAfter(-1);
    io::testing::refuseKernelCopy(false);
}

// Room for the firmware but not for a second copy beside it.
constexpr qint64 SmallDiskSize = 12 * 1024 * 1024;

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Copy)

class TestFileIo : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { resetFaults(); }

    void roundTrip_data();
    void roundTrip();
    void withSuffix_data();
    void withSuffix();
    void readFailure_data();
    void readFailure();
    void openRegularFile_data();
    void openRegularFile();
    void writeFailure_data();
    void writeFailure();
    void patchedCopy_data();
    void patchedCopy();
    void patchedCopyFailure_data();
    void patchedCopyFailure();
    void inputShorterThanItsLength_data();
    void inputShorterThanItsLength();
};

void TestFileIo::roundTrip_data()
{
    QTest::addColumn<QByteArray>("before");  // null: no file yet
    QTest::addColumn<QByteArray>("data");

    const QByteArray firmware = fixtures::firmwareImage();
    const QByteArray edited = fixtures::glyphFirmware(7);

    QTest::newRow("empty file, new") << QByteArray() << QByteArray("");
    QTest::newRow("firmware, new") << QByteArray() << firmware;
    QTest::newRow("firmware over firmware") << firmware << edited;
    QTest::newRow("short over long: no old tail left") << firmware << QByteArray("abc");
    QTest::newRow("empty over long") << firmware << QByteArray("");
}

void TestFileIo::roundTrip()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, data);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    if (!before.isNull())
        QVERIFY(writeFile(path, before));

    io::writeWholeFile(path, data);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), data);
    QCOMPARE(io::readWholeFile(path), data);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("fw.bin")});
}

void TestFileIo::withSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fw.bin") << QStringLiteral("fw.bin") << QStringLiteral("fw.bin");
    QTest::newRow("fw.BIN, case ignored") << QStringLiteral("fw.BIN") << QStringLiteral("fw.BIN");
    QTest::newRow("full path, fw.Bin") << QStringLiteral("/home/user/fw.Bin") << QStringLiteral("/home/user/fw.Bin");
    QTest::newRow("fw.img") << QStringLiteral("/tmp/fw.img") << QStringLiteral("/tmp/fw.img.bin");
    QTest::newRow("copy") << QStringLiteral("copy") << QStringLiteral("copy.bin");
    QTest::newRow(".bin in the middle") << QStringLiteral("fw.bin.bak") << QStringLiteral("fw.bin.bak.bin");
    QTest::newRow(".bin only in a directory") << QStringLiteral("/tmp/a.bin/fw")
                                              << QStringLiteral("/tmp/a.bin/fw.bin");
}

void TestFileIo::withSuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(io::withSuffix(name, u"bin"), expected);
}

void TestFileIo::readFailure_data()
{
    QTest::addColumn<QString>("relative");  // below the temporary directory
    QTest::addColumn<QString>("reason");

    QTest::newRow("a directory") << QStringLiteral("dir") << QStringLiteral("file to open is a directory");
    QTest::newRow("through a regular file") << QStringLiteral("plain/fw.bin") << QStringLiteral("Not a directory");
    QTest::newRow("missing file") << QStringLiteral("missing.bin") << QStringLiteral("No such file or directory");
}

void TestFileIo::readFailure()
{
    QFETCH(QString, relative);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dir")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("plain")), "x"));
    const QString path = dir.filePath(relative);

    try {
        io::readWholeFile(path);
        QFAIL("a file that cannot be read was read");
    } catch (const Error &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Не удалось прочитать файл %1: %2").arg(QDir::toNativeSeparators(path), reason));
    }
}

void TestFileIo::openRegularFile_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("reason");  // empty: it opens

    const QString special = QStringLiteral("он не является обычным файлом");
    QTest::newRow("regular file") << Entry::Regular << QString();
    QTest::newRow("FIFO without a writer") << Entry::Fifo << special;
    QTest::newRow("character device") << Entry::Device << special;
    QTest::newRow("directory") << Entry::Directory << special;
    QTest::newRow("socket") << Entry::Socket << special;
    QTest::newRow("link to a FIFO") << Entry::LinkToFifo << special;
    QTest::newRow("missing") << Entry::Missing << QStringLiteral("No such file or directory");
}

// Anything but a regular file is refused before it is read, and at once: a
// FIFO with no writer must not hold the open.
void TestFileIo::openRegularFile()
{
    QFETCH(Entry, entry);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("entry"));
    const QByteArray local = QFile::encodeName(path);
    switch (entry) {
    case Entry::Regular:
        QVERIFY(writeFile(path, "12345"));
        break;
    case Entry::Fifo:
        QCOMPARE(::mkfifo(local.constData(), 0600), 0);
        break;
    case Entry::Device:
        path = QStringLiteral("/dev/zero");
        break;
    case Entry::Directory:
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("entry")));
        break;
    case Entry::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(std::size_t(local.size()) < sizeof address.sun_path);
        std::copy(local.begin(), local.end(), address.sun_path);
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        QVERIFY(bound);
        break;
    }
    case Entry::LinkToFifo:
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("fifo")), path));
        break;
    case Entry::Missing:
        break;
    }

    try {
        const std::unique_ptr<QFile> file = io::openRegularFile(path);
        QVERIFY2(reason.isEmpty(), "a file that is not regular was opened");
        QCOMPARE(file->size(), 5);
        QCOMPARE(file->readAll(), QByteArray("12345"));
    } catch (const Error &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Не удалось открыть файл %1: %2").arg(QDir::toNativeSeparators(path), reason));
    }
}

void TestFileIo::writeFailure_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qint64>("failAfter");  // the injected failure, or -1
    QTest::addColumn<QString>("reason");

    const QString io = QStringLiteral("Input/output error");
    const qint64 size = fixtures::FirmwareSize;
    QTest::newRow("target is a directory") << Fault::Directory << qint64(-1)
                                           << QStringLiteral("Filename refers to a directory");
    QTest::newRow("path through a regular file") << Fault::ThroughRegularFile << qint64(-1)
                                                 << QStringLiteral("Not a directory");
    QTest::newRow("missing directory") << Fault::MissingDirectory << qint64(-1)
                                       << QStringLiteral("No such file or directory");
    QTest::newRow("full disk") << Fault::FullDisk << qint64(-1) << QStringLiteral("No space left on device");
    QTest::newRow("fails at the first byte") << Fault::FailsMidway << qint64(0) << io;
    QTest::newRow("fails midway") << Fault::FailsMidway << qint64(4096) << io;
    QTest::newRow("fails at the last byte") << Fault::FailsMidway << size - 1 << io;
}

void TestFileIo::writeFailure()
{
    QFETCH(Fault, fault);
    QFETCH(qint64, failAfter);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray firmware = fixtures::firmwareImage();
    const QByteArray edited = fixtures::glyphFirmware(3);

    QString root = dir.path();
    QString target;
    std::optional<fixtures::SmallDisk> disk;
    switch (fault) {
    case Fault::Directory:
        target = dir.filePath(QStringLiteral("fw.bin"));
        QVERIFY(QDir(root).mkdir(QStringLiteral("fw.bin")));
        QVERIFY(writeFile(target + QStringLiteral("/inside"), firmware));
        break;
    case Fault::ThroughRegularFile:
        QVERIFY(writeFile(dir.filePath(QStringLiteral("plain")), firmware));
        target = dir.filePath(QStringLiteral("plain/fw.bin"));
        break;
    case Fault::MissingDirectory:
        target = dir.filePath(QStringLiteral("missing/fw.bin"));
        break;
    case Fault::FullDisk:
        disk.emplace(SmallDiskSize);
        if (!disk->mounted())
            QSKIP(qPrintable(QStringLiteral("no full disk to test on: ") + disk->whyNot()));
        root = disk->path();
        target = root + QStringLiteral("/fw.bin");
        QVERIFY(writeFile(target, firmware));
        break;
    case Fault::FailsMidway:
        target = dir.filePath(QStringLiteral("fw.bin"));
        QVERIFY(writeFile(target, firmware));
        io::testing::failWritesAfter(failAfter);
        break;
    }

    checkFailedWrite(root, target, reason, [&] { io::writeWholeFile(target, edited); });
}

void TestFileIo::patchedCopy_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<qint64>("length");  // of the input
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("inPlace");   // the input is the file replaced

    const qint64 firmware = fixtures::FirmwareSize;
    for (const Copy copy : {Copy::InKernel, Copy::ThroughBuffer}) {
        const auto row = [copy](const char *name) -> QTestData & {
            const char *how = copy == Copy::InKernel ? ", in the kernel" : ", through a buffer";
            return QTest::newRow((QByteArray(name) + how).constData()) << copy;
        };
        row("patched inside, in place") << firmware << mirolan::FontBlockOffset << true;
        row("patched inside, into a new file") << firmware << mirolan::FontBlockOffset << false;
        row("patched at the start") << firmware << qint64(0) << true;
        row("input ends inside the patch: grows") << mirolan::FontBlockOffset + 10 << mirolan::FontBlockOffset
                                                   << true;
        row("input ends where the patch starts: appended") << mirolan::FontBlockOffset
                                                            << mirolan::FontBlockOffset << false;
    }
}

void TestFileIo::patchedCopy()
{
    QFETCH(Copy, copy);
    QFETCH(qint64, length);
    QFETCH(qint64, offset);
    QFETCH(bool, inPlace);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("fw.bin"));
    const QString target = inPlace ? source : dir.filePath(QStringLiteral("copy.bin"));
    const QByteArray before = fixtures::firmwareImage(length);
    QVERIFY(writeFile(source, before));
    QByteArray patch(mirolan::BlockLength, Qt::Uninitialized);
    for (qsizetype i = 0; i < patch.size(); ++i)  // unlike every byte it replaces
        patch[i] = char(offset + i < length ? before[offset + i] ^ 0x5a : 0x5a);
    io::testing::refuseKernelCopy(copy == Copy::ThroughBuffer);

    const std::unique_ptr<QFile> input = io::openForReading(source);
    io::writePatchedCopy(*input, length, target, offset, patch);

    QByteArray expected = before;
    expected.resize(std::max(length, offset + patch.size()));
    std::copy(patch.begin(), patch.end(), expected.begin() + offset);
    QVERIFY2(readFile(target) == expected, "the copy is not the input with the patch");
    // The input is still the old file, readable after the new one replaced it.
    QVERIFY(io::mapFile(*input, length) == before);
    QStringList files{QStringLiteral("fw.bin")};
    if (!inPlace) {
        files.prepend(QStringLiteral("copy.bin"));
        QVERIFY(io::readWholeFile(source) == before);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             files);
}

void TestFileIo::patchedCopyFailure_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qint64>("failAfter");  // the injected failure, or -1
    QTest::addColumn<QString>("reason");

    const QString io = QStringLiteral("Input/output error");
    const qint64 size = fixtures::FirmwareSize;
    for (const Copy copy : {Copy::InKernel, Copy::ThroughBuffer}) {
        const auto row = [copy](const char *name) -> QTestData & {
            const char *how = copy == Copy::InKernel ? ", in the kernel" : ", through a buffer";
            return QTest::newRow((QByteArray(name) + how).constData()) << copy;
        };
        row("fails at the first byte") << Fault::FailsMidway << qint64(0) << io;
        row("fails midway through the copy") << Fault::FailsMidway << qint64(3'000'000) << io;
        row("fails in the patch") << Fault::FailsMidway << size + 100 << io;
        row("full disk") << Fault::FullDisk << qint64(-1) << QStringLiteral("No space left on device");
    }
    QTest::newRow("target is a directory") << Copy::InKernel << Fault::Directory << qint64(-1)
                                           << QStringLiteral("Filename refers to a directory");
}

// Each failure leaves every file as it was, with no temporary file beside it,
// and names the file written and the first failure's reason.
void TestFileIo::patchedCopyFailure()
{
    QFETCH(Copy, copy);
    QFETCH(Fault, fault);
    QFETCH(qint64, failAfter);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString root = dir.path();
    std::optional<fixtures::SmallDisk> disk;
    if (fault == Fault::FullDisk) {
        disk.emplace(SmallDiskSize);
        if (!disk->mounted())
            QSKIP(qPrintable(QStringLiteral("no full disk to test on: ") + disk->whyNot()));
        root = disk->path();
    }
    const QString source = root + QStringLiteral("/fw.bin");
    QVERIFY(writeFile(source, fixtures::firmwareImage()));
    QString target = source;
    if (fault == Fault::Directory) {
        target = root + QStringLiteral("/dir");
        QVERIFY(QDir(root).mkdir(QStringLiteral("dir")));
    }
    io::testing::failWritesAfter(failAfter);
    io::testing::refuseKernelCopy(copy == Copy::ThroughBuffer);

    checkFailedWrite(root, target, reason, [&] {
        const std::unique_ptr<QFile> input = io::openForReading(source);
        io::writePatchedCopy(*input, input->size(), target, mirolan::FontBlockOffset,
                             QByteArray(mirolan::BlockLength, 'x'));
    });
}

void TestFileIo::inputShorterThanItsLength_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::newRow("in the kernel") << Copy::InKernel;
    QTest::newRow("through a buffer") << Copy::ThroughBuffer;
}

// A file that shrank after its length was taken is an input that cannot be
// read, not a shorter copy.
void TestFileIo::inputShorterThanItsLength()
{
    QFETCH(Copy, copy);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("fw.bin"));
    const QString target = dir.filePath(QStringLiteral("copy.bin"));
    QVERIFY(writeFile(source, fixtures::firmwareImage()));
    io::testing::refuseKernelCopy(copy == Copy::ThroughBuffer);

    const auto before = snapshot(dir.path());
    try {
        const std::unique_ptr<QFile> input = io::openForReading(source);
        io::writePatchedCopy(*input, input->size() + 1, target, 0, "x");
        QFAIL("a copy shorter than its input reported success");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Не удалось прочитать файл %1: файл стал короче, пока его читали")
                                  .arg(QDir::toNativeSeparators(source)));
    }
    QVERIFY(snapshot(dir.path()) == before);
}

QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_fileio.moc"
