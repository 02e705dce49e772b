// The editing tools of the main window: the brush, the grid, Clear all, the
// digits drawn in a system font with their four nudges, and BMP import and
// export. Each handler that changes the strip ends with RefrechImage.

#include "gui/Unit1.h"

#include "core/DigitText.h"
#include "core/GlyphStrip.h"
#include "gui/FontDialog.h"
#include "gui/ImageBox.h"
#include "io/FileIo.h"
#include "io/Picture.h"

#include <QAction>
#include <QPainter>

#include <algorithm>

using namespace mirolan;

namespace mirolan::gui {

// brach and Rehot are checkable actions shared with their toolbar twins t1 and
// t2: by the time a handler runs, the action has already inverted its check
// mark and the button shows it pressed or not.
void TForm1::brachClick()
{
    if (brach->isChecked())
        Zoom->setCursor(Qt::CrossCursor);
    else
        Zoom->unsetCursor();
    RefrechImage();
}

void TForm1::RehotClick()
{
    RefrechImage();
}

void TForm1::ZoomMouseDown(Qt::MouseButton button, int X, int Y)
{
    if (!brach->isChecked())
        return;
    const Document before = document();
    driv->hide();
    const QPoint cell = zoomToCell({X, Y});
    const QRgb colour = button == Qt::LeftButton ? Ink : Background;
    // Only a press that changes a pixel is a step; the strip is not even
    // copied for one that does not.
    const bool paints = (button == Qt::LeftButton || button == Qt::RightButton) && mStrip.valid(cell)
                        && mStrip.pixel(cell) != colour;
    if (paints)
        mStrip.setPixel(cell, colour);
    RefrechImage();
    if (paints)
        record(before);
}

void TForm1::clearallClick()
{
    const Document before = document();
    Clear();
    driv->hide();
    record(before);
}

void TForm1::font2Click()
{
    if (fd->exec() != QDialog::Accepted)
        return;
    const Document before = document();
    Clear();
    ShiftX = 0;
    ShiftY = 0;
    // A picture imported earlier may have left the scratch image too small for
    // the ten digits; give the text at least the room it has at start.
    if (mScratch.width() < ScratchWidth || mScratch.height() < ScratchHeight) {
        QImage larger(std::max(mScratch.width(), ScratchWidth), std::max(mScratch.height(), ScratchHeight),
                      PixelFormat);
        larger.fill(Background);
        QPainter(&larger).drawImage(0, 0, mScratch);
        mScratch = larger;
        fontimag->resize(mScratch.size());
    }
    // Only black is ink: digits drawn in another colour are saved as background.
    renderDigits(mScratch, fd->selectedFont(), fd->colour(), fd->digitLayout());
    fontimag->update();
    copyScratchToStrip();
    driv->show();
    record(before);
}

void TForm1::YupClick()
{
    nudge(0, +1);
}

void TForm1::YdownClick()
{
    nudge(0, -1);
}

void TForm1::XliftClick()
{
    nudge(+1, 0);
}

void TForm1::XrigtClick()
{
    nudge(-1, 0);
}

// Each nudge is a step of its own.
void TForm1::nudge(int dx, int dy)
{
    const Document before = document();
    ShiftX += dx;
    ShiftY += dy;
    copyScratchToStrip();
    record(before);
}

void TForm1::copyScratchToStrip()
{
    copyWindow(mScratch, ShiftX, ShiftY, mStrip);
    RefrechImage();
}

void TForm1::imp2Click()
{
    const QString name = odBMP.choose();
    if (!name.isEmpty())
        importPicture(name);
}

void TForm1::importPicture(const QString &name)
{
    const Document before = document();
    driv->hide();
    // A picture that cannot be loaded throws here, before the strip changes.
    mScratch = io::loadPicture(name);
    fontimag->resize(mScratch.size());
    fontimag->update();
    // The nudge offsets are kept for a later font but not used here: the
    // picture's top-left corner goes to the strip's.
    copyWindow(mScratch, 0, 0, mStrip);
    RefrechImage();
    record(before);
}

void TForm1::exp2Click()
{
    const QString name = SDBMP.choose();
    if (name.isEmpty())
        return;
    io::saveStripBmp(io::withSuffix(name, u"bmp"), mStrip);
}

} // namespace mirolan::gui
