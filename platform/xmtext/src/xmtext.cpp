#include "xmtext/xmtext.h"

#include <X11/Xatom.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>

namespace xmtext {

void alignLangWithLocale()
{
    const char *all = getenv("LC_ALL"), *lang = getenv("LANG");
    if (all && *all && (!lang || strcmp(lang, all) != 0))
        setenv("LANG", all, 1);
}

bool multibyteLocale() { return MB_CUR_MAX > 1; }

bool utf8Locale()
{
    const char *codeset = nl_langinfo(CODESET);
    return codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
}

// "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1": the
// face and size up to the 13th dash, before the charset's two fields; ""
// for a name that is no full font name (an alias, a pattern cut short).
static std::string faceOf(const std::string &xlfd)
{
    size_t dash = std::string::npos;
    for (int n = 0; n < 13; n++)
        if ((dash = xlfd.find('-', dash + 1)) == std::string::npos)
            return "";
    if (xlfd[0] != '-' || xlfd.find('-', dash + 1) == std::string::npos)
        return "";
    return xlfd.substr(0, dash);
}

// Motif's text widgets keep and move over the locale's characters, but
// draw a font of one charset byte by byte: in a UTF-8 locale "é" shows as
// the two Latin-1 signs of its bytes (and "€" as three), the caret and a
// click land by those widths. A font set draws them, and Xlib draws each
// letter in the first of the locale's charsets that has it ("€" in
// ISO 8859-15, "ł" in ISO 8859-2, all before Unicode); a charset the set
// has no font of is drawn in the set's first font, the Latin-1 one, where
// "€" showed as "¤". So the set holds the face in every charset the
// server has it in, Unicode first.
std::string fontSetName(const std::string &xlfd, char separator, Faces faces)
{
    std::string face = faceOf(xlfd);
    if (face.empty())
        return xlfd;
    return face + "-iso10646-1" + separator + (faces == Faces::Every ? face + "-*-*" : xlfd);
}

std::string fullFontName(Display *d, XFontStruct *font)
{
    unsigned long atom = 0;
    if (!d || !font || !XGetFontProperty(font, XA_FONT, &atom))
        return "";
    char *name = XGetAtomName(d, Atom(atom));
    std::string full = name ? name : "";
    if (name)
        XFree(name);
    return full;
}

std::string fullFontName(Display *d, const char *fontName)
{
    XFontStruct *f = d && fontName ? XLoadQueryFont(d, fontName) : nullptr;
    std::string full = fullFontName(d, f);
    if (f)
        XFreeFont(d, f);
    return full;
}

XFontSet fontSet(Display *d, const std::string &xlfd, Faces faces)
{
    static std::map<std::pair<std::string, Faces>, XFontSet> made;
    auto it = made.find({xlfd, faces});
    if (it != made.end())
        return it->second;
    // The locale's charsets that no font of the face has (a UTF-8 locale
    // lists the Asian ones too) are no news: their letters show as the
    // font's default character.
    char **missing = nullptr, *def = nullptr;
    int nMissing = 0;
    XFontSet set = d ? XCreateFontSet(d, fontSetName(xlfd, ',', faces).c_str(), &missing, &nMissing, &def) : nullptr;
    if (missing)
        XFreeStringList(missing);
    return made[{xlfd, faces}] = set;
}

XFontStruct *unicodeFont(Display *d, const std::string &xlfd)
{
    static std::map<std::string, XFontStruct *> made;
    auto it = made.find(xlfd);
    if (it != made.end())
        return it->second;
    std::string face = faceOf(xlfd);
    XFontSet set = d && !face.empty() ? fontSet(d, xlfd, Faces::UnicodeAndFont) : nullptr;
    XFontStruct *font = set ? XLoadQueryFont(d, (face + "-iso10646-1").c_str()) : nullptr;
    if (!font)
        return made[xlfd] = nullptr;
    // Motif lays a font's line by its tallest letters and a set's by the
    // set's logical extents. The Unicode fonts of some faces hold letters
    // with marks above capitals that reach above the font's ascent: the
    // line held to the set's, such a letter is cut as in the set, and
    // every other text stands where it stood.
    const XRectangle &line = XExtentsOfFontSet(set)->max_logical_extent;
    int ascent = -line.y, descent = line.height + line.y;
    if (font->ascent != ascent || font->descent != descent) {
        XFreeFont(d, font);
        return made[xlfd] = nullptr;
    }
    font->max_bounds.ascent = short(std::min<int>(font->max_bounds.ascent, ascent));
    font->max_bounds.descent = short(std::min<int>(font->max_bounds.descent, descent));
    return made[xlfd] = font;
}

// Keys with Ctrl that Motif's texts leave to their self-insert action,
// which typed their control characters into the text: Ctrl+A selects all,
// Ctrl+C, Ctrl+X and Ctrl+V are the clipboard's (beside Motif's own
// Ctrl+Insert, Shift+Delete and Shift+Insert). Home and End go to the
// line's ends (Shift with them selects) also where the text's owner took
// them: in a file dialog's fields they put the list's first or last file
// in place of what was typed.
static const char kEditKeys[] = "Ctrl ~Shift ~Meta ~Alt<Key>a: select-all()\n"
                                "Ctrl ~Shift ~Meta ~Alt<Key>c: copy-clipboard()\n"
                                "Ctrl ~Shift ~Meta ~Alt<Key>x: cut-clipboard()\n"
                                "Ctrl ~Shift ~Meta ~Alt<Key>v: paste-clipboard()\n"
                                "~Ctrl ~Shift ~Meta ~Alt<Key>osfBeginLine: beginning-of-line()\n"
                                "~Ctrl ~Shift ~Meta ~Alt<Key>osfEndLine: end-of-line()\n"
                                "~Ctrl Shift ~Meta ~Alt<Key>osfBeginLine: beginning-of-line(extend)\n"
                                "~Ctrl Shift ~Meta ~Alt<Key>osfEndLine: end-of-line(extend)";
// A text the user reads but does not edit: select all and copy.
static const char kReadKeys[] = "Ctrl ~Shift ~Meta ~Alt<Key>a: select-all()\n"
                                "Ctrl ~Shift ~Meta ~Alt<Key>c: copy-clipboard()";

// Any other control character a key types is refused: it is no text. A
// text of lines takes the line break of Enter and a tab.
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

void keysAsUsersExpect(Widget w, Use use)
{
    if (!w)
        return;
    static XtTranslations edit = XtParseTranslationTable(kEditKeys);
    static XtTranslations read = XtParseTranslationTable(kReadKeys);
    XtOverrideTranslations(w, use == Use::ReadOnly ? read : edit);
    if (use != Use::ReadOnly)
        XtAddCallback(w, XmNmodifyVerifyCallback, refuseControlCharacters,
                      use == Use::MultiLine ? XtPointer(w) : nullptr);
}

}  // namespace xmtext

namespace {
XtErrorMsgHandler toolkitWarning = nullptr;

// The set lacks the locale's Asian charsets: their letters show as the
// default character, which a warning at every start does not change.
void quietMissingCharsets(String name, String type, String cls, String text, String *params, Cardinal *n)
{
    if (name && type && !strcmp(name, "missingCharsetList") && !strcmp(type, "cvtStringToFontSet"))
        return;
    if (toolkitWarning)
        toolkitWarning(name, type, cls, text, params, n);
}
}  // namespace

void xmtext::fontListDrawsLocaleLetters(Display *d, const char *resource)
{
    if (!multibyteLocale() || !d || !resource)
        return;
    String name = nullptr, cls = nullptr;
    XtGetApplicationNameAndClass(d, &name, &cls);
    XrmDatabase db = XtDatabase(d);
    char *type = nullptr;
    XrmValue v{};
    std::string instance = std::string(name ? name : "") + ".fontList";
    std::string klass = std::string(cls ? cls : "") + ".FontList";
    // without one, Motif's own default, "fixed"
    std::string font = "fixed";
    if (db && XrmGetResource(db, instance.c_str(), klass.c_str(), &type, &v) && v.addr)
        font = v.addr;
    if (font.empty() || font.find_first_of(",;:=") != std::string::npos)
        return;
    std::string xlfd = fullFontName(d, font.c_str());
    if (xlfd.empty() || !fontSet(d, xlfd))
        return;
    if (!toolkitWarning)
        toolkitWarning = XtAppSetWarningMsgHandler(XtDisplayToApplicationContext(d), quietMissingCharsets);
    XrmPutStringResource(&db, resource, (fontSetName(xlfd, ';') + ":").c_str());
}
