#include "navwidgets/pleasewait.h"
#include "navwidgets/panel.h"

#include <Xm/Xm.h>

#include <algorithm>
#include <string>
#include <vector>

#include "navwidgets/ltoolbar.h"
#include <views/vnotifier.h>

V_DEFINE_CLASS(PleaseWait, VDialog)

namespace {
// The wait boxes alive, for step_aside().
std::vector<PleaseWait *> &alive()
{
    static std::vector<PleaseWait *> boxes;
    return boxes;
}
}  // namespace

void PleaseWait::step_aside()
{
    for (PleaseWait *w : alive())
        if (!w->cancel_button)
            w->hide();
}

PleaseWait::PleaseWait(VWindow *parent, int x, int y, int w, int h, const char *title, VObject *client_,
                       method cancel, const char *message_, VBitMap *bitmap_, const char *buttonLabel)
    : VDialog(VFrame(x, y, w, h), parent, nullptr, StyleModalBorder)
{
    if (message_) {
        message.puts(message_);
        hasMessage = true;
        message_box = new VTextBox(VFrame(0, 2 * ((h - 30) / 4), w, 30), this, nullptr, StyleCenter, "");
    }
    bitmap = bitmap_;
    if (buttonLabel) {
        cancel_button = new VButton(VFrame(40, 3 * ((h - 40) / 4), w - 80, 30), this, nullptr, StyleDefault,
                                    buttonLabel);
        cancel_button->uponClick(this, methodOf(PleaseWait, close_callback));
    }
    client = client_;
    cancel_method = cancel;
    width = w, height = h;
    dot_count = 5;
    alive().push_back(this);
    realize();
    setTitle(title);
    navwidgets::setLightGrey(widget_);
    navwidgets::addPainter(widget_, this, [](void *self) -> long { return static_cast<PleaseWait *>(self)->paint(); });
    show();
    // Drawn but no handler run: the owner does not hold the dialog until
    // this returns, so an end a pending handler asked for (the engine's
    // reply already waiting, say) would miss it and could free the
    // picture it borrows while it still paints with it.
    draw();
}

PleaseWait::~PleaseWait()
{
    alive().erase(std::remove(alive().begin(), alive().end(), this), alive().end());
    hide();
    navwidgets::removePainter(widget_, this);
}

void PleaseWait::tick()
{
    draw();
    // A handler run here may delete this dialog: nothing of it is touched
    // after the yield.
    notifier.yield();
}

void PleaseWait::tick_drawing()
{
    draw();
    if (widget_)
        XmUpdateDisplay(widget_);
}

std::unique_ptr<PleaseWait> centred_wait(VWindow *parent, const char *message, int w, int h)
{
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    auto wait = std::make_unique<PleaseWait>(parent, std::max(0, (sw - w) / 2), std::max(0, (sh - h) / 2), w, h,
                                             table_string(0, "PLEASE_WAIT_TITLE").c_str(), nullptr, nullptr,
                                             message);
    wait->tick_drawing();
    return wait;
}

void PleaseWait::draw()
{
    dot_count = dot_count < 5 ? dot_count + 1 : 0;
    if (hasMessage && message_box) {
        std::string text = message.gets();
        text.append(dot_count, '.');
        message_box->putText(text.c_str());
    }
    paint();
    if (Display *d = notifier.display()) {
        XSync(d, False);
        XFlush(d);
    }
}

bool PleaseWait::close()
{
    hide();
    return false;   // hidden only: the owner deletes it
}

long PleaseWait::close_callback(VObject &)
{
    if (client && cancel_method)
        client->perform(cancel_method, *this);
    return 1;
}

int PleaseWait::paint()
{
    if (bitmap && widget_ && XtIsRealized(widget_)) {
        int bw = 0, bh = 0;
        bitmap->sizeOfImage(&bw, &bh);
        bitmap->draw(XtWindow(widget_), (width - bw) / 2, (height - bh) / 4);
    }
    return 1;
}
