// GString for the window kit: conversions to and from the kit's VString,
// splitting, and formatting straight into a new VString.
#pragma once

#include "navbase/gstring.h"

#include <views/vstring.h>

class VGString : public GString {
public:
    VGString() = default;
    explicit VGString(int n) : GString(n) {}
    VGString(const char *s) : GString(s) {}
    VGString(const wchar_t *s) : GString(s) {}
    VGString(const GString &other) : GString(other) {}
    // Wide when the current language is, else narrow.
    explicit VGString(const VString &v);

    const void *gstrcpy(const VString &v, int n = -1);
    using GString::gstrcpy;
    // Ends this string at the first c and answers a new string of the rest
    // (the caller's), or null when c does not occur.
    VGString *split(char c);
    bool gisascii() const;
    // A new VString of the text (the caller's).
    VString *vstr() const;
    // Formats like gsprintf into a new VString (the caller's).
    static VString *gsprintf(const GString *format, ...);
};

// A new VString of the key's text, or a new empty one when it is missing.
VString *GetVString(int table, const char *key);
// A new VString of the translation of one of the kit's built-in English
// labels, or a new empty one.
VString *GetInternationalTranslation(const char *label);
