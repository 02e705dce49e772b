// The document's history: undo and redo of its steps, and the question before
// unsaved glyphs would be lost.

#include "gui/Unit1.h"

#include "gui/Placement.h"

#include <QCloseEvent>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

void TForm1::undoClick()
{
    mDocument.undo();
}

void TForm1::redoClick()
{
    mDocument.redo();
}

bool TForm1::saveChangesFirst()
{
    if (!hasUnsavedChanges())
        return true;
    QMessageBox question(QMessageBox::Question, applicationTitle(),
                         u"Сохранить изменения в %1?"_s.arg(QDir::toNativeSeparators(currentFile())),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    question.button(QMessageBox::Yes)->setText(u"Да"_s);
    question.button(QMessageBox::No)->setText(u"Нет"_s);
    question.button(QMessageBox::Cancel)->setText(u"Отмена"_s);
    question.setDefaultButton(QMessageBox::Yes);
    question.setEscapeButton(QMessageBox::Cancel);
    centreWhenShown(&question, this);
    switch (question.exec()) {
    case QMessageBox::Yes:
        // A save that fails shows its error and keeps the window as it is.
        return guarded([this] { SaveFile(currentFile()); });
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (saveChangesFirst())
        event->accept();
    else
        event->ignore();
}

} // namespace mirolan::gui
