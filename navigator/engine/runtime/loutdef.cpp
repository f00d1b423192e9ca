/*
 * Turns typed values and call events into text in an Obuff, and turns typed text back into a new
 * value. Values pass from format_data_item or format_globals to format_lp_item, which puts a
 * length before the text, and on to format_item, which chooses the form by type and leaves
 * pointers, classes and arrays to their own writers. Call tracing shares level and nlbuff:
 * callformat and retformat set the level that the brace and string lines then use. set_new_value
 * checks the text, writes through inferior when there is one, and answers with the value formatted
 * afresh.
 */
#include "loutdef.h"

#include "control.h"
#include "engine.h"
#include "inferior.h"
#include "mdesc.h"
#include "obuff.h"
#include "observers.h"
#include "progrecords.h"

#include "navbase/fault.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>


Loutdef *message_loutdef = nullptr;
Loutdef *expand_loutdef = nullptr;

namespace {
const char kSource[] = "loutdef";
const char kFull[] = "Maximum Data Size Exceeded!";
}  // namespace

// Starts with an indent of 4 and with class, instance, arguments, returns and name shown, but
// address and depth hidden. newline() relies on the spaces that init_nlbuff lays down.
Loutdef::Loutdef(char *buffer) : buffer(buffer)
{
    set(0, 0, 4, 0, 1, 1, 0, 1, 1, 1, 0, 1);
    init_nlbuff();
}

// The name has no parameter here and is always switched on.
Loutdef::Loutdef(int p1, int p2, int indent, int show_address, int show_class, int show_instance, int show_depth,
                 int spare1, int show_arguments, int show_returns)
    : buffer(nullptr)
{
    set(p1, p2, indent, show_address, show_class, show_instance, show_depth, spare1, show_arguments, show_returns,
        0, 1);
    init_nlbuff();
}

void Loutdef::set(int p1, int p2, int ind, int s_address, int s_class, int s_instance, int s_depth, int sp1,
                  int s_arguments, int s_returns, int sp2, int s_name)
{
    param1 = p1;
    param2 = p2;
    indent = ind;
    show_address = (unsigned char)s_address;
    show_class = (unsigned char)s_class;
    show_instance = (unsigned char)s_instance;
    show_depth = (unsigned char)s_depth;
    spare1 = (unsigned char)sp1;
    show_arguments = (unsigned char)s_arguments;
    show_returns = (unsigned char)s_returns;
    spare2 = (unsigned char)sp2;
    show_name = (unsigned char)s_name;
    // Zero lets bformat and eformat write their brace lines.
    dense = 0;
}

// Gives 2 for the three pointer codes tested and 1 for the rest, a null type included. T_VOIDPTR
// is not among the tested codes.
int Loutdef::pcode(rtm::DType *t)
{
    int c = t ? t->ptype() : rtm::T_NONE;
    return c == rtm::T_PTR3 || c == rtm::T_FARPTR || c == rtm::T_PTR ? 2 : 1;
}

// Bits are counted from the most significant end. For word 0xA0000000, start 1 and count 3, the
// shift is 28, which leaves 0xA, and the mask 7 gives 2.
unsigned Loutdef::getbitval(unsigned word, unsigned start, unsigned count)
{
    // A field that is empty or runs past bit 32 reads as 0. This also keeps the shift below 32.
    if (count == 0 || start + count > 32)
        return 0;
    unsigned shifted = word >> (32 - (start + count));
    // A count of 32 must skip the mask, because shifting 1u by 32 is undefined.
    return count >= 32 ? shifted : shifted & ((1u << count) - 1);
}

namespace {
// The format of an integer class by display kind: natural, octal,
// decimal, hexadecimal; another kind is a fault and unsigned decimal.
const char *intFormat(Prtype kind, const char *const forms[4], const char *fallback)
{
    // The kind is used as an index, so it has to be tested against the four forms first.
    if (kind >= 0 && kind <= 3)
        return forms[kind];
    report_fault(kSource, __LINE__, "Unexpected prtype of %d", int(kind));
    return fallback;
}

// A float is passed to a variable argument list as a double, so both spellings in each pair take
// the same argument.
const char *floatFormat(Prtype kind, bool isDouble)
{
    switch (kind) {
    case PR_NATURAL:
    case PR_FIXED:
        return isDouble ? "%lf" : "%f";
    case PR_EXPONENT:
        return isDouble ? "%le" : "%e";
    case PR_GENERAL:
        return isDouble ? "%lg" : "%g";
    default:
        report_fault(kSource, __LINE__, "unexpected prtype of %d", int(kind));
        return isDouble ? "%lf" : "%f";
    }
}

// The range is tested first because isalnum and ispunct are undefined for negative values other
// than EOF, and a signed character can be negative.
bool printable(int c) { return c >= 0 && c < 128 && (isalnum(c) || ispunct(c) || c == ' '); }
}  // namespace

void Loutdef::write_address(Obuff *out, rtm::GPtr p)
{
    if (has_process)
        out->store("0x%lx", (unsigned long)p.rm_ptr());
    else
        report_fault(kSource, __LINE__, "DOS 16 only");
}

void Loutdef::format_item(Obuff *out, FormatObjectSet *, int, rtm::DType *t, Prtype kind, rtm::GPtr p, const char *,
                          Flags f)
{
    // Once the buffer is full, the notice takes the place of the value.
    if (!out->ok()) {
        out->store("%s", kFull);
        return;
    }
    // A missing type is handled as T_NONE and written as "0".
    int c = t ? t->ptype() : rtm::T_NONE;
    switch (c) {
    case rtm::T_LONG:
        // The cast to 32 bits comes before the widening, so that 0xFFFFFFFF prints as -1 where
        // long has 64 bits. Signed integers ignore the display kind.
        out->store("%ld", long(int32_t(p.read32())));
        break;
    case rtm::T_ULONG: {
        static const char *const forms[4] = {"%lu", "%lo", "%lu", "%lx"};
        // The format is one of the fixed texts above.
        out->store(intFormat(kind, forms, "%lu"), (unsigned long)p.read32());
        break;
    }
    case rtm::T_INT:
        out->store("%d", int(int32_t(p.read32())));
        break;
    case rtm::T_UINT: {
        static const char *const forms[4] = {"%u", "%o", "%u", "%X"};
        out->store(intFormat(kind, forms, "%u"), unsigned(p.read32()));
        break;
    }
    case rtm::T_SHORT:
        out->store("%hd", short(p.read16()));
        break;
    case rtm::T_USHORT: {
        static const char *const forms[4] = {"%hu", "%ho", "%hu", "%hX"};
        out->store(intFormat(kind, forms, "%hu"), (unsigned short)p.read16());
        break;
    }
    case rtm::T_PTR:
    case rtm::T_VOIDPTR:
        write_pointer(out, t, p, f);
        break;
    case rtm::T_TEN:
    case rtm::T_TWENTYTWO:
    case rtm::T_NONE:
        out->store("0");
        break;
    case rtm::T_CHAR:
    case rtm::T_UCHAR: {
        // The same byte 0xC8 is -56 as T_CHAR and 200 as T_UCHAR.
        int v = c == rtm::T_CHAR ? int(int8_t(p.read8())) : int(p.read8());
        out->store("%hd", short(v));
        // The number always comes first and the character is added when it can be shown: 65 gives
        // "65 'A'". set_new_value accepts this form back.
        if (printable(v))
            out->store(" '%c'", v);
        break;
    }
    case rtm::T_FLOAT:
        out->store(floatFormat(kind, false), double(p.read_float()));
        break;
    case rtm::T_DOUBLE:
        out->store(floatFormat(kind, true), p.read_double());
        break;
    case rtm::T_CLASS:
        write_class(out, t, p, f);
        break;
    case rtm::T_SEGMENT:
        if (has_process)
            out->store("0x%lx", (unsigned long)p.read32());
        else
            out->store("%04x", unsigned(p.read16()));
        break;
    case rtm::T_BITFIELD: {
        static const char *const forms[4] = {"%u", "%o", "%u", "%x"};
        unsigned v = getbitval(p.read32(), unsigned(t->startbit()), unsigned(t->numberbits()));
        out->store(intFormat(kind, forms, "%u"), v);
        break;
    }
    case rtm::T_ARRAY:
        write_array(out, t, p, f);
        break;
    case rtm::T_FUNCTION:
        report_fault(kSource, __LINE__, "formatting a function");
        // The "0" keeps the item from being empty after the report.
        out->store("0");
        break;
    case rtm::T_ENUM: {
        const char *n = t->enum_name(long(int32_t(p.read32())));
        // enum_name may find no name for the value, and a null must not reach %s.
        out->store("%s", n ? n : "[Invalid Enum Value]");
        break;
    }
    default:
        report_fault(kSource, __LINE__, "Unexpected parameter type of %d", c);
        break;
    }
}

// String pointers follow the flags: with neither flag only the address is written,
// FL_ADDRESS_AND_STRING gives address and text, and FL_STRINGS alone gives just the text. Other
// pointers are written as an address or, under OPT_AUTO_GENERALISE, as the name of the observed
// object.
void Loutdef::write_pointer(Obuff *out, rtm::DType *t, rtm::GPtr p, Flags f)
{
    if (t->isa_string_ptr() || t->isa_wstring_ptr()) {
        if (!f.has(FL_ADDRESS_AND_STRING) && !f.has(FL_STRINGS)) {
            out->store("0x%lx", (unsigned long)p.read_pointer());
            return;
        }
        uintptr_t to = p.read_pointer();
        rtm::GPtr s;
        // The target address is set in the same kind of memory the pointer was read from, since
        // add_expanded_string asks p.host() how to fetch the text.
        if (p.kind() == rtm::GPtr::HostPtrPtr)
            s.set_pm_ptr(reinterpret_cast<const void *>(to));
        else
            s.set_rm_ptr(to);
        if (f.has(FL_ADDRESS_AND_STRING))
            out->store("0x%lx", (unsigned long)to);
        add_expanded_string(out, s, t->next_type());
        return;
    }
    uintptr_t value = p.read_pointer();
    if (control && (*control->options & OPT_AUTO_GENERALISE))
        out->store("%s", generalise(value, t));
    else
        out->store("0x%lx", (unsigned long)value);
}

void Loutdef::add_expanded_string(Obuff *out, rtm::GPtr p, rtm::DType *element)
{
    // The pointer comes from the program's data and may lead nowhere, so it is checked before any
    // character is read.
    if (!p.valid_string_ptr(4096)) {
        out->store("%s", "  <Invalid Pointer>");
        return;
    }
    const char *text = "";
    size_t n = 0;
    int c = element ? element->ptype() : rtm::T_NONE;
    if (c == rtm::T_CHAR || c == rtm::T_UCHAR) {
        if (p.host()) {
            text = reinterpret_cast<const char *>(p.pm_ptr());
            // The limit bounds the scan when no ending zero is found; the precision in the store
            // below then prints exactly n characters.
            n = strnlen(text, 4096);
        } else if (inferior) {
            const char *r = inferior->read_string(nullptr);
            text = r ? r : "";
            n = strnlen(text, 4096);
        }
    } else {
        report_fault(kSource, __LINE__, "FIXME ?");
    }
    // The program's text is an argument, never a format.
    out->store("  \"%.*s\"", int(n), text);
    // Reaching the limit is taken as a cut, so a text of exactly 4096 characters gets the dots as
    // well.
    if (n == 4096)
        out->store("...");
}

// Gives the name of the object observed at the address, or the address in hexadecimal if there is
// none. The result lives in generalised_ and the next call overwrites it, so it must be used at
// once. The class passed to lookup is null when the type does not lead to one.
const char *Loutdef::generalise(uintptr_t address, rtm::DType *t)
{
    rtm::DType *to = t ? t->next_type() : nullptr;
    Class *c = to ? to->classp() : nullptr;
    Observer *o = observers_index ? observers_index->lookup(address, c) : nullptr;
    if (o)
        snprintf(generalised_, sizeof generalised_, "%s", o->residual->name);
    else
        snprintf(generalised_, sizeof generalised_, "0x%lx", (unsigned long)address);
    return generalised_;
}

// With FL_CONTENTS this writes its own length and semicolons, which is why format_lp_item adds
// none in that case. Without the flag it writes a bare address and leaves the framing to the
// caller.
void Loutdef::write_class(Obuff *out, rtm::DType *t, rtm::GPtr p, Flags f)
{
    if (!f.has(FL_CONTENTS)) {
        write_address(out, p);
        return;
    }
    if (!t->classp()) {
        char text[600];
        int n = snprintf(text, sizeof text, "debugging information defining class %s not included in this .exe",
                         t->classname());
        // snprintf returns the length the full text would have had. If that is 700, only 599
        // characters are in the buffer, and the prefix must say 599.
        n = n < 0 ? 0 : (n >= int(sizeof text) ? int(sizeof text) - 1 : n);
        out->store("%06d;%s;", n, text);
        return;
    }
    // The prefix 1 is the length of "@".
    out->store("%06d;%s;", 1, "@");
}

// Only character arrays are expanded, and the flags choose between address, text or both. Any
// other array is shown by its address.
void Loutdef::write_array(Obuff *out, rtm::DType *t, rtm::GPtr p, Flags f)
{
    if (t->isa_character_array() || t->isa_wchar_array()) {
        if (f.has(FL_ADDRESS_AND_STRING)) {
            write_address(out, p);
            add_expanded_string(out, p, t->next_type());
        } else if (f.has(FL_STRINGS)) {
            add_expanded_string(out, p, t->next_type());
        } else {
            write_address(out, p);
        }
        return;
    }
    write_address(out, p);
}

void Loutdef::format_lp_item(Obuff *out, FormatObjectSet *set, int lvl, rtm::DType *t, Prtype kind, rtm::GPtr p,
                             const char *name, Flags *f)
{
    // A class with contents frames itself in write_class; a second prefix would nest one part
    // inside another.
    bool prefixed = !(t && t->ptype() == rtm::T_CLASS && f->has(FL_CONTENTS));
    if (!prefixed) {
        format_item(out, set, lvl, t, kind, p, name, *f);
        return;
    }
    if (!out->ok()) {
        // No room to hold a prefix open: the whole part at once, or nothing.
        out->store("%06d;%s;", int(sizeof kFull - 1), kFull);
        return;
    }
    unsigned long at = out->position();
    // Seven characters are left free for six digits and a semicolon, because the length is known
    // only after the value is written. For "42" starting at 100, the value occupies 107 and 108,
    // the position becomes 109, and n is 109 - 100 - 7 = 2, giving "000002;42;".
    out->set_position(at + 7);
    format_item(out, set, lvl, t, kind, p, name, *f);
    long n = long(out->position() - at - 7);
    out->store_at(at, "%06d;", int(n));
    out->store(";");
}

// Each call gets a fresh FormatObjectSet, whereas format_globals shares one among all its
// variables.
void Loutdef::format_an_item(Obuff *out, int lvl, rtm::DType *t, Prtype kind, rtm::GPtr p, const char *name, Flags *f)
{
    FormatObjectSet set;
    format_lp_item(out, &set, lvl, t, kind, p, name, f);
}

// Uses the caller's flags as they are, without adding this object's own as format_data_item does.
void Loutdef::exact_format_data_item(Obuff *out, rtm::DType *t, rtm::GPtr p, Flags f)
{
    format_an_item(out, 1, t, PR_NATURAL, p, "", &f);
}

// Writes the header fields, then the value. With declaration "int", name "x" and value 42 the item
// reads "1;1;int;x;000002;42;". The name goes straight to %s and must not be null.
void Loutdef::format_data_item(Obuff *out, const char *name, rtm::DType *t, rtm::GPtr p, Flags *f)
{
    const char *decl = t ? t->dspec() : nullptr;
    out->store("1;%d;%s;%s;", pcode(t), decl ? decl : "", name);
    // The merged flags are written back, so the caller's Flags object keeps them after the call.
    f->word |= flags.word;
    format_an_item(out, 1, t, PR_NATURAL, p, "", f);
}

void Loutdef::format_globals(Obuff *out, rtm::ExtVars *vars)
{
    Flags f(FL_ADDRESS_AND_STRING);
    FormatObjectSet set;
    for (rtm::ExtVar *v : *vars) {
        // Stops between variables once the buffer is full, so no further headers are begun.
        if (!out->ok())
            break;
        if (v->name[0] == '@')
            continue;
        // A constant may lack an address and is still listed; any other variable without one has
        // nowhere to be read from.
        if (!v->address && !v->is_constant())
            continue;
        const char *decl = v->type.dspec();
        out->store("1;%d;%s%s;%s;", pcode(&v->type), v->is_constant() ? "const " : "", decl ? decl : "",
                   v->um_name());
        format_lp_item(out, &set, 0, &v->type, PR_NATURAL, v->get_value_ptr(), "", &f);
    }
}

// nlbuff must hold at least 1024 bytes, since newline() can put its ending zero at index 1023.
void Loutdef::init_nlbuff()
{
    nl_length = 0;
    memset(nlbuff, ' ', sizeof nlbuff - 1);
    nlbuff[sizeof nlbuff - 1] = 0;
}

// Gives a line break, the level in three columns and the indentation. Level 2 with indent 4 makes
// 2 * 4 + 5 = 13 characters: the break, "  2", a space and eight more spaces. The text stays in
// nlbuff, valid until the next call.
const char *Loutdef::newline(int lvl)
{
    // Puts back the space that the previous call replaced with its ending zero; otherwise a deeper
    // line would end at the old length.
    nlbuff[nl_length] = ' ';
    long n = long(lvl) * indent + 5;
    if (n > 1023)
        n = 1023;
    // A negative level or indent must still leave room for the five characters of the head.
    if (n < 5)
        n = 5;
    nl_length = int(n);
    char head[8];
    // The remainder keeps the number to three digits, so level 1234 shows as 234.
    snprintf(head, sizeof head, "\n%3d ", lvl % 1000);
    memcpy(nlbuff, head, 5);
    nlbuff[nl_length] = 0;
    return nlbuff;
}

// Uses the level left by the last callformat or retformat, so callformat has to come first.
void Loutdef::bformat(Obuff *out)
{
    if (!dense)
        out->store("%s{", newline(level));
}

void Loutdef::eformat(Obuff *out)
{
    if (!dense)
        out->store("%s}", newline(level));
}

void Loutdef::callformat(Obuff *out, Mdesc *m, int lvl)
{
    level = lvl;
    out->store("%s%s", newline(level), m && m->function ? m->function->um_name().c_str() : "");
    if (show_arguments)
        format_parameters(out, m, 1);
}

void Loutdef::retformat(Obuff *out, Mdesc *m, int lvl)
{
    // The closing brace and the returns line share this level, one deeper than the line callformat
    // wrote for the same lvl.
    level = lvl + 1;
    eformat(out);
    // The function records keep their return type as text only: the value
    // is written with no type, which reads as "0".
    rtm::DType none;
    Flags f;
    if (show_returns) {
        out->store("%sreturns %s", newline(level),
                   m && m->function ? m->function->return_type.c_str() : "");
        format_an_item(out, level, &none, PR_NATURAL, m ? m->pointer : rtm::GPtr(), "", &f);
    }
}

void Loutdef::onformat(Obuff *out, ResidualObserver *r)
{
    out->store("  ON ");
    format_object(out, r);
}

void Loutdef::deleteformat(Obuff *out, ResidualObserver *r)
{
    out->store("  DELETING ");
    format_object(out, r);
}

// Does not set a level, so the line is indented like the event written before it.
void Loutdef::stringformat(Obuff *out, const char *label, const char *text)
{
    out->store("%s%s: %s", newline(level), label, text);
}

// The separators belong to the single fields, so hiding a field takes its separator along. With
// the default settings, name "a", class "Foo" and instance 2 give "a,Foo_2,". A null observer adds
// nothing after the caller's label.
void Loutdef::format_object(Obuff *out, ResidualObserver *r)
{
    if (!r)
        return;
    if (show_name)
        out->store("%s,", r->name);
    if (show_class)
        out->store("%s", r->class_name());
    if (show_instance)
        out->store("_%d,", r->instance);
    if (show_address)
        out->store("%#lx ", r->id());
    if (show_depth)
        out->store("/%d", r->creation_level);
}

// Value parsers and value change.
namespace {
// Base 0 lets the prefix choose the base: "0x1F" is 31, "010" is 8 and "12" is 12. Characters left
// after the number, as in "12a", make the text invalid.
int readsWhole(const char *text)
{
    char *end = nullptr;
    errno = 0;
    (void)strtol(text, &end, 0);
    return end && *end == 0;
}
}  // namespace

// This and the integer and pointer checks after it share one test of form, with no range for the
// particular type; set_new_value narrows the value itself.
int valid_long(const char *text) { return readsWhole(text); }
int valid_ulong(const char *text) { return readsWhole(text); }
int valid_int(const char *text) { return readsWhole(text); }
int valid_uint(const char *text) { return readsWhole(text); }
int valid_short(const char *text) { return readsWhole(text); }
int valid_ushort(const char *text) { return readsWhole(text); }
int valid_char(const char *text) { return readsWhole(text); }
int valid_uchar(const char *text) { return readsWhole(text); }
int valid_fptr(const char *text) { return readsWhole(text); }
int valid_nptr(const char *text) { return valid_ushort(text); }
int valid_float(const char *text)
{
    float f;
    return sscanf(text, "%f", &f) == 1;
}
int valid_double(const char *text)
{
    char *end = nullptr;
    double d = strtod(text, &end);
    return end && *end == 0 && d != 0.0;
}

// Returns 0 when the text does not suit the type or the type cannot be set, with nothing written
// to out. Otherwise it returns 1 and out holds the item as it now reads.
int Loutdef::set_new_value(Obuff *out, rtm::DType *type, rtm::GPtr place, const char *given, Prtype, unsigned char)
{
    std::string text = given ? given : "";
    // Anything before the first quote is dropped, so a displayed value can be given back whole:
    // "65 'A'" is taken as 'A'. A double quote is looked for first, a single one only if there is
    // none.
    size_t q = text.find('"');
    if (q == std::string::npos)
        q = text.find('\'');
    if (q != std::string::npos)
        text = text.substr(q);
    bool is_string = false, is_char = false;
    // Drops the first and last characters; a lone quote becomes an empty text.
    auto unquote = [&text]() { text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string(); };
    if (!text.empty() && text[0] == '"') {
        is_string = true;
        unquote();
    } else if (!text.empty() && text[0] == '\'') {
        is_char = true;
        unquote();
    }
    // Points into text, which must not be changed from here on.
    const char *s = text.c_str();
    rtm::GPtr copy = place;
    // Without a process the checks still run, no write is made, and the current value is
    // formatted.
    Inferior *proc = inferior;
    uintptr_t at = place.pm_ptr();
    int c = type ? type->ptype() : rtm::T_NONE;
    switch (c) {
    case rtm::T_LONG:
    case rtm::T_INT:
        if (!valid_long(s))
            return 0;
        if (proc)
            proc->write_word(at, (unsigned long)strtol(s, nullptr, 0));
        break;
    case rtm::T_ULONG:
    case rtm::T_UINT:
        if (!valid_ulong(s))
            return 0;
        if (proc)
            proc->write_word(at, strtoul(s, nullptr, 0));
        break;
    case rtm::T_SHORT:
    case rtm::T_USHORT:
        if (!valid_short(s))
            return 0;
        // Keeps the low 16 bits: 70000 is written as 4464 and -1 as 65535.
        if (proc)
            proc->write_value(at, (unsigned short)(strtoul(s, nullptr, 0) & 0xffff));
        break;
    case rtm::T_FARPTR:
        break;
    case rtm::T_PTR:
    case rtm::T_VOIDPTR:
        // Quoted text for a string pointer goes to the place it points to and leaves the pointer
        // itself alone. Anything else must be a number, which replaces the pointer.
        if (is_string && type->isa_string_ptr()) {
            uintptr_t to = place.read_pointer();
            if (proc)
                proc->write_string(to, s);
        } else {
            if (!valid_fptr(s))
                return 0;
            if (proc)
                proc->write_word(at, strtoul(s, nullptr, 0));
        }
        break;
    case rtm::T_CHAR:
    case rtm::T_UCHAR: {
        unsigned char v;
        if (is_char) {
            // A quoted character skips the number check; empty quotes give the ending zero, so 0
            // is written.
            v = (unsigned char)s[0];
        } else {
            if (!valid_char(s))
                return 0;
            // Keeps the low byte, so 300 is written as 44.
            v = (unsigned char)(strtoul(s, nullptr, 0) & 0xff);
        }
        if (proc)
            proc->write_value(at, v);
        break;
    }
    case rtm::T_FLOAT: {
        float v = 0;
        if (!valid_float(s))
            return 0;
        sscanf(s, "%f", &v);
        // The type of v picks the write_value overload, here the one for float.
        if (proc)
            proc->write_value(at, v);
        break;
    }
    case rtm::T_DOUBLE:
        if (!valid_double(s))
            return 0;
        if (proc)
            proc->write_value(at, strtod(s, nullptr));
        break;
    case rtm::T_ARRAY:
        // Only double-quoted text is written, and only into a character array.
        if (is_string && type->isa_character_array() && proc)
            proc->write_string(at, s);
        break;
    default:
        return 0;
    }
    // Works on a copy of the flags, those of expand_loutdef if it exists and this object's own
    // otherwise.
    Flags f = expand_loutdef ? expand_loutdef->flags : flags;
    // Runs after the write, so that the value is read again from its place and not echoed from the
    // input.
    format_an_item(out, 1, type, PR_NATURAL, copy, "", &f);
    return 1;
}
