// What the scanner, the grammar and the evaluator of the interpreter share.
#pragma once

#include "interp.h"

#include <cstddef>

namespace shi {

constexpr int kLineMax = 400;       // characters of one line
constexpr int kTokenMax = 400;      // characters of one token's text
constexpr int kPoolSize = 2048;     // the line's pool of names and literals
constexpr int kArgWords = 30;       // argument words of all calls of a line
constexpr int kListWords = 12;      // words one argument list may hold

// Token codes of the parser (the grammar declares the same numbers).
enum Token {
    T_END = 0,
    T_FUNC = 258, T_VAR, T_UNDEF, T_INTNUM, T_CHARCONST, T_STRING, T_FLOATNUM,
    T_OROR, T_ANDAND, T_EQ, T_NE, T_GE, T_LE, T_INC, T_DEC, T_LSHIFT, T_RSHIFT,
    T_UMINUS, T_ARROW, T_TYPENAME, T_EOT, T_LEXERR,
    T_MULEQ, T_DIVEQ, T_MODEQ, T_ADDEQ, T_SUBEQ, T_LSHEQ, T_RSHEQ, T_ANDEQ, T_OREQ, T_XOREQ
};

// ---- scanner ----
// Starts scanning a line (at most kLineMax characters are looked at).
void scanStart(const char *line);
// The next raw token; a token with a value fills *val.  Names of undefined
// symbols and string literals travel as offsets into the line's pool.
int scan(ShValue *val);
const char *poolText(uint32_t offset);

// ---- evaluator state of one line ----
struct LineState {
    bool semanticError = false;
    bool undefinedName = false;
    char undefinedText[kTokenMax + 1] = "";
    uint32_t args[kArgWords] = {};
    unsigned char argKinds[kArgWords] = {};   // SH_ARG_* of each word
    int argCount = 0;
    bool firstArgFlag = false;
    int skip = 0;               // >0 inside an operand that && || ?: leave out
    int inFd = -1, outFd = -1;
};
extern LineState ls;
extern HostInterface host;
extern int printResults;
extern int lastValue;

// Reports a semantic error: prints the message and raises the flag.
void semantic(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Operations on value records (Part of the evaluator).
ShValue rvalueOf(const ShValue &v);             // reads an lvalue
ShValue convert(const ShValue &v, int type, int castKind);
ShValue binary(int op, const ShValue &a, const ShValue &b);
ShValue unary(int op, const ShValue &a);
ShValue assign(const ShValue &place, const ShValue &value);
ShValue addressOf(const ShValue &v);
ShValue indirect(const ShValue &v);
ShValue subscript(const ShValue &a, const ShValue &b);
ShValue intValue(int32_t i);
ShValue doubleValue(double d);
bool truth(const ShValue &v);                    // reads the value
ShValue prefixStep(int op, const ShValue &place);
ShValue postfixStep(int op, const ShValue &place);
ShValue compound(int op, const ShValue &place, const ShValue &value);
ShValue stringLiteral(const ShValue &tok);
ShValue newSymbol(const char *name, const ShValue &value);
void statementValue(const ShValue &v);
int listStart();
void argAdd(const ShValue &v, int listStart);
ShValue call(const ShValue &fn, int listStart);

}  // namespace shi

// The parser (generated from grammar.y).
int sh_yyparse(void);
