// The tools' text widgets as their users expect them: the locale's
// letters drawn as letters, Ctrl+A and the clipboard's Ctrl+C/X/V as in
// other programs, and no control character typed into a text.
#include "ui.h"
#include "uiparts.h"

#include <X11/Xatom.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

// ---- letters ----------------------------------------------------------------
// Motif's text widgets keep and move over the locale's characters, but
// draw a font of one charset byte by byte: in a UTF-8 locale "é" shows as
// the two Latin-1 signs of its bytes (and "€" as three), the caret and a
// click land by those widths. In a locale of multibyte letters a text
// takes a font set of its font's face and size instead. Xlib draws each
// letter in the first of the locale's charsets that has it ("€" in
// ISO 8859-15, "ł" in ISO 8859-2, all before Unicode), and a charset the
// set has no font of is drawn in the set's first font, the Latin-1 one:
// "€" showed as "¤". So the set holds the face in every charset the
// server has it in, Unicode first (listed once, when the set is made).
static std::string fontSetName(const std::string &xlfd, char separator = ',')
{
    // "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1":
    // the face and size up to the 13th dash, then the charset's two fields
    size_t dash = std::string::npos;
    for (int n = 0; n < 13; n++)
        if ((dash = xlfd.find('-', dash + 1)) == std::string::npos)
            return xlfd;
    if (xlfd[0] != '-' || xlfd.find('-', dash + 1) == std::string::npos)
        return xlfd;
    std::string face = xlfd.substr(0, dash);
    return face + "-iso10646-1" + separator + face + "-*-*";
}

// The font's full name as the server tells it (an alias such as "fixed"
// names no face to take the Unicode one of).
static std::string fullFontName(Display *d, XFontStruct *font)
{
    unsigned long atom = 0;
    if (!font || !XGetFontProperty(font, XA_FONT, &atom))
        return "";
    char *name = XGetAtomName(d, Atom(atom));
    std::string full = name ? name : "";
    if (name)
        XFree(name);
    return full;
}

// Each face's set is made once and kept for the run: the tools' texts
// share it, and a dialog built again costs the server nothing.
static XmFontListEntry fontSetEntry(Display *d, const std::string &xlfd)
{
    static std::map<std::string, XmFontListEntry> made;
    auto it = made.find(xlfd);
    if (it != made.end())
        return it->second;
    // The locale's charsets that neither font has (a UTF-8 locale lists
    // the Asian ones too) are no news to warn of: their letters show as
    // the font's default character.
    char **missing = nullptr, *def = nullptr;
    int nMissing = 0;
    XFontSet set = XCreateFontSet(d, fontSetName(xlfd).c_str(), &missing, &nMissing, &def);
    if (missing)
        XFreeStringList(missing);
    XmFontListEntry e = set ? XmFontListEntryCreate(const_cast<char *>(XmFONTLIST_DEFAULT_TAG), XmFONT_IS_FONTSET, set)
                            : nullptr;
    return made[xlfd] = e;
}

void textDrawsLocaleLetters(Widget w)
{
    if (MB_CUR_MAX == 1 || !w)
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
    std::string xlfd = fullFontName(XtDisplay(w), font);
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
// ("*fontList: fixed") becomes the set of that font's face, in the form
// a resource names a font set in (base names between semicolons, a colon
// at the end). Fonts given in another form are left as they are.
static XtErrorMsgHandler toolkitWarning = nullptr;

static void quietMissingCharsets(String name, String type, String cls, String text, String *params,
                                 Cardinal *n)
{
    // the set lacks the locale's Asian charsets: their letters show as the
    // default character, which a warning at every start does not change
    if (name && type && !strcmp(name, "missingCharsetList") && !strcmp(type, "cvtStringToFontSet"))
        return;
    if (toolkitWarning)
        toolkitWarning(name, type, cls, text, params, n);
}

void fontListDrawsLocaleLetters(Display *d)
{
    if (MB_CUR_MAX == 1 || !d)
        return;
    String name = nullptr, cls = nullptr;
    XtGetApplicationNameAndClass(d, &name, &cls);
    XrmDatabase db = XtDatabase(d);
    char *type = nullptr;
    XrmValue v{};
    std::string instance = std::string(name ? name : "") + ".fontList", klass = std::string(cls ? cls : "") + ".FontList";
    // without one, Motif's own default, "fixed"
    std::string font = "fixed";
    if (db && XrmGetResource(db, instance.c_str(), klass.c_str(), &type, &v) && v.addr)
        font = v.addr;
    if (font.empty() || font.find_first_of(",;:=") != std::string::npos)
        return;
    XFontStruct *f = XLoadQueryFont(d, font.c_str());
    std::string xlfd = fullFontName(d, f);
    if (f)
        XFreeFont(d, f);
    if (xlfd.empty())
        return;
    if (!toolkitWarning)
        toolkitWarning = XtAppSetWarningMsgHandler(XtDisplayToApplicationContext(d), quietMissingCharsets);
    XrmPutStringResource(&db, "*fontList", (fontSetName(xlfd, ';') + ":").c_str());
}

// ---- keys -----------------------------------------------------------------
// Keys with Ctrl that Motif's texts leave to their self-insert action,
// which typed their control characters into the text: Ctrl+A selects all,
// Ctrl+C, Ctrl+X and Ctrl+V are the clipboard's (beside Motif's own
// Ctrl+Insert, Shift+Delete and Shift+Insert).
static const char kEditKeys[] = "Ctrl ~Shift ~Meta ~Alt<Key>a: select-all()\n"
                                "Ctrl ~Shift ~Meta ~Alt<Key>c: copy-clipboard()\n"
                                "Ctrl ~Shift ~Meta ~Alt<Key>x: cut-clipboard()\n"
                                "Ctrl ~Shift ~Meta ~Alt<Key>v: paste-clipboard()";
// A text the user reads but does not edit: select all and copy.
static const char kReadKeys[] = "Ctrl ~Shift ~Meta ~Alt<Key>a: select-all()\n"
                                "Ctrl ~Shift ~Meta ~Alt<Key>c: copy-clipboard()";

// Any other control character a key types is refused: it is no text. A
// multi-line text takes the line break of Enter and a tab.
static void refuseControlCharacters(Widget, XtPointer multiLine, XtPointer call)
{
    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
    if (!cb || !cb->event || cb->event->type != KeyPress || !cb->text || !cb->text->ptr)
        return;
    for (int i = 0; i < cb->text->length; i++) {
        unsigned char c = static_cast<unsigned char>(cb->text->ptr[i]);
        bool allowed = multiLine && (c == '\n' || c == '\t');
        if ((c < 0x20 && !allowed) || c == 0x7F)
            cb->doit = False;
    }
}

void textAsUsersExpect(Widget w, TextUse use)
{
    if (!w)
        return;
    textDrawsLocaleLetters(w);
    if (use == TextUse::Terminal)
        return;   // its keys, Ctrl+C among them, are the child's
    static XtTranslations edit = XtParseTranslationTable(kEditKeys);
    static XtTranslations read = XtParseTranslationTable(kReadKeys);
    XtOverrideTranslations(w, use == TextUse::ReadOnly ? read : edit);
    if (use != TextUse::ReadOnly)
        XtAddCallback(w, XmNmodifyVerifyCallback, refuseControlCharacters,
                      use == TextUse::MultiLine ? XtPointer(w) : nullptr);
}
