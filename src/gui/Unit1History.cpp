// The document's history: every change of the strip is one undo step, and the
// window asks before unsaved glyphs would be lost.

#include "gui/Unit1.h"

#include "core/FontBlock.h"
#include "gui/ImageBox.h"

#include <QCloseEvent>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QUndoCommand>
#include <QUndoStack>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

// One change of the document, as the states before and after it.
class StripChange : public QUndoCommand
{
public:
    StripChange(TForm1 *form, Document before, Document after)
        : mForm(form), mBefore(std::move(before)), mAfter(std::move(after))
    {}

    void undo() override { mForm->restore(mBefore); }
    void redo() override
    {
        // Pushed once the change is made: the window shows it already.
        if (mPushed) {
            mPushed = false;
            return;
        }
        mForm->restore(mAfter);
    }

private:
    TForm1 *mForm;
    Document mBefore;
    Document mAfter;
    bool mPushed = true;
};

Document TForm1::document() const
{
    return {mStrip, mScratch, ShiftX, ShiftY, !driv->isHidden()};
}

void TForm1::restore(const Document &state)
{
    mStrip = state.strip;
    if (mScratch.cacheKey() != state.scratch.cacheKey()) {
        mScratch = state.scratch;
        fontimag->resize(mScratch.size());
        fontimag->update();
    }
    ShiftX = state.shiftX;
    ShiftY = state.shiftY;
    driv->setVisible(state.nudges);
    RefrechImage();
}

void TForm1::record(const Document &before)
{
    Document after = document();
    if (after == before)
        return;
    mHistory->push(new StripChange(this, before, std::move(after)));
}

void TForm1::undoClick()
{
    mHistory->undo();
}

void TForm1::redoClick()
{
    mHistory->redo();
}

bool TForm1::hasUnsavedChanges() const
{
    return !mCurrentFile.isEmpty() && EncodeFontBlock(mStrip) != mSavedBlock;
}

bool TForm1::saveChangesFirst()
{
    if (!hasUnsavedChanges())
        return true;
    QMessageBox question(QMessageBox::Question, applicationTitle(),
                         u"Сохранить изменения в %1?"_s.arg(QDir::toNativeSeparators(mCurrentFile)),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    question.button(QMessageBox::Yes)->setText(u"Да"_s);
    question.button(QMessageBox::No)->setText(u"Нет"_s);
    question.button(QMessageBox::Cancel)->setText(u"Отмена"_s);
    question.setDefaultButton(QMessageBox::Yes);
    question.setEscapeButton(QMessageBox::Cancel);
    switch (question.exec()) {
    case QMessageBox::Yes:
        // A save that fails shows its error and keeps the window as it is.
        return guarded([this] { SaveFile(mCurrentFile); });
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
