// Opening files for reading, and replacing files with patched copies: round
// trips through every way of copying, the file's identity kept, the check
// before the rename, the suffix rule, and every failure leaving the files on
// disk as they were.

#include "io/FileIo.h"
#include "io/KeptCopies.h"
#include "support/AsUser.h"
#include "support/Fixtures.h"
#include "support/Glyphs.h"
#include "support/IoFaults.h"
#include "support/PlainIo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace mirolan;
using fixtures::readFile;
using fixtures::snapshot;
using fixtures::writeFile;

namespace {

// Tests the io functions that open, read, patch and replace files. Most slots take rows from a
// table filled by the slot with the same name and `_data`: a row puts files in a temporary folder,
// picks a way of copying with choose(), arms a fault if it needs one, calls an io function, then
// compares bytes, folder entries or the exact Russian message. Files are put in place before a
// fault is armed or a lock taken, so that it strikes the call under test. The faults outlive the
// row that arms them, and cleanup() resets them between rows. Failing writes go through
// checkFailedWrite(), which compares the folder before and after.
QString writeMessage(const QString &path, const QString &reason)
{
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a path that itself holds "%2" would have the reason put inside it.
    return QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// `write` must fail with the message naming `target` and `reason`, and leave
// every entry under `root` as it was: no file changed, none left behind.
void checkFailedWrite(const QString &root, const QString &target, const QString &reason,
                      const std::function<void()> &write)
{
    // The caller must have built its files and mounted its disk by now, as whatever is on disk
    // here counts as the state to be kept.
    const auto before = snapshot(root);
    try {
        write();
        // This returns from the helper, not from the test that called it, so the tests make this
        // call their last step.
        QFAIL("a write that cannot succeed reported success");
    } catch (const engine::Error &e) {
        QCOMPARE(messageOf(e), writeMessage(target, reason));
    }
    const auto after = snapshot(root);
    // The names are compared first, so that an entry left behind or lost is reported apart from a
    // change inside a file.
    QCOMPARE(after.keys(), before.keys());
    QVERIFY2(after == before, "a file changed");
}

// What refuses a save before its rename: the input changed by another
// program during the copy (its bytes rewritten, or cut as `cp` does), a copy
// that is not the size it should be, attributes that cannot be listed,
// another's lock on the file, a file the user may not write.
enum class Refusal {
    SourceRewritten,
    SourceRewrittenInPlace,
    SourceCut,
    CopyCut,
    AttributeList,
    Locked,
    ReadOnly
};

// The first four are real conditions on disk, which the test sets up. FailsMidway is injected with
// failWritesAfter() at the byte count given in the row.
enum class Fault { Directory, ThroughRegularFile, MissingDirectory, FullDisk, FailsMidway };

// What stands at a name a reader is given.
enum class Entry { Regular, Fifo, Device, Directory, Socket, LinkToFifo, Missing, ThroughFile };

// How a save moves the bytes it copies: the fast way first (a clone or a
// copy inside the kernel, whichever the file system takes), the fast way
// through its own buffer, or the portable way.
enum class Copy { InKernel, ThroughBuffer, Portable };

// The text is added to a row's name, so one case run in three ways gives three names, such as
// "full disk, in the kernel" and "full disk, portable". The switch has no default, so that a
// compiler can warn when a new way is not handled here.
const char *copyName(Copy copy)
{
    switch (copy) {
    case Copy::InKernel:
        return ", in the kernel";
    case Copy::ThroughBuffer:
        return ", through a buffer";
    case Copy::Portable:
        return ", portable";
    }
    return "";
}

// Every way this build has.
QList<Copy> copies()
{
#ifdef MIROLAN_PORTABLE_IO
    // The portable build has a single way, so tables filled through forEachCopy() have one row for
    // a case there instead of three.
    return {Copy::Portable};
#else
    return {Copy::InKernel, Copy::ThroughBuffer, Copy::Portable};
#endif
}

// Both switches are set on each call, so nothing of an earlier choice remains: InKernel turns both
// off, ThroughBuffer turns on the first alone, Portable the second alone. holesKept() depends on
// this, as it changes the way twice within one run, with no cleanup() between.
void choose(Copy copy)
{
    io::testing::refuseKernelCopy(copy == Copy::ThroughBuffer);
    io::testing::usePortableCopy(copy == Copy::Portable);
}

// A row for each way of copying.
template <typename AddRow>
void forEachCopy(const char *name, AddRow &&addRow)
{
    // The way is streamed into the row before addRow sees it. A table filled through here must
    // therefore declare "copy" as its first column, and the callback adds the values of the
    // remaining columns in their order.
    for (const Copy copy : copies())
        addRow(QTest::newRow((QByteArray(name) + copyName(copy)).constData()) << copy);
}

// The columns of a table of failing writes (the way of copying, the fault,
// when an injected failure strikes or -1, the reason the message must name)
// and the faults every kind of write must survive alike.
void addWriteFailures()
{
    // The order of these four columns is the order in which the rows stream their values. The
    // callers add rows of their own after this and must keep to it.
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qint64>("failAfter");
    QTest::addColumn<QString>("reason");

    // The -1 is cast because Qt Test checks a value's type against its column: a plain -1 is an
    // int and would stop the test at a qint64 column.
    forEachCopy("target is a directory",
                [](QTestData &row) { row << Fault::Directory << qint64(-1) << QStringLiteral("это папка"); });
    forEachCopy("full disk", [](QTestData &row) {
        row << Fault::FullDisk << qint64(-1) << QStringLiteral("на диске нет места");
    });
    forEachCopy("fails at the first byte", [](QTestData &row) {
        // A limit of 0 lets no byte through, so the first write of data is the one that fails.
        row << Fault::FailsMidway << qint64(0) << QStringLiteral("ошибка ввода-вывода");
    });
}

// The names in a directory, hidden ones too: a temporary file left behind shows.
QStringList entries(const QString &dir)
{
    // The System flag is what lists FIFOs, sockets and device files. Sorting by name lets a test
    // compare with a fixed list, where "copy.bin" comes before "fw.bin".
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// The fixtures, each made once: an image of the real size takes a while to
// compute under the sanitizers, and copies of a QByteArray cost nothing.
const QByteArray &firmwareFixture()
{
    // Made at the first call and shared by the tests after it. A test that needs a changed image
    // takes a QByteArray by value, and the first change to that detaches it from this one.
    static const QByteArray image = fixtures::firmwareImage();
    return image;
}

const QByteArray &editedFixture()
{
    // The new contents in tests that replace the firmware. Their check that the file became the
    // new one means something only while this image differs from firmwareFixture().
    static const QByteArray image = fixtures::glyphFirmware(3);
    return image;
}

// Unlike the firmware in every byte.
const QByteArray &unlikeFixture()
{
    // It stands for the input when input and target are two files. Having the firmware's size, it
    // cannot be told from the old target by length, but a look at any byte tells them apart.
    static const QByteArray image = fixtures::unlikeFirmwareImage(fixtures::FirmwareSize);
    return image;
}

// How a save names its copy: unnamed and linked through its own descriptor,
// unnamed and linked through /proc where the kernel refuses the descriptor
// (as it does a user on older kernels), or named from the start.
enum class Naming { Descriptor, Proc, Named, AsUser };

// Room for the firmware but not for a second copy beside it.
constexpr qint64 SmallDiskSize = 12 * 1024 * 1024;

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Copy)
Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(Naming)

class TestFileIo : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each row, also after one that failed or was skipped. Without it, a
    // fault armed by one row would strike the saves of the next.
    void cleanup() { io::testing::resetFaults(); }

    void roundTrip_data();
    void roundTrip();
    void withSuffix_data();
    void withSuffix();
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
    void patchPastTheEnd();
    void identityKept_data();
    void identityKept();
    void checkedBeforeRename_data();
    void checkedBeforeRename();
    void refusedBeforeRename_data();
    void refusedBeforeRename();
    void unconfirmedAfterRename_data();
    void unconfirmedAfterRename();
    void stepsInOrder_data();
    void stepsInOrder();
    void abandonedCopiesRemoved_data();
    void abandonedCopiesRemoved();
    void lockTakesTurns();
    void noAclGained_data();
    void noAclGained();
    void longName_data();
    void longName();
    void holesKept();
    void clonedOnReflinks();
    void links_data();
    void links();
    void readAt();
    void keptCopies();
    void createNewFile_data();
    void createNewFile();
};

void TestFileIo::roundTrip_data()
{
    QTest::addColumn<QByteArray>("before");  // null: no file yet
    QTest::addColumn<QByteArray>("data");

    const QByteArray &firmware = firmwareFixture();
    const QByteArray edited = fixtures::glyphFirmware(7);

    // QByteArray() is null and QByteArray("") is empty but not null, and roundTrip() asks
    // isNull(). The first means that no file exists before the write, the second an empty file to
    // be written.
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

    io::writeWholeFile(fixtures::local(path), fixtures::bytesOf(data));

    // The file is first read back with QFile, without the io functions. If only readWholeFile()
    // were used, a mistake it shared with writeWholeFile() could cancel out and pass.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), data);
    QCOMPARE(fixtures::qBytes(io::readWholeFile(fixtures::local(path))), data);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("fw.bin")});
}

void TestFileIo::withSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fw.bin") << QStringLiteral("fw.bin") << QStringLiteral("fw.bin");
    // The case is ignored in the comparison alone: the name comes back as it was typed, not
    // rewritten to "fw.bin".
    QTest::newRow("fw.BIN, case ignored") << QStringLiteral("fw.BIN") << QStringLiteral("fw.BIN");
    QTest::newRow("full path, fw.Bin")
        << QStringLiteral("/home/user/fw.Bin") << QStringLiteral("/home/user/fw.Bin");
    // Another extension is kept and the suffix added after it, so "fw.img" becomes "fw.img.bin",
    // not "fw.bin".
    QTest::newRow("fw.img") << QStringLiteral("/tmp/fw.img") << QStringLiteral("/tmp/fw.img.bin");
    QTest::newRow("copy") << QStringLiteral("copy") << QStringLiteral("copy.bin");
    QTest::newRow(".bin in the middle") << QStringLiteral("fw.bin.bak") << QStringLiteral("fw.bin.bak.bin");
    // Here ".bin" belongs to the folder, so the file "fw" still lacks it. A search of the whole
    // path for ".bin" would get this row wrong.
    QTest::newRow(".bin only in a directory")
        << QStringLiteral("/tmp/a.bin/fw") << QStringLiteral("/tmp/a.bin/fw.bin");
}

void TestFileIo::withSuffix()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(io::withSuffix(fixtures::local(name), "bin")), expected);
}

void TestFileIo::openRegularFile_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("reason");  // empty: it opens

    // One reason serves all the special kinds. The link to a FIFO gets it too, as the refusal
    // concerns what the link leads to, not the link.
    const QString special = QStringLiteral("он не является обычным файлом");
    QTest::newRow("regular file") << Entry::Regular << QString();
    QTest::newRow("FIFO without a writer") << Entry::Fifo << special;
    QTest::newRow("character device") << Entry::Device << special;
    QTest::newRow("directory") << Entry::Directory << special;
    QTest::newRow("socket") << Entry::Socket << special;
    QTest::newRow("link to a FIFO") << Entry::LinkToFifo << special;
    QTest::newRow("missing") << Entry::Missing << QStringLiteral("нет такого файла или папки");
    QTest::newRow("path through a regular file")
        << Entry::ThroughFile << QStringLiteral("часть пути не является папкой");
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
    // Encoded before the switch, while `path` still names "entry". The Device and ThroughFile
    // cases change `path` later, but only mkfifo() and the socket use these bytes.
    const QByteArray local = QFile::encodeName(path);
    switch (entry) {
    case Entry::Regular:
        QVERIFY(writeFile(path, "12345"));
        break;
    case Entry::Fifo:
        QCOMPARE(::mkfifo(local.constData(), 0600), 0);
        break;
    case Entry::Device:
        // Making a device node takes privileges, so the test borrows one that the system has.
        // Reading /dev/zero has no end, so a reader that did not refuse it would not come back.
        path = QStringLiteral("/dev/zero");
        break;
    case Entry::Directory:
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("entry")));
        break;
    case Entry::Socket: {
        // Binding a Unix socket makes an entry in the file system, and that entry stays after the
        // descriptor is closed. No listener is needed for the test.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address holds the path in a small fixed array. The strict comparison leaves one byte
        // for the terminating zero, which the zero-initialised address supplies.
        QVERIFY(std::size_t(local.size()) < sizeof address.sun_path);
        std::copy(local.begin(), local.end(), address.sun_path);
        // The result is stored so that the descriptor is closed before QVERIFY looks at it, as a
        // failed QVERIFY returns from the test at once.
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
    case Entry::ThroughFile:
        QVERIFY(writeFile(path, "12345"));
        // The regular file "entry" now stands where the path needs a folder.
        path += QStringLiteral("/fw.bin");
        break;
    }

    try {
        // One block serves both outcomes. A row with an empty reason must get through it, and a
        // row with a reason must throw. A regular file that fails to open is caught too, since its
        // message cannot match one that ends in an empty reason.
        const std::unique_ptr<io::InputFile> file = io::openRegularFile(fixtures::local(path));
        QVERIFY2(reason.isEmpty(), "a file that is not regular was opened");
        QCOMPARE(file->size(), 5);
        // Asking for 100 bytes of a file of 5 gives the 5 there are, not an error.
        QCOMPARE(fixtures::qBytes(io::readAt(*file, 0, 100)), QByteArray("12345"));
    } catch (const engine::Error &e) {
        QCOMPARE(
            messageOf(e),
            QStringLiteral("Не удалось открыть файл %1: %2").arg(QDir::toNativeSeparators(path), reason));
    }
}

void TestFileIo::writeFailure_data()
{
    addWriteFailures();
    const QString io = QStringLiteral("ошибка ввода-вывода");
    const qint64 size = fixtures::FirmwareSize;
    forEachCopy("path through a regular file", [](QTestData &row) {
        row << Fault::ThroughRegularFile << qint64(-1) << QStringLiteral("часть пути не является папкой");
    });
    forEachCopy("missing directory", [](QTestData &row) {
        row << Fault::MissingDirectory << qint64(-1) << QStringLiteral("нет такого файла или папки");
    });
    forEachCopy("fails midway", [&](QTestData &row) { row << Fault::FailsMidway << qint64(4096) << io; });
    // The limit lets size - 1 bytes through. The row therefore needs data of at least FirmwareSize
    // bytes, or the failure would not be reached and the write would succeed.
    forEachCopy("fails at the last byte",
                [&](QTestData &row) { row << Fault::FailsMidway << size - 1 << io; });
}

void TestFileIo::writeFailure()
{
    QFETCH(Copy, copy);
    QFETCH(Fault, fault);
    QFETCH(qint64, failAfter);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray &firmware = firmwareFixture();
    const QByteArray &edited = editedFixture();

    // This is the folder whose entries are compared before and after. It becomes the mounted disk
    // in the FullDisk case.
    QString root = dir.path();
    QString target;
    // Declared outside the switch, so that a disk made in one of its cases lives until the check
    // at the end has run.
    std::optional<fixtures::SmallDisk> disk;
    switch (fault) {
    case Fault::Directory:
        target = dir.filePath(QStringLiteral("fw.bin"));
        QVERIFY(QDir(root).mkdir(QStringLiteral("fw.bin")));
        // The folder is given a file, so that the snapshot would show it if the failed write
        // emptied or replaced the folder.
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
        // With the old firmware on it, the disk has too little room left for the new one. The save
        // runs out of space while the file it was to replace still stands.
        QVERIFY(writeFile(target, firmware));
        break;
    case Fault::FailsMidway:
        target = dir.filePath(QStringLiteral("fw.bin"));
        QVERIFY(writeFile(target, firmware));
        // Armed after the old file is written, so that the limit is spent on the save alone.
        io::testing::failWritesAfter(failAfter);
        break;
    }
    choose(copy);

    checkFailedWrite(root, target, reason,
                     [&] { io::writeWholeFile(fixtures::local(target), fixtures::bytesOf(edited)); });
}

void TestFileIo::patchedCopy_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<qint64>("length");  // of the input
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("inPlace");   // the input is the file replaced

    const qint64 firmware = fixtures::FirmwareSize;
    const qint64 block = mirolan::FontBlockOffset;
    forEachCopy("patched inside, in place", [&](QTestData &row) { row << firmware << block << true; });
    forEachCopy("patched inside, into a new file",
                [&](QTestData &row) { row << firmware << block << false; });
    forEachCopy("patched at the start", [&](QTestData &row) { row << firmware << qint64(0) << true; });
    // The input stops 10 bytes into the patch, so the result is longer than the input: it ends at
    // block + BlockLength, where the patch ends.
    forEachCopy("input ends inside the patch: grows",
                [&](QTestData &row) { row << block + 10 << block << true; });
    // The patch offset equals the input's length, the largest offset allowed. patchPastTheEnd()
    // takes the step beyond it.
    forEachCopy("input ends where the patch starts: appended",
                [&](QTestData &row) { row << block << block << false; });
    // The bytes around the patch in its pages are the input's, up to its end.
    forEachCopy("input ends just after the patch, inside its page",
                [&](QTestData &row) { row << mirolan::FontBlockEnd + 100 << block << true; });
    // The offset is 12188 and the page edge is at 12288, so the first 100 bytes of the patch lie
    // in one page and the rest begins in the next.
    forEachCopy("patch across the edge of two pages",
                [&](QTestData &row) { row << firmware << qint64(3 * 4096 - 100) << true; });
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
    // The input is the firmware cut to the row's length, so no row may ask for more than the image
    // holds.
    const QByteArray before = firmwareFixture().first(length);
    QVERIFY(writeFile(source, before));
    QByteArray patch(mirolan::BlockLength, Qt::Uninitialized);
    // XOR with a value that is not zero changes any byte: 0x00 becomes 0x5a and 0xff becomes 0xa5.
    // A byte the save forgot to patch therefore shows in the comparison. Where the patch reaches
    // past the input there is nothing to differ from, and it gets 0x5a itself.
    for (qsizetype i = 0; i < patch.size(); ++i)  // unlike every byte it replaces
        patch[i] = char(offset + i < length ? before[offset + i] ^ 0x5a : 0x5a);
    choose(copy);

    // The input stays open across the save. In place, the rename gives the name to the new file,
    // but this open file still leads to the old one, which is what the read after the save checks.
    const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(source));
    io::writePatchedCopy(*input, length, fixtures::local(target), offset, fixtures::bytesOf(patch));

    QByteArray expected = before;
    // resize() leaves added bytes without a set value. That does no harm here: in each row the
    // patch starts at or before the input's end, so the copy on the next line fills all of them.
    expected.resize(std::max(length, offset + patch.size()));
    std::copy(patch.begin(), patch.end(), expected.begin() + offset);
    QVERIFY2(readFile(target) == expected, "the copy is not the input with the patch");
    // The input is still the old file, readable after the new one replaced it.
    QVERIFY(fixtures::qBytes(io::readAt(*input, 0, length)) == before);
    QStringList files{QStringLiteral("fw.bin")};
    if (!inPlace) {
        // Put in front because entries() sorts by name.
        files.prepend(QStringLiteral("copy.bin"));
        QVERIFY(readFile(source) == before);
    }
    QCOMPARE(entries(dir.path()), files);
}

void TestFileIo::patchedCopyFailure_data()
{
    addWriteFailures();
    const QString io = QStringLiteral("ошибка ввода-вывода");
    const qint64 size = fixtures::FirmwareSize;
    // The limit falls among the bytes copied from the input, before the patch has its turn.
    forEachCopy("fails midway through the copy",
                [&](QTestData &row) { row << Fault::FailsMidway << qint64(3'000'000) << io; });
    // The limit is larger than the input. The copy uses up `size` bytes of it, and the failure
    // strikes 100 bytes into the patch written afterwards.
    forEachCopy("fails in the patch", [&](QTestData &row) { row << Fault::FailsMidway << size + 100 << io; });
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
    QVERIFY(writeFile(source, firmwareFixture()));
    // The save is in place unless the row asks for a folder as the target.
    QString target = source;
    // Directory and FullDisk are the faults that need something set up here. ThroughRegularFile
    // and MissingDirectory have no rows in this table; a row with either would need a branch of
    // its own, or it would run as a plain save in place.
    if (fault == Fault::Directory) {
        target = root + QStringLiteral("/dir");
        QVERIFY(QDir(root).mkdir(QStringLiteral("dir")));
    }
    // Called for all rows: -1 stands for no injected failure, so the rows with a real fault on
    // disk pass through here unchanged.
    io::testing::failWritesAfter(failAfter);
    choose(copy);

    checkFailedWrite(root, target, reason, [&] {
        const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(source));
        io::writePatchedCopy(*input, input->size(), fixtures::local(target), mirolan::FontBlockOffset,
                             fixtures::bytesOf(QByteArray(mirolan::BlockLength, 'x')));
    });
}

void TestFileIo::inputShorterThanItsLength_data()
{
    QTest::addColumn<Copy>("copy");
    // The way of copying is the single column, and forEachCopy() has streamed it already, so the
    // callback has nothing to add.
    forEachCopy("input shrank", [](QTestData &) {});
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
    QVERIFY(writeFile(source, firmwareFixture()));
    choose(copy);

    const auto before = snapshot(dir.path());
    try {
        const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(source));
        // The length claimed is one byte more than the file holds, which is how a file looks that
        // shrank after being measured. The patch goes at offset 0, so that its place is valid and
        // the missing byte is the one thing wrong.
        io::writePatchedCopy(*input, input->size() + 1, fixtures::local(target), 0, fixtures::bytesOf("x"));
        QFAIL("a copy shorter than its input reported success");
    } catch (const engine::Error &e) {
        // Source and target are two files here, so the message shows which one is blamed: it must
        // be a failure to read the source, not to write the copy.
        QCOMPARE(messageOf(e),
                 QStringLiteral("Не удалось прочитать файл %1: файл стал короче, пока его читали")
                     .arg(QDir::toNativeSeparators(source)));
    }
    QVERIFY(snapshot(dir.path()) == before);
}

// A patch placed past the input's end would leave bytes nobody wrote between
// them; it is refused in every build before anything is made.
void TestFileIo::patchPastTheEnd()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("fw.bin"));
    QVERIFY(writeFile(source, "0123456789"));
    const auto before = snapshot(dir.path());
    const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(source));
    // With an input of 10 bytes, an offset of 10 would append the patch. At 11, byte 10 would
    // belong to neither the input nor the patch.
    QVERIFY_THROWS_EXCEPTION(engine::Error,
                             io::writePatchedCopy(*input, 10,
                                                  fixtures::local(dir.filePath(QStringLiteral("copy.bin"))),
                                                  11, fixtures::bytesOf("x")));
    // A negative offset is refused in the same way, and the snapshot below covers both calls.
    QVERIFY_THROWS_EXCEPTION(engine::Error,
                             io::writePatchedCopy(*input, 10,
                                                  fixtures::local(dir.filePath(QStringLiteral("copy.bin"))),
                                                  -1, fixtures::bytesOf("x")));
    QVERIFY(snapshot(dir.path()) == before);
}

void TestFileIo::identityKept_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("inPlace");  // the input is the file replaced

    forEachCopy("read-only 444, in place", [](QTestData &row) { row << 0444u << true; });
    forEachCopy("640, in place", [](QTestData &row) { row << 0640u << true; });
    forEachCopy("640, another file replaced", [](QTestData &row) { row << 0640u << false; });
    // The set-group-ID bit lies outside the 0777 permissions, and a change of owner or group can
    // clear it. This row catches a save that restores the mode first and the owner after it.
    forEachCopy("setgid 2755, in place", [](QTestData &row) { row << 02755u << true; });
}

// The new file is the old one again: mode bits exactly, owner and group (when
// the test may give a file away, as root), and a user attribute. The portable
// way keeps the permissions alone. A user's save of a read-only file is
// refused, every file as it was.
void TestFileIo::identityKept()
{
    QFETCH(Copy, copy);
    QFETCH(uint, mode);
    QFETCH(bool, inPlace);

    QTemporaryDir dir;  // on the disk the tests run from: tmpfs may lack user attributes
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("fw.bin"));
    const QString source = inPlace ? target : dir.filePath(QStringLiteral("source.bin"));
    QVERIFY(writeFile(target, firmwareFixture()));
    if (!inPlace)
        QVERIFY(writeFile(source, unlikeFixture()));
    const QByteArray local = QFile::encodeName(target);
    const bool root = ::geteuid() == 0;
    if (root)
        QCOMPARE(::chown(local.constData(), 1234, 5678), 0);
    const QByteArray attribute("user.mirolan.test");
    const bool attributes = ::setxattr(local.constData(), attribute.constData(), "kept", 4, 0) == 0;
    QCOMPARE(::chmod(local.constData(), mode_t(mode)), 0);
    // An access ACL that lets user 1234 read, in the kernel's form: version 2,
    // then tag, permissions and id for each entry; the mask is the mode's
    // group bits, so that the mode stays what it is.
    const auto entry = [](quint16 tag, quint16 permissions, quint32 id = 0xffffffff) {
        QByteArray bytes(8, Qt::Uninitialized);
        qToLittleEndian(tag, bytes.data());
        qToLittleEndian(permissions, bytes.data() + 2);
        qToLittleEndian(id, bytes.data() + 4);
        return bytes;
    };
    const quint16 group = quint16((mode >> 3) & 7);
    QByteArray acl(4, Qt::Uninitialized);
    qToLittleEndian(quint32(2), acl.data());
    acl += entry(0x01, quint16((mode >> 6) & 7)) + entry(0x02, 4, 1234) + entry(0x04, group)
           + entry(0x10, group) + entry(0x20, quint16(mode & 7));
    const bool acls =
        ::setxattr(local.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) == 0;
    choose(copy);

    const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(source));
    const auto save = [&] {
        io::writePatchedCopy(*input, input->size(), fixtures::local(target), mirolan::FontBlockOffset,
                             fixtures::bytesOf(QByteArray(mirolan::BlockLength, 'x')));
    };
    // A file its owner may not write is refused to a user; root writes it.
    if (!root && (mode & 0200) == 0) {
        checkFailedWrite(dir.path(), target, QStringLiteral("файл только для чтения"), save);
        return;
    }
    QVERIFY_THROWS_NO_EXCEPTION(save());

    struct stat status{};
    QCOMPARE(::stat(local.constData(), &status), 0);
    QVERIFY2(readFile(target).sliced(0, 100) == readFile(source).sliced(0, 100), "not the input's copy");
    if (copy == Copy::Portable) {
        QCOMPARE(status.st_mode & 0777, mode & 0777);
        return;
    }
    QCOMPARE(status.st_mode & 07777, mode);
    if (root) {
        QCOMPARE(status.st_uid, uid_t(1234));
        QCOMPARE(status.st_gid, gid_t(5678));
    }
    if (!attributes)
        QSKIP("this file system takes no user attributes");
    char value[16] = {};
    QCOMPARE(::getxattr(local.constData(), attribute.constData(), value, sizeof value), ssize_t(4));
    QCOMPARE(QByteArray(value, 4), QByteArray("kept"));
    if (!acls)
        QSKIP("this file system takes no ACLs");
    QByteArray aclAfter(256, '\0');
    const ssize_t aclSize =
        ::getxattr(local.constData(), "system.posix_acl_access", aclAfter.data(), size_t(aclAfter.size()));
    QVERIFY2(aclSize > 0, "the ACL was lost");
    QCOMPARE(aclAfter.first(aclSize), acl);
}

void TestFileIo::checkedBeforeRename_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<qint64>("corruptAt");

    forEachCopy("a patched byte read back changed",
                [](QTestData &row) { row << qint64(mirolan::FontBlockOffset + 5); });
    // The last byte of the patch guards the edge of the range: a check that stopped one byte early
    // would let this change through.
    forEachCopy("the patch's last byte", [](QTestData &row) { row << qint64(mirolan::FontBlockEnd - 1); });
}

// A copy that does not read back as written never replaces the file.
void TestFileIo::checkedBeforeRename()
{
    QFETCH(Copy, copy);
    QFETCH(qint64, corruptAt);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("fw.bin"));
    QVERIFY(writeFile(target, firmwareFixture()));
    choose(copy);
    io::testing::corruptCopyAt(corruptAt);

    checkFailedWrite(
        dir.path(), target,
        QStringLiteral("копия не прошла проверку (записанные байты читаются не такими), файл не заменён"),
        [&] {
        const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(target));
        io::writePatchedCopy(*input, input->size(), fixtures::local(target), mirolan::FontBlockOffset,
                             fixtures::bytesOf(QByteArray(mirolan::BlockLength, 'x')));
    });
}

void TestFileIo::refusedBeforeRename_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("reason");

    // Three rows share this reason, but the sentence around it differs. refusedBeforeRename()
    // expects a failure to read when the source is a separate file, and a failure to write when
    // the file is saved in place.
    const QString changed = QStringLiteral("файл изменился во время записи, не заменён");
    forEachCopy("source rewritten during the copy",
                [&](QTestData &row) { row << Refusal::SourceRewritten << changed; });
    forEachCopy("file rewritten during its save in place",
                [&](QTestData &row) { row << Refusal::SourceRewrittenInPlace << changed; });
    forEachCopy("source cut during the copy", [&](QTestData &row) { row << Refusal::SourceCut << changed; });
    forEachCopy("copy a byte short", [&](QTestData &row) {
        row << Refusal::CopyCut
            << QStringLiteral("копия не прошла проверку (в ней %1 байт, а должно быть %2), файл не заменён")
                   .arg(fixtures::FirmwareSize - 1)
                   .arg(fixtures::FirmwareSize);
    });
    forEachCopy("attributes cannot be listed", [&](QTestData &row) {
        row << Refusal::AttributeList
            << QStringLiteral(
                   "не удалось прочитать расширенные атрибуты файла (ошибка ввода-вывода), файл не заменён");
    });
    forEachCopy("locked by another program", [&](QTestData &row) {
        row << Refusal::Locked << QStringLiteral("файл занят другой программой");
    });
    forEachCopy("read-only file, as its owner", [&](QTestData &row) {
        row << Refusal::ReadOnly << QStringLiteral("файл только для чтения");
    });
}

// Each refusal names its reason and leaves the target as it was (or as the
// other program left it), with nothing beside it.
void TestFileIo::refusedBeforeRename()
{
    QFETCH(Copy, copy);
    QFETCH(Refusal, refusal);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("fw.bin"));
    // Only these two cases copy from a second file. In the others the target is its own source.
    const bool fromOther = refusal == Refusal::SourceRewritten || refusal == Refusal::SourceCut;
    const QString source = fromOther ? dir.filePath(QStringLiteral("source.bin")) : target;
    QVERIFY(writeFile(target, firmwareFixture()));
    if (fromOther)
        QVERIFY(writeFile(source, unlikeFixture()));
    choose(copy);

    // What the target must hold after the refusal: the old firmware, unless the case below changes
    // this to include what the other program wrote.
    QByteArray expected = firmwareFixture();
    QString message = writeMessage(target, reason);
    // Both are declared outside the switch, so that the user's identity or the lock taken in a
    // case lasts through the save and ends where it is reset below.
    std::optional<fixtures::AsUser> user;
    std::optional<io::testing::HeldLock> locked;
    switch (refusal) {
    case Refusal::SourceRewritten:
        io::testing::rewriteSourceDuringCopy();
        message =
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(QDir::toNativeSeparators(source), reason);
        break;
    case Refusal::SourceRewrittenInPlace:
        io::testing::rewriteSourceDuringCopy();
        // The file is saved in place, so the other program's change lands in the target itself.
        // The hook's 'Z' at byte 100 must still be there afterwards, as a refused save may not
        // undo it.
        expected[100] = 'Z';
        break;
    case Refusal::SourceCut:
        // The source loses all but its first 1000 bytes while it is being copied.
        io::testing::changeSourceDuringCopy([](const QString &input) { QFile::resize(input, 1000); });
        message =
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(QDir::toNativeSeparators(source), reason);
        break;
    case Refusal::CopyCut:
        io::testing::resizeCopyTo(fixtures::FirmwareSize - 1);
        break;
    case Refusal::AttributeList:
        if (copy == Copy::Portable)
            QSKIP("the portable way leaves attributes to the system");
        // The EIO given here is what the message must spell out in its brackets.
        io::testing::failAttributeList(EIO);
        break;
    case Refusal::Locked:
#ifdef MIROLAN_PORTABLE_IO
        QSKIP("the portable build takes no locks");
#endif
        // This lock is held through the whole save, so waiting cannot help and the save must end
        // with an error. lockTakesTurns() covers a lock that is let go in time.
        locked.emplace(target);
        QVERIFY(locked->held());
        break;
    case Refusal::ReadOnly:
        // Root is not stopped by a read-only mode, so the save has to run as an ordinary user. The
        // mode is set and both entries are given away before the switch of user, while the test
        // may still do so. The folder is given too, as otherwise the folder, not the file, could
        // be the reason for the refusal.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        QVERIFY(fixtures::AsUser::give(dir.path()) && fixtures::AsUser::give(target));
        user.emplace();
        if (!user->isUser())
            QSKIP("cannot run as a user here");
        break;
    }
    // Taken once the case is set up. The names alone are compared with it, because in some cases
    // the contents are meant to change and a snapshot would report that.
    const QStringList names = entries(dir.path());

    try {
        const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(source));
        io::writePatchedCopy(*input, input->size(), fixtures::local(target), mirolan::FontBlockOffset,
                             fixtures::bytesOf(QByteArray(mirolan::BlockLength, 'x')));
        QFAIL("a save that had to be refused replaced the file");
    } catch (const engine::Error &e) {
        QCOMPARE(messageOf(e), message);
    }
    // The user and the lock are given up before the files are looked at, so that the checks run
    // with the test's own rights.
    user.reset();
    locked.reset();
    QVERIFY2(readFile(target) == expected, "the target changed");
    QCOMPARE(entries(dir.path()), names);
}

void TestFileIo::unconfirmedAfterRename_data()
{
    QTest::addColumn<Copy>("copy");
    forEachCopy("folder sync fails", [](QTestData &) {});
}

// A failure after the rename says what the file is: the new one.
void TestFileIo::unconfirmedAfterRename()
{
    QFETCH(Copy, copy);
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable build leaves the folder's sync to the system");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("fw.bin"));
    QVERIFY(writeFile(target, firmwareFixture()));
    choose(copy);
    io::testing::failFolderSync(EIO);

    try {
        io::writeWholeFile(fixtures::local(target), fixtures::bytesOf(editedFixture()));
        QFAIL("a folder that was not synced reported as a full success");
    } catch (const io::WrittenUnconfirmed &e) {
        // By now the rename has been done, so the message cannot say that the write failed: it
        // says that the file is written and checked, and what may still be lost. The two checks
        // below hold the file to it.
        QCOMPARE(messageOf(e),
                 QStringLiteral("Файл %1 записан и проверен, но синхронизация папки не удалась "
                                "(ошибка ввода-вывода): после сбоя питания может остаться старый файл")
                     .arg(QDir::toNativeSeparators(target)));
    }
    QVERIFY2(readFile(target) == editedFixture(), "the file is not the new one");
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("fw.bin")});
}

void TestFileIo::stepsInOrder_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<Naming>("naming");
    QTest::addColumn<QList<int>>("steps");
    using P = io::faults::Point;
    const auto steps = [](std::initializer_list<P> points) {
        QList<int> list;
        for (const P point : points)
            list << int(point);
        return list;
    };
#ifndef MIROLAN_PORTABLE_IO
    for (const Copy copy : {Copy::InKernel, Copy::ThroughBuffer}) {
        const QByteArray way = copyName(copy);
        QTest::newRow(("unnamed, linked by descriptor" + way).constData())
            << copy << Naming::Descriptor
            << steps({P::FileSync, P::LinkDescriptor, P::Rename, P::FolderSync});
        QTest::newRow(("unnamed, linked through /proc" + way).constData())
            << copy << Naming::Proc
            << steps({P::FileSync, P::LinkDescriptor, P::LinkProc, P::Rename, P::FolderSync});
        QTest::newRow(("named" + way).constData())
            << copy << Naming::Named << steps({P::FileSync, P::Rename, P::FolderSync});
    }
    QTest::newRow("as a user, in the kernel")
        << Copy::InKernel << Naming::AsUser << steps({P::FileSync, P::Rename, P::FolderSync});
    QTest::newRow("portable") << Copy::Portable << Naming::Named
                              << steps({P::FileSync, P::Rename, P::FolderSync});
#else
    QTest::newRow("portable") << Copy::Portable << Naming::Named << steps({P::FileSync, P::Rename});
#endif
}

// A save syncs its copy, then names it and renames it over the target, then
// syncs the folder: seen at the fault points, in that order, each once. The
// new file is whole and nothing is left beside it, whichever way the copy
// got its name; a user's save succeeds as root's does.
void TestFileIo::stepsInOrder()
{
    QFETCH(Copy, copy);
    QFETCH(Naming, naming);
    QFETCH(QList<int>, steps);
    using P = io::faults::Point;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("fw.bin"));
    QVERIFY(writeFile(target, firmwareFixture()));
    choose(copy);
    if (naming == Naming::Proc)
        io::testing::failAt(P::LinkDescriptor, ENOENT);
    io::testing::refuseUnnamedCopy(naming == Naming::Named);
    std::optional<fixtures::AsUser> user;
    if (naming == Naming::AsUser) {
        QVERIFY(fixtures::AsUser::give(dir.path()) && fixtures::AsUser::give(target));
        user.emplace();
    }
    io::testing::recordPoints(true);

    QVERIFY_THROWS_NO_EXCEPTION(
        io::writeWholeFile(fixtures::local(target), fixtures::bytesOf(editedFixture())));

    const std::vector<P> passed = io::testing::pointsPassed();
    user.reset();
    QList<int> seen;
    for (const P point : passed) {
        // A user's kernel may or may not let the descriptor name the copy:
        // either way, one of the two names it.
        const bool link = point == P::LinkDescriptor || point == P::LinkProc;
        if (point == P::FileSync || point == P::Rename || point == P::FolderSync
            || (link && naming != Naming::AsUser))
            seen << int(point);
    }
    QCOMPARE(seen, steps);
    QVERIFY2(readFile(target) == editedFixture(), "the file is not the new one");
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("fw.bin")});
}

void TestFileIo::abandonedCopiesRemoved_data()
{
    QTest::addColumn<Copy>("copy");
    forEachCopy("a save clears the folder", [](QTestData &) {});
}

// A copy a killed save left (`.mirolan-` and six letters, a regular file no
// one holds) is removed by the next save in its folder; one a living save
// holds stays, and so does anything else of a like name.
void TestFileIo::abandonedCopiesRemoved()
{
    QFETCH(Copy, copy);
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable build holds no copies: it leaves them all");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("fw.bin"));
    QVERIFY(writeFile(target, firmwareFixture()));
    for (const char *name : {".mirolan-abc123", ".mirolan-Held01", ".mirolan-abc1234", ".mirolan-ab_123"})
        QVERIFY(writeFile(dir.filePath(QLatin1String(name)), "copy"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")),
                        dir.filePath(QStringLiteral(".mirolan-link01"))));
    const int held = ::open(QFile::encodeName(dir.filePath(QStringLiteral(".mirolan-Held01"))).constData(),
                            O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
    choose(copy);

    QVERIFY_THROWS_NO_EXCEPTION(
        io::writeWholeFile(fixtures::local(target), fixtures::bytesOf(editedFixture())));
    ::close(held);

    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral(".mirolan-Held01"), QStringLiteral(".mirolan-ab_123"),
                          QStringLiteral(".mirolan-abc1234"), QStringLiteral(".mirolan-link01"),
                          QStringLiteral("fw.bin")}));
    QVERIFY(readFile(target) == editedFixture());
}

// Two saves of one file take turns: one waits while another holds the file's
// lock, then goes on.
void TestFileIo::lockTakesTurns()
{
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable build takes no locks");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("fw.bin"));
    QVERIFY(writeFile(target, firmwareFixture()));
    // A flock() lock belongs to the open file it was taken through, not to the process. Taken
    // through a descriptor of its own, it also holds off a save made by this same process.
    const int held = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set before the descriptor is closed, as closing releases the lock. In the other order
        // the save could finish between the two steps and read false although it had waited.
        released = true;
        ::close(held);
    });

    io::writeWholeFile(fixtures::local(target), fixtures::bytesOf(editedFixture()));
    // Read as soon as the save returns and before join(). After the join it would be true whether
    // the save had waited or not.
    const bool waited = released.load();
    holder.join();
    QVERIFY2(waited, "the save went on while another held the lock");
    QVERIFY(readFile(target) == editedFixture());
}

void TestFileIo::noAclGained_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<bool>("named");  // the copy named from the start
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable way leaves ACLs to the system");
#endif
    // forEachCopy() does not fit here: a way of copying needs two rows, and the portable way needs
    // none.
    for (const Copy copy : copies()) {
        if (copy == Copy::Portable)
            continue;  // it leaves ACLs to the system
        QTest::addRow("unnamed copy%s", copyName(copy)) << copy << false;
        QTest::addRow("named copy%s", copyName(copy)) << copy << true;
    }
}

// A folder's default ACL gives a new file its entries; a saved file that had
// no ACL must not gain them, or a later chmod g+rwx would let their users in.
void TestFileIo::noAclGained()
{
    QFETCH(Copy, copy);
    QFETCH(bool, named);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("fw.bin"));
    QVERIFY(writeFile(target, firmwareFixture()));
    // The target is made and given its mode before the folder gets its default ACL, so it starts
    // with no ACL of its own.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    // user::rwx, user:1234:rwx, group::r-x, mask::---, other::---, in the
    // kernel's form.
    const auto entry = [](quint16 tag, quint16 permissions, quint32 id = 0xffffffff) {
        QByteArray bytes(8, Qt::Uninitialized);
        qToLittleEndian(tag, bytes.data());
        qToLittleEndian(permissions, bytes.data() + 2);
        qToLittleEndian(id, bytes.data() + 4);
        return bytes;
    };
    QByteArray acl(4, Qt::Uninitialized);
    qToLittleEndian(quint32(2), acl.data());
    acl += entry(0x01, 7) + entry(0x02, 7, 1234) + entry(0x04, 5) + entry(0x10, 0) + entry(0x20, 0);
    // From here on a file made in this folder inherits these entries, and that includes the copy
    // the save makes. The target was made earlier and has none, so an ACL found on it afterwards
    // can only have come in with the save.
    if (::setxattr(QFile::encodeName(dir.path()).constData(), "system.posix_acl_default", acl.constData(),
                   size_t(acl.size()), 0)
        != 0)
        QSKIP("this file system takes no ACLs");
    choose(copy);
    // The copy can be made without a name at first or with one from the start. Both are files
    // created in this folder, so both have to shed what they inherit.
    io::testing::refuseUnnamedCopy(named);

    io::writeWholeFile(fixtures::local(target), fixtures::bytesOf(editedFixture()));

    const QByteArray local = QFile::encodeName(target);
    char value[256];
    // A result of -1 with ENODATA means that the attribute is not there at all. An ACL left on the
    // file would give a size instead.
    QCOMPARE(::getxattr(local.constData(), "system.posix_acl_access", value, sizeof value), ssize_t(-1));
    QCOMPARE(errno, ENODATA);
    struct stat status{};
    QCOMPARE(::stat(local.constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
    QVERIFY(readFile(target) == editedFixture());
}

void TestFileIo::longName_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<QString>("name");

    const QString cyrillic = QString(125, QChar(u'ж'));  // 250 bytes in UTF-8
    const QString latin = QString(251, u'a') + QStringLiteral(".bin"); // 255 bytes, the most a name may have
    // The limit of 255 counts bytes, not letters. A temporary name made by adding to the file's
    // own would pass it with 6 more bytes on this name, and with a single one on the next.
    forEachCopy("125 Cyrillic letters", [&](QTestData &row) { row << cyrillic; });
    forEachCopy("255 bytes", [&](QTestData &row) { row << latin; });
}

// Whatever name a file may have, it may be saved under: the temporary copy's
// name does not grow with it.
void TestFileIo::longName()
{
    QFETCH(Copy, copy);
    QFETCH(QString, name);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(name);
    QVERIFY(writeFile(target, firmwareFixture()));
    choose(copy);

    io::writeWholeFile(fixtures::local(target), fixtures::bytesOf("saved"));
    QCOMPARE(readFile(target), QByteArray("saved"));
    QCOMPARE(entries(dir.path()), QStringList{name});
}

// A sparse firmware stays sparse: the fast way copies only what holds data.
void TestFileIo::holesKept()
{
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable way writes every byte");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("sparse.bin"));
    const QString target = dir.filePath(QStringLiteral("copy.bin"));
    constexpr qint64 Size = 256 * 1024 * 1024;
    {
        // The block closes the file, so that all its data has been written out before it is opened
        // as the input.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing the file by resize() writes no data, so all of it is a hole until the one block
        // is written below.
        QVERIFY(file.resize(Size));
        QVERIFY(file.seek(mirolan::FontBlockOffset));
        QVERIFY(file.write(QByteArray(mirolan::BlockLength, 'o')) == mirolan::BlockLength);
    }
    // Both ways write to the same target, so the second pass replaces the first one's copy. The
    // portable way is left out, as it writes the holes too.
    for (const Copy copy : {Copy::InKernel, Copy::ThroughBuffer}) {
        choose(copy);
        const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(source));
        io::writePatchedCopy(*input, Size, fixtures::local(target), mirolan::FontBlockOffset,
                             fixtures::bytesOf(QByteArray(mirolan::BlockLength, 'x')));
        struct stat status{};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
        QCOMPARE(qint64(status.st_size), Size);
        // st_blocks counts units of 512 bytes, whatever the block size of the file system. The
        // limit of 4 MB leaves room for rounding and for the system's own records, yet is far
        // below the 256 MB that a full copy would take.
        QVERIFY2(qint64(status.st_blocks) * 512 < 4 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 bytes on disk%2")
                                .arg(status.st_blocks * 512)
                                .arg(QLatin1StringView(copyName(copy)))));
        const std::unique_ptr<io::InputFile> copied = io::openRegularFile(fixtures::local(target));
        // The read starts one byte before the patch, so it gives a zero from the hole and then the
        // patch's first 'x'. The length 2 is passed because a plain string would end at that zero.
        QVERIFY(fixtures::qBytes(io::readAt(*copied, mirolan::FontBlockOffset - 1, 2))
                == QByteArray("\0x", 2));
        // Five bytes are asked for at the last position and one comes back, which also shows that
        // the copy ends where the input did.
        QVERIFY(fixtures::qBytes(io::readAt(*copied, Size - 1, 5)) == QByteArray(1, '\0'));
    }
}

// The extents of a file not shared with another, as (offset, length); none
// where the system gives no extent map.
std::optional<QList<std::pair<qint64, qint64>>> unsharedExtents(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    constexpr int Count = 512;
    // The extents follow the fiemap header in memory, so one buffer is made large enough for both.
    // A file with more than 512 extents takes several rounds of the loop.
    std::vector<char> buffer(sizeof(fiemap) + Count * sizeof(fiemap_extent));
    auto *map = reinterpret_cast<fiemap *>(buffer.data());
    QList<std::pair<qint64, qint64>> unshared;
    for (quint64 start = 0;;) {
        // The kernel writes its answer into the same buffer, so it is cleared before each request,
        // and the request's fields are then filled in again.
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = start;
        // The rest of the file from `start` on. Taking `start` off keeps the sum of the two from
        // overflowing.
        map->fm_length = ~0ULL - start;
        // Data still waiting to be written may have no place on disk yet. This flag has it written
        // out first, so that the map is complete.
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = Count;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        // No extents from `start` on means there is nothing left to ask for. Without this, an
        // empty file or one that ends in a hole could keep the loop going.
        bool last = map->fm_mapped_extents == 0;
        for (quint32 i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent &extent = map->fm_extents[i];
            if (!(extent.fe_flags & FIEMAP_EXTENT_SHARED))
                unshared.append({qint64(extent.fe_logical), qint64(extent.fe_length)});
            // The next request begins where the last extent ended: after one at 0 with a length of
            // 4096, it begins at 4096.
            start = extent.fe_logical + extent.fe_length;
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST);
        }
        if (last)
            break;
    }
    ::close(fd);
    return unshared;
}

// An XFS image with reflinks of our own, loop-mounted; unmounted again when it
// goes. Needs root and mkfs.xfs: where either is missing, mounted() is false
// and whyNot() says why.
class ReflinkDisk
{
public:
    // Each step that cannot be done records its reason and returns, so mMounted becomes true only
    // after all of them have worked.
    ReflinkDisk()
    {
        if (::geteuid() != 0) {
            mWhyNot = QStringLiteral("loop-mounting an image needs root");
            return;
        }
        // These folders are named because they are often missing from the PATH. With a list given,
        // findExecutable() looks in the list alone.
        const QString mkfs = QStandardPaths::findExecutable(
            QStringLiteral("mkfs.xfs"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (mkfs.isEmpty()) {
            mWhyNot = QStringLiteral("no mkfs.xfs (xfsprogs)");
            return;
        }
        QFile image(mDir.filePath(QStringLiteral("xfs.img")));
        // resize() makes a sparse file, so the image takes little room until it is filled. The
        // size should not be cut lightly, as newer mkfs.xfs refuses small file systems.
        if (!image.open(QIODevice::WriteOnly) || !image.resize(300 * 1024 * 1024)) {
            mWhyNot = QStringLiteral("no room for the image");
            return;
        }
        image.close();
        QDir(mDir.path()).mkdir(QStringLiteral("mnt"));
        // execute() returns the exit code, or a negative number if the program could not start or
        // crashed, so anything but 0 is a failure. The mount is not tried when mkfs has failed.
        if (QProcess::execute(mkfs, {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("reflink=1"),
                                     image.fileName()})
                != 0
            || QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("loop"), image.fileName(), path()})
                   != 0) {
            mWhyNot = QStringLiteral("cannot make or mount an XFS image here");
            return;
        }
        mMounted = true;
    }
    // The body of a destructor runs before its members are destroyed, so the image is unmounted
    // before mDir removes the folder that holds it.
    ~ReflinkDisk()
    {
        if (mMounted)
            QProcess::execute(QStringLiteral("umount"), {path()});
    }
    // A copy would unmount the same folder a second time.
    ReflinkDisk(const ReflinkDisk &) = delete;
    ReflinkDisk &operator=(const ReflinkDisk &) = delete;

    bool mounted() const { return mMounted; }
    QString whyNot() const { return mWhyNot; }
    QString path() const { return mDir.filePath(QStringLiteral("mnt")); }

private:
    QTemporaryDir mDir;
    bool mMounted = false;
    QString mWhyNot;
};

// Where the file system clones, a save shares the firmware's blocks instead
// of copying them, and the copy is still the firmware with its block, with
// the file's identity.
void TestFileIo::clonedOnReflinks()
{
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable way does not clone");
#endif
    ReflinkDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("no XFS with reflinks to test on: ") + disk.whyNot()));
    // Another file replaced by the firmware's copy: the old one's blocks
    // stay taken, so only a copy that shares them takes no room.
    const QString source = disk.path() + QStringLiteral("/fw.bin");
    const QString target = disk.path() + QStringLiteral("/copy.bin");
    // No multiple of the block size: cutting the clone to its own size would
    // unshare its last block.
    const QByteArray before = fixtures::firmwareImage(64 * 1024 * 1024 + 1234);
    QVERIFY(writeFile(source, before));
    QVERIFY(writeFile(target, "old"));
    const QByteArray local = QFile::encodeName(target);
    QCOMPARE(::chmod(local.constData(), 0640), 0);
    QCOMPARE(::setxattr(local.constData(), "user.mirolan.test", "kept", 4, 0), 0);
    ::sync();
    struct statvfs space{};
    QCOMPARE(::statvfs(QFile::encodeName(disk.path()).constData(), &space), 0);
    // Blocks are allocated late, so the sync before this makes the count a settled one. It is
    // taken again after the save, with another sync before it.
    const qint64 freeBefore = qint64(space.f_bfree) * qint64(space.f_frsize);

    const QByteArray patch(mirolan::BlockLength, 'x');
    {
        const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(source));
        io::writePatchedCopy(*input, input->size(), fixtures::local(target), mirolan::FontBlockOffset,
                             fixtures::bytesOf(patch));
    }

    QByteArray expected = before;
    std::copy(patch.begin(), patch.end(), expected.begin() + mirolan::FontBlockOffset);
    // The contents are compared in full before any block is counted, as sharing blocks is worth
    // nothing if the file is wrong.
    QVERIFY2(readFile(target) == expected, "the clone is not the firmware with its block");
    QVERIFY(readFile(source) == before);
    ::sync();
    QCOMPARE(::statvfs(QFile::encodeName(disk.path()).constData(), &space), 0);
    const qint64 used = freeBefore - qint64(space.f_bfree) * qint64(space.f_frsize);
    // A full copy would take over 64 MB. The 4 MB allowed cover the patched block and the file
    // system's own records.
    QVERIFY2(used < 4 * 1024 * 1024, qPrintable(QStringLiteral("the save took %1 bytes more").arg(used)));
    struct stat status{};
    QCOMPARE(::stat(local.constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
    char value[8] = {};
    QCOMPARE(::getxattr(local.constData(), "user.mirolan.test", value, sizeof value), ssize_t(4));
    QCOMPARE(entries(disk.path()), (QStringList{QStringLiteral("copy.bin"), QStringLiteral("fw.bin")}));

    // Every block is still the firmware's but the patched one's (two where the
    // patch crosses a block's edge).
    const qint64 blockSize = status.st_blksize;
    // Blocks are copied whole, so the range is widened to block edges. With blocks of 4096, a
    // patch from 10000 to 13000 would give 10000 / 4096 * 4096 = 8192 as the start and (13000 +
    // 4095) / 4096 * 4096 = 16384 as the end.
    const qint64 firstPatched = mirolan::FontBlockOffset / blockSize * blockSize;
    const qint64 endPatched = (mirolan::FontBlockEnd + blockSize - 1) / blockSize * blockSize;
    const auto unshared = unsharedExtents(target);
    QVERIFY2(unshared.has_value(), "no extent map");
    qint64 unsharedBytes = 0;
    for (const auto &[start, length] : *unshared) {
        // An extent of the target's own must lie wholly inside that range. One outside it holds
        // firmware bytes that were copied instead of shared.
        QVERIFY2(start >= firstPatched && start + length <= endPatched,
                 qPrintable(QStringLiteral("bytes %1 to %2 are not shared").arg(start).arg(start + length)));
        unsharedBytes += length;
    }
    // With no bytes of its own the target would share the patched block as well, though its
    // contents differ from the source's there.
    QVERIFY2(unsharedBytes > 0, "the patched block is still shared");
}

void TestFileIo::links_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<QString>("kind");
    forEachCopy("link to a file: the file changes, the link stays",
                [](QTestData &row) { row << QStringLiteral("to a file"); });
    forEachCopy("dangling link: the file is made where it leads, the link stays",
                [](QTestData &row) { row << QStringLiteral("dangling"); });
    forEachCopy("chain of links leading nowhere: the file is made at its end",
                [](QTestData &row) { row << QStringLiteral("chain"); });
    forEachCopy("link loop: refused", [](QTestData &row) { row << QStringLiteral("loop"); });
}

// A save writes through a link, as an editor does, whether the file it leads
// to exists yet or not: one rule for both, the link kept.
void TestFileIo::links()
{
    QFETCH(Copy, copy);
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("real.bin"));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    if (kind == u"to a file")
        QVERIFY(writeFile(file, "old"));
    if (kind == u"chain") {
        QVERIFY(QFile::link(file, dir.filePath(QStringLiteral("middle.bin"))));
        QVERIFY(QFile::link(QStringLiteral("middle.bin"), link));
    } else if (kind == u"loop") {
        QVERIFY(QFile::link(link, link));
    } else {
        QVERIFY(QFile::link(QStringLiteral("real.bin"), link)); // relative, as ln -s makes them
    }
    choose(copy);

    if (kind == u"loop") {
        checkFailedWrite(dir.path(), link, QStringLiteral("слишком много уровней символических ссылок"),
                         [&] { io::writeWholeFile(fixtures::local(link), fixtures::bytesOf("new")); });
        return;
    }
    QVERIFY_THROWS_NO_EXCEPTION(io::writeWholeFile(fixtures::local(link), fixtures::bytesOf("new")));

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(file), QByteArray("new"));
    QCOMPARE(readFile(link), QByteArray("new"));
    QStringList names{QStringLiteral("link.bin"), QStringLiteral("real.bin")};
    if (kind == u"chain")
        names.insert(1, QStringLiteral("middle.bin"));
    QCOMPARE(entries(dir.path()), names);
}

void TestFileIo::readAt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    const QByteArray &image = firmwareFixture();
    QVERIFY(writeFile(path, image));
    const std::unique_ptr<io::InputFile> file = io::openRegularFile(fixtures::local(path));

    QVERIFY(fixtures::qBytes(io::readAt(*file, mirolan::FontBlockOffset, mirolan::BlockLength))
            == image.sliced(mirolan::FontBlockOffset, mirolan::BlockLength));
    QVERIFY(fixtures::qBytes(io::readAt(*file, 0, 10)) == image.first(10));
    QVERIFY(fixtures::qBytes(io::readAt(*file, image.size() - 3, 10))
            == image.last(3)); // the file ends first
    // Starting past the end is no error: the result is empty, as at the end of any read.
    QVERIFY(io::readAt(*file, image.size() + 5, 10).empty());
}

// The registry of the copies a signal removes: its slots run out rather than
// overflow, and threads that register and forget at once never share one.
void TestFileIo::keptCopies()
{
    // Takes slots until keepCopy() answers -1. The count of 8 holds only if all slots are free at
    // the start, so the saves of the tests before this one must have given theirs back.
    std::vector<int> taken;
    for (int slot = io::detail::keepCopy("a"); slot >= 0; slot = io::detail::keepCopy("a"))
        taken.push_back(slot);
    QCOMPARE(taken.size(), 8U);
    QCOMPARE(io::detail::keepCopy("b"), -1);
    for (const int slot : taken)
        io::detail::forgetCopy(slot);
    // The slots have just been freed, so this -1 is due to the length of the name and not to a
    // full registry.
    QCOMPARE(io::detail::keepCopy(std::string(4096, 'x')), -1);

    // One mark for each slot: 0 when nobody holds it, otherwise the number of the thread that
    // does. The threads are numbered from 1 so that none of them looks like a free slot.
    std::array<std::atomic<int>, 8> holders{};
    std::atomic<int> shared{0};
    std::atomic<int> claims{0};
    std::vector<std::thread> threads;
    for (int thread = 1; thread <= 4; ++thread) {
        threads.emplace_back([&, thread] {
            for (int i = 0; i < 20000; ++i) {
                const int slot = io::detail::keepCopy("copy");
                if (slot < 0)
                    continue;
                claims.fetch_add(1);
                // exchange() sets the thread's mark and returns the old one in a single step.
                // Anything but 0 means that another thread was given the same slot and has not let
                // go of it yet.
                if (holders[std::size_t(slot)].exchange(thread) != 0)
                    shared.fetch_add(1);
                // The mark is cleared before the slot is given back. In the other order another
                // thread could take the slot in between and find an old mark, which would count as
                // sharing that did not happen.
                holders[std::size_t(slot)].store(0);
                io::detail::forgetCopy(slot);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // If no thread had got a slot, the count of shared ones would be 0 without proving anything.
    QVERIFY(claims.load() > 0);
    QCOMPARE(shared.load(), 0);
}

void TestFileIo::createNewFile_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<QString>("existing"); // "", "file", "dangling link", "taken during the write"
    QTest::addColumn<qint64>("failAfter");
    QTest::addColumn<bool>("named"); // the copy has a name from the start

    for (const bool named : {false, true}) {
        const QByteArray copy = named ? ", named copy" : "";
        const auto rows = [&](const char *name, const QString &existing, qint64 failAfter) {
            forEachCopy((name + copy).constData(),
                        [&](QTestData &row) { row << existing << failAfter << named; });
        };
        rows("new name", QString(), -1);
        rows("existing file", QStringLiteral("file"), -1);
        rows("dangling link", QStringLiteral("dangling link"), -1);
        rows("name taken during the write", QStringLiteral("taken during the write"), -1);
        rows("fails midway: removed again", QString(), 1000);
    }
}

// A new file is made only where nothing stands, not even a link leading
// nowhere, which is not followed, nor a file made there while this one was
// written: the copy, synced, gets the name by a link that refuses one. It has
// a new file's mode, and nothing else is left in the folder.
void TestFileIo::createNewFile()
{
    QFETCH(Copy, copy);
    QFETCH(QString, existing);
    QFETCH(qint64, failAfter);
    QFETCH(bool, named);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("new.bin"));
    const QString leadsTo = dir.filePath(QStringLiteral("nowhere.bin"));
    if (existing == u"file")
        QVERIFY(writeFile(path, "old"));
    if (existing == u"dangling link")
        QVERIFY(QFile::link(leadsTo, path));
    choose(copy);
    io::testing::refuseUnnamedCopy(named);
    io::testing::failWritesAfter(failAfter);
    if (existing == u"taken during the write")
        io::testing::onPoint(io::faults::Point::FileSync, [&] { writeFile(path, "old"); });
    const QByteArray data = fixtures::firmwareImage(5000);

    auto before = snapshot(dir.path());
    try {
        io::createNewFile(fixtures::local(path), fixtures::bytesOf(data), "уже есть");
        QVERIFY2(existing.isEmpty() && failAfter < 0, "a file was written where it may not be");
        QCOMPARE(readFile(path), data);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("new.bin")});
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat status{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, 0666 & ~mask);
    } catch (const engine::Error &e) {
        const QString reason = failAfter < 0 ? QStringLiteral("уже есть")
                                             : QStringLiteral("ошибка ввода-вывода");
        QCOMPARE(messageOf(e), writeMessage(path, reason));
        if (existing == u"taken during the write")
            before.insert(QStringLiteral("new.bin"), "old");
        QVERIFY(snapshot(dir.path()) == before);
        QVERIFY(!QFileInfo::exists(leadsTo));
    }
}

// This main() starts no GUI, so the tests run without a display. The include after it brings in
// the code moc generates from this source, as the class with Q_OBJECT is declared here and not in
// a header.
QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_fileio.moc"
