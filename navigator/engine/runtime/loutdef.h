// Output definitions: one value of any type class as a length-prefixed
// reply part, the global variables of modules as list items, and the run
// log's lines. Every text goes to the output buffer the caller gives.
#pragma once

#include "rttypes.h"

#include <string>
#include <vector>

class Obuff;
class Mdesc;
class Observer;
class ResidualObserver;
class Class;
class Function;

// A formatting flag word.
struct Flags {
    unsigned word = 0;
    Flags() {}
    explicit Flags(unsigned w) : word(w) {}
    Flags &operator|=(unsigned bits) { word |= bits; return *this; }
    bool has(unsigned bit) const { return word & bit; }
};
enum : unsigned {
    FL_HIDDEN_ARGS = 0x02,
    FL_CONTENTS = 0x04,
    FL_STRINGS = 0x20,
    FL_CLASS_IN_CLASS = 0x40,
    FL_ADDRESS_AND_STRING = 0x80,
};

// Number display kinds.
enum Prtype : int { PR_NATURAL = 0, PR_OCTAL = 1, PR_DECIMAL = 2, PR_HEX = 3, PR_FIXED = 5, PR_EXPONENT = 6, PR_GENERAL = 7 };

// The objects already written during one value.
struct FormatObjectSet {
    std::vector<uintptr_t> written;
};

class Loutdef {
public:
    explicit Loutdef(char *buffer);
    Loutdef(int p1, int p2, int indent, int show_address, int show_class, int show_instance, int show_depth,
            int spare1, int show_arguments, int show_returns);
    void set(int p1, int p2, int indent, int show_address, int show_class, int show_instance, int show_depth,
             int spare1, int show_arguments, int show_returns, int spare2, int show_name);

    // Values.
    static int pcode(rtm::DType *t);
    void format_item(Obuff *out, FormatObjectSet *set, int level, rtm::DType *t, Prtype kind, rtm::GPtr p,
                     const char *name, Flags f);
    void format_lp_item(Obuff *out, FormatObjectSet *set, int level, rtm::DType *t, Prtype kind, rtm::GPtr p,
                        const char *name, Flags *f);
    void format_an_item(Obuff *out, int level, rtm::DType *t, Prtype kind, rtm::GPtr p, const char *name,
                        Flags *f);
    void exact_format_data_item(Obuff *out, rtm::DType *t, rtm::GPtr p, Flags f);
    void format_data_item(Obuff *out, const char *name, rtm::DType *t, rtm::GPtr p, Flags *f);
    void add_expanded_string(Obuff *out, rtm::GPtr p, rtm::DType *element);
    const char *generalise(uintptr_t address, rtm::DType *t);
    static unsigned getbitval(unsigned word, unsigned start, unsigned count);
    void format_globals(Obuff *out, rtm::ExtVars *vars);

    // Run-log lines.
    void init_nlbuff();
    const char *newline(int level);
    void bformat(Obuff *out);
    void eformat(Obuff *out);
    void callformat(Obuff *out, Mdesc *m, int level);
    void retformat(Obuff *out, Mdesc *m, int level);
    void onformat(Obuff *out, ResidualObserver *r);
    void deleteformat(Obuff *out, ResidualObserver *r);
    void stringformat(Obuff *out, const char *label, const char *text);
    void format_object(Obuff *out, ResidualObserver *r);
    void format_parameters(Obuff *, Mdesc *, int) {}
    void viewformat(Obuff *, Mdesc *, int) {}

    // Value change (checked against the type class, written through the
    // process interface, the value as it now reads written to `out`).
    int set_new_value(Obuff *out, rtm::DType *type, rtm::GPtr place, const char *text, Prtype kind,
                      unsigned char flag);

    char *buffer;
    char nlbuff[1024];
    int nl_length = 0;
    int level = 0;
    int param1 = 0, param2 = 0;
    int indent = 4;
    unsigned char show_address = 0, show_class = 1, show_instance = 1, show_depth = 0;
    unsigned char spare1 = 0, spare2 = 0, show_name = 1, show_arguments = 1;
    unsigned char dense = 0, show_returns = 1, has_process = 0;
    Flags flags;

private:
    char generalised_[1024];
    void write_pointer(Obuff *out, rtm::DType *t, rtm::GPtr p, Flags f);
    void write_class(Obuff *out, rtm::DType *t, rtm::GPtr p, Flags f);
    void write_array(Obuff *out, rtm::DType *t, rtm::GPtr p, Flags f);
    void write_address(Obuff *out, rtm::GPtr p);
};

// Value parsers: 1 when the text is acceptable for the type class.
int valid_long(const char *text);
int valid_ulong(const char *text);
int valid_int(const char *text);
int valid_uint(const char *text);
int valid_short(const char *text);
int valid_ushort(const char *text);
int valid_char(const char *text);
int valid_uchar(const char *text);
int valid_fptr(const char *text);
int valid_nptr(const char *text);
int valid_float(const char *text);
int valid_double(const char *text);

extern Loutdef *message_loutdef;
extern Loutdef *expand_loutdef;
