// Motif's text widgets as their users expect them: the locale's letters
// drawn as letters, and the keys of a text as in other programs.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <string>

namespace xmtext {

// Makes LANG name the locale LC_ALL gives, before the toolkit starts.
// Motif takes the charset of its compound strings from LANG alone, while
// Xlib and the C library follow LC_ALL first: with LC_ALL=C.UTF-8 and LANG
// unset (a container's or a CI job's usual environment) every list and
// label drew each letter as an empty box. Where LC_ALL is set, LANG can
// change nothing else, for this program or the programs it starts.
void alignLangWithLocale();

// Whether the locale's characters may take more than one byte (a UTF-8
// locale): only there is a font of one charset drawn wrong.
bool multibyteLocale();

// Whether the locale's text is UTF-8: there Motif draws a text in a font
// of ISO 10646 character by character, each from the font itself.
bool utf8Locale();

// Which fonts of a face a font set holds: the face in Unicode and the font
// itself, or the face in Unicode and then in every charset the server has
// it in (each letter of the locale's charsets drawn as itself, but the
// set's height and width the tallest and widest of them all).
enum class Faces { UnicodeAndFont, Every };

// The base names of the font set that draws the locale's letters in the
// face and size of the font named by its full name `xlfd`, joined by
// `separator` ("," for XCreateFontSet, ";" for a resource). A name that
// is no full font name comes back as it is.
std::string fontSetName(const std::string &xlfd, char separator = ',', Faces faces = Faces::Every);

// A font's full name as the server tells it ("" when it tells none): an
// alias such as "fixed" names no face to take the Unicode one of.
std::string fullFontName(Display *d, XFontStruct *font);
// The same for a font by name (an alias or a full name).
std::string fullFontName(Display *d, const char *fontName);

// The font set of that face for the run (made once a face and kept: the
// texts of a program share it); null when the server makes none.
XFontSet fontSet(Display *d, const std::string &xlfd, Faces faces = Faces::Every);

// The face and size of the font named by its full name `xlfd` in ISO
// 10646, for a text in a UTF-8 locale to draw in instead of a font set:
// a set draws each letter from the first of the locale's charsets that
// has it ("€" from ISO 8859-15), and a charset without a font of the face
// in the set from another font ("€" as the Latin-1 "¤"), while the face
// in Unicode draws every letter it has as itself. Its line is the one the
// set of the face in Unicode and the font itself gives (the font's
// tallest letters, which Motif lays a font's line by, held to it), so a
// text keeps its height, baseline and caret. Null when the server has no
// such font, or when its ascent and descent are not the set's. Loaded once
// a face and kept for the run, like the sets.
XFontStruct *unicodeFont(Display *d, const std::string &xlfd);

// In a multibyte locale, makes the program's default font list (its
// "fontList" resource, else Motif's own "fixed") the font set of that
// font's face and size, written under `resource` ("*fontList",
// "Class*fontList") in the form a resource names a set in: labels,
// buttons, lists and dialogs then draw the locale's letters ("lång.c",
// not "lÃ¥ng.c"). A font list given in another form (a set already) is
// left as it is, and so is a font of which no set can be made. Call it
// after the toolkit has read the resources and before widgets are made.
void fontListDrawsLocaleLetters(Display *d, const char *resource);

// What a text is to its user: a field of one line, a text of lines (it
// takes Enter and Tab), a text read and copied but not edited.
enum class Use { Field, MultiLine, ReadOnly };

// The keys of a text as other programs have them: Ctrl+A selects all,
// Ctrl+C copies (and, where the text is edited, Ctrl+X cuts and Ctrl+V
// pastes) through the clipboard; any other control character a key types
// into an edited text is refused.
void keysAsUsersExpect(Widget w, Use use);

}  // namespace xmtext
