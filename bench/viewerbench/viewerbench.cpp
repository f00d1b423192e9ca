// Scrolls a line viewer of 100,000 lines and an XmText holding the same
// text, line by line and page by page, and prints the time per step of
// each and their ratio; then the viewer's memory for 1,000 and 100,000
// lines (it keeps no text, so the two should match).
#include "ui.h"
#include "uiparts.h"

#include <Xm/Form.h>
#include <Xm/Text.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const int LINES = 100000;

class BenchViewer : public Viewer {
public:
    using Viewer::Viewer;
    int lines = LINES;
    std::string buf;
    const char *textOfLine(int line, int *font, int *colour) override
    {
        *font = *colour = 0;
        buf = "line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog";
        return buf.c_str();
    }
    int physLineCount() override { return lines; }
};

long rssKb()
{
    FILE *f = fopen("/proc/self/statm", "r");
    long pages = 0, rss = 0;
    if (f) {
        if (fscanf(f, "%ld %ld", &pages, &rss) != 2)
            rss = 0;
        fclose(f);
    }
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

void settle(Widget w)
{
    XtAppContext app = XtWidgetToApplicationContext(w);
    XSync(XtDisplay(w), False);
    while (XtAppPending(app))
        XtAppProcessEvent(app, XtIMAll);
    XSync(XtDisplay(w), False);
}

template <class F> double perStep(Widget w, int steps, F step)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; i++) {
        step(i);
        settle(w);
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / steps;
}

}  // namespace

void MotifUserInterface::build() {}

void appMain()
{
    MotifUserInterface &ui = motifUserInterface;
    ui.tclInit();
    ui.setup();
    Widget top = ui.topLevel();
    XtVaSetValues(top, XmNwidth, 900, XmNheight, 400, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, top, nullptr);
    Widget left = XtVaCreateManagedWidget("left", xmFormWidgetClass, form, XmNtopAttachment,
                                          XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                          XmATTACH_POSITION, XmNrightPosition, 50, nullptr);
    long before = rssKb();
    auto *small = new BenchViewer("small", left, nullptr, 0, nullptr, 0, nullptr, 0);
    small->lines = 1000;
    long smallKb = rssKb() - before;
    before = rssKb();
    auto *v = new BenchViewer("viewer", left, nullptr, 0, nullptr, 0, nullptr, 0);
    long bigKb = rssKb() - before;
    XtUnmanageChild(small->form());
    XtVaSetValues(v->form(), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    std::string all;
    for (int i = 0; i < LINES; i++) {
        int f, c;
        all += v->textOfLine(i, &f, &c);
        all += '\n';
    }
    Arg a[3];
    XtSetArg(a[0], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(a[1], XmNeditable, False);
    Widget text = XmCreateScrolledText(form, (char *)"text", a, 2);
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    XmTextSetString(text, all.data());
    XtManageChild(text);
    XtRealizeWidget(top);
    settle(top);
    v->layout();
    int rows = v->visibleRows();
    const int steps = 2000;
    double vLine = perStep(top, steps, [&](int i) { v->scrollTo(i + 1); });
    double tLine = perStep(top, steps, [&](int i) { (void)i; XmTextScroll(text, 1); });
    XmTextSetTopCharacter(text, 0);
    v->scrollTo(0, true);
    const int pages = 500;
    double vPage = perStep(top, pages, [&](int i) { v->scrollTo((i + 1) * rows); });
    double tPage = perStep(top, pages, [&](int) { XmTextScroll(text, rows); });
    printf("viewer: %d lines, %d visible rows\n", LINES, rows);
    printf("line step: viewer %.1f us, XmText %.1f us, ratio viewer/XmText %.3f\n", vLine, tLine,
           vLine / tLine);
    printf("page step: viewer %.1f us, XmText %.1f us, ratio viewer/XmText %.3f\n", vPage, tPage,
           vPage / tPage);
    printf("viewer memory: %ld KiB for 1000 lines, %ld KiB for %d lines\n", smallKb, bigKb, LINES);
    fflush(stdout);
    exit(0);
}
