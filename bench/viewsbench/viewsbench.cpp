// Fills the navigator's list box (QRKListBox) and the kit's list box with N
// lines, each in a colour of its own (up to the number of colours asked),
// inside hide_updates, and a bare XmList with the same N plain lines, on one
// private Xvfb; prints the times and their ratios to the bare list.
#include "celvane/testsupport.h"

#include <navwidgets/listbox.h>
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

    VDialog navDialog(VFrame(420, 0, 400, 400), nullptr, "nav");
    auto *navList = new QRKListBox(0, 0, 400, 400, &navDialog);
    navDialog.show();
    notifier.yield();
    std::vector<VColor> rgb(lines);
    for (int i = 0; i < lines; i++) {
        unsigned v = unsigned(strtoul(colour[i].c_str() + 1, nullptr, 16));
        rgb[i] = VColor(int(v >> 16), int((v >> 8) & 255), int(v & 255));
    }
    t0 = Clock::now();
    navList->hide_updates(1);
    for (int i = 0; i < lines; i++) {
        std::string t = text[i];
        navList->appendString(t.data(), 0, &rgb[i]);
    }
    navList->hide_updates(0);
    XSync(notifier.display(), False);
    notifier.yield();
    double nav = since(t0);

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

    printf("lines %d, colours %d: QRKListBox %.3f s, kit list box %.3f s, bare XmList %.3f s; "
           "ratios %.2f and %.2f\n",
           lines, colours, nav, kit, bare, bare > 0 ? nav / bare : 0.0, bare > 0 ? kit / bare : 0.0);
    return kitList->count() == lines && navList->count() == lines ? 0 : 1;
}
