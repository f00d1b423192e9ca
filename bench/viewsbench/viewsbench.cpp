// Fills the kit's list box with N lines, each in a colour of its own (up to
// the number of colours asked), inside hideUpdates, and a bare XmList with
// the same N plain lines, on one private Xvfb; prints both times and their
// ratio.
#include "celvane/testsupport.h"

#include <views/vdialog.h>
#include <views/vnotifier.h>

#include <Xm/List.h>
#include <Xm/Xm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

static double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int main(int argc, char **argv)
{
    int lines = argc > 1 ? atoi(argv[1]) : 50000;
    int colours = argc > 2 ? atoi(argv[2]) : lines;
    celvane::test::Xvfb x(1280, 1024);
    setenv("DISPLAY", x.display().c_str(), 1);
    if (!notifier.openDisplay(nullptr, nullptr, "ViewsBench")) {
        fprintf(stderr, "viewsbench: no display\n");
        return 1;
    }
    std::vector<std::string> text(lines), colour(lines);
    for (int i = 0; i < lines; i++) {
        text[i] = "line " + std::to_string(i) + " of the benchmark list";
        char c[16];
        int k = i % (colours > 0 ? colours : 1);
        snprintf(c, sizeof c, "#%02x%02x%02x", (k * 37) & 0xff, (k / 256 * 53) & 0xff, (k / 65536 * 71 + 40) & 0xff);
        colour[i] = c;
    }

    VDialog kitDialog(VFrame(0, 0, 400, 400), nullptr, "kit");
    VListBox *kitList = new VListBox(VFrame(0, 0, 400, 400), &kitDialog, "kitList");
    kitDialog.show();
    notifier.yield();
    auto t0 = Clock::now();
    kitList->hideUpdates(true);
    for (int i = 0; i < lines; i++)
        kitList->appendString(text[i].c_str(), colour[i].c_str());
    kitList->hideUpdates(false);
    XSync(notifier.display(), False);
    notifier.yield();
    double kit = since(t0);

    Widget shell = XtVaAppCreateShell("bare", "ViewsBench", topLevelShellWidgetClass, notifier.display(),
                                      XmNwidth, 400, XmNheight, 400, NULL);
    Widget list = XmCreateScrolledList(shell, const_cast<char *>("bareList"), nullptr, 0);
    XtManageChild(list);
    XtRealizeWidget(shell);
    notifier.yield();
    t0 = Clock::now();
    for (int i = 0; i < lines; i++) {
        XmString s = XmStringCreateLocalized(const_cast<char *>(text[i].c_str()));
        XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
    }
    XSync(notifier.display(), False);
    notifier.yield();
    double bare = since(t0);

    printf("lines %d, colours %d: kit list box %.3f s, bare XmList %.3f s, ratio %.2f\n", lines,
           colours, kit, bare, bare > 0 ? kit / bare : 0.0);
    return kitList->count() == lines ? 0 : 1;
}
