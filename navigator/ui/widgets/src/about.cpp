/*
 * Shows a modal box with a centred text, a picture and an OK button; the constructor itself runs
 * the modal loop, and OK goes through close(), which ends it.
 */
#include "navwidgets/about.h"
#include "navwidgets/panel.h"

#include <navkit/navkit.h>

V_DEFINE_CLASS(QRKAbout, VDialog)
V_DEFINE_CLASS(QRKNotifierFriend, VObject)

QRKAbout::QRKAbout(VWindow *parent, int x, int y, int w, int h, const char *title, const VString *text,
                   VBitMap *bitmap_)
    : VDialog(VFrame(x, y, w, h), parent, nullptr, StyleModalBorder)
{
    if (text)
        text_box = new VTextBox(VFrame(0, (h - 30) / 4, w, 100), this, nullptr, StyleCenter, text->gets());
    bitmap = bitmap_;
    const char *ok = kit_translation("PUSHBTTN_OK_TXT");
    ok_button = new VButton(VFrame(w / 2 - 40, h - 65, 80, 30), this, nullptr, StyleDefault, ok ? ok : "OK");
    ok_button->uponClick(this, methodOf(QRKAbout, OKclick));
    // Set before the painter is added, since paint() centres the picture by the width.
    width = w, height = h;
    realize();
    setTitle(title);
    navwidgets::setLightGrey(widget_);
    navwidgets::addPainter(widget_, this, [](void *self) -> long { return static_cast<QRKAbout *>(self)->paint(); });
    modal();
}

QRKAbout::~QRKAbout()
{
    hide();
    // The painter holds a bare pointer to this box, so it must not outlive it.
    navwidgets::removePainter(widget_, this);
}

long QRKAbout::OKclick(VObject &)
{
    close();
    return 1;
}

bool QRKAbout::close()
{
    endModal();
    hide();
    return false;   // the caller deletes the box
}

int QRKAbout::paint()
{
    if (bitmap && widget_ && XtIsRealized(widget_)) {
        int bw = 0, bh = 0;
        bitmap->sizeOfImage(&bw, &bh);
        // A picture 100 wide in a box 300 wide starts at x = 100.
        bitmap->draw(XtWindow(widget_), (width - bw) / 2, 10);
    }
    return 1;
}
