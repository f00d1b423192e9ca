// Evaluation of "#if" and "#elif" expressions: C precedence and grouping,
// decimal, octal, hexadecimal and character literals with their suffixes,
// parentheses, "defined", the conditional operator, unsigned arithmetic where
// an operand is unsigned, unknown names 0 and object-like macros expanded.
#include "parser.h"
#include "pp.h"
#include "symcache.h"
#include "symtab.h"

#include <navbase/fault.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parentheses nest in the evaluator's own calls: past this depth the
// expression is refused (with a fault line), not the engine's stack.
constexpr int kMaxParentheses = 512;

struct Value {
    long long v = 0;
    bool u = false;
};

class Evaluator {
public:
    Evaluator(const char *text, int depth) : p_(text), depth_(depth) {}
    Value run(bool *ok)
    {
        Value v = comma();
        skip_blanks();
        if (*p_ && !failed_) {
            bad_char();
        }
        *ok = !failed_;
        return v;
    }

private:
    void skip_blanks()
    {
        for (;;) {
            while (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\v' || *p_ == '\f' || *p_ == '\n')
                ++p_;
            if (p_[0] == '/' && p_[1] == '*') {
                const char *e = strstr(p_ + 2, "*/");
                p_ = e ? e + 2 : p_ + strlen(p_);
                continue;
            }
            if (p_[0] == '/' && p_[1] == '/') {
                p_ += strlen(p_);
                continue;
            }
            break;
        }
    }
    bool accept(const char *op)
    {
        skip_blanks();
        // Every operand is followed by a question to each binary level in
        // turn, nearly all about operators that are not there: the first
        // character tells those apart before any length or longer operator
        // is looked at (a #if of a library's headers took some 20,000
        // instructions, most of them here).
        if (*p_ != op[0])
            return false;
        size_t n = strlen(op);
        if (strncmp(p_, op, n) != 0)
            return false;
        // Longer operators sharing the prefix are not this one.
        static const char *const longer[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
        for (const char *l : longer)
            if (strlen(l) > n && strncmp(p_, l, strlen(l)) == 0 && strncmp(l, op, n) == 0)
                return false;
        p_ += n;
        return true;
    }
    void bad_char()
    {
        char msg[80];
        unsigned char c = static_cast<unsigned char>(*p_);
        char text[2] = {char(c), 0};
        snprintf(msg, sizeof msg, "Unrecognised preprocessor character: [%d] %s\n", c, text);
        report_error(msg);
        failed_ = true;
        p_ += strlen(p_);
    }
    static Value arith(Value a, Value b) { return Value{0, a.u || b.u}; }

    Value comma()
    {
        Value v = conditional();
        while (!failed_ && accept(","))
            v = conditional();
        return v;
    }
    Value conditional()
    {
        Value c = binary(0);
        if (failed_ || !accept("?"))
            return c;
        Value a = comma();
        if (!accept(":")) {
            syntax();
            return c;
        }
        Value b = conditional();
        Value r = c.v ? a : b;
        r.u = a.u || b.u;
        return r;
    }
    void syntax()
    {
        if (!failed_ && *p_)
            bad_char();
        failed_ = true;
    }

    // The binary operator at the reading place (blanks skipped) and its
    // level, loosest first ("||" 0 to "*" 9); null when none stands there.
    // A longer operator is never read as the shorter one it begins with
    // ("||" is not "|", "<<" not "<").
    const char *binary_operator(int *level)
    {
        skip_blanks();
        // The character after the first is read only where the first is one:
        // the text may end at the first.
        const char c = p_[0], next = c ? p_[1] : '\0';
        switch (c) {
        case '|': return next == '|' ? (*level = 0, "||") : (*level = 2, "|");
        case '&': return next == '&' ? (*level = 1, "&&") : (*level = 4, "&");
        case '^': return *level = 3, "^";
        case '=': return next == '=' ? (*level = 5, "==") : nullptr;
        case '!': return next == '=' ? (*level = 5, "!=") : nullptr;
        case '<': return next == '=' ? (*level = 6, "<=") : next == '<' ? (*level = 7, "<<") : (*level = 6, "<");
        case '>': return next == '=' ? (*level = 6, ">=") : next == '>' ? (*level = 7, ">>") : (*level = 6, ">");
        case '+': return *level = 8, "+";
        case '-': return *level = 8, "-";
        case '*': return *level = 9, "*";
        case '/': return *level = 9, "/";
        case '%': return *level = 9, "%";
        default: return nullptr;
        }
    }

    // The operands and binary operators of `level` and tighter, every level
    // grouping to the left. One look at the operator after each operand
    // tells its level, where each of the ten levels asked for its own
    // operators in turn (a #if of a library's headers took some 14,000
    // instructions, a macro's body evaluated in it among them).
    Value binary(int level)
    {
        Value l = unary();
        for (;;) {
            if (failed_)
                return l;
            int at = 0;
            const char *op = binary_operator(&at);
            if (!op || at < level)
                return l;
            p_ += strlen(op);
            // "||" and "&&" still read their right side when it cannot
            // change the result, as the C preprocessor does. Its "defined"
            // tests are no dependency of the file being read then: the
            // side before decided, whatever those names are
            // ("defined(_WIN32) && !defined(APIENTRY)" on Linux).
            bool decided = (op[0] == '|' && op[1] == '|' && l.v) || (op[0] == '&' && op[1] == '&' && !l.v);
            undecided_ += decided;
            Value r = binary(at + 1);
            undecided_ -= decided;
            l = apply(op, l, r);
        }
    }
    Value apply(const char *op, Value a, Value b)
    {
        Value r = arith(a, b);
        unsigned long long ua = static_cast<unsigned long long>(a.v), ub = static_cast<unsigned long long>(b.v);
        auto cmp = [&](bool result) { return Value{result ? 1 : 0, false}; };
        if (!strcmp(op, "||")) return cmp(a.v || b.v);
        if (!strcmp(op, "&&")) return cmp(a.v && b.v);
        if (!strcmp(op, "|")) { r.v = a.v | b.v; return r; }
        if (!strcmp(op, "^")) { r.v = a.v ^ b.v; return r; }
        if (!strcmp(op, "&")) { r.v = a.v & b.v; return r; }
        if (!strcmp(op, "==")) return cmp(a.v == b.v);
        if (!strcmp(op, "!=")) return cmp(a.v != b.v);
        if (!strcmp(op, "<")) return cmp(r.u ? ua < ub : a.v < b.v);
        if (!strcmp(op, ">")) return cmp(r.u ? ua > ub : a.v > b.v);
        if (!strcmp(op, "<=")) return cmp(r.u ? ua <= ub : a.v <= b.v);
        if (!strcmp(op, ">=")) return cmp(r.u ? ua >= ub : a.v >= b.v);
        if (!strcmp(op, "<<")) { r.u = a.u; r.v = (b.v < 0 || b.v > 63) ? 0 : static_cast<long long>(ua << b.v); return r; }
        if (!strcmp(op, ">>")) { r.u = a.u; r.v = (b.v < 0 || b.v > 63) ? (a.v < 0 && !a.u ? -1 : 0) : (a.u ? static_cast<long long>(ua >> b.v) : a.v >> b.v); return r; }
        if (!strcmp(op, "+")) { r.v = static_cast<long long>(ua + ub); return r; }
        if (!strcmp(op, "-")) { r.v = static_cast<long long>(ua - ub); return r; }
        if (!strcmp(op, "*")) { r.v = static_cast<long long>(ua * ub); return r; }
        if (b.v == 0) {
            parser_fault(__FILE__, __LINE__, "division by zero in #if");
            failed_ = true;
            return r;
        }
        if (!strcmp(op, "/")) { r.v = r.u ? static_cast<long long>(ua / ub) : (b.v == -1 ? static_cast<long long>(0 - ua) : a.v / b.v); return r; }
        r.v = r.u ? static_cast<long long>(ua % ub) : (b.v == -1 ? 0 : a.v % b.v);
        return r;
    }
    Value unary()
    {
        Level level{nest_};
        if (!deeper())
            return {};
        if (accept("!")) { Value v = unary(); return Value{v.v ? 0 : 1, false}; }
        if (accept("~")) { Value v = unary(); v.v = ~v.v; return v; }
        if (accept("-")) { Value v = unary(); v.v = static_cast<long long>(0 - static_cast<unsigned long long>(v.v)); return v; }
        if (accept("+")) return unary();
        return primary();
    }
    Value atom(Value v) { return v; }
    // One more level of the evaluator's own calls (a parenthesis, a unary
    // operator); false past the bound.
    bool deeper()
    {
        if (++nest_ <= kMaxParentheses)
            return true;
        if (!failed_)
            parser_fault(__FILE__, __LINE__, "#if expression nested deeper than %d", kMaxParentheses);
        failed_ = true;
        return false;
    }
    struct Level {
        int &n;
        ~Level() { --n; }
    };
    Value primary()
    {
        skip_blanks();
        if (failed_)
            return {};
        if (*p_ == '(') {
            Level level{nest_};
            if (!deeper())
                return {};
            ++p_;
            Value v = comma();
            skip_blanks();
            if (*p_ != ')') {
                syntax();
                return v;
            }
            ++p_;
            return v;
        }
        if (isdigit(static_cast<unsigned char>(*p_)))
            return atom(number());
        if (*p_ == '\'' || (p_[0] == 'L' && p_[1] == '\''))
            return atom(character());
        if (isalpha(static_cast<unsigned char>(*p_)) || *p_ == '_')
            return atom(name());
        syntax();
        return {};
    }
    Value number()
    {
        Value v;
        const char *s = p_;
        unsigned long long n = 0;
        if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            s += 2;
            while (isxdigit(static_cast<unsigned char>(*s))) {
                int d = isdigit(static_cast<unsigned char>(*s)) ? *s - '0' : (tolower(*s) - 'a' + 10);
                n = n * 16 + unsigned(d);
                ++s;
            }
        } else if (s[0] == '0') {
            while (*s >= '0' && *s <= '7')
                n = n * 8 + unsigned(*s++ - '0');
        } else {
            while (isdigit(static_cast<unsigned char>(*s)))
                n = n * 10 + unsigned(*s++ - '0');
        }
        while (*s == 'u' || *s == 'U' || *s == 'l' || *s == 'L') {
            if (*s == 'u' || *s == 'U')
                v.u = true;
            ++s;
        }
        if (isalnum(static_cast<unsigned char>(*s)) || *s == '.' || *s == '_') {
            p_ = s;
            syntax();
            return v;
        }
        // A decimal literal too large for a signed value is unsigned.
        if (n > static_cast<unsigned long long>(__LONG_LONG_MAX__))
            v.u = true;
        v.v = static_cast<long long>(n);
        p_ = s;
        return v;
    }
    Value character()
    {
        if (*p_ == 'L')
            ++p_;
        ++p_;  // opening quote
        long long c = 0;
        if (*p_ == '\\') {
            ++p_;
            if (*p_ >= '0' && *p_ <= '7') {
                int k = 0;
                while (k < 3 && *p_ >= '0' && *p_ <= '7') {
                    c = c * 8 + (*p_++ - '0');
                    ++k;
                }
            } else if (*p_ == 'x') {
                ++p_;
                while (isxdigit(static_cast<unsigned char>(*p_))) {
                    c = c * 16 + (isdigit(static_cast<unsigned char>(*p_)) ? *p_ - '0' : tolower(*p_) - 'a' + 10);
                    ++p_;
                }
            } else {
                static const char from[] = "ntrabfv\\'\"?e";
                static const char to[] = "\n\t\r\a\b\f\v\\'\"?\033";
                const char *f = *p_ ? strchr(from, *p_) : nullptr;
                c = f ? to[f - from] : *p_;
                if (*p_)
                    ++p_;
            }
            c = static_cast<signed char>(c);
        } else if (*p_ && *p_ != '\'') {
            c = static_cast<signed char>(*p_++);
        }
        if (*p_ != '\'') {
            syntax();
            return {};
        }
        ++p_;
        return Value{c, false};
    }
    std::string read_name()
    {
        const char *s = p_;
        while (isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_')
            ++p_;
        return std::string(s, p_);
    }
    Value name()
    {
        std::string n = read_name();
        if (n == "defined") {
            skip_blanks();
            bool paren = false;
            if (*p_ == '(') {
                paren = true;
                ++p_;
                skip_blanks();
            }
            if (!(isalpha(static_cast<unsigned char>(*p_)) || *p_ == '_')) {
                syntax();
                return {};
            }
            std::string m = read_name();
            if (paren) {
                skip_blanks();
                if (*p_ != ')') {
                    syntax();
                    return {};
                }
                ++p_;
            }
            if (!undecided_)
                symcache_macro_test(m.c_str(), nullptr);
            return Value{pp_macro_find(m.c_str()) ? 1 : 0, false};
        }
        symcache_macro_test(n.c_str(), nullptr);
        PPDefine *d = pp_macro_find(n.c_str());
        if (!d)
            return {};
        std::string body;
        if (d->nparams()) {
            // A function-like macro: its argument list is read and the
            // expansion evaluated; without a list the name counts 0.
            skip_blanks();
            if (*p_ != '(')
                return {};
            ++p_;
            std::vector<std::string> args(1);
            int depth = 1;
            for (; *p_; ++p_) {
                if (*p_ == '(')
                    ++depth;
                else if (*p_ == ')' && --depth == 0)
                    break;
                else if (*p_ == ',' && depth == 1) {
                    args.emplace_back();
                    continue;
                }
                args.back() += *p_;
            }
            if (*p_ != ')') {
                syntax();
                return {};
            }
            ++p_;
            if (int(args.size()) != d->nparams())
                return {};
            body = PPD_expand(d, args);
        } else {
            body = pp_macro_body(d);
        }
        size_t budget_bytes = 0;
        int budget_depth = 0;
        pp_expansion_budget(&budget_bytes, &budget_depth);
        if (depth_ >= budget_depth) {
            parser_fault(__FILE__, __LINE__, "#if macro %s nested deeper than %d", n.c_str(), budget_depth);
            return {};
        }
        if (body.find_first_not_of(" \t") == std::string::npos)
            return {};
        Evaluator inner(body.c_str(), depth_ + 1);
        bool ok = false;
        Value v = inner.run(&ok);
        return ok ? v : Value{};
    }

    const char *p_;
    int depth_;
    int nest_ = 0;
    bool failed_ = false;
    int undecided_ = 0;  // inside operands the ones before them decided
};

}  // namespace

long pp_evaluate(const char *expression)
{
    Evaluator e(expression, 0);
    bool ok = false;
    Value v = e.run(&ok);
    if (!ok)
        return 0;
    return long(v.v);
}
