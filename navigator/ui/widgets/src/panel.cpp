#include "navwidgets/panel.h"

#include <Xm/Xm.h>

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
