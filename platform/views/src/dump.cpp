#include "views/vdump.h"
#include "views/vnotifier.h"
#include "views/vwindow.h"

#include "xmtext/xmtext.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/ToggleBG.h>
#include <Xm/TextF.h>
#include <Xm/Text.h>

#include <cstring>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

namespace views {

char *textOf(void *xmstring, bool lineEnds)
{
    if (!xmstring)
        return nullptr;
    if (!lineEnds)
        return static_cast<char *>(XmStringUnparse(static_cast<XmString>(xmstring), nullptr, XmCHARSET_TEXT,
                                                   XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    static XmParseTable table = nullptr;
    if (!table) {
        XmString sep = XmStringSeparatorCreate();   // kept by the mapping for good
        Arg a[3];
        XtSetArg(a[0], XmNincludeStatus, XmINSERT);
        XtSetArg(a[1], XmNsubstitute, sep);
        XtSetArg(a[2], XmNpattern, "\n");
        table = reinterpret_cast<XmParseTable>(XtMalloc(sizeof(XmParseMapping)));
        table[0] = XmParseMappingCreate(a, 3);
    }
    return static_cast<char *>(XmStringUnparse(static_cast<XmString>(xmstring), nullptr, XmCHARSET_TEXT,
                                               XmCHARSET_TEXT, table, 1, XmOUTPUT_ALL));
}

// Lists of up to this many lines are dumped whole.
const int kShortList = 32;

// " font=<name>": the font a field's, a list's or a label's letters are drawn in
// (the default rendition's), "" when it names none.
static std::string fontOf(Widget w)
{
    std::string out;
    XmRenderTable table = nullptr;
    XtVaGetValues(w, XmNrenderTable, &table, NULL);
    if (XmRendition r = table ? XmRenderTableGetRendition(table, const_cast<char *>(XmFONTLIST_DEFAULT_TAG))
                              : nullptr) {
        char *name = nullptr;
        XtPointer font = nullptr;
        XmFontType type = XmFONT_IS_FONT;
        Arg a[3];
        XtSetArg(a[0], XmNfontName, &name);
        XtSetArg(a[1], XmNfont, &font);
        XtSetArg(a[2], XmNfontType, &type);
        XmRenditionRetrieve(r, a, 3);
        // A font set (an edit field's in a multibyte locale) is named
        // by its first font, the one that draws plain letters.
        char **names = nullptr;
        XFontStruct **fonts = nullptr;
        if (type == XmFONT_IS_FONTSET && font && font != reinterpret_cast<XtPointer>(XmAS_IS) &&
            XFontsOfFontSet(static_cast<XFontSet>(font), &fonts, &names) > 0)
            name = names[0];
        // A font from the resources goes by the pattern it was asked by:
        // named by the server's full name of the font it gave.
        std::string full = type == XmFONT_IS_FONT && font && font != reinterpret_cast<XtPointer>(XmAS_IS)
                               ? xmtext::fullFontName(XtDisplayOfObject(w), static_cast<XFontStruct *>(font))
                               : "";
        if (!full.empty())
            out = " font=" + full;
        else if (name && name != reinterpret_cast<char *>(XmAS_IS) && !strchr(name, ' '))
            out = " font=" + std::string(name);
        XmRenditionFree(r);
    }
    return out;
}

static void dumpOne(Widget w, int depth, bool wholeLists, std::string &out)
{
    out.append(depth * 2, ' ');
    out += XtName(w);
    out += ' ';
    out += XtClass(w)->core_class.class_name;
    char geo[64];
    snprintf(geo, sizeof geo, " %dx%d+%d+%d", w->core.width, w->core.height, w->core.x, w->core.y);
    out += geo;
    if (!XtIsSensitive(w))
        out += " insensitive";
    if (!XtIsShell(w) && !XtIsManaged(w))
        out += " unmanaged";
    if (XmIsLabel(w) || XmIsLabelGadget(w)) {
        XmString s = nullptr;
        XtVaGetValues(w, XmNlabelString, &s, NULL);
        if (s) {
            char *t = textOf(s);
            // A label of several lines stays on the dump's one line: its
            // line ends as "\n".
            std::string label;
            for (const char *c = t ? t : ""; *c; ++c)
                label += *c == '\n' ? std::string("\\n") : std::string(1, *c);
            out += " \"" + label + "\"";
            XtFree(t);
            XmStringFree(s);
        }
        // a label's, button's or toggle's font, in a UTF-8 locale, where
        // a label takes another font for its letters; in a locale of font
        // sets (EUC) reading a label's rendition here ended the program
        // in Motif ("Couldn't find per display information")
        if (xmtext::utf8Locale())
            out += fontOf(w);
    }
    if (XmIsTextField(w)) {
        char *t = XmTextFieldGetString(w);
        out += " text=\"" + std::string(t ? t : "") + "\"";
        XtFree(t);
        out += fontOf(w);
    }
    if (XmIsText(w)) {
        // A multi-line text on one line: its line ends as "\n".
        char *t = XmTextGetString(w);
        std::string text;
        for (const char *c = t ? t : ""; *c; ++c)
            text += *c == '\n' ? std::string("\\n") : std::string(1, *c);
        out += " text=\"" + text + "\"";
        XtFree(t);
    }
    if (XmIsList(w)) {
        // The line count and the last line: enough to follow a log list;
        // a short list (a window's choices) shows every line as well.
        int n = 0;
        XmStringTable items = nullptr;
        XtVaGetValues(w, XmNitemCount, &n, XmNitems, &items, NULL);
        out += " items=" + std::to_string(n);
        auto line = [&](int i) {
            char *t = textOf(items[i], false);
            std::string text = t ? t : "";
            XtFree(t);
            return text;
        };
        if (n > 0 && items)
            out += " last=\"" + line(n - 1) + "\"";
        if (n > 0 && (n <= kShortList || wholeLists) && items)
            for (int i = 0; i < n; i++)
                out += " line=\"" + line(i) + "\"";
        // How many lines the list's height shows.
        int visible = 0, top = 0;
        XtVaGetValues(w, XmNvisibleItemCount, &visible, XmNtopItemPosition, &top, NULL);
        out += " visible=" + std::to_string(visible) + " top=" + std::to_string(top);
        // The first selected line (from 1), what a search or a click chose.
        int *positions = nullptr, count = 0;
        if (XmListGetSelectedPos(w, &positions, &count) && count > 0)
            out += " selected=" + std::to_string(positions[0]);
        XtFree(reinterpret_cast<char *>(positions));
        out += fontOf(w);
    }
    if (XmIsToggleButton(w) || XmIsToggleButtonGadget(w))
        out += XmToggleButtonGetState(w) ? " [x]" : " [ ]";
    out += '\n';
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            dumpOne(c->composite.children[i], depth + 1, wholeLists, out);
    }
    for (Cardinal i = 0; XtIsWidget(w) && i < w->core.num_popups; i++)
        dumpOne(w->core.popup_list[i], depth + 1, wholeLists, out);
}

std::string dumpWidgets(Widget root, bool wholeLists)
{
    std::string out;
    if (root)
        dumpOne(root, 0, wholeLists, out);
    return out;
}

std::string dumpAll(bool wholeLists)
{
    std::string out = dumpWidgets(notifier.topLevel(), wholeLists);
    if (VAppView *m = notifier.mainView())
        out += dumpWidgets(m->outer(), wholeLists);
    for (int i = 0; i < notifier.views().count(); i++)
        out += dumpWidgets(static_cast<VAppView *>(notifier.views().idAt(i))->outer(), wholeLists);
    return out;
}

}  // namespace views
