// The interpreter's scanner: a character-class table and a transition table
// for numbers, longest-match operator tables, and the small state machine
// between scanner and parser that lets a statement call a function without
// parentheses ("f a, b" is "f(a, b)").
//
// The scanner never looks past the line: the NUL, a newline or the line
// limit end it, also inside a comment, a string or a character constant.
#include "interpInt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace shi {
namespace {

// ---- character classes ----
enum Class : unsigned char {
    C_OTHER,    // returned as its own code
    C_BLANK,    // blank, tab
    C_END,      // NUL, newline
    C_EOT,      // CTRL+D
    C_ZERO,     // 0
    C_OCT,      // 1-7
    C_DEC,      // 8 9
    C_HEXLET,   // a-f A-F
    C_X,        // x X
    C_LETTER,   // other letters, "_", "@"
    C_DOLLAR,   // $
    C_POINT,    // .
    C_DQUOTE,
    C_SQUOTE,
    C_OP,       // a character that may start a longer operator
    C_HIGH,     // 128-255: one-character tokens
    C_COUNT
};

struct ClassTable {
    unsigned char c[256];
    ClassTable()
    {
        for (int i = 0; i < 256; i++)
            c[i] = i >= 128 ? C_HIGH : C_OTHER;
        c[' '] = c['\t'] = C_BLANK;
        c[0] = c['\n'] = C_END;
        c[4] = C_EOT;
        c['0'] = C_ZERO;
        for (int i = '1'; i <= '7'; i++)
            c[i] = C_OCT;
        c['8'] = c['9'] = C_DEC;
        for (int i = 0; i < 26; i++)
            c['a' + i] = c['A' + i] = C_LETTER;
        for (int i = 0; i < 6; i++)
            c['a' + i] = c['A' + i] = C_HEXLET;
        c['x'] = c['X'] = C_X;
        c['_'] = c['@'] = C_LETTER;
        c['$'] = C_DOLLAR;
        c['.'] = C_POINT;
        c['"'] = C_DQUOTE;
        c['\''] = C_SQUOTE;
        for (const char *p = "|&=!<>-+/*%^"; *p; p++)
            c[(unsigned char)*p] = C_OP;
    }
};
const ClassTable classes;

// ---- numbers ----
enum NumState : signed char {
    N_START, N_ZERO, N_OCT, N_HEX0, N_HEX, N_DOLLAR0, N_DOLLARHEX, N_DEC, N_FRAC, N_POINT,
    N_COUNT,
    // outcomes (the character that ended the number is not part of it)
    A_DEC = -1, A_OCT = -2, A_HEX = -3, A_FLOAT = -4, A_BAD = -5, A_ZERO = -6, A_LONEPOINT = -7
};

// Next state of the number automaton by state and class; an outcome ends
// the number.  Digits, hexadecimal letters, x, letters and points are the
// classes that matter; anything else ends the number as it stands.
struct NumTable {
    signed char t[N_COUNT][C_COUNT];
    NumTable()
    {
        auto row = [this](NumState s, signed char otherwise) {
            for (int c = 0; c < C_COUNT; c++)
                t[s][c] = otherwise;
        };
        row(N_START, A_BAD);
        t[N_START][C_ZERO] = N_ZERO;
        t[N_START][C_OCT] = t[N_START][C_DEC] = N_DEC;
        t[N_START][C_DOLLAR] = N_DOLLAR0;
        t[N_START][C_POINT] = N_POINT;

        row(N_ZERO, A_ZERO);
        t[N_ZERO][C_ZERO] = t[N_ZERO][C_OCT] = N_OCT;
        t[N_ZERO][C_DEC] = t[N_ZERO][C_HEXLET] = t[N_ZERO][C_LETTER] = A_BAD;
        t[N_ZERO][C_X] = N_HEX0;
        t[N_ZERO][C_POINT] = N_FRAC;

        row(N_OCT, A_OCT);
        t[N_OCT][C_ZERO] = t[N_OCT][C_OCT] = N_OCT;
        t[N_OCT][C_DEC] = t[N_OCT][C_HEXLET] = t[N_OCT][C_LETTER] = t[N_OCT][C_X] = A_BAD;
        t[N_OCT][C_POINT] = N_FRAC;

        row(N_HEX0, A_BAD);
        t[N_HEX0][C_ZERO] = t[N_HEX0][C_OCT] = t[N_HEX0][C_DEC] = t[N_HEX0][C_HEXLET] = N_HEX;

        row(N_HEX, A_HEX);
        t[N_HEX][C_ZERO] = t[N_HEX][C_OCT] = t[N_HEX][C_DEC] = t[N_HEX][C_HEXLET] = N_HEX;
        t[N_HEX][C_LETTER] = t[N_HEX][C_X] = t[N_HEX][C_POINT] = A_BAD;

        row(N_DOLLAR0, A_BAD);
        t[N_DOLLAR0][C_ZERO] = t[N_DOLLAR0][C_OCT] = t[N_DOLLAR0][C_DEC] =
            t[N_DOLLAR0][C_HEXLET] = N_DOLLARHEX;

        row(N_DOLLARHEX, A_HEX);
        t[N_DOLLARHEX][C_ZERO] = t[N_DOLLARHEX][C_OCT] = t[N_DOLLARHEX][C_DEC] =
            t[N_DOLLARHEX][C_HEXLET] = N_DOLLARHEX;
        t[N_DOLLARHEX][C_LETTER] = t[N_DOLLARHEX][C_X] = t[N_DOLLARHEX][C_POINT] = A_BAD;

        row(N_DEC, A_DEC);
        t[N_DEC][C_ZERO] = t[N_DEC][C_OCT] = t[N_DEC][C_DEC] = N_DEC;
        t[N_DEC][C_HEXLET] = t[N_DEC][C_LETTER] = t[N_DEC][C_X] = A_BAD;
        t[N_DEC][C_POINT] = N_FRAC;

        row(N_FRAC, A_FLOAT);
        t[N_FRAC][C_ZERO] = t[N_FRAC][C_OCT] = t[N_FRAC][C_DEC] = N_FRAC;
        t[N_FRAC][C_HEXLET] = t[N_FRAC][C_LETTER] = t[N_FRAC][C_X] = t[N_FRAC][C_POINT] = A_BAD;

        row(N_POINT, A_LONEPOINT);
        t[N_POINT][C_ZERO] = t[N_POINT][C_OCT] = t[N_POINT][C_DEC] = N_FRAC;
    }
};
const NumTable numbers;

// ---- operators, longest first within each start character ----
struct Op {
    const char *text;
    int code;
};
const Op operators[] = {
    {"<<=", T_LSHEQ}, {">>=", T_RSHEQ},
    {"||", T_OROR}, {"|=", T_OREQ}, {"&&", T_ANDAND}, {"&=", T_ANDEQ}, {"==", T_EQ},
    {"!=", T_NE}, {">=", T_GE}, {">>", T_RSHIFT}, {"<=", T_LE}, {"<<", T_LSHIFT},
    {"-=", T_SUBEQ}, {"->", T_ARROW}, {"--", T_DEC}, {"+=", T_ADDEQ}, {"++", T_INC},
    {"/=", T_DIVEQ}, {"*=", T_MULEQ}, {"%=", T_MODEQ}, {"^=", T_XOREQ},
};

const struct {
    const char *name;
    int type;
} typeNames[] = {
    {"char", SH_T_CHAR}, {"short", SH_T_SHORT}, {"int", SH_T_INT},
    {"long", SH_T_INT},  {"float", SH_T_FLOAT}, {"double", SH_T_DOUBLE},
};

// ---- scanner state ----
const char *line = "";
const char *limit = "";   // one past the last character looked at
const char *p = "";
char pool[kPoolSize];
size_t poolUsed = 0;

inline unsigned char at(const char *q)
{
    return q < limit ? (unsigned char)*q : 0;
}
inline int cls(const char *q) { return classes.c[at(q)]; }

// A copy in the line's pool; the empty string when the pool is full.
const char *poolCopy(const char *text, size_t n)
{
    if (poolUsed + n + 1 > sizeof pool)
        return "";
    char *d = pool + poolUsed;
    memcpy(d, text, n);
    d[n] = '\0';
    poolUsed += n + 1;
    return d;
}

void lexError(const char *what, const char *from, const char *to)
{
    int n = (int)(to - from);
    if (n > kTokenMax)
        n = kTokenMax;
    printf("%s: %.*s\n", what, n, from);
}

int number(ShValue *val)
{
    const char *start = p;
    int s = N_START;
    const char *q = p;
    while (s >= 0) {
        int next = numbers.t[s][cls(q)];
        if (next >= 0)
            q++;
        else if (next == A_BAD && at(q) != 0)
            q++;   // the offending character is shown with the text
        s = next;
    }
    p = q;
    char text[kTokenMax + 1];
    size_t n = (size_t)(q - start) < sizeof text - 1 ? (size_t)(q - start) : sizeof text - 1;
    memcpy(text, start, n);
    text[n] = '\0';
    val->kind = SH_K_RVALUE;
    memset(&val->v, 0, sizeof val->v);
    switch (s) {
    case A_ZERO:
        val->type = SH_T_INT;
        return T_INTNUM;
    case A_DEC:
        val->type = SH_T_INT;
        val->v.u = (uint32_t)strtoul(text, nullptr, 10);
        return T_INTNUM;
    case A_OCT:
        val->type = SH_T_INT;
        val->v.u = (uint32_t)strtoul(text, nullptr, 8);
        return T_INTNUM;
    case A_HEX:
        val->type = SH_T_INT;
        val->v.u = (uint32_t)strtoul(text + (text[0] == '$' ? 1 : 2), nullptr, 16);
        return T_INTNUM;
    case A_FLOAT:
        val->type = SH_T_DOUBLE;
        val->v.d = strtod(text, nullptr);
        return T_FLOATNUM;
    case A_LONEPOINT:
        val->type = SH_T_DOUBLE;
        val->v.d = 0.0;
        return T_FLOATNUM;
    }
    lexError("invalid number", start, q);
    return T_LEXERR;
}

// One character of a string or character constant, escapes resolved;
// false at the end of the line.
bool literalChar(char *out)
{
    if (cls(p) == C_END)
        return false;
    if (at(p) != '\\') {
        *out = (char)at(p++);
        return true;
    }
    p++;
    if (cls(p) == C_END && at(p) == 0)
        return false;
    unsigned char c = at(p);
    if (c >= '0' && c <= '7') {
        unsigned v = 0;
        while (at(p) >= '0' && at(p) <= '7') {
            v = (v * 8 + (at(p) - '0')) & 0xff;
            p++;
        }
        *out = (char)v;
        return true;
    }
    p++;
    switch (c) {
    case 'n': *out = '\n'; break;
    case 't': *out = '\t'; break;
    case 'b': *out = '\b'; break;
    case 'f': *out = '\f'; break;
    case 'r': *out = '\r'; break;
    default: *out = (char)c; break;
    }
    return true;
}

int stringLit(ShValue *val)
{
    const char *start = p++;
    char text[kTokenMax + 1];
    size_t n = 0;
    for (;;) {
        if (at(p) == '"') {
            p++;
            break;
        }
        char c;
        if (!literalChar(&c)) {
            lexError("invalid string", start, p);
            return T_LEXERR;
        }
        if (n < sizeof text - 1)
            text[n++] = c;
    }
    const char *copy = poolCopy(text, n);
    val->kind = SH_K_RVALUE;
    val->type = SH_T_INT;
    memset(&val->v, 0, sizeof val->v);
    // The pool copy travels by its offset; production 7 stores the text.
    val->v.u = (uint32_t)(copy - pool);
    val->v.bytes[4] = copy[0] == '\0' && n > 0;   // the pool ran out
    return T_STRING;
}

int charConst(ShValue *val)
{
    const char *start = p++;
    char first = 0;
    int count = 0;
    for (;;) {
        if (at(p) == '\'') {
            p++;
            break;
        }
        char c;
        if (!literalChar(&c)) {
            lexError("invalid char", start, p);
            return T_LEXERR;
        }
        if (count++ == 0)
            first = c;
    }
    if (count != 1) {
        lexError("invalid char", start, p);
        return T_LEXERR;
    }
    val->kind = SH_K_RVALUE;
    val->type = SH_T_CHAR;
    memset(&val->v, 0, sizeof val->v);
    val->v.c = (int8_t)first;
    return T_CHARCONST;
}

int name(ShValue *val)
{
    const char *start = p;
    while (cls(p) == C_LETTER || cls(p) == C_HEXLET || cls(p) == C_X || cls(p) == C_ZERO ||
           cls(p) == C_OCT || cls(p) == C_DEC)
        p++;
    char text[kTokenMax + 1];
    size_t n = (size_t)(p - start) < sizeof text - 1 ? (size_t)(p - start) : sizeof text - 1;
    memcpy(text, start, n);
    text[n] = '\0';
    for (const auto &t : typeNames)
        if (strcmp(text, t.name) == 0) {
            val->type = t.type;
            return T_TYPENAME;
        }
    ShValue rec{};
    unsigned char symType = 0;
    // Each lookup in turn; one that could not be made ends the line.
    struct {
        int (*find)(const char *, ShValue *, unsigned char *);
        unsigned char funcMask;
    } const lookups[] = {{host.sym_find_c_name, 0x0e}, {host.sym_find_extra, 0}, {host.sym_find_other_name, 0x1e}};
    for (const auto &l : lookups) {
        int r = l.find ? l.find(text, &rec, &symType) : -1;
        if (r == 0) {
            *val = rec;
            bool func = l.funcMask ? (symType & l.funcMask) == 4 : (symType & 4) != 0;
            return func ? T_FUNC : T_VAR;
        }
        if (r == SH_LOOKUP_FAILED) {
            ls.semanticError = true;
            return T_LEXERR;
        }
    }
    const char *copy = poolCopy(text, n);
    val->kind = SH_K_RVALUE;
    val->type = SH_T_NONE;
    memset(&val->v, 0, sizeof val->v);
    val->v.u = (uint32_t)(copy - pool);
    return T_UNDEF;
}

// ---- the call wrapper ----
enum WrapState { W_START, W_AFTER_FUNC, W_INSIDE, W_HELD, W_UNWRAP };
WrapState wrap = W_START;
int heldTok = 0;
ShValue heldVal{};
bool wrapped = false;      // the statement's call got a "(" of ours
int endTok = 0;            // end or ";" held back before our ")"

}  // namespace

const char *poolText(uint32_t offset)
{
    return offset < sizeof pool ? pool + offset : "";
}

void scanStart(const char *text)
{
    line = text != nullptr ? text : "";
    size_t n = strnlen(line, kLineMax);
    limit = line + n;
    p = line;
    poolUsed = 0;
    wrap = W_START;
    wrapped = false;
}

int scan(ShValue *val)
{
    for (;;) {
        while (cls(p) == C_BLANK)
            p++;
        if (at(p) == '/' && at(p + 1) == '*') {
            p += 2;
            while (at(p) != 0 && !(at(p) == '*' && at(p + 1) == '/'))
                p++;
            if (at(p) == 0)
                return T_END;   // a comment open at the end of the line ends it
            p += 2;
            continue;
        }
        break;
    }
    switch (cls(p)) {
    case C_END:
        return T_END;
    case C_EOT:
        p++;
        return T_EOT;
    case C_ZERO: case C_OCT: case C_DEC: case C_DOLLAR: case C_POINT:
        return number(val);
    case C_LETTER: case C_HEXLET: case C_X:
        return name(val);
    case C_DQUOTE:
        return stringLit(val);
    case C_SQUOTE:
        return charConst(val);
    case C_OP:
        for (const auto &o : operators) {
            size_t n = strlen(o.text);
            size_t k = 0;
            while (k < n && at(p + k) == (unsigned char)o.text[k])
                k++;
            if (k == n) {
                p += n;
                return o.code;
            }
        }
        return at(p++);
    default:
        return at(p++);   // every other character, 128-255 included
    }
}

}  // namespace shi

using namespace shi;

extern ShValue sh_yylval;   // defined by the parser

// The parser's token source: the call wrapper over the scanner.
int sh_yylex(void)
{
    for (;;) {
        switch (wrap) {
        case W_START: {
            int t = scan(&sh_yylval);
            if (t == T_FUNC) {
                heldVal = sh_yylval;
                wrap = W_AFTER_FUNC;
            } else if (t != ';' && t != T_END) {
                wrap = W_INSIDE;
            }
            return t;
        }
        case W_AFTER_FUNC: {
            ShValue fnVal = sh_yylval;
            int t = scan(&sh_yylval);
            if (t == '(') {
                wrap = W_INSIDE;
                return t;
            }
            heldTok = t;
            heldVal = sh_yylval;
            sh_yylval = fnVal;
            wrap = W_HELD;
            wrapped = true;
            return '(';
        }
        case W_HELD:
            sh_yylval = heldVal;
            if (heldTok == T_END || heldTok == ';') {
                endTok = heldTok;
                wrap = W_UNWRAP;
                return ')';
            }
            wrap = W_INSIDE;
            return heldTok;
        case W_INSIDE: {
            int t = scan(&sh_yylval);
            if (wrapped && (t == T_END || t == ';')) {
                endTok = t;
                wrap = W_UNWRAP;
                return ')';
            }
            if (t == ';')
                wrap = W_START;
            return t;
        }
        case W_UNWRAP:
            wrapped = false;
            wrap = W_START;
            return endTok;
        }
    }
}
