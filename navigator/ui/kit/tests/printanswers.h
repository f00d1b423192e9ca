// The print dialogs answered as a user answers them, from the loop (they
// are modal inside the Print item's call-back): OK in the print dialog
// (the complete view, as a fresh profile has it), then in the printer
// dialog To file clicked, the file's path typed into its field, and OK.
#pragma once

#include <navwidgets/printview.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>

#include <functional>
#include <string>

namespace printanswers {

struct Answers {
    int dialogs = 0, printers = 0;
    bool done() const { return printers >= 2; }
};

// A step for an `Every` timer; `click` presses a widget, `xdo` runs
// xdotool, `shot` keeps a screenshot of the print dialog.
inline std::function<void()> answer(Answers &a, const std::string &file, std::function<void(Widget)> click,
                                    std::function<void(const std::string &)> xdo,
                                    std::function<void()> shot)
{
    return [&a, file, click, xdo, shot] {
        VWindow *w = notifier.currentModal();
        if (w && w->isA(&PrintViewCls) && a.dialogs == 0) {
            ++a.dialogs;
            shot();
            click(w->findWindow("OKButton")->widget());
        } else if (w && w->isA(&VPrintDialogCls) && a.printers < 2) {
            auto *field = static_cast<VEditLine *>(w->findWindow("FileEditLine"));
            if (a.printers++ == 0) {
                click(w->findWindow("ToFile")->widget());
                Position fx = 0, fy = 0;
                XtTranslateCoords(field->widget(), 20, 8, &fx, &fy);
                xdo("mousemove " + std::to_string(fx) + " " + std::to_string(fy) + " click --repeat 3 1");
                xdo("type -- '" + file + "'");
            } else if (field->getText() == file) {
                click(w->findWindow("OKButton")->widget());
            } else {
                a.printers = 0;   // the typing went astray: again
            }
        }
    };
}

}  // namespace printanswers
