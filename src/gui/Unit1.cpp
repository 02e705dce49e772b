#include "gui/Unit1.h"

#include "core/GlyphStrip.h"
#include "core/ImageView.h"
#include "engine/Error.h"
#include "engine/Zoom.h"
#include "gui/Accessibility.h"
#include "gui/Error.h"
#include "gui/FileChooser.h"
#include "gui/FitText.h"
#include "gui/FontDialog.h"
#include "gui/ImageBox.h"
#include "gui/KeyBrush.h"
#include "gui/LargeView.h"
#include "gui/Pictures.h"
#include "gui/Placement.h"
#include "gui/StatusPanel.h"
#include "gui/Unit3.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QtMath>

#include <algorithm>
#include <new>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

namespace {

QIcon picture(int number)
{
    return number < 0 ? QIcon() : builtInIcon(u":/icons/%1"_s.arg(number));
}

QIcon arrow(const QString &direction)
{
    return builtInIcon(u":/icons/arrow-%1"_s.arg(direction));
}

// A component of the window: made inside its parent, named as the form names
// it, and placed at its geometry relative to the parent.
template <class Widget, class... Arguments>
Widget *component(QWidget *parent, const QString &name, QRect geometry, Arguments &&...arguments)
{
    auto *widget = new Widget(std::forward<Arguments>(arguments)..., parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// A toolbar separator of a fixed 8 pixels with the etched line of a flat bar.
QFrame *separator(Qt::Orientation along, const QString &name)
{
    auto *line = new QFrame;
    line->setObjectName(name);
    line->setFrameShadow(QFrame::Sunken);
    if (along == Qt::Horizontal) {
        line->setFrameShape(QFrame::VLine);
        line->setFixedWidth(8);
    } else {
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(8);
    }
    return line;
}

} // namespace

QString TForm1::applicationTitle()
{
    return u"Mirolan v1.0"_s;
}

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      OD(this, u"OD"_s, u"Открыть"_s, u"Bin File (*.bin)"_s, QFileDialog::AcceptOpen, false),
      sd(this, u"sd"_s, u"Сохранить как"_s, u"Bin File (*.bin)"_s, QFileDialog::AcceptSave, false),
      odBMP(this, u"odBMP"_s, u"Импорт BMP"_s, u"BMP File (*.bmp)"_s, QFileDialog::AcceptOpen, true),
      SDBMP(this, u"SDBMP"_s, u"Экспорт BMP"_s, u"BMP File (*.bmp)"_s, QFileDialog::AcceptSave, true),
      fd([this] { return new FontDialog(this); }), mStripView(imageView(mDocument.strip())),
      mScratchView(imageView(mDocument.scratch()))
{
    setObjectName(u"Form1"_s);
    // Before any widget is asked about by assistive technology.
    installAccessibility();
    // The window is a view of the document: whatever changes it, the window
    // shows the change.
    mDocument.addListener([this](const engine::Changes &changes) { documentChanged(changes); });
    // A firmware or a picture dropped on the window is opened or imported.
    setAcceptDrops(true);
    setWindowTitle(applicationTitle());
    // The form is laid out for this font. The standard dialogs and boxes, which
    // are windows of their own, do not take it: they read in the desktop's.
    setFont(formFont());

    createComponents();
    createActions();
    createToolBars();

    // The menu bar sits above the client area; the window takes exactly both.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();
    RefrechImage();
}

TForm1::~TForm1()
{
    // The keyboard's brush watches views that QWidget's destructor deletes
    // after this one has run, and a focus change among them would reach this
    // window's slots when it is no TForm1 any more: it goes first.
    delete mKeys;
    mKeys = nullptr;
}

void TForm1::createComponents()
{
    auto *client = new QWidget(this);
    client->setObjectName(u"client"_s);
    client->setFixedSize(319, 276);
    setCentralWidget(client);

    ToolBar1 = component<QToolBar>(client, u"ToolBar1"_s, {0, 0, 319, 29});

    pt = component<QToolBar>(client, u"pt"_s, {0, 29, 27, 225});
    pt->setOrientation(Qt::Vertical);
    pt->setEnabled(false);

    Bevel2 = component<QFrame>(client, u"Bevel2"_s, {0, 254, 319, 3});
    Bevel2->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    sp = component<QStatusBar>(client, u"sp"_s, {0, 257, 319, 19});
    sp->setSizeGripEnabled(false);
    spPanel0 = new StatusPanel(u"Только для прошивки C2"_s, 250);
    spPanel0->setObjectName(u"spPanel0"_s);
    spPanel1 = new QLabel;
    spPanel1->setObjectName(u"spPanel1"_s);
    spPanel1->setFixedWidth(50);
    spPanel1->setAlignment(Qt::AlignCenter);
    for (QLabel *panel : {static_cast<QLabel *>(spPanel0), spPanel1}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sp->addWidget(panel);
    }

    Ed = component<QWidget>(client, u"Ed"_s, {32, 32, 281, 219});
    Ed->hide();

    Bevel1 = component<QFrame>(Ed, u"Bevel1"_s, {0, 4, 181, 33});
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    OrFont = component<ImageBox>(Ed, u"OrFont"_s, {1, 5, 180, 32}, &mStripView);

    // The scratch image lives below the visible part of Ed and is never seen.
    fontimag = component<ImageBox>(Ed, u"fontimag"_s, {4, 224, mScratchView.width(), mScratchView.height()},
                                   &mScratchView);
    fontimag->hide();

    Panel1 = component<QWidget>(Ed, u"Panel1"_s, {1, 56, 276, 161});

    PS = component<QFrame>(Panel1, u"PS"_s, {0, 0, 724, 132});
    PS->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    Zoom = component<ImageBox>(PS, u"Zoom"_s, {2, 2, engine::ZoomWidth, engine::ZoomHeight}, &mZoom);
    Zoom->setMouseTracking(true);
    // Cells of the view's points, those beyond its edges too (a stroke may
    // leave it).
    connect(Zoom, &ImageBox::mouseMoved, this, [this](QPoint at) {
        ZoomMouseMove(at.x(), at.y());
        brushMove(mirolan::zoomToCell(at));
    });
    connect(Zoom, &ImageBox::mousePressed, this,
            [this](Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers) {
        // A press with Shift starts a stroke; a plain one is the view's own.
        if (modifiers & Qt::ShiftModifier)
            brushPress(button, mirolan::zoomToCell(at), modifiers);
        else
            guarded([&] { ZoomMouseDown(button, at.x(), at.y()); });
    });
    connect(Zoom, &ImageBox::mouseReleased, this,
            [this](Qt::MouseButton button, QPoint) { brushRelease(button); });
    Zoom->setWheelSteps(GlyphStep);
    connect(Zoom, &ImageBox::wheelScrolled, this, &TForm1::ZoomMouseWheel);
    mKeys = new KeyBrush(this);
    mKeys->watch(Zoom, &mirolan::zoomToCell, [](QPoint cell) {
        return QRect(cell * engine::ZoomFactor, QSize(engine::ZoomFactor, engine::ZoomFactor));
    });
    connect(mKeys, &KeyBrush::moved, this, &TForm1::keyCursorMoved);
    // Names for assistive technology; what each shows is in its description,
    // the zoomed view's with the cell its cursor is on.
    setAccessibleRole(OrFont, QAccessible::Graphic);
    OrFont->setAccessibleName(u"Цифры в настоящем размере"_s);
    OrFont->setAccessibleDescription(u"Десять цифр 18 × 32 точки, как в прошивке"_s);
    setAccessibleRole(Zoom, QAccessible::Canvas);
    Zoom->setAccessibleName(u"Увеличенный вид"_s);
    describeZoom(mKeys->cell());

    Scroll = component<QScrollBar>(Panel1, u"Scroll"_s, {0, 145, 276, 16}, Qt::Horizontal);
    Scroll->setRange(0, 448);
    Scroll->setAccessibleName(u"Прокрутка увеличенного вида"_s);
    // A click in the trough moves the view by one digit.
    Scroll->setPageStep(GlyphStep);
    connect(Scroll, &QScrollBar::valueChanged, this, &TForm1::ScrollChange);
    // The keys of a long view, wherever the focus is in the window.
    const std::pair<QKeySequence, QAbstractSlider::SliderAction> keys[] = {
        {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
        {Qt::Key_End, QAbstractSlider::SliderToMaximum},
    };
    for (const auto &[key, move] : keys) {
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, Scroll,
                [this, action = move] { Scroll->triggerAction(action); });
    }

    driv = component<QWidget>(Ed, u"driv"_s, {196, 0, 78, 52});
    driv->hide();

    struct Nudge
    {
        QToolButton *TForm1::*button;
        QString name;
        QRect geometry;
        QString hint;
        void (TForm1::*handler)();
    };
    const Nudge nudges[] = {
        {&TForm1::Yup, u"Yup"_s, {26, 0, 26, 26}, u"Сдвинуть цифры вверх"_s, &TForm1::YupClick},
        {&TForm1::Ydown, u"Ydown"_s, {26, 26, 26, 26}, u"Сдвинуть цифры вниз"_s, &TForm1::YdownClick},
        {&TForm1::Xrigt, u"Xrigt"_s, {52, 13, 26, 26}, u"Сдвинуть цифры вправо"_s, &TForm1::XrigtClick},
        {&TForm1::Xlift, u"Xlift"_s, {0, 13, 26, 26}, u"Сдвинуть цифры влево"_s, &TForm1::XliftClick},
    };
    for (const Nudge &nudge : nudges) {
        auto *button = component<QToolButton>(driv, nudge.name, nudge.geometry);
        button->setToolTip(nudge.hint);
        button->setAccessibleName(nudge.hint);
        button->setIconSize({16, 16});  // the pictures come with the editing state
        connect(button, &QToolButton::clicked, this,
                [this, handler = nudge.handler] { guarded([&] { (this->*handler)(); }); });
        this->*nudge.button = button;
    }
}

void TForm1::createActions()
{
    struct Command
    {
        QAction *TForm1::*action;
        QString name;
        QString caption;
        QList<QKeySequence> keys;  // the first is the one a menu shows
        int picture;    // number of the command picture, :/icons/<n>; -1: none
        bool enabled;   // at start; the others only in the editing state (Enable)
        bool checkable;
        QString hint;   // tooltip of the toolbar twin
        void (TForm1::*handler)();
    };
    // clang-format off: one row a command, wrapped where the row reads best
    const Command commands[] = {
        {&TForm1::N4, u"N4"_s, u"Открыть"_s, {Qt::CTRL | Qt::Key_O}, 0, true, false,
         u"Открыть"_s, &TForm1::N4Click},
        {&TForm1::N5, u"N5"_s, u"Сохранить"_s, {Qt::CTRL | Qt::Key_S}, 1, false, false,
         u"Сохранить"_s, &TForm1::N5Click},
        {&TForm1::N6, u"N6"_s, u"Сохранить как ..."_s, {}, 2, false, false, {}, &TForm1::N6Click},
        {&TForm1::N8, u"N8"_s, u"Выход"_s, {Qt::ALT | Qt::Key_F4, Qt::CTRL | Qt::Key_Q}, 3, true,
         false, {}, &TForm1::N8Click},
        {&TForm1::imp2, u"imp2"_s, u"Импорт BMP"_s, {}, 9, false, false, u"Импорт BMP"_s,
         &TForm1::imp2Click},
        {&TForm1::exp2, u"exp2"_s, u"Экспорт BMP"_s, {}, 10, false, false, u"Экспорт BMP"_s,
         &TForm1::exp2Click},
        {&TForm1::brach, u"brach"_s, u"Кисть"_s, {}, 6, false, true, u"Кисть"_s,
         &TForm1::brachClick},
        {&TForm1::Rehot, u"Rehot"_s, u"Решетка"_s, {}, 7, false, true, u"Решетка"_s,
         &TForm1::RehotClick},
        {&TForm1::clearall, u"clearall"_s, u"Очистить все"_s, {}, 8, false, false,
         u"Очистеть все"_s, &TForm1::clearallClick},
        {&TForm1::font2, u"font2"_s, u"Выбрать шрифт"_s, {}, 11, false, false, u"Font"_s,
         &TForm1::font2Click},
        {&TForm1::N9, u"N9"_s, u"Справка"_s, {Qt::Key_F1}, 5, true, false, {}, &TForm1::N9Click},
        {&TForm1::N10, u"N10"_s, u"О программе ..."_s, {}, 4, true, false, {},
         &TForm1::N10Click},
        {&TForm1::largeView, u"largeView"_s, u"Крупный вид"_s, {Qt::Key_F3}, -1, false, false, {},
         &TForm1::largeViewClick},
        // At the end of «Правка»; available while there is a step to take.
        {&TForm1::undo, u"undo"_s, u"Отменить"_s, {Qt::CTRL | Qt::Key_Z}, -1, false, false, {},
         &TForm1::undoClick},
        {&TForm1::redo, u"redo"_s, u"Повторить"_s,
         {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}, -1, false, false, {},
         &TForm1::redoClick},
    };
    // clang-format on
    for (const Command &command : commands) {
        auto *action = new QAction(picture(command.picture), command.caption, this);
        action->setObjectName(command.name);
        action->setShortcuts(command.keys);
        action->setEnabled(command.enabled);
        action->setCheckable(command.checkable);
        if (!command.hint.isEmpty())
            action->setToolTip(command.hint);
        connect(action, &QAction::triggered, this,
                [this, handler = command.handler] { guarded([&] { (this->*handler)(); }); });
        if (command.checkable)
            connect(action, &QAction::toggled, this, [action] { announceChecked(action); });
        this->*command.action = action;
    }
    QMenu *file = menuBar()->addMenu(u"Файл"_s);
    file->setObjectName(u"N1"_s);
    file->addActions({N4, N5, N6});
    file->addSeparator()->setObjectName(u"N7"_s);
    file->addAction(N8);

    QMenu *edit = menuBar()->addMenu(u"Правка"_s);
    edit->setObjectName(u"N2"_s);
    edit->addActions({imp2, exp2});
    edit->addSeparator()->setObjectName(u"N11"_s);
    edit->addActions({brach, Rehot, clearall});
    edit->addSeparator()->setObjectName(u"N15"_s);
    edit->addAction(font2);
    edit->addSeparator()->setObjectName(u"viewSeparator"_s);
    edit->addAction(largeView);
    edit->addSeparator()->setObjectName(u"undoSeparator"_s);
    edit->addActions({undo, redo});

    QMenu *help = menuBar()->addMenu(u"Помощь"_s);
    help->setObjectName(u"N3"_s);
    help->addActions({N9, N10});
}

void TForm1::createToolBars()
{
    for (QToolBar *bar : {ToolBar1, pt}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize({16, 16});
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    const auto twin = [](QToolBar *bar, QAction *action, const QString &name) {
        bar->addAction(action);
        bar->widgetForAction(action)->setObjectName(name);
    };
    twin(ToolBar1, N4, u"ToolButton1"_s);
    twin(ToolBar1, N5, u"savT"_s);
    ToolBar1->addWidget(separator(Qt::Horizontal, u"ToolButton3"_s));
    twin(ToolBar1, imp2, u"imp1"_s);
    twin(ToolBar1, exp2, u"exp1"_s);
    ToolBar1->addWidget(separator(Qt::Horizontal, u"ToolButton8"_s));
    twin(ToolBar1, font2, u"font1"_s);

    twin(pt, brach, u"t1"_s);
    twin(pt, Rehot, u"t2"_s);
    pt->addWidget(separator(Qt::Vertical, u"ToolButton5"_s));
    twin(pt, clearall, u"ToolButton6"_s);

    // Etched edges: above and below the top bar, right of the left one. They
    // lie over the bars, outside their layouts.
    const auto edge = [](QToolBar *bar, QFrame::Shape shape, const QRect &place) {
        auto *line = new QFrame(bar);
        line->setFrameStyle(shape | QFrame::Sunken);
        line->setGeometry(place);
        line->raise();
    };
    edge(ToolBar1, QFrame::HLine, {0, 0, ToolBar1->width(), 2});
    edge(ToolBar1, QFrame::HLine, {0, ToolBar1->height() - 2, ToolBar1->width(), 2});
    edge(pt, QFrame::VLine, {pt->width() - 2, 0, 2, pt->height()});
}

bool TForm1::guarded(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const mirolan::Error &error) {
        showError(error.message());
    } catch (const engine::Error &error) {
        showError(messageOf(error));
    } catch (const std::bad_alloc &) {
        showError(u"Недостаточно памяти"_s);
    } catch (const std::exception &error) {
        showError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showError(u"Неизвестная ошибка"_s);
    }
    return false;
}

void TForm1::showError(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), message, QMessageBox::Ok, this);
    centreWhenShown(&box, this);
    box.exec();
}

void TForm1::Clear()
{
    // Blanking the strip and the scratch image is the document's; it redraws
    // the window through documentChanged.
    mDocument.clearAll();
}

void TForm1::Enable()
{
    pt->setEnabled(true);
    Ed->show();
    RefrechImage();
    // Undo and redo follow the history, not the editing state.
    for (QAction *action : {brach, clearall, Rehot, font2, imp2, exp2, N5, N6, largeView})
        action->setEnabled(true);
    fitReadout();
    drawNudges();
}

void TForm1::drawNudges()
{
    if (!Yup->icon().isNull())
        return;
    const std::pair<QToolButton *, QString> arrows[] = {
        {Yup, u"up"_s}, {Ydown, u"down"_s}, {Xrigt, u"right"_s}, {Xlift, u"left"_s}};
    for (const auto &[button, direction] : arrows)
        button->setIcon(arrow(direction));
}

void TForm1::fitReadout()
{
    const int room = spPanel1->maximumWidth() - 2 * spPanel1->frameWidth() - 2;
    spPanel1->setFont(fittedFont(spPanel1->font(), mirolan::readoutText({719, 127}), room));
}

void TForm1::RefrechImage()
{
    // The zoomed view is drawn from the moment the editor panel first shows;
    // until then it would be drawn, 368 KB of it, for nobody to see.
    if (!Ed->isHidden()) {
        engine::drawZoom(mDocument.strip(), Rehot->isChecked(), mZoomImage);
        if (mZoom.isNull())  // made by its first drawing, the same buffer after
            mZoom = imageView(mZoomImage);
    }
    OrFont->update();
    Zoom->update();
    if (mLargeView)
        mLargeView->redraw();
}

QImage TForm1::zoomImage() const
{
    if (!mZoomImage.isEmpty())
        return mZoom.copy();
    // Not drawn yet: as it would be drawn now.
    engine::Image zoom;
    engine::drawZoom(mDocument.strip(), Rehot->isChecked(), zoom);
    return imageView(zoom).copy();
}

bool TForm1::gridShown() const
{
    return Rehot->isChecked();
}

bool TForm1::brushOn() const
{
    return brach->isChecked();
}

void TForm1::largeViewClick()
{
    if (!mLargeView) {
        mLargeView = new LargeView(this);
        // Undo, redo and F3 work there as here.
        mLargeView->addActions({undo, redo, largeView});
    }
    mLargeView->showAgain();
}

void TForm1::documentChanged(const engine::Changes &changes)
{
    // An import's report lasts until the next change.
    spPanel0->endReport();
    if (changes.scratch) {
        // Another image: the view follows it, the hidden component its size.
        mScratchView = imageView(mDocument.scratch());
        fontimag->resize(mScratchView.size());
        fontimag->update();
    }
    if (changes.nudges)
        driv->setVisible(mDocument.nudgesShown());
    if (changes.strip)
        RefrechImage();
    if (changes.history)
        showHistory();
}

void TForm1::showHistory()
{
    // Each names the step it would take, as «Отменить: кисть».
    const auto caption = [](const QString &verb, std::string_view label) {
        return label.empty()
                   ? verb
                   : u"%1: %2"_s.arg(verb, QString::fromUtf8(label.data(), qsizetype(label.size())));
    };
    undo->setEnabled(mDocument.canUndo());
    undo->setText(caption(u"Отменить"_s, mDocument.undoLabel()));
    redo->setEnabled(mDocument.canRedo());
    redo->setText(caption(u"Повторить"_s, mDocument.redoLabel()));
}

void TForm1::ScrollChange(int position)
{
    PS->move(-position, 0);
    // The view moved under a pointer that did not: the readout names the cell
    // that is under it now.
    const QPoint pointer = QCursor::pos();
    if (QApplication::widgetAt(pointer) == Zoom) {
        const QPoint at = Zoom->mapFromGlobal(pointer);
        ZoomMouseMove(at.x(), at.y());
    }
}

void TForm1::ZoomMouseMove(int X, int Y)
{
    spPanel1->setText(mirolan::readoutText({X, Y}));
}

void TForm1::ZoomMouseWheel(int steps)
{
    // Turning away from the user, or to the left, shows more of the left end,
    // as Qt's own horizontal scroll bars do. setValue keeps it within 0..448.
    Scroll->setValue(Scroll->value() - steps);
}

void TForm1::N8Click()
{
    close();
}

} // namespace mirolan::gui
