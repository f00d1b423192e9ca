// The tools' text widgets as their users expect them: the locale's
// letters drawn as letters, Ctrl+A and the clipboard's Ctrl+C/X/V as in
// other programs, and no control character typed into a text.
#include "ui.h"
#include "uiparts.h"

#include <xmtext/xmtext.h>

#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstring>
#include <map>
#include <string>

// ---- letters ----------------------------------------------------------------
// In a locale of multibyte letters a text takes the font set of its
// font's face and size (see xmtext::fontSetName for what it holds).
// Each face's entry is made once and kept for the run: the tools' texts
// share it, and a dialog built again costs the server nothing.
static XmFontListEntry fontSetEntry(Display *d, const std::string &xlfd)
{
    static std::map<std::string, XmFontListEntry> made;
    auto it = made.find(xlfd);
    if (it != made.end())
        return it->second;
    XFontSet set = xmtext::fontSet(d, xlfd);
    XmFontListEntry e = set ? XmFontListEntryCreate(const_cast<char *>(XmFONTLIST_DEFAULT_TAG), XmFONT_IS_FONTSET, set)
                            : nullptr;
    return made[xlfd] = e;
}

void textDrawsLocaleLetters(Widget w)
{
    if (!xmtext::multibyteLocale() || !w)
        return;
    XmFontList fl = nullptr;
    XtVaGetValues(w, XmNfontList, &fl, nullptr);
    XFontStruct *font = nullptr;
    XmFontContext ctx;
    if (fl && XmFontListInitFontContext(&ctx, fl)) {
        XmFontListEntry e = XmFontListNextEntry(ctx);
        XmFontType type = XmFONT_IS_FONT;
        XtPointer f = e ? XmFontListEntryGetFont(e, &type) : nullptr;
        // a font set (given, or made here before) draws them already
        if (f && type == XmFONT_IS_FONT)
            font = static_cast<XFontStruct *>(f);
        XmFontListFreeFontContext(ctx);
    }
    std::string xlfd = xmtext::fullFontName(XtDisplay(w), font);
    if (xlfd.empty())
        return;
    XmFontListEntry set = fontSetEntry(XtDisplay(w), xlfd);
    if (!set)
        return;
    XmFontList letters = XmFontListAppendEntry(nullptr, set);
    XtVaSetValues(w, XmNfontList, letters, nullptr);
    XmFontListFree(letters);
}

// The tools' labels, buttons and lists draw the locale's letters through
// the same kind of set: the default font list their resources name
// ("*fontList: fixed") becomes the set of that font's face.
void fontListDrawsLocaleLetters(Display *d) { xmtext::fontListDrawsLocaleLetters(d, "*fontList"); }

void textAsUsersExpect(Widget w, TextUse use)
{
    if (!w)
        return;
    textDrawsLocaleLetters(w);
    // A text to read has no place to type at: its insertion cursor, drawn
    // at the start, only struck through the first letter (or stood in an
    // empty pane as if it were waiting for input).
    if (use == TextUse::ReadOnly)
        XtVaSetValues(w, XmNcursorPositionVisible, False, nullptr);
    if (use == TextUse::Terminal)
        return;   // its keys, Ctrl+C among them, are the child's
    xmtext::keysAsUsersExpect(w, use == TextUse::ReadOnly    ? xmtext::Use::ReadOnly
                                 : use == TextUse::MultiLine ? xmtext::Use::MultiLine
                                                             : xmtext::Use::Field);
}
