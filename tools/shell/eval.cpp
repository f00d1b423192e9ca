// The interpreter's evaluator: value records that are values or places in
// target memory, conversions between the six types, the C operators, new
// symbols, calls with up to ten argument words, and the printing of each
// expression statement.
//
// Arithmetic is done as the target does it: 32-bit ints that wrap,
// INT_MIN / -1 giving INT_MIN, a remainder by -1 giving 0.  A division or
// remainder by zero prints "division by zero" and gives the left operand.
// An assignment converts the value to the place's type and writes the
// place's size only; a cast retypes a place.
#include "interpInt.h"

#include "dorn.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace shi {

LineState ls;
HostInterface host;
int printResults = 1;
int lastValue = 0;

namespace {

int cellSize(int type)
{
    switch (type) {
    case SH_T_CHAR: return 1;
    case SH_T_SHORT: return 2;
    case SH_T_DOUBLE: return 8;
    default: return 4;
    }
}

ShValue makeValue(int type)
{
    ShValue v{};
    v.kind = SH_K_RVALUE;
    v.type = type;
    return v;
}

// The int a char, short, int or host-function value stands for.
int32_t asInt(const ShValue &v)
{
    switch (v.type) {
    case SH_T_CHAR: return v.v.c;
    case SH_T_SHORT: return v.v.s;
    default: return v.v.i;
    }
}

// Truncation toward zero that never leaves the int range.
int32_t doubleToInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483648.0 || d < -2147483648.0)
        return INT32_MIN;
    return (int32_t)d;
}

// An rvalue converted along the types.
ShValue convertValue(const ShValue &v, int to)
{
    ShValue r = makeValue(to);
    double d = v.type == SH_T_DOUBLE ? v.v.d : v.type == SH_T_FLOAT ? (double)v.v.f : 0.0;
    bool real = v.type == SH_T_DOUBLE || v.type == SH_T_FLOAT;
    int32_t i = real ? doubleToInt(d) : asInt(v);
    switch (to) {
    case SH_T_CHAR: r.v.c = (int8_t)(uint8_t)(uint32_t)i; break;
    case SH_T_SHORT: r.v.s = (int16_t)(uint16_t)(uint32_t)i; break;
    case SH_T_INT: r.v.i = i; break;
    case SH_T_FLOAT: r.v.f = real ? (float)d : (float)i; break;
    case SH_T_DOUBLE: r.v.d = real ? d : (double)i; break;
    case SH_T_HOSTFN: r = v; r.type = SH_T_INT; break;
    default:
        semantic("convUnknown: bad type.\n");
        r = v;
        break;
    }
    return r;
}

void readCell(ShValue *dst, uint32_t addr, int type)
{
    memset(&dst->v, 0, sizeof dst->v);
    if (host.zpx_read_cell)
        host.zpx_read_cell(dst->v.bytes, addr, cellSize(type));
}

// The int of a value of any type (doubles truncated).
int32_t intOf(const ShValue &v)
{
    return asInt(convertValue(v, SH_T_INT));
}

ShValue intOp(int op, int32_t a, int32_t b, bool *incompatible)
{
    uint32_t ua = (uint32_t)a, ub = (uint32_t)b;
    int32_t r = 0;
    switch (op) {
    case '+': r = (int32_t)(ua + ub); break;
    case '-': r = (int32_t)(ua - ub); break;
    case '*': r = (int32_t)(ua * ub); break;
    case '/':
    case '%':
        if (b == 0) {
            printf("division by zero\n");
            r = a;
        } else if (b == -1) {
            r = op == '/' ? (int32_t)(0u - ua) : 0;
        } else {
            r = op == '/' ? a / b : a % b;
        }
        break;
    case '&': r = a & b; break;
    case '|': r = a | b; break;
    case '^': r = a ^ b; break;
    case T_LSHIFT: r = (int32_t)(ua << (ub & 31)); break;
    case T_RSHIFT: r = a >> (ub & 31); break;
    case '<': r = a < b; break;
    case '>': r = a > b; break;
    case T_LE: r = a <= b; break;
    case T_GE: r = a >= b; break;
    case T_EQ: r = a == b; break;
    case T_NE: r = a != b; break;
    case T_ANDAND: r = a && b; break;
    case T_OROR: r = a || b; break;
    case '!': r = !a; break;
    case '~': r = ~a; break;
    case T_UMINUS: r = (int32_t)(0u - ua); break;
    case T_INC: r = (int32_t)(ua + 1); break;
    case T_DEC: r = (int32_t)(ua - 1); break;
    default: *incompatible = true; break;
    }
    return intValue(r);
}

ShValue doubleOp(int op, double a, double b, bool *incompatible)
{
    double r = 0.0;
    switch (op) {
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '*': r = a * b; break;
    case '/': r = a / b; break;
    case T_UMINUS: r = -a; break;
    case T_INC: r = a + 1.0; break;
    case T_DEC: r = a - 1.0; break;
    case T_EQ: r = a == b; break;
    case T_NE: r = a != b; break;
    case '<': r = a < b; break;
    case '>': r = a > b; break;
    case T_LE: r = a <= b; break;
    case T_GE: r = a >= b; break;
    case T_ANDAND: r = a != 0.0 && b != 0.0; break;
    case T_OROR: r = a != 0.0 || b != 0.0; break;
    case '!': r = a == 0.0; break;
    default: *incompatible = true; break;
    }
    return doubleValue(r);
}

void printValue(const ShValue &v)
{
    switch (v.type) {
    case SH_T_CHAR:
    case SH_T_SHORT:
    case SH_T_INT:
    case SH_T_HOSTFN: {
        int32_t i = asInt(v);
        printf("%d = 0x%x", i, (uint32_t)i);
        if (i >= 0 && i <= 127 && (isalnum(i) || ispunct(i) || i == ' '))
            printf(" = '%c'", i);
        if (host.address_print)
            host.address_print((uint32_t)i, " = ", "");
        break;
    }
    case SH_T_FLOAT:
        printf("%g", (double)v.v.f);
        break;
    case SH_T_DOUBLE:
        printf("%g", v.v.d);
        break;
    default:
        semantic("printRv: bad type.\n");
        break;
    }
}

}  // namespace

void semantic(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
    ls.semanticError = true;
}

ShValue intValue(int32_t i)
{
    ShValue v = makeValue(SH_T_INT);
    v.v.i = i;
    return v;
}

ShValue doubleValue(double d)
{
    ShValue v = makeValue(SH_T_DOUBLE);
    v.v.d = d;
    return v;
}

ShValue rvalueOf(const ShValue &v)
{
    if (v.kind == SH_K_RVALUE)
        return v;
    if (v.type < SH_T_CHAR || v.type > SH_T_HOSTFN) {
        semantic("getRv: invalid rhs.");
        return intValue(0);
    }
    ShValue r = makeValue(v.type);
    readCell(&r, v.v.u, v.type);
    return r;
}

bool truth(const ShValue &v)
{
    ShValue r = rvalueOf(v);
    if (r.type == SH_T_DOUBLE)
        return r.v.d != 0.0;
    if (r.type == SH_T_FLOAT)
        return r.v.f != 0.0f;
    return asInt(r) != 0;
}

ShValue convert(const ShValue &v, int type, int castKind)
{
    if (castKind == SH_K_FUNCAST) {
        // The function's address, seen as returning that type.
        ShValue r = v;
        r.kind = SH_K_RVALUE;
        r.type = type;
        return r;
    }
    if (castKind == SH_K_RVALUE) {
        if (v.kind == SH_K_LVALUE) {
            ShValue r = v;   // the object seen as that type
            r.type = type == SH_T_HOSTFN ? SH_T_INT : type;
            return r;
        }
        return convertValue(v, type);
    }
    if (v.kind == SH_K_LVALUE) {
        ShValue r = v;
        r.type = type;
        return r;
    }
    semantic("typeConvert: bad type.\n");
    return v;
}

ShValue binary(int op, const ShValue &a0, const ShValue &b0)
{
    ShValue a = rvalueOf(a0), b = rvalueOf(b0);
    if (a.type < b.type)
        a = convertValue(a, b.type);
    else if (b.type < a.type)
        b = convertValue(b, a.type);
    bool incompatible = false;
    ShValue r;
    switch (a.type) {
    case SH_T_CHAR:
    case SH_T_SHORT:
        r = intOp(op, asInt(a), asInt(b), &incompatible);
        if (op != '<' && op != '>' && op != T_LE && op != T_GE && op != T_EQ && op != T_NE &&
            op != T_ANDAND && op != T_OROR && op != '!')
            r = convertValue(r, a.type);
        break;
    case SH_T_INT:
        r = intOp(op, a.v.i, b.v.i, &incompatible);
        break;
    case SH_T_FLOAT:
        r = doubleOp(op, a.v.f, b.v.f, &incompatible);
        r = convertValue(r, SH_T_FLOAT);
        break;
    case SH_T_DOUBLE:
        r = doubleOp(op, a.v.d, b.v.d, &incompatible);
        break;
    default:
        semantic("evalUnknown: bad evaluation.\n");
        return a;
    }
    if (incompatible) {
        semantic("operands have incompatible types.\n");
        return a.type >= SH_T_FLOAT ? doubleValue(0.0) : intValue(0);
    }
    return r;
}

ShValue unary(int op, const ShValue &a)
{
    return binary(op, a, a);
}

ShValue assign(const ShValue &place, const ShValue &value)
{
    if (place.kind != SH_K_LVALUE) {
        semantic("invalid application of 'address of' operator.\n");
        semantic("bad assignment.\n");
        return place;
    }
    ShValue v = rvalueOf(value);
    if (v.type < SH_T_CHAR || v.type > SH_T_HOSTFN) {
        semantic("bad assignment.\n");
        return place;
    }
    int type = place.type >= SH_T_CHAR && place.type <= SH_T_DOUBLE ? place.type : SH_T_INT;
    ShValue c = convertValue(v, type);
    if (host.zpx_write_cell)
        host.zpx_write_cell(place.v.u, c.v.bytes, cellSize(type));
    ShValue r = place;
    r.type = type;
    return r;
}

ShValue addressOf(const ShValue &v)
{
    if (v.kind != SH_K_LVALUE) {
        semantic("invalid application of 'address of' operator.\n");
        return intValue(0);
    }
    return intValue(v.v.i);
}

ShValue indirect(const ShValue &v0)
{
    ShValue v = rvalueOf(v0);
    if (v.kind != SH_K_RVALUE)
        semantic("setLv: invalid lhs.\n");
    else if (v.type != SH_T_INT)
        semantic("setLv: type conflict.\n");
    ShValue r{};
    r.kind = SH_K_LVALUE;
    r.type = SH_T_INT;
    r.v.u = (uint32_t)intOf(v);
    return r;
}

ShValue subscript(const ShValue &a, const ShValue &b)
{
    ShValue sum = convertValue(binary('+', a, b), SH_T_INT);
    sum.kind = SH_K_LVALUE;
    return sum;
}

ShValue prefixStep(int op, const ShValue &place)
{
    ShValue r = unary(op, place);
    ShValue p = assign(place, r);
    return ls.semanticError ? r : rvalueOf(p);
}

ShValue postfixStep(int op, const ShValue &place)
{
    ShValue r = unary(op, place);
    return assign(place, r);
}

ShValue compound(int op, const ShValue &place, const ShValue &value)
{
    ShValue r = binary(op, place, value);
    ShValue p = assign(place, r);
    return ls.semanticError ? r : rvalueOf(p);
}

ShValue stringLiteral(const ShValue &tok)
{
    uint32_t a = 0;
    if (!tok.v.bytes[4] && host.string_alloc)
        a = host.string_alloc(poolText(tok.v.u));
    if (a == 0)
        ls.semanticError = true;   // the host said why, when it could
    return intValue((int32_t)a);
}

ShValue newSymbol(const char *name, const ShValue &value)
{
    ShValue v = rvalueOf(value);
    uint32_t addr = host.symbol_add ? host.symbol_add(name, v.type) : 0;
    if (addr == 0) {
        semantic("can't add '%s' to system symbol table - error = 0x%x.\n", name,
                 (unsigned)interpreter_errno);
        return v;
    }
    if (printResults)
        printf("new symbol \"%s\" added to symbol table.\n", name);
    ShValue place{};
    place.kind = SH_K_LVALUE;
    place.type = v.type >= SH_T_CHAR && v.type <= SH_T_DOUBLE ? v.type : SH_T_INT;
    place.v.u = addr;
    ls.undefinedName = false;
    return assign(place, v);
}

void statementValue(const ShValue &v)
{
    ShValue r = rvalueOf(v);
    lastValue = r.type == SH_T_FLOAT || r.type == SH_T_DOUBLE ? 0 : asInt(r);
    if (!printResults)
        return;
    if (v.kind == SH_K_LVALUE) {
        if (host.address_print)
            host.address_print(v.v.u, "", " = ");
        printf("0x%x: value = ", v.v.u);
    } else {
        printf("value = ");
    }
    printValue(r);
    printf("\n");
}

int listStart()
{
    return ls.argCount;
}

void argAdd(const ShValue &v0, int start)
{
    ShValue v = rvalueOf(v0);
    if (v.type == SH_T_FLOAT)
        v = convertValue(v, SH_T_DOUBLE);
    int words = v.type == SH_T_DOUBLE ? 2 : 1;
    bool align = v.type == SH_T_DOUBLE && host.double_even_aligned && host.double_even_aligned();
    int pad = 0;
    if (align) {
        int want = ls.firstArgFlag ? 1 : 0;
        pad = (ls.argCount % 2) != want ? 1 : 0;
    }
    // The room of the line's array and of this list.
    if (ls.argCount + pad + words > kArgWords || ls.argCount + pad + words - start > kListWords) {
        semantic("too many arguments to functions.\n");
        return;
    }
    if (pad) {
        ls.argKinds[ls.argCount] = SH_ARG_NONE;
        ls.args[ls.argCount++] = 0;
    }
    ls.argKinds[ls.argCount] = SH_ARG_INT;
    switch (v.type) {
    case SH_T_CHAR:
    case SH_T_SHORT:
    case SH_T_INT: {
        uint32_t w = (uint32_t)asInt(v);
        if (ls.argCount == 0 && host.first_arg_test && host.first_arg_test(w))
            ls.firstArgFlag = true;
        ls.args[ls.argCount++] = w;
        break;
    }
    case SH_T_DOUBLE: {
        uint64_t bits;
        memcpy(&bits, &v.v.d, 8);
        uint32_t hi = (uint32_t)(bits >> 32), lo = (uint32_t)bits;
        bool little = host.target_little_endian && host.target_little_endian();
        ls.argKinds[ls.argCount] = SH_ARG_DBL;
        ls.args[ls.argCount++] = little ? lo : hi;
        ls.argKinds[ls.argCount] = SH_ARG_NONE;
        ls.args[ls.argCount++] = little ? hi : lo;
        break;
    }
    case SH_T_HOSTFN:
        ls.args[ls.argCount++] = 0;
        semantic("A host function cannot be used as an argument.\n");
        break;
    default:
        ls.args[ls.argCount++] = 0;
        semantic("addArg: bad type.\n");
        break;
    }
}

ShValue call(const ShValue &fn, int start)
{
    int count = ls.argCount - start;
    if (count > kListWords) {
        semantic("too many arguments to functions.\n");
        ls.argCount = start;
        return intValue(0);
    }
    uint32_t words[kListWords] = {};
    uint32_t kinds = 0;   // of the words passed; a double cut at the tenth is an int
    for (int i = 0; i < count; i++) {
        words[i] = ls.args[start + i];
        uint32_t k = ls.argKinds[start + i];
        if (i < SH_CALL_ARGS && !(k == SH_ARG_DBL && i + 1 == SH_CALL_ARGS))
            kinds |= k << (2 * i);
    }
    if (count > SH_CALL_ARGS)
        printf("warning: functions called from tarlo accept only 10 arguments.\n");
    uint32_t addr = fn.v.u;   // an lvalue's address or an rvalue's value alike
    int savedIn = -1, savedOut = -1;
    if (ls.inFd >= 0)
        savedIn = dornStdFdRebind(0, ls.inFd);
    if (ls.outFd >= 0)
        savedOut = dornStdFdRebind(1, ls.outFd);
    errno = interpreter_errno;
    ShValue r = makeValue(fn.type);
    switch (fn.type) {
    case SH_T_CHAR:
    case SH_T_SHORT:
    case SH_T_INT: {
        uint32_t w = host.target_call_int ? host.target_call_int(addr, words, kinds) : 0;
        if (fn.type == SH_T_CHAR)
            r.v.c = (int8_t)(uint8_t)w;
        else if (fn.type == SH_T_SHORT)
            r.v.s = (int16_t)(uint16_t)w;
        else
            r.v.u = w;
        break;
    }
    case SH_T_FLOAT:
        r.v.f = host.target_call_float ? host.target_call_float(addr, words, kinds) : 0.0f;
        break;
    case SH_T_DOUBLE:
        r.v.d = host.target_call_double ? host.target_call_double(addr, words, kinds) : 0.0;
        break;
    case SH_T_HOSTFN:
        r.v.u = host.host_call ? host.host_call(fn.v.u, words) : 0;
        break;
    default:
        semantic("funcCall: bad function type.\n");
        break;
    }
    interpreter_errno = errno;
    if (savedOut >= 0)
        dornStdFdRestore(1, savedOut);
    if (savedIn >= 0)
        dornStdFdRestore(0, savedIn);
    ls.argCount = start;
    return r;
}

}  // namespace shi

using namespace shi;

extern "C" {

int interpreter_host_strings_reset = 0;
int interpreter_errno = 0;
int interpreter_output_errno = 0;

void interpreter_stdout_flush(void)
{
    if (fflush(stdout) != 0 && interpreter_output_errno == 0)
        interpreter_output_errno = errno != 0 ? errno : EIO;
}

void interpreter_init(const HostInterface *h)
{
    if (h != nullptr)
        host = *h;
}

void interpreter_print_set(int on) { printResults = on; }
int interpreter_print_get(void) { return printResults; }
int interpreter_last_value(void) { return lastValue; }

void interpreter_line_too_long(void)
{
    printf("line too long: a line has at most %d characters\n", kLineMax);
    interpreter_stdout_flush();
}

int interpreter_eval_line(const char *line, int inFd, int outFd, int, int *status)
{
    // The scanner looks at kLineMax characters: a longer line (shParse
    // joins words of any length) would run as its first part.
    if (strnlen(line, kLineMax + 1) > (size_t)kLineMax) {
        interpreter_line_too_long();
        if (status)
            *status = -1;
        return -1;
    }
    interpreter_host_strings_reset = 1;
    ls = LineState();
    ls.inFd = inFd == 0 ? dornNullFd() : inFd;
    ls.outFd = outFd == 0 ? dornNullFd() : outFd;
    scanStart(line);
    int rc = sh_yyparse();
    ls.inFd = ls.outFd = -1;
    interpreter_stdout_flush();
    if (rc == 0 && !ls.semanticError) {
        if (status)
            *status = lastValue;
        return 0;
    }
    if (status)
        *status = -1;
    return -1;
}

}  // extern "C"
