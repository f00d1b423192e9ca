/*
 * Converts between the kit's VString and the navigator's GString, which holds either narrow or
 * wide text. The current language picks the width when a VString is taken in; after that the
 * string's own is_wide decides. GetVString and GetInternationalTranslation return a new VString
 * that the caller owns, empty rather than null when nothing is found.
 */
#include "navbase/vgstring.h"

#include "navbase/gtables.h"
#include "navbase/language.h"

#include <cstdlib>
#include <cstring>

namespace {
bool wideLanguage() { return CurrentLanguage && CurrentLanguage->is_wide(); }
}  // namespace

VGString::VGString(const VString &v) : GString(0, 0)
{
    if (wideLanguage()) {
        const wchar_t *w = v.getw();
        // The added 1 takes the terminator along.
        allocate(w, int(wcslen(w)) + 1);
    } else {
        allocate(v.gets(), int(strlen(v.gets())) + 1);
    }
}

const void *VGString::gstrcpy(const VString &v, int n)
{
    if (is_wide())
        return GString::gstrcpy(v.getw(), n);
    return GString::gstrcpy(v.gets(), n);
}

// Cuts this string at the first c and returns what follows as a new string: "a:b:c" split at ':'
// keeps "a" and returns "b:c". Without c it returns null and changes nothing.
VGString *VGString::split(char c)
{
    int n = gstrlen();
    for (int i = 0; i < n; i++) {
        if (!charAtIs(i, c))
            continue;
        VGString *rest;
        if (is_wide())
            rest = new VGString(wtext() + i + 1);
        else
            rest = new VGString(text() + i + 1);
        setCharAt(i, 0);
        return rest;
    }
    return nullptr;
}

bool VGString::gisascii() const
{
    int n = gstrlen();
    for (int i = 0; i < n; i++) {
        unsigned v = unsigned(charAt(i));
        if (v > 127)
            return false;
    }
    return true;
}

VString *VGString::vstr() const
{
    if (is_wide())
        return new VString(wtext());
    return new VString(text() ? text() : "");
}

VString *VGString::gsprintf(const GString *format, ...)
{
    va_list ap;
    va_start(ap, format);
    VGString out;
    out.vgsprintf(format, ap);
    va_end(ap);
    return out.vstr();
}

VString *GetVString(int table, const char *key)
{
    GString *s = GStringTables::GetGString(table, key);
    if (!s)
        return new VString("");
    return VGString(*s).vstr();
}

VString *GetInternationalTranslation(const char *label)
{
    GString *t = GTables ? GTables->get_translation(label) : nullptr;
    if (!t)
        return new VString("");
    return VGString(*t).vstr();
}
