#include "navwidgets/panel.h"

#include <Xm/Xm.h>

#include <navbase/errhand.h>
#include <navbase/gstring.h>
#include <views/vdialog.h>
#include <views/vdraw.h>

#include <map>

namespace navwidgets {

void setLightGrey(Widget w)
{
    if (!w)
        return;
    XColor c{};
    c.red = c.green = c.blue = 192 * 257;
    Display *d = XtDisplay(w);
    if (XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &c))
        XtVaSetValues(w, XmNbackground, c.pixel, NULL);
}

namespace {
std::map<void *, long (*)(void *)> painters;
void exposed(Widget, XtPointer self, XEvent *, Boolean *)
{
    auto it = painters.find(self);
    if (it != painters.end())
        it->second(self);
}
}  // namespace

void addPainter(Widget w, void *self, long (*paint)(void *))
{
    if (!w)
        return;
    painters[self] = paint;
    XtAddEventHandler(w, ExposureMask, False, exposed, self);
}

void removePainter(Widget w, void *self)
{
    painters.erase(self);
    if (w)
        XtRemoveEventHandler(w, ExposureMask, False, exposed, self);
}

}  // namespace navwidgets

namespace navwidgets {

void setControlFont(VWindow *control, VFont *font)
{
    Widget w = control ? control->widget() : nullptr;
    if (!w || !font || !font->load() || !*font->loadedName())
        return;
    XmFontListEntry e = XmFontListEntryLoad(XtDisplay(w), const_cast<char *>(font->loadedName()), XmFONT_IS_FONT,
                                            const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    if (!e)
        return;
    XmFontList list = XmFontListAppendEntry(nullptr, e);
    XmFontListEntryFree(&e);
    XtVaSetValues(w, XmNfontList, list, NULL);
    XmFontListFree(list);
    if (auto *field = dynamic_cast<VEditLine *>(control))
        field->fitToFont();
}

void tell(const char *title, const char *text, VWindow *parent)
{
    if (error_handler) {
        // The text is data, never a format.
        GString t(title ? title : ""), format("%1#s");
        error_handler->titled_dialog(&t, &format, text ? text : "");
        return;
    }
    VReport::message(1, title ? title : "", text ? text : "", parent);
}

}  // namespace navwidgets
