// The About box: its composition, shown modally and centred over the main
// window each time, closed by "Ok" and by its close box; and its two link
// labels, which ask the system to open their addresses.

#include "gui/Application.h"
#include "gui/HyperLinkLabel.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "support/ModalAnswers.h"
#include "support/UrlCatcher.h"

#include <QtTest>

#include <QAccessible>

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using namespace mirolan::gui;

class TestUnit3 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void madeAtStartUp();
    void composition_data();
    void composition();
    void texts();
    void showsModallyCentred_data();
    void showsModallyCentred();
    void closedWhileMinimisedStaysClosed();
    void links_data();
    void links();
    void hover();

private:
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        return mAbout->findChild<T *>(name);
    }

    TForm1 *mForm = nullptr;
    TForm3 *mAbout = nullptr;
};

void TestUnit3::init()
{
    mForm = makeForms().release();
    mAbout = mForm->aboutBox();
    mForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(mForm));
}

void TestUnit3::cleanup()
{
    delete mForm;
    mForm = nullptr;
    mAbout = nullptr;
}

// The box is there as soon as the program has made its windows, before either
// shows: a child of the main window, named, with every component and text.
void TestUnit3::madeAtStartUp()
{
    const std::unique_ptr<TForm1> form = makeForms();
    auto *about = form->findChild<TForm3 *>(u"Form3"_s, Qt::FindDirectChildrenOnly);
    QVERIFY(about);
    QCOMPARE(form->aboutBox(), about);
    QVERIFY(!about->isVisible());
    QVERIFY(!about->testAttribute(Qt::WA_WState_ExplicitShowHide));

    const std::pair<QString, QString> texts[] = {
        {u"Label1"_s, u"Mirolan"_s},
        {u"Label2"_s, u"version 1.0"_s},
        {u"SiteLabel"_s, u"www.example.org"_s},
        {u"MailLabel"_s, u"info@example.org"_s},
    };
    for (const auto &[name, text] : texts) {
        auto *label = about->findChild<QLabel *>(name);
        QVERIFY2(label, qPrintable(name));
        QCOMPARE(label->text(), text);
    }
    QVERIFY(about->findChild<QLabel *>(u"Image1"_s));
    QCOMPARE(about->findChild<QPushButton *>(u"Button1"_s)->text(), u"Ok"_s);
    auto *memo = about->findChild<QPlainTextEdit *>(u"Memo1"_s);
    QVERIFY(memo);
    QCOMPARE(memo->document()->blockCount(), 8);
    QVERIFY(memo->toPlainText().startsWith(u"Программа распространяется"_s));
    // Shown, it starts at its first line, however much of it fits.
    QCOMPARE(memo->textCursor().position(), 0);
    QVERIFY(!memo->textCursor().hasSelection());
    QVERIFY(!memo->document()->isModified());
    QVERIFY(!memo->document()->isUndoAvailable());
}

void TestUnit3::composition_data()
{
    QTest::addColumn<QRect>("rect");

    QTest::newRow("Image1") << QRect(5, 5, 32, 32);
    QTest::newRow("Label1") << QRect(80, 5, 120, 32);
    QTest::newRow("Label2") << QRect(192, 32, 52, 13);
    QTest::newRow("Memo1") << QRect(5, 48, 244, 113);
    QTest::newRow("SiteLabel") << QRect(72, 168, 113, 13);
    QTest::newRow("MailLabel") << QRect(77, 184, 99, 13);
    QTest::newRow("Button1") << QRect(90, 208, 75, 25);
}

void TestUnit3::composition()
{
    QFETCH(QRect, rect);

    QWidget *widget = child(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), mAbout);
    QCOMPARE(widget->geometry(), rect);
}

void TestUnit3::texts()
{
    QCOMPARE(mAbout->windowTitle(), u"О программе"_s);
    QCOMPARE(mAbout->size(), QSize(256, 239));
    QCOMPARE(mAbout->minimumSize(), mAbout->maximumSize());

    auto *title = child<QLabel>(u"Label1"_s);
    QCOMPARE(title->text(), u"Mirolan"_s);
    QVERIFY(title->font().bold());
    QCOMPARE(title->font().pixelSize(), 27);
    QCOMPARE(child<QLabel>(u"Label2"_s)->text(), u"version 1.0"_s);
    QCOMPARE(child<QPushButton>(u"Button1"_s)->text(), u"Ok"_s);

    // Eight centred lines that cannot be edited.
    auto *memo = child<QPlainTextEdit>(u"Memo1"_s);
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->document()->blockCount(), 8);
    QVERIFY(memo->document()->defaultTextOption().alignment() & Qt::AlignHCenter);
    QCOMPARE(memo->palette().color(QPalette::Base), mAbout->palette().color(QPalette::Window));

    QCOMPARE(child(u"SiteLabel"_s)->toolTip(), u"Internet sait"_s);
    QCOMPARE(child(u"MailLabel"_s)->toolTip(), u"E-mail"_s);
    QVERIFY(child<QLabel>(u"SiteLabel"_s)->alignment() & Qt::AlignHCenter);
    // Shown, each address and the version line show whole in their fixed
    // widths, and the eight lines need no scrolling.
    mAbout->show();
    QVERIFY(QTest::qWaitForWindowExposed(mAbout));
    QVERIFY(!child<QLabel>(u"Image1"_s)->pixmap().isNull());
    QVERIFY(!memo->verticalScrollBar()->isVisible());
    for (const QString &name : {u"SiteLabel"_s, u"MailLabel"_s, u"Label2"_s}) {
        auto *link = child<QLabel>(name);
        QVERIFY2(link->fontMetrics().horizontalAdvance(link->text()) <= link->contentsRect().width(),
                 qPrintable(name));
    }
}

void TestUnit3::showsModallyCentred_data()
{
    QTest::addColumn<QPoint>("mainAt");
    QTest::addColumn<bool>("byCloseBox");

    QTest::newRow("Ok, window at the origin") << QPoint(0, 0) << false;
    QTest::newRow("close box, window moved") << QPoint(300, 200) << true;
}

void TestUnit3::showsModallyCentred()
{
    QFETCH(QPoint, mainAt);
    QFETCH(bool, byCloseBox);

    mForm->move(mainAt);
    QAction *about = mForm->findChild<QAction *>(u"N10"_s);
    QVERIFY(about);

    // Shown twice: the same box each time, centred over wherever the window is.
    for (int round = 0; round < 2; ++round) {
        bool wasModal = false;
        QPoint centre;
        // Returns once the box has closed.
        const QList<modal::Shown> shown = modal::run(about, {[&](QWidget *window) {
            wasModal = window->isModal();
            centre = window->frameGeometry().center();
            if (byCloseBox)
                window->close();
            else
                QTest::mouseClick(window->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
        }});
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].window, mAbout);
        QVERIFY(wasModal);
        QVERIFY(!mAbout->isVisible());
        QVERIFY2((centre - mForm->frameGeometry().center()).manhattanLength() <= 2,
                 qPrintable(u"box centred at %1,%2"_s.arg(centre.x()).arg(centre.y())));

        // Both windows moved before the next showing.
        mAbout->move(5, 5);
        mForm->move(mForm->pos() + QPoint(40, 30));
    }
}

// A box minimised and closed before its way back from the minimising came
// (a window manager's notices come late) stays closed, and so does a box
// that was already brought back.
void TestUnit3::closedWhileMinimisedStaysClosed()
{
    QAction *about = mForm->findChild<QAction *>(u"N10"_s);
    QVERIFY(about);
    const QList<modal::Shown> shown = modal::run(about, {[&](QWidget *window) {
        window->showMinimized();
        QTest::mouseClick(window->findChild<QPushButton *>(u"Button1"_s), Qt::LeftButton);
    }});
    QCOMPARE(shown.size(), 1);
    QCoreApplication::processEvents();
    QVERIFY(!mAbout->isVisible());
    QVERIFY(mForm->isVisible());
    QVERIFY(!mForm->isMinimized());
}

void TestUnit3::links_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("how");  // a click, a key, or assistive technology's press

    for (const QString &how : {u"click"_s, u"Return"_s, u"Space"_s, u"press"_s}) {
        QTest::addRow("SiteLabel, %s", qPrintable(how))
            << u"SiteLabel"_s << u"http"_s << QUrl(u"http://www.example.org"_s) << how;
        QTest::addRow("MailLabel, %s", qPrintable(how))
            << u"MailLabel"_s << u"mailto"_s << QUrl(u"mailto:info@example.org"_s) << how;
    }
}

void TestUnit3::links()
{
    QFETCH(QString, label);
    QFETCH(QString, scheme);
    QFETCH(QUrl, url);
    QFETCH(QString, how);

    auto *link = child<HyperLinkLabel>(label);
    QVERIFY(link);
    // The label shows the address it opens, and is read as a link by it.
    QCOMPARE(u"%1:%2"_s.arg(scheme, link->text()).remove(u"//"_s), url.toString().remove(u"//"_s));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(link);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Link);
    QCOMPARE(accessible->text(QAccessible::Name), link->text());

    UrlCatcher catcher(scheme);
    mAbout->show();
    QVERIFY(QTest::qWaitForWindowExposed(mAbout));

    if (how == u"click") {
        // A press that is released outside the label opens nothing.
        QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
        QTest::mouseRelease(link, Qt::LeftButton, {}, link->rect().bottomRight() + QPoint(20, 20));
        QVERIFY(catcher.opened.isEmpty());
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    } else if (how == u"press") {
        QVERIFY(accessible->actionInterface());
        QVERIFY(
            accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        // Reached with Tab, and the box stays open: the key is the link's,
        // not the default button's.
        QCOMPARE(link->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        link->setFocus(Qt::TabFocusReason);
        QTest::keyClick(link, how == u"Return" ? Qt::Key_Return : Qt::Key_Space);
        QVERIFY(mAbout->isVisible());
    }
    QCOMPARE(catcher.opened, QList<QUrl>{url});
    mAbout->hide();
}

void TestUnit3::hover()
{
    auto *label = child<HyperLinkLabel>(u"SiteLabel"_s);
    QVERIFY(label);
    QVERIFY(label->font().underline());
    const QColor blue = label->palette().color(QPalette::WindowText);
    QCOMPARE(blue, QColor(Qt::blue));
    QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);

    const QPointF inside = label->rect().center();
    QEnterEvent enter(inside, label->mapToGlobal(inside), label->mapToGlobal(inside));
    QCoreApplication::sendEvent(label, &enter);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(label, &leave);
    QCOMPARE(label->palette().color(QPalette::WindowText), blue);
    QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(TestUnit3)
#include "tst_unit3.moc"
