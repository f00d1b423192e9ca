// What the navigator's small picture dialogs share: the light grey
// background (the kit's colour 7) and a picture repainted on every expose.
#pragma once

#include <X11/Intrinsic.h>

namespace navwidgets {

void setLightGrey(Widget w);
// Calls paint(self) on every expose of w until removePainter.
void addPainter(Widget w, void *self, long (*paint)(void *self));
void removePainter(Widget w, void *self);

}  // namespace navwidgets
