// The filter box over a list of N lines (50,000 by default): each step
// types one more character of the filter text and presses Enter; the
// owner keeps the lines that hold the text and refills the navigator's
// list box with them. The reference refills a bare XmList with the same
// matching lines (delete all, add all) in the same run on the same Xvfb.
// Prints the time per keystroke for both and their ratio, per round and the
// median of the rounds.
#include "celvane/testsupport.h"

#include "../lib/kitbench.h"

#include <navwidgets/refilter.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>

#include <Xm/List.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kitbench;

namespace {

std::vector<std::string> all;

std::vector<const std::string *> matching(const std::string &text)
{
    std::vector<const std::string *> out;
    for (const std::string &l : all)
        if (l.find(text) != std::string::npos)
            out.push_back(&l);
    return out;
}

struct Owner : VObject {
    QRKListBox *list = nullptr;
    long filtered(VObject &text)
    {
        auto lines = matching(static_cast<VString &>(text).gets());
        list->hide_updates(1);
        list->clearList();
        for (const std::string *l : lines) {
            std::vector<char> c(l->c_str(), l->c_str() + l->size() + 1);
            list->appendString(c.data(), 0);
        }
        list->hide_updates(0);
        return 1;
    }
};

}  // namespace

int main(int argc, char **argv)
{
    int lines = argc > 1 ? atoi(argv[1]) : 50000;
    int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    celvane::test::Xvfb x(1280, 1024);
    setenv("DISPLAY", x.display().c_str(), 1);
    if (!notifier.openDisplay(nullptr, nullptr, "FilterBench")) {
        fprintf(stderr, "filterbench: no display\n");
        return 1;
    }
    for (int i = 0; i < lines; i++)
        all.push_back("function_" + std::to_string(i * 7919 % 100000) + "(int, char *)");

    VDialog dialog(VFrame(0, 0, 500, 500), nullptr, "filter");
    dialog.realize();
    Owner owner;
    owner.list = new QRKListBox(0, 30, 500, 470, &dialog, 0, 0, 0);
    ReFilterBox box(&dialog, "", &owner, methodOf(Owner, filtered), 0, 0, 500, 30, 1, 0, owner.list);
    dialog.show();
    VString start("");
    owner.filtered(start);
    flush();

    VDialog bare(VFrame(520, 0, 500, 500), nullptr, "bare");
    VListBox *ref = new VListBox(VFrame(0, 0, 500, 500), &bare, "bareList");
    bare.show();
    flush();

    // One more character each step: "1", "12", ... then back to "". A
    // round runs every step; the rounds' medians are the figures.
    const std::vector<std::string> steps = {"1", "12", "123", "12", "1", ""};
    std::vector<double> navRounds, plainRounds, ratios;
    for (int round = 0; round < rounds; round++) {
        double nav = 0, plain = 0;
        for (const std::string &s : steps) {
            auto t0 = Clock::now();
            box.filter_field->putText(s.c_str());
            box.enterHit();
            flush();
            nav += since(t0);

            // The reference finds the same lines too: only the refilling
            // differs.
            t0 = Clock::now();
            auto lines = matching(s);
            Widget w = ref->list();
            XmListDeleteAllItems(w);
            std::vector<XmString> items;
            items.reserve(lines.size());
            for (const std::string *l : lines)
                items.push_back(XmStringCreateLocalized(const_cast<char *>(l->c_str())));
            XmListAddItems(w, items.data(), int(items.size()), 0);
            for (XmString i : items)
                XmStringFree(i);
            flush();
            plain += since(t0);
            if (owner.list->count() != int(lines.size())) {
                fprintf(stderr, "filterbench: %d lines shown for \"%s\", %zu match\n", owner.list->count(),
                        s.c_str(), lines.size());
                return 1;
            }
        }
        double n = double(steps.size());
        navRounds.push_back(nav / n * 1000);
        plainRounds.push_back(plain / n * 1000);
        ratios.push_back(plain > 0 ? nav / plain : 0);
        printf("round %d: filter box %.1f ms per keystroke; bare XmList %.1f ms; ratio %.2f\n", round + 1,
               navRounds.back(), plainRounds.back(), ratios.back());
    }
    printf("filter box, %d lines, median of %d rounds: %.1f ms per keystroke; bare XmList: %.1f ms; ratio %.2f\n",
           lines, rounds, median(navRounds), median(plainRounds), median(ratios));
    return 0;
}
