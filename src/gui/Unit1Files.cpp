// The file commands of the main window: Open, Save and Save As. The bytes are
// the io library's business; here is only which file each command touches and
// what the window shows before and after.

#include "gui/Unit1.h"

#include "engine/BlockSearch.h"
#include "engine/Codec.h"
#include "engine/Layout.h"
#include "engine/Save.h"
#include "gui/FileName.h"
#include "gui/Placement.h"
#include "gui/StatusPanel.h"
#include "io/BlockSearch.h"
#include "io/FileIo.h"
#include "io/Firmware.h"
#include "io/Identity.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace mirolan;

namespace mirolan::gui {

void TForm1::N4Click()
{
    if (!saveChangesFirst())
        return;
    const QString name = OD.choose();
    if (!name.isEmpty())
        FindTextBMP(name);
}

namespace {

// A file this large is searched with a progress box; a smaller one takes a
// fraction of a second.
constexpr std::int64_t SearchShownFrom = std::int64_t(256) << 20;

// The blocks of `name`, a file whose fixed offset does not look like the
// firmware. A large file's search shows its progress and may be cancelled,
// the window kept alive meanwhile; none found when cancelled.
std::vector<std::int64_t> searchBlocks(QWidget *owner, const QString &name)
{
    std::optional<QProgressDialog> progress;
    int shown = 0;
    const io::FoundBlocks found = io::findBlocks(localName(name), [&](std::int64_t done, std::int64_t total) {
        if (total < SearchShownFrom)
            return true;
        if (!progress) {
            progress.emplace(QStringLiteral("Поиск блока глифов в ") + QDir::toNativeSeparators(name),
                             QStringLiteral("Отмена"), 0, 1000, owner);
            progress->setWindowTitle(TForm1::applicationTitle());
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(300);
            progress->setAutoReset(false);
        }
        // A modal progress box takes the window's events as its value changes.
        if (const int value = int(done * 1000 / total); value != shown)
            progress->setValue(shown = value);
        return !progress->wasCanceled();
    });
    return found.cancelled ? std::vector<std::int64_t>() : found.offsets;
}

// Which of the blocks found elsewhere the user opens: one is asked about
// («… Открыть его?», Нет by default), several are chosen from a list. None
// when the answer is no.
std::optional<std::int64_t> chooseBlock(QWidget *owner, const std::vector<std::int64_t> &offsets)
{
    if (offsets.size() == 1) {
        QMessageBox question(QMessageBox::Question, TForm1::applicationTitle(),
                             QString::fromStdString(engine::foundElsewhereQuestion(offsets.front())),
                             QMessageBox::Yes | QMessageBox::No, owner);
        question.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
        question.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
        question.setDefaultButton(QMessageBox::No);
        centreWhenShown(&question, owner);
        if (question.exec() != QMessageBox::Yes)
            return std::nullopt;
        return offsets.front();
    }
    QStringList places;
    for (const std::int64_t offset : offsets)
        places << QString::fromStdString(engine::hexOffset(offset));
    QInputDialog choice(owner);
    choice.setWindowTitle(TForm1::applicationTitle());
    choice.setLabelText(QStringLiteral("Блок глифов найден в нескольких местах, а не по смещению ")
                        + QString::fromStdString(engine::hexOffset(engine::FontBlockOffset))
                        + QStringLiteral(". Какой открыть?"));
    choice.setComboBoxItems(places);
    choice.setOption(QInputDialog::UseListViewForComboBoxItems);
    choice.setOkButtonText(QStringLiteral("Открыть"));
    choice.setCancelButtonText(QStringLiteral("Нет"));
    centreWhenShown(&choice, owner);
    if (choice.exec() != QDialog::Accepted)
        return std::nullopt;
    return offsets[std::size_t(places.indexOf(choice.textValue()))];
}

} // namespace

void TForm1::FindTextBMP(const QString &name)
{
    mDocument.hideNudges();
    // A release that keeps the block elsewhere: where the fixed offset does
    // not look like the firmware, the file is searched, and a block found
    // is opened only when the user says so.
    std::int64_t offset = engine::FontBlockOffset;
    if (const std::optional<engine::FirmwareIdentity> fixed = io::firmwareIdentity(localName(name));
        fixed && !fixed->looksLikeFirmware()) {
        if (const std::vector<std::int64_t> found = searchBlocks(this, name); !found.empty()) {
            if (const std::optional<std::int64_t> chosen = chooseBlock(this, found))
                offset = *chosen;
        }
    }
    // If the file cannot be read this throws before anything else changes:
    // the strip, the view and the enabling state stay as they were. Only a
    // file that opened becomes the one Save writes; a failed Open must not
    // send the old strip into the file that could not be read.
    const engine::Block block = io::readFontBlock(localName(name), offset);
    mDocument.open(name.toStdString(), block, offset);
    Enable();
    showIdentity(io::blockIdentity(block, offset));
}

void TForm1::showIdentity(const engine::FirmwareIdentity &identity)
{
    // The panel's width is fixed and the reason longer: the short form there,
    // the whole in its tip.
    if (!identity.looksLikeFirmware()) {
        spPanel0->showIdentity(QString::fromStdString(identity.shortStatusText()),
                               QString::fromStdString(identity.statusText()));
    } else if (mDocument.blockOffset() != engine::FontBlockOffset) {
        const QString elsewhere = QString::fromStdString(engine::elsewhereStatus(mDocument.blockOffset()));
        spPanel0->showIdentity(elsewhere, elsewhere);
    } else {
        spPanel0->showIdentity(QStringLiteral("Только для прошивки C2"), {});
    }
}

namespace {

// Runs a command once the window manager has had its word on a window, as
// each of its notices comes: exposure, a move, a size, the focus. One that
// never comes is given up after a few seconds.
class WhenPlaced : public QObject
{
public:
    WhenPlaced(TForm1 *form, std::function<void()> command)
        : QObject(form), mForm(form), mCommand(std::move(command))
    {
        QWindow *window = form->windowHandle();
        window->installEventFilter(this);
        connect(window, &QWindow::activeChanged, this, &WhenPlaced::check, Qt::QueuedConnection);
        QTimer::singleShot(5000, this, [this] { run(); });
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
            // Once the window has taken the notice in.
            QMetaObject::invokeMethod(this, &WhenPlaced::check, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void check()
    {
        if (mForm->placedByWindowManager())
            run();
    }
    void run()
    {
        // Once: the command may show a box and wait in it while further
        // notices come.
        if (mDone)
            return;
        mDone = true;
        mForm->windowHandle()->removeEventFilter(this);
        deleteLater();
        mCommand();
    }

    TForm1 *mForm;
    std::function<void()> mCommand;
    bool mDone = false;
};

} // namespace

void TForm1::openLater(const QString &name)
{
    // Not inside the event that asked for it: a drop's source waits until the
    // drop returns, and a question or an error box must not hold it up.
    QMetaObject::invokeMethod(this, [this, name] { openWhenPlaced(name); }, Qt::QueuedConnection);
}

bool TForm1::placedByWindowManager() const
{
    return windowHandle() && windowHandle()->isExposed() && (isActiveWindow() || !frameOf(this).isNull());
}

void TForm1::openWhenPlaced(const QString &name)
{
    // A file named on the command line comes before the window manager has
    // placed the window. It opens once the window manager has had its word:
    // the window exposed and framed, or focused where there are no frames.
    // Boxes follow the window wherever it is placed after that. A window
    // that does not come within a few seconds (started minimised, say) is
    // not waited for.
    const auto open = [this, name] {
        guarded([&] {
            if (saveChangesFirst())
                FindTextBMP(name);
        });
    };
    if (!isVisible() || placedByWindowManager()) {
        open();
        return;
    }
    new WhenPlaced(this, open);
}

namespace {

bool isPicture(const QString &name)
{
    return name.endsWith(u".bmp", Qt::CaseInsensitive);
}

} // namespace

QString TForm1::droppedFile(const QDropEvent &event) const
{
    const QMimeData *data = event.mimeData();
    if (!data || !data->hasUrls())
        return {};
    // One file at a time: of several, which one is meant is anybody's guess.
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return {};
    QString name = urls.constFirst().toLocalFile();
    // A picture goes into the strip, which is there only in the editing state.
    if (isPicture(name) && !imp2->isEnabled())
        return {};
    return name;
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(*event).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QString name = droppedFile(*event);
    if (name.isEmpty())
        return;
    event->acceptProposedAction();
    if (!isPicture(name)) {
        openLater(name);
        return;
    }
    QMetaObject::invokeMethod(this, [this, name] { guarded([&] { importPicture(name); }); },
                              Qt::QueuedConnection);
}

void TForm1::N5Click()
{
    // Ask about exactly the file that is written. The buttons are named here
    // so they read in Russian whatever language the system speaks.
    QMessageBox question(QMessageBox::Information, QStringLiteral("Сохранить"),
                         QStringLiteral("Сохранить в ") + QDir::toNativeSeparators(currentFile()),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    question.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    question.setDefaultButton(QMessageBox::Yes);
    centreWhenShown(&question, this);
    if (question.exec() == QMessageBox::Yes)
        SaveFile(currentFile());
}

void TForm1::N6Click()
{
    const QString chosen = sd.choose();
    if (chosen.isEmpty())
        return;
    // The current file stays what it was: a later Save writes the file opened.
    SaveFile(fromLocalName(io::withSuffix(localName(chosen), "bin")));
}

namespace {

// Whether the glyphs may go into `name`, an existing file that does not look
// like the C2 firmware: a block written into another firmware, or into any
// other file, can ruin a device. Нет, the default, leaves the file as it is.
bool writeIntoUnlikeFirmware(QWidget *owner, const QString &name, const engine::FirmwareIdentity &identity)
{
    QMessageBox question(
        QMessageBox::Warning, TForm1::applicationTitle(),
        QString::fromStdString(identity.question(QDir::toNativeSeparators(name).toStdString())),
        QMessageBox::Yes | QMessageBox::No, owner);
    question.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    question.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    question.setDefaultButton(QMessageBox::No);
    centreWhenShown(&question, owner);
    return question.exec() == QMessageBox::Yes;
}

} // namespace

void TForm1::SaveFile(const QString &name)
{
    // Into an existing file, only where it looks like the firmware, or the
    // user says so; a new file is a copy of the one opened, and one that ends
    // before the block is refused by the save itself.
    const std::int64_t offset = mDocument.blockOffset();
    if (const std::optional<engine::FirmwareIdentity> identity =
            io::firmwareIdentity(localName(name), offset);
        engine::asksBeforeSave(identity) && !writeIntoUnlikeFirmware(this, name, *identity))
        return;
    // A file written and checked whose folder could not be synced after it
    // holds the glyphs all the same: the window says so, then warns.
    std::optional<QString> warning;
    try {
        io::saveFirmware(localName(name), mDocument.strip(), localName(currentFile()), offset);
    } catch (const io::WrittenUnconfirmed &unconfirmed) {
        warning = QString::fromStdString(unconfirmed.message());
    }
    // The caption names the file only once it really holds the glyphs.
    setWindowTitle(QDir::toNativeSeparators(name));
    // Saved into another file, the glyphs are still unsaved in the current one.
    // Its width bytes are written too, so now it looks like the firmware.
    if (QFileInfo(name) == QFileInfo(currentFile())) {
        mDocument.markSaved();
        showIdentity({});
    }
    if (warning)
        QMessageBox::warning(this, applicationTitle(), *warning);
}

} // namespace mirolan::gui
