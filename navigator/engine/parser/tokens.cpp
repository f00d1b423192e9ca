// The token stream the grammar reads. The grammar knows the C++ of its
// time; later forms are read here, token by token, into forms it does know
// or skipped, so that the declaration holding them is kept:
//  - specifiers with no bearing on what is declared ("override", "final",
//    "constexpr", "noexcept(...)", attributes "[[...]]", "__attribute__((...))",
//    "static_assert(...)") are dropped; "= default" and "= delete" too;
//  - "nullptr" is a constant, "enum class" an enumeration, "using" lines an
//    empty declaration (an alias "using X = ..." names a type from there on,
//    and the class a typedef of its type would);
//  - "typename" in a template's parameters is "class", and "..." of packs
//    goes (a function's pack parameter keeps it before its name, or as
//    its name when it has none);
//  - a base clause becomes one class name per base, spelt as written, so an
//    unknown, qualified or template base never loses its class;
//  - a namespace qualifier goes ("a::b::f" is "f"; a namespace's functions
//    are recorded by their own names), but a call it qualifies in a body is
//    global ("::f(...)"), never a member of the caller's class; an unknown
//    qualifier is a class;
//  - a lambda in a body is one constant, a braced initialiser an assignment
//    (or an empty argument list in a constructor's initialisers), "&&" after
//    a type a reference written "&&", and an unknown name followed by a name
//    a type;
//  - in a typedef, an unknown name qualified or before a declarator is the
//    type, not the name the typedef makes;
//  - a data member's initialiser goes; a template's parameters are read
//    into "class Name" or "int Name" each, without defaults, and a class
//    head's specialisation arguments into one name each, as is a value's
//    expression among a type's template arguments ("enable_if<!B>");
//  - where declarations stand, an unknown name before "*" or "&" in a
//    declarator's parameters is a type, and so is one with template
//    arguments before a declarator ("Sp<Thread> t") or alone as an unnamed
//    parameter ("f(Tag, int x)");
//  - ">>" closing two template argument lists is two ">"; a trailing return
//    type ("auto f() -> T") goes, and so does "..." of a pack expansion;
//  - a function template's explicit specialisation ("swap<T>(...)") is a
//    function of its name; a function try block's handlers go;
//  - in a class body, a framework's access labels read without its headers
//    ("public slots:", "signals:") are plain access labels;
//  - in bodies, "typeid(...)" is one constant, a typedef's "T(x)" a cast;
//  - in bodies, a function template's arguments ("get<I>(t)") and C++ casts
//    ("static_cast<T *>") go, "for (x : range)" reads as a plain loop,
//    "int(x)" and "(unknown)x" as casts, a braced value in an expression as
//    one constant, and a temporary whose member a statement uses as a call;
//  - in bodies, a cast's or a functional cast's type a class qualifies
//    ("(Outer::Kind) i", "Scene::Mode(id)") is its own name, an
//    enumeration a C cast's type, a structured binding "auto a, b; value;",
//    a template instance's arguments qualifying a call go where the grammar
//    takes no such list ("QOverload<>::of", "Pool<sizeof(T)>"), "va_arg(ap, T)"
//    is the cast "((T)(ap))", and an if's initialiser the left of a ",";
//  - a member defaulted outside its class has an empty body.
#include "actions.h"
#include "parser.h"
#include "sspace.h"
#include "symtab.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>
#include <set>
#include <string>
#include <string_view>

int fulllex_raw();
extern const char *given_text;
extern size_t given_size;
extern const char *scanned_value;
extern size_t scanned_value_size;

namespace {

// A token's text, kept in the token itself up to kInline characters (nearly
// every name and operator): a token is copied and moved as plain bytes, with
// no heap block and no copy call of its own. A longer text lives in the
// long texts' store below until no token read ahead holds it.
class TokText {
public:
    static constexpr size_t kInline = 47;
    TokText() { inl_[0] = '\0'; }
    TokText(std::string_view text) { assign(text.data(), text.size()); }
    TokText(const char *text) : TokText(std::string_view(text)) {}
    TokText(const std::string &text) : TokText(std::string_view(text)) {}
    void assign(const char *data, size_t n);
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    bool is_long() const { return n_ > kInline; }
    const char *c_str() const { return is_long() ? ext_ : inl_; }
    const char *data() const { return c_str(); }
    operator std::string_view() const { return {c_str(), n_}; }
    std::string str() const { return {c_str(), n_}; }
    void relocate(const char *stored) { ext_ = stored; }
private:
    uint32_t n_ = 0;
    union {
        char inl_[kInline + 1];
        const char *ext_;
    };
};

std::string operator+(const TokText &a, const char *b) { return std::string(std::string_view(a)) + b; }
std::string operator+(const char *a, const TokText &b) { return a + std::string(std::string_view(b)); }

// The long texts of the tokens alive: a text stays where it was put while a
// token may hold it, and the store is emptied of the texts no token read
// ahead holds when the grammar asks for its next token.
std::deque<std::string> long_texts;

size_t long_texts_made = 0;  // since the store was last emptied

// A short text copied as a few fixed-size moves: a token's text is copied
// for nearly every token read, and a call with a branch on the size cost
// more than the copy.
// The first and the last W bytes of n (W <= n <= 2W): the two moves cover
// every byte, overlapping in the middle.
template <size_t W> inline void copy_ends(char *to, const char *from, size_t n)
{
    char a[W], b[W];
    memcpy(a, from, W);
    memcpy(b, from + n - W, W);
    memcpy(to, a, W);
    memcpy(to + n - W, b, W);
}

inline void copy_short(char *to, const char *from, size_t n)
{
    if (n >= 16) {
        copy_ends<16>(to, from, n);
        if (n > 32)
            memcpy(to + 16, from + 16, n - 32);
    } else if (n >= 8) {
        copy_ends<8>(to, from, n);
    } else if (n >= 4) {
        copy_ends<4>(to, from, n);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

inline void TokText::assign(const char *data, size_t n)
{
    n_ = uint32_t(n);
    if (n <= kInline) {
        copy_short(inl_, data, n);
        inl_[n] = '\0';
    } else {
        long_texts.emplace_back(data, n);
        ext_ = long_texts.back().c_str();
        ++long_texts_made;
    }
}

// The line of the token scanned last: a token the filter makes takes it.
int scan_line = 0;

// The text of the 0 that stands for braces the filter skips in a body
// ("T v{a, b}" is read as "T v = 0"): no digits, so that the grammar is
// told it apart from a 0 written ("b", not null, for its value).
constexpr std::string_view kBracesValue = "{}";

struct Tok {
    int code = 0;
    int line = scan_line;  // where the scanner read it (its end)
    TokText text;
};
// A token is 64 bytes, the text's room taking what the code and the line
// leave: the queue below is indexed and counted several times for nearly
// every token (each look ahead), and at a power of two the index and the
// count are shifts, where 56 bytes made them multiplications; names of 40
// to 47 characters no longer go to the long texts' store either.
static_assert(sizeof(Tok) == 64, "a token record is a power of two");

// The tokens read ahead, in a vector whose given-out front is skipped by an
// index: peeking is an index, and taking the front moves it. A token put
// back in front goes into the slot before the index when there is one
// (nearly always: it is the slot the token was taken from).
class TokQueue {
public:
    using iterator = std::vector<Tok>::iterator;
    bool empty() const { return head_ == toks_.size(); }
    size_t size() const { return toks_.size() - head_; }
    Tok &front() { return toks_[head_]; }
    Tok &operator[](size_t i) { return toks_[head_ + i]; }
    iterator begin() { return toks_.begin() + std::ptrdiff_t(head_); }
    iterator end() { return toks_.end(); }
    void push_back(Tok &&t) { toks_.push_back(std::move(t)); }
    void push_back(const Tok &t) { toks_.push_back(t); }
    void push_front(const Tok &t)
    {
        if (head_ > 0)
            toks_[--head_] = t;
        else
            toks_.insert(toks_.begin(), t);
    }
    void pop_front()
    {
        if (++head_ == toks_.size())
            clear();
        else if (head_ >= kCompactAt) {
            toks_.erase(toks_.begin(), begin());
            head_ = 0;
        }
    }
    void clear()
    {
        toks_.clear();
        head_ = 0;
    }
    iterator erase(iterator first, iterator last) { return toks_.erase(first, last); }
    iterator erase(iterator at) { return toks_.erase(at); }
    iterator insert(iterator at, std::initializer_list<Tok> list) { return toks_.insert(at, list); }

private:
    static constexpr size_t kCompactAt = 4096;
    std::vector<Tok> toks_;
    size_t head_ = 0;
};

TokQueue ahead;              // tokens read from the scanner and not yet given out
int prev1 = 0, prev2 = 0;    // the last two tokens given out
int prev3 = 0;               // and the one before them
int before_names = 0;        // the token before the qualified name being given ("::a::B", "a::B")
int prev1_line = 0;          // the line of the last one
int head_state = 0;          // class head: 1 after its key, 2 after its name, 3 after its bases
int head_angles = 0;         // template arguments open in a class head's name
bool ctor_init = false;      // between a constructor's ":" and its body
int tparam_depth = 0;        // angle brackets open in a template's parameters
std::set<std::string, std::less<>> namespaces;  // names seen after "namespace"
bool qualified = false;      // the name ahead had a namespace qualifier
std::string qualifier_text;  // ... and that qualifier ("a::b"), which goes from the tokens
// The namespaces that qualify the name of the declarator read last at file
// or namespace level ("void ns::f() {"), until its body opens or a ";" or
// "}" ends it: the function is that namespace's, as the compiler has it.
std::string declarator_namespace;
bool specialisation_next = false;  // the "<" ahead opens a qualifying specialisation's arguments
std::vector<char> braces;    // the braces given out and open: 'c' a class body, 'n' a namespace's
                             // or linkage's, 'o' any other
std::vector<size_t> enum_bodies;  // the depth in `braces` of each enumeration's body open
// One entry per 'n' brace of `braces`: the namespace it opens ("a::b" for
// "namespace a::b {"), empty for an unnamed one or a linkage block. The
// database keeps each class's and function's namespace, so a list filtered
// by the name the compiler prints ("testing::TestInfo") finds it.
std::vector<std::string> namespace_blocks;
std::string namespace_named;  // the name after "namespace", until its "{"
// After a syntax error in a body the grammar drops tokens up to the "}"
// that closes the block it stands in. The first "}" it meets may close a
// block opened after the error ("if (f(A::T)) {} more(); }"): the body
// would end there and the rest of it be read as declarations at file
// scope. So while the grammar drops tokens, the "}" of every "{" given out
// since the error is held back, and the one that closes the enclosing
// block is given.
bool recovering = false;
int opened_since_error = 0;
std::vector<char> parens;    // the parentheses given out and open: 'p' a declarator's parameters
bool declarator_closed = false;  // a declarator's parameters just closed (maybe "const" or "&" after)
int targ_depth = 0;
bool operator_named = false; // "operator" given out, its parameters not yet open          // template argument lists given out and open ("vector<pair<A, B>")

// Asked of every token, several times: one bit test of the codes' set.
inline bool valued(int code)
{
    constexpr int low = TYPEDEF_NAME;
    static_assert(CLASS_NAME - low < 64 && ENUM_NAME - low < 64 && IDENTIFIER - low < 64 &&
                      NEW_TYPEDEF_NAME - low < 64 && CLASS_NAME > low && ENUM_NAME > low && IDENTIFIER > low &&
                      NEW_TYPEDEF_NAME > low,
                  "the named tokens' codes lie within 64 of the typedef name's");
    constexpr uint64_t set = 1ull << (TYPEDEF_NAME - low) | 1ull << (CLASS_NAME - low) | 1ull << (ENUM_NAME - low) |
                             1ull << (IDENTIFIER - low) | 1ull << (NEW_TYPEDEF_NAME - low);
    unsigned at = unsigned(code - low);
    return at < 64 && ((set >> at) & 1);
}

// The text is made with the token (no assignment to an empty one, which
// cost more than the copy).
Tok scan()
{
    Tok t;
    t.code = fulllex_raw();
    t.line = scan_line = line_count;
    if (valued(t.code)) {
        const char *v = fulllval ? static_cast<const char *>(fulllval) : "";
        t.text.assign(v, v == scanned_value ? scanned_value_size : strlen(v));
    } else if (t.code > 0 && given_text && given_size <= 32) {
        t.text.assign(given_text, given_size);
    }
    return t;
}

Tok next()
{
    if (ahead.empty())
        return scan();
    Tok t = std::move(ahead.front());
    ahead.pop_front();
    return t;
}

// Reads tokens ahead until the i-th is there: apart from peek, so that a
// peek at a token read already (most are) is an index and a comparison.
[[gnu::noinline]] void read_ahead(size_t i)
{
    while (ahead.size() <= i)
        ahead.push_back(scan());
}

inline const Tok &peek(size_t i)
{
    if (ahead.size() <= i)
        read_ahead(i);
    return ahead[i];
}

// A token's text against a word, its length first (asked of every name).
template <size_t N> bool is_word(std::string_view text, const char (&word)[N])
{
    return text.size() == N - 1 && memcmp(text.data(), word, N - 1) == 0;
}

// Whether a name before "::" is a namespace met in this load. One that is
// not is told to the builder: the reading it is met in depends on its being
// none (a header recorded as an include is recorded as a top file from its
// log only where every such name still is none; the load meets more).
bool namespace_met(std::string_view w)
{
    if (namespaces.count(w) || is_word(w, "std"))
        return true;
    if (symbuilder)
        symbuilder->namespaceUnknown(w);
    return false;
}

// Asked for nearly every token: the comparisons are written out, with no
// list to walk.
template <class... Codes> [[gnu::always_inline]] inline bool is_one_of(int code, Codes... codes)
{
    return ((code == codes) || ...);
}

// Where declarations stand: at file scope, in a namespace or a class body,
// where "name(" opens a declarator's parameters, not a call.
bool declaration_level() { return braces.empty() || braces.back() != 'o'; }

// A member function's reference qualifier ("QString toLower() const &",
// "QString toLower() &&") goes from the tokens (the grammar has no place
// for it) and is handed to the declarator (token_filter_take_ref_qualifier),
// so that the two overloads are two functions, as they are to the
// compiler. It is read where it stands, after the parameters and their
// "const" (no token is read ahead of the parameters' ")": the lines the
// grammar's actions see stay as they were), and only where a member's
// declarator can end: before its body, its ";", its "= 0", a trailing
// return type or a word the filter drops ("override"). Every ")" given
// out forgets one not taken.
const char *ref_qualifier = nullptr;
bool ends_qualified_declarator(const Tok &t)
{
    return is_one_of(t.code, LBRACE, SEMICOLON, ASSIGN, ARROW) ||
           (t.code == IDENTIFIER && token_filter_drops(t.text.c_str()));
}
// Whether t, a reference mark, is the qualifier and so goes; after a
// "const" the mark ahead of it is taken out of the queue.
bool read_ref_qualifier(const Tok &t)
{
    if (!declarator_closed || !parens.empty() || !declaration_level())
        return false;
    if (is_one_of(t.code, AMPERSAND, AND_AND)) {
        if (prev1 != RPAREN || !ends_qualified_declarator(peek(0)))
            return false;
        ref_qualifier = t.code == AND_AND ? "&&" : "&";
        return true;
    }
    size_t i = 0;
    while (is_one_of(peek(i).code, CONST, VOLATILE))
        ++i;
    int mark = peek(i).code;
    if (!is_one_of(mark, AMPERSAND, AND_AND) || !ends_qualified_declarator(peek(i + 1)))
        return false;
    ref_qualifier = mark == AND_AND ? "&&" : "&";
    ahead.erase(ahead.begin() + long(i));
    return false;
}

// What giving out a token changes, by the token's kind: one dispatch for
// every token, not a test of each kind in turn (the kinds come in no order
// a branch can foresee).
int give(const Tok &t)
{
    const int code = t.code;
    fulllloc.first_line = t.line;
    switch (code) {
    case TYPEDEF_NAME:
    case CLASS_NAME:
    case ENUM_NAME:
    case IDENTIFIER:
    case NEW_TYPEDEF_NAME:
        fulllval = working_space().copy(t.text.c_str(), int(t.text.size()) + 1);
        declarator_closed = false;
        break;
    case LPAREN: {
        // An operator's name ends at the "(" of its parameters, not at the
        // first one of "operator()".
        bool op_params = operator_named && prev1 != OPERATOR;
        parens.push_back(declaration_level() && parens.empty() &&
                                 ((valued(prev1) && !is_one_of(prev2, ASSIGN, RETURN, COMMA, LPAREN)) || op_params)
                             ? 'p'
                             : 'o');
        if (op_params)
            operator_named = false;
        declarator_closed = false;
        break;
    }
    case OPERATOR:
        operator_named = true;
        declarator_closed = false;
        break;
    case INTEGER_CONSTANT: {
        // Whether the literal's digits show it is not 0, the one integer
        // that may stand for a null pointer: a call's overload may turn on
        // it. A text not kept (made by the filter, or long) tells nothing.
        // And whether it is an int, as a call's overload is ranked by: a
        // suffix ("2L", "3u") or a cast the scanner read with it
        // ("long(5)") makes it another type, not told ("w").
        bool hex = false, nonzero = false, other_type = false;
        for (const char *c = t.text.c_str(); *c; ++c) {
            hex |= (*c | 0x20) == 'x';
            bool digit = (*c >= '0' && *c <= '9') || (hex && unsigned((*c | 0x20) - 'a') < 6);
            nonzero |= (*c >= '1' && *c <= '9') || (hex && unsigned((*c | 0x20) - 'a') < 6);
            other_type |= !digit && (*c | 0x20) != 'x';
        }
        fulllval = !nonzero ? nullptr : other_type ? const_cast<char *>("w") : const_cast<char *>("1");
        if (t.text == kBracesValue)
            fulllval = const_cast<char *>("b");  // braces the filter did not read
        declarator_closed = false;
        break;
    }
    case FLOAT_CONSTANT:
    case CHAR_CONSTANT: {
        // Whether the literal is of the type its kind has without a suffix
        // or prefix (a double, a char), as a call's overload is ranked by:
        // "2.5f", "1e3L", L'x' and "float(2.5)" are not told ("w").
        std::string_view text = t.text;
        char first = text.empty() ? 0 : text.front();
        char final = text.empty() ? 0 : text.back();
        bool plain = code == FLOAT_CONSTANT ? (first == '.' || (first >= '0' && first <= '9')) &&
                                                  ((final >= '0' && final <= '9') || final == '.')
                                            : first == '\'';
        fulllval = plain ? nullptr : const_cast<char *>("w");
        declarator_closed = false;
        break;
    }
    case LBRACE:
        if (recovering)
            ++opened_since_error;
        [[fallthrough]];
    case SEMICOLON:
    case RBRACE:
        if (code != LBRACE)
            declarator_namespace.clear();
        operator_named = false;
        targ_depth = 0;
        declarator_closed = false;
        break;
    case LT:
        if (prev1 == CLASS_NAME)
            ++targ_depth;
        declarator_closed = false;
        break;
    case GT:
        if (targ_depth > 0)
            --targ_depth;
        declarator_closed = false;
        break;
    case RPAREN:
        if (!parens.empty()) {
            declarator_closed = parens.back() == 'p';
            parens.pop_back();
        } else {
            declarator_closed = false;
        }
        ref_qualifier = nullptr;
        break;
    case CONST:
    case VOLATILE:
    case AMPERSAND:
    case AND_AND:
        break;  // a declarator's parameters may still have just closed
    default:
        declarator_closed = false;
    }
    if (!(prev1 == SCOPE || (code == SCOPE && is_one_of(prev1, IDENTIFIER, CLASS_NAME, TYPEDEF_NAME, ENUM_NAME))))
        before_names = prev1;
    prev3 = prev2;
    prev2 = prev1;
    prev1 = code;
    prev1_line = t.line;
    return code;
}

int closer(int open)
{
    switch (open) {
    case LPAREN: return RPAREN;
    case LBRACKET: return RBRACKET;
    case LBRACE: return RBRACE;
    default: return 0;
    }
}

// Reads through the group the next token opens (which must be `open`).
// A type's name before "(" where an expression's operand stands: a
// functional cast ("int(v.size())"), read as "(int)(v.size())"; also in a
// constructor's initialiser ("m_size(int(strlen(s)))"), whose parentheses
// follow a name where declarations stand.
bool functional_cast_ahead()
{
    return peek(0).code == LPAREN && (parens.empty() || parens.back() == 'o' || ctor_init) &&
           is_one_of(prev1, RETURN, ASSIGN, ADD_ASSIGN, SUB_ASSIGN, MUL_ASSIGN, DIV_ASSIGN, LPAREN, COMMA, PLUS, MINUS,
                     STAR, SLASH, PERCENT, LT, GT, LE, GE, EQ, NE, AND_AND, OR_OR, QUESTION, COLON, LBRACKET, NOT, TILDE,
                     BAR, CARET, SHL, SHR) &&
           (prev1 != LPAREN && prev1 != COMMA ? true : !parens.empty());
}

size_t group_end(size_t i);

// Whether a type's name qualified by a class in a body ("Item::Type",
// "QFile::Text", "QMetaType::QDateTime") stands where no type does: it
// is the class's member of that name (an enumerator, a constant), whose
// name some other class, enumeration or typedef of the load also has.
// Read as the type, "x == Item::Type)" was a syntax error that lost the
// rest of the body. What follows it tells: an operator or "," (outside
// template arguments), ";", the ":" of a "case" or after "?", or ")"
// unless the parentheses may be a cast's ("(Kind::Type) i"), which the
// token after the ")" shows.
bool qualified_value_ahead()
{
    if (prev1 != SCOPE || prev2 != CLASS_NAME || braces.empty() || braces.back() != 'o' || targ_depth > 0)
        return false;
    int after = peek(0).code;
    if (after == RPAREN)
        return prev3 != LPAREN || is_one_of(peek(1).code, RPAREN, SEMICOLON, COMMA, AND_AND, OR_OR, EQ, NE, BAR,
                                            QUESTION);
    if (after == COLON)
        return prev3 == CASE || prev3 == QUESTION;
    return is_one_of(after, COMMA, SEMICOLON, BAR, OR_OR, AND_AND, EQ, NE, QUESTION, RBRACKET, PLUS, MINUS, SLASH,
                     PERCENT, CARET, SHL);
}

// Whether the group ahead, after a class's name opening a local's
// parentheses ("T v(U(...)"), is a temporary's arguments rather than a
// parameter's declarator (see the class's name in the token filter).
bool local_initialiser_ahead()
{
    if (!is_one_of(prev3, CLASS_NAME, TYPEDEF_NAME, INT, LONG, SHORT, CHAR, BOOL, FLOAT, DOUBLE, UNSIGNED, SIGNED,
                   WCHAR_T))
        return false;
    int first = peek(1).code;
    if (is_one_of(first, INTEGER_CONSTANT, FLOAT_CONSTANT, CHAR_CONSTANT, STRING_LITERAL, RESERVED_CONSTANT_A,
                  RESERVED_CONSTANT_B, THIS, MINUS, NOT, TILDE))
        return true;
    if (first == IDENTIFIER && is_one_of(peek(2).code, COMMA, DOT, ARROW, PLUS, MINUS, SLASH, PERCENT, BAR, CARET,
                                         EQ, NE, QUESTION, SHL, SHR))
        return true;
    size_t end = group_end(0);
    return end && is_one_of(peek(end).code, DOT, ARROW, SHL, SHR, LBRACKET, PLUS, MINUS, SLASH, PERCENT, BAR,
                            CARET, EQ, NE, QUESTION);
}

// Whether the group at peek index 0, which closes before `end`, holds
// what no declarator does: a literal, or a "," among its own tokens.
bool no_declarator_group(size_t end)
{
    int depth = 0;
    for (size_t j = 1; j + 1 < end; ++j) {
        int c = peek(j).code;
        if (is_one_of(c, LPAREN, LBRACKET))
            ++depth;
        else if (is_one_of(c, RPAREN, RBRACKET))
            --depth;
        else if (is_one_of(c, INTEGER_CONSTANT, FLOAT_CONSTANT, CHAR_CONSTANT, STRING_LITERAL) ||
                 (c == COMMA && depth == 0))
            return true;
    }
    return false;
}

size_t angle_end(size_t i);

// The peek index of the type's own name in a name a class qualifies,
// starting at peek index 0 (its class's template arguments or its first
// "::" there): "Outer::Kind", "A::B::Item", "Box<int>::Item". 0 when no
// name follows a "::".
size_t qualified_name_last()
{
    size_t i = 0, last = 0;
    if (peek(0).code == LT) {
        i = angle_end(0);
        if (!i)
            return 0;
    }
    while (peek(i).code == SCOPE && valued(peek(i + 1).code)) {
        last = i + 1;
        i += 2;
    }
    return last;
}

// Whether a type's name, the token before peek index i, in a body's
// parentheses, is a C cast's type: maybe template arguments, "*", "&" or
// "const" after it, then ")" and what starts a cast's operand. An unknown
// name counts only before ")" and a name or a constant, as an unknown name
// alone does. Casts to a type a class qualifies ("(Outer::Kind) i",
// "(QPainter::RenderHint) v", "(A::Item *)p", the named casts read as C
// casts, "static_cast<QLocale::Language>(n)") and to an enumeration
// ("(Kind) v") were syntax errors that lost every call of the body after
// them: the grammar's cast takes a type by its own name, and no
// enumeration's.
bool cast_type_ahead(int code, size_t i)
{
    size_t name_end = i;
    if (peek(i).code == LT) {
        i = angle_end(i);
        if (!i)
            return false;
    }
    while (is_one_of(peek(i).code, STAR, AMPERSAND, AND_AND, CONST))
        ++i;
    if (peek(i).code != RPAREN)
        return false;
    int after = peek(i + 1).code;
    if (code == IDENTIFIER)
        return i == name_end &&
               is_one_of(after, IDENTIFIER, INTEGER_CONSTANT, CHAR_CONSTANT, FLOAT_CONSTANT, STRING_LITERAL, THIS);
    return is_one_of(code, CLASS_NAME, TYPEDEF_NAME, ENUM_NAME) &&
           is_one_of(after, IDENTIFIER, CLASS_NAME, TYPEDEF_NAME, ENUM_NAME, INTEGER_CONSTANT, CHAR_CONSTANT,
                     FLOAT_CONSTANT, STRING_LITERAL, RESERVED_CONSTANT_A, RESERVED_CONSTANT_B, THIS, LPAREN, NOT,
                     TILDE);
}

// Whether the token just read opens a cast's parentheses in a body: after
// "(" or "(const", where the parentheses are no condition's or call's ("if
// (Config::enabled) run();", "f(Kind) x" being no cast).
bool cast_parentheses()
{
    if (braces.empty() || braces.back() != 'o')
        return false;
    if (prev1 != LPAREN && !(prev1 == CONST && prev2 == LPAREN))
        return false;
    int before = prev1 == LPAREN ? prev2 : prev3;
    return !is_one_of(before, IDENTIFIER, CLASS_NAME, TYPEDEF_NAME, ENUM_NAME, RPAREN, RBRACKET, GT, IF, WHILE, SWITCH,
                      FOR, SIZEOF, CATCH);
}

void skip_group()
{
    Tok t = next();
    int open = t.code, close = closer(open), depth = 1;
    while (depth > 0) {
        t = next();
        if (t.code <= 0)
            return;
        if (t.code == open)
            ++depth;
        else if (t.code == close)
            --depth;
    }
}

// The index after the group opening at peek index i, or 0 when it does not
// close within the bound.
size_t group_end(size_t i)
{
    constexpr size_t kBound = 4096;
    int open = peek(i).code, close = closer(open), depth = 0;
    for (size_t j = i; j < i + kBound; ++j) {
        int c = peek(j).code;
        if (c <= 0)
            return 0;
        if (c == open)
            ++depth;
        else if (c == close && --depth == 0)
            return j + 1;
    }
    return 0;
}

// Whether the braces opening at peek index 0 hold a plain list of
// arguments: not empty, with no braces inside and no designator first
// (".x = 1"), and closed within the bound.
bool braced_arguments_ahead()
{
    size_t end = group_end(0);
    if (end <= 2 || peek(1).code == DOT)
        return false;
    for (size_t j = 1; j + 1 < end; ++j)
        if (peek(j).code == LBRACE)
            return false;
    return true;
}

// The index after the template argument list opening at peek index i (a
// "<"), or 0 when what follows is no such list: it must close within a
// bound, with no statement's or block's end, "&&" or "||" outside
// parentheses.
size_t angle_end(size_t i)
{
    constexpr size_t kBound = 256;
    int angles = 0, round = 0;
    for (size_t j = i; j < i + kBound; ++j) {
        int c = peek(j).code;
        if (c <= 0 || is_one_of(c, SEMICOLON, LBRACE, RBRACE))
            return 0;
        if (c == LPAREN || c == LBRACKET)
            ++round;
        else if (c == RPAREN || c == RBRACKET) {
            if (--round < 0)
                return 0;
        } else if (round > 0) {
            continue;
        } else if (is_one_of(c, OR_OR, ASSIGN, QUESTION) ||
                   (c == AND_AND && !is_one_of(peek(j + 1).code, GT, SHR, COMMA))) {
            // An operator: no template's arguments. "&&" before their end
            // or a "," is a reference's type ("static_cast<Text &&>(t)").
            return 0;
        } else if (c == LT) {
            ++angles;
        } else if (c == GT) {
            if (--angles == 0)
                return j + 1;
        } else if (c == SHR) {
            if (angles < 2)
                return 0;
            angles -= 2;
            if (angles == 0)
                return j + 1;
        }
    }
    return 0;
}

bool type_word(int code);

// Whether the tokens ahead from `from` up to before `to` (which is ">")
// are a plain type: names, "::", built-in words, cv-qualifiers, "*" and "&".
bool plain_cast_type(size_t from, size_t to)
{
    if (from >= to || peek(to).code != GT)
        return false;
    for (size_t i = from; i < to; ++i) {
        int c = peek(i).code;
        if (!(valued(c) || type_word(c) || is_one_of(c, SCOPE, STAR, AMPERSAND, AND_AND)))
            return false;
    }
    return true;
}

bool type_word(int code)
{
    return is_one_of(code, CLASS_NAME, TYPEDEF_NAME, ENUM_NAME, INT, INT64, SHORT, CHAR, LONG, UNSIGNED, SIGNED, FLOAT, DOUBLE, VOID, WCHAR_T, BOOL, CONST, VOLATILE, AUTO);
}

// A small set of words, asked about for nearly every name the scanner
// gives: searched among the words of the name's first character only, and
// only when one of them has the name's length (a bit of the first
// character's lengths), so that nearly every name is answered by one bit
// test, with no text compared.
class WordSet {
public:
    WordSet(std::initializer_list<const char *> words)
    {
        for (const char *w : words) {
            auto first = static_cast<unsigned char>(w[0]);
            by_first_[first].emplace_back(w);
            lengths_[first] |= 1ull << std::min<size_t>(strlen(w), 63);
        }
    }
    size_t count(std::string_view word) const
    {
        if (word.empty())
            return 0;
        auto first = static_cast<unsigned char>(word[0]);
        if (!((lengths_[first] >> std::min<size_t>(word.size(), 63)) & 1))
            return 0;
        for (const std::string &w : by_first_[first])
            if (w == word)
                return 1;
        return 0;
    }
private:
    uint64_t lengths_[256] = {};
    std::vector<std::string> by_first_[256];
};

// The sets are made before the program starts, not at their first use:
// the filter asks them for nearly every name, and a set made at its first
// use tests at each ask whether it is made yet.
const WordSet dropped_word_set = {"override", "final", "constexpr", "consteval", "constinit",
                                  "mutable", "thread_local", "__extension__", "__restrict",
                                  "__restrict__", "__inline__", "__forceinline"};
const WordSet dropped_with_arguments_set = {"noexcept", "alignas", "__attribute__", "__attribute",
                                            "__declspec", "static_assert", "_Static_assert", "__asm__", "_Pragma",
                                            "__pragma"};

const WordSet &dropped_words() { return dropped_word_set; }

const WordSet &dropped_with_arguments() { return dropped_with_arguments_set; }

const std::set<std::string, std::less<>> &cast_words()
{
    static const std::set<std::string, std::less<>> words = {"static_cast", "dynamic_cast", "const_cast", "reinterpret_cast"};
    return words;
}

// A name's text spelt as the compiler prints it: a blank between two words
// ("unsigned long long", "const char*"), none elsewhere, and ", " between
// template arguments.
bool word_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// Whether the text ends with the whole word given ("const", not "myconst").
static bool ends_with_word(const std::string &text, std::string_view word)
{
    return text.size() >= word.size() && text.compare(text.size() - word.size(), word.size(), word) == 0 &&
           (text.size() == word.size() || !word_char(text[text.size() - word.size() - 1]));
}

void spell(std::string &text, std::string_view piece)
{
    if (piece.empty())
        return;
    if (piece == ",") {
        text += ", ";
        return;
    }
    // The global namespace's "::" before a template argument's type is not
    // printed: the compiler names "Limits<const ::Half>" "Limits<const Half>"
    // (Qt writes its specialisations so, through its namespace macro).
    if (piece == "::" && !text.empty() && (text.back() == '<' || text.back() == ' ' ||
                          ends_with_word(text, "const") || ends_with_word(text, "volatile")))
        return;
    if (!text.empty() && word_char(text.back()) && word_char(piece.front()))
        text += ' ';
    text += piece;
}

// "class Name ... : bases {": each base becomes its access words and one
// class name as written.
// While a base clause is read: its names are text whatever they name.
bool in_base_clause = false;

void read_base_clause()
{
    struct Reading {
        Reading() { in_base_clause = true; }
        ~Reading() { in_base_clause = false; }
    } reading;
    std::deque<Tok> out;
    std::string name;
    int depth = 0;
    auto end_base = [&]() {
        if (!name.empty()) {
            Tok c;
            c.code = CLASS_NAME;
            c.text = name;
            out.push_back(c);
        }
        name.clear();
    };
    Tok t;
    for (;;) {
        t = next();
        if (t.code <= 0)
            break;
        if (depth == 0 && (t.code == LBRACE || t.code == SEMICOLON))
            break;
        if (t.code == LT || t.code == LPAREN)
            ++depth;
        else if ((t.code == GT || t.code == RPAREN) && depth > 0)
            --depth;
        else if (t.code == SHR && depth > 0)
            depth = depth > 1 ? depth - 2 : 0;
        if (depth == 0 && t.code == COMMA) {
            end_base();
            out.push_back(t);
            continue;
        }
        if (name.empty() && is_one_of(t.code, VIRTUAL, PUBLIC, PRIVATE, PROTECTED)) {
            out.push_back(t);
            continue;
        }
        if (t.code == ELLIPSIS || t.code == TYPENAME)
            continue;
        spell(name, t.text);
    }
    end_base();
    out.push_back(t);
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        ahead.push_front(*it);
}

Tok token(int code, const TokText &text = TokText())
{
    Tok t;
    t.code = code;
    t.text = text;
    return t;
}

// The arguments of an angle-bracket list whose "<" was just read, up to its
// ">" (taken): the tokens of each, split at its own commas. A ">>" closing
// an inner list and this one ends the inner argument with ">"; one closing
// this list and an enclosing one sets *closed_outer.
// The brackets open in a template's argument or parameter list after a
// token, '<' and '(' in order: both nest, but inside parentheses "<" and
// ">" compare ("enable_if<(sizeof(T) > 1)>"). Counted alike, that ">"
// closed the list early, and the declaration was lost with the members
// after it.
void nest(std::string &open, int code)
{
    bool in_parens = !open.empty() && open.back() == '(';
    if (code == LPAREN || (code == LT && !in_parens))
        open += code == LPAREN ? '(' : '<';
    else if (code == RPAREN && in_parens)
        open.pop_back();
    else if (!in_parens && (code == GT || code == SHR))
        for (int n = code == SHR ? 2 : 1; n > 0 && !open.empty() && open.back() == '<'; --n)
            open.pop_back();
}

std::vector<std::vector<Tok>> read_angle_arguments(bool *closed_outer)
{
    std::vector<std::vector<Tok>> args(1);
    std::string open;
    *closed_outer = false;
    for (;;) {
        Tok t = next();
        if (t.code <= 0 || (open.empty() && t.code == GT))
            break;
        if (open.empty() && t.code == SHR) {
            *closed_outer = true;
            break;
        }
        if (t.code == SHR && open == "<") {
            args.back().push_back(token(GT, ">"));
            break;
        }
        nest(open, t.code);
        if (open.empty() && t.code == COMMA)
            args.emplace_back();
        else
            args.back().push_back(t);
    }
    return args;
}

void give_back(std::deque<Tok> &out)
{
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        ahead.push_front(*it);
}

// "template <...>" with its "<" ahead: each parameter is put back as
// "class Name" (a type, a template or a pack of them) or "int Name" (a
// value of any type), without its default; an unnamed one gets a name no
// source can write. The grammar knows no other form, and the navigator
// records nothing of the parameters.
void read_template_parameters()
{
    next();  // "<"
    bool closed_outer;
    std::vector<std::vector<Tok>> params = read_angle_arguments(&closed_outer);
    std::deque<Tok> out;
    out.push_back(token(LT, "<"));
    bool first = true;
    for (std::vector<Tok> &p : params) {
        // The default goes.
        std::string open;
        for (size_t i = 0; i < p.size(); ++i) {
            if (p[i].code == ASSIGN && open.empty()) {
                p.resize(i);
                break;
            }
            nest(open, p[i].code);
        }
        int d = 0;
        if (p.empty())
            continue;
        // A template template parameter's own list goes.
        size_t from = 0;
        if (p[0].code == TEMPLATE) {
            d = 0;
            for (from = 1; from < p.size(); ++from) {
                if (p[from].code == LT)
                    ++d;
                else if (p[from].code == GT && --d == 0) {
                    ++from;
                    break;
                }
            }
        }
        bool type = from < p.size() && is_one_of(p[from].code, CLASS, TYPENAME, STRUCT);
        std::string name;
        if (p.size() > from + 1 && valued(p.back().code))
            name = p.back().text;
        if (!first)
            out.push_back(token(COMMA, ","));
        first = false;
        out.push_back(token(type ? CLASS : INT, type ? "class" : "int"));
        out.push_back(token(IDENTIFIER, name.empty() ? "<unnamed>" : name));
    }
    out.push_back(token(GT, ">"));
    if (closed_outer)
        out.push_back(token(GT, ">"));
    give_back(out);
}

// A specialisation's arguments in a class head ("class It<Seq<I...>, 2>"),
// the "<" just read: each is put back as one name spelt as written, which
// the head's grammar takes whatever the argument's form.
void read_specialisation_arguments()
{
    bool closed_outer;
    std::deque<Tok> out;
    for (const std::vector<Tok> &arg : read_angle_arguments(&closed_outer)) {
        std::string text;
        for (const Tok &t : arg)
            if (t.code != ELLIPSIS && !(text.empty() && t.code == SCOPE))
                spell(text, t.text);
        if (!out.empty())
            out.push_back(token(COMMA, ","));
        out.push_back(token(IDENTIFIER, text));
    }
    out.push_back(token(GT, ">"));
    if (closed_outer)
        out.push_back(token(GT, ">"));
    give_back(out);
}

// A class template's arguments whose "<" was just read, where declarations
// stand: an argument that is a value's expression ("enable_if<!is_same<T,
// U>::value>", "enable_if<(N > 1)>", "X<-1>", "Y<A || B>") is one name
// spelt as written, without its namespaces' qualifiers, as a type's text
// keeps none. The grammar reads names and types there: the expression was
// a syntax error that lost the whole declaration (googletest's
// "AssertionResult(const T &, typename std::enable_if<...>::type * =
// nullptr)"), and with it every call of it. Other arguments stay as they
// are. Nothing is changed unless the list closes before the statement
// ends.
void read_value_arguments()
{
    constexpr size_t kLimit = 1024;
    std::vector<std::pair<size_t, size_t>> values;  // [from, to) at peek indexes
    size_t from = 0;
    bool value = false;
    int depth = 0;   // angle brackets and groups open in the argument
    int groups = 0;  // of them groups, inside which ">" compares ("(N > 1)")
    for (size_t i = 0;; ++i) {
        int c = peek(i).code;
        if (i > kLimit || c <= 0 || is_one_of(c, SEMICOLON, LBRACE, RBRACE))
            return;
        if (groups > 0 && is_one_of(c, LT, GT, SHR))
            continue;
        bool ends = depth == 0 && is_one_of(c, GT, SHR, COMMA);
        if (ends) {
            if (value)
                values.emplace_back(from, i);
            if (c != COMMA)
                break;
            from = i + 1;
            value = false;
            continue;
        }
        // ("T &&" before the list's end or a "," is a reference's type.)
        if (depth == 0 && (i == from ? is_one_of(c, NOT, LPAREN, MINUS, TILDE)
                                     : is_one_of(c, OR_OR, EQ, NE) ||
                                           (c == AND_AND && !is_one_of(peek(i + 1).code, GT, SHR, COMMA))))
            value = true;
        if (c == LT || c == LPAREN || c == LBRACKET) {
            ++depth;
            groups += c != LT;
        } else if (is_one_of(c, GT, RPAREN, RBRACKET)) {
            --depth;
            groups -= c != GT;
        } else if (c == SHR) {
            depth -= 2;
        }
        if (depth < 0 || groups < 0)
            return;
    }
    // Last first, so that the indexes before stay as they are.
    for (auto v = values.rbegin(); v != values.rend(); ++v) {
        std::string text;
        for (size_t i = v->first; i < v->second; ++i) {
            const Tok &a = peek(i);
            if (valued(a.code) && peek(i + 1).code == SCOPE && namespace_met(a.text)) {
                ++i;
                continue;
            }
            // (The global namespace's "::" goes: "!::ns::f<T>::value".)
            if (!(a.code == SCOPE && (i == v->first || (peek(i - 1).code != GT && !valued(peek(i - 1).code)))))
                spell(text, a.text);
        }
        ahead.erase(ahead.begin() + long(v->first), ahead.begin() + long(v->second));
        ahead.insert(ahead.begin() + long(v->first), {token(IDENTIFIER, text)});
    }
}

// A lambda starting at the "[" just read: its captures, parameters and
// specifiers up to its body, checked before anything is taken.
bool lambda_ahead()
{
    // The "[" itself was taken: look for the matching "]" from here.
    int depth = 1;
    size_t i = 0;
    for (; depth > 0; ++i) {
        if (i > 4096)
            return false;
        int c = peek(i).code;
        if (c <= 0 || c == SEMICOLON || c == LBRACE || c == RBRACE)
            return false;
        if (c == LBRACKET)
            ++depth;
        else if (c == RBRACKET)
            --depth;
    }
    if (peek(i).code == LPAREN) {
        i = group_end(i);
        if (!i)
            return false;
    }
    for (size_t k = 0; k < 16; ++k, ++i) {
        int c = peek(i).code;
        if (c == LBRACE)
            return true;
        if (c <= 0 || c == SEMICOLON || c == RBRACE || c == LPAREN || c == RPAREN || c == COMMA)
            return false;
    }
    return false;
}

// The body of a lambda, from its "{": the grammar does not read it, but
// the calls written in it are calls the enclosing function makes. Plain
// and qualified calls ("f(x)", "ns::f(x)", "Type::f(x)") are recorded as
// its calls; a member call ("o.f()") needs the object's class and is left
// out, as is a name after a type ("T v(x)" declares v). A member call on
// an object whose class the enclosing function knows ("this", its locals
// and parameters, its class's data members: "o.f(x)", "p->f(x)") is a call
// of that class's member.
void skip_lambda_body()
{
    next();  // "{"
    int depth = 1, before = LBRACE;
    // The name read last: its parts, whether the first names a class, and
    // whether "(" after it makes a call.
    std::vector<std::string> parts;
    bool leading_scope = false, class_first = false, callable = false;
    bool record = symbuilder && symbuilder->callRefs();
    // "object ." or "object ->" just read, then the member's name.
    std::string object, member;
    int access = 0;   // 1 after the object, 2 after "." or "->", 3 after the member
    while (depth > 0) {
        Tok t = next();
        if (t.code <= 0)
            return;
        if (t.code == LBRACE)
            ++depth;
        else if (t.code == RBRACE)
            --depth;
        if (access == 3 && t.code == LPAREN) {
            if (const char *cls = record ? pa_object_class(object.c_str()) : nullptr)
                symbuilder->addFunctionCallRef(member.c_str(), cls, line_count, "");
        }
        if (access == 1 && is_one_of(t.code, DOT, ARROW))
            access = 2;
        else if (access == 2 && t.code == IDENTIFIER)
            access = 3, member = t.text;
        else if (t.code == THIS || (t.code == IDENTIFIER && !is_one_of(before, DOT, ARROW, SCOPE)))
            access = 1, object = t.code == THIS ? "this" : t.text;
        else
            access = 0;
        if (valued(t.code) && before == SCOPE && (!parts.empty() || leading_scope)) {
            parts.push_back(t.text.str());
            callable = t.code == IDENTIFIER;
        } else if (valued(t.code)) {
            bool after_name = valued(before) || type_word(before) || is_one_of(before, DOT, ARROW, GT);
            parts.assign(1, t.text.str());
            leading_scope = false;
            class_first = t.code == CLASS_NAME;
            callable = t.code == IDENTIFIER && !after_name;
            if (after_name)
                parts.clear();
        } else if (t.code == LPAREN && callable && !parts.empty()) {
            if (record) {
                if (parts.size() == 2 && class_first)
                    symbuilder->addFunctionCallRef(parts[1].c_str(), parts[0].c_str(), line_count, "");
                else if (parts.size() > 1 || leading_scope)
                    symbuilder->addFunctionCallRef(("::" + parts.back()).c_str(), nullptr, line_count, "");
                else
                    symbuilder->addFunctionCallRef(parts[0].c_str(), nullptr, line_count, "");
            }
            parts.clear();
        } else if (t.code == SCOPE) {
            leading_scope = parts.empty();
        } else {
            parts.clear();
            leading_scope = false;
        }
        before = t.code;
    }
}

void skip_lambda()
{
    int depth = 1;
    while (depth > 0) {
        Tok t = next();
        if (t.code == LBRACKET)
            ++depth;
        else if (t.code == RBRACKET)
            --depth;
    }
    while (peek(0).code != LBRACE)
        if (peek(0).code == LPAREN)
            skip_group();
        else
            next();
    skip_lambda_body();
}

// "if (T name = value)", "while (...)" and "switch (...)" with the "(" ahead:
// the grammar's condition is an expression, so the declaration's type goes
// and "name, value" is read (the calls in the value, and the statement
// after, are kept); the local's type goes to the actions. The type may be
// qualified, a template instance, a pointer or reference. Whether a
// declaration was read.
// Whether the tokens from peek index `at` are one call's result up to the
// condition's ")" or the initialiser's ";" ("f(x)", "(ns::C<T>::g(x))",
// "p->get()"): a local of its class is that result itself, built by no
// constructor of the local's own.
bool value_is_a_call(size_t at)
{
    constexpr size_t kBound = 512;
    size_t opened = 0, i = at;
    for (; peek(i).code == LPAREN && i < at + 8; ++i)
        ++opened;
    size_t named = i;
    for (; i < at + 64; ++i) {
        int c = peek(i).code;
        if (valued(c) && peek(i + 1).code == LT) {
            size_t end = angle_end(i + 1);
            if (!end)
                return false;
            i = end - 1;
        } else if (!valued(c) && !is_one_of(c, SCOPE, DOT, ARROW)) {
            break;
        }
    }
    if (i == named || peek(i).code != LPAREN)
        return false;
    int depth = 0;
    for (; i < kBound; ++i) {
        int c = peek(i).code;
        if (c <= 0)
            return false;
        depth += c == LPAREN ? 1 : c == RPAREN ? -1 : 0;
        if (depth == 0)
            break;
    }
    for (++i; opened > 0; --opened, ++i)
        if (peek(i).code != RPAREN)
            return false;
    return is_one_of(peek(i).code, RPAREN, SEMICOLON);
}

// Where the tokens from peek index `at` are a class's braced value that is
// the whole of the condition's or initialiser's value ("T{args}",
// "ns::Box<int>{}" before ")" or ";"), the index of its "{"; otherwise 0.
size_t braced_class_value(size_t at)
{
    size_t i = at;
    if (peek(i).code == SCOPE)
        ++i;
    for (;; ++i) {
        int c = peek(i).code;
        if (!is_one_of(c, IDENTIFIER, CLASS_NAME, TYPEDEF_NAME) || i > at + 32)
            return 0;
        if (peek(i + 1).code == LT) {
            size_t end = angle_end(i + 1);
            if (!end)
                return 0;
            if (peek(end).code == SCOPE) {
                i = end;
                continue;
            }
            if (c != CLASS_NAME || peek(end).code != LBRACE)
                return 0;
            i = end - 1;
        }
        if (peek(i + 1).code == SCOPE) {
            ++i;
            continue;
        }
        if (!is_one_of(c, CLASS_NAME, TYPEDEF_NAME) || peek(i + 1).code != LBRACE)
            return 0;
        size_t end = group_end(i + 1);
        return end && is_one_of(peek(end).code, RPAREN, SEMICOLON) ? i + 1 : 0;
    }
}

bool read_condition_declaration()
{
    size_t i = 1;
    bool typed = false;
    for (;; ++i) {
        int c = peek(i).code;
        if (type_word(c) || is_one_of(c, SCOPE, STAR, AMPERSAND, AND_AND) ||
            (valued(c) && !is_one_of(peek(i + 1).code, ASSIGN))) {
            typed = typed || type_word(c) || valued(c);
            if (c == IDENTIFIER || c == CLASS_NAME || c == TYPEDEF_NAME) {
                if (peek(i + 1).code == LT) {
                    size_t end = angle_end(i + 1);
                    if (!end)
                        return false;
                    i = end - 1;
                }
            }
            if (i > 32)
                return false;
            continue;
        }
        break;
    }
    // "T v{args}": the name is the last word the loop took, after a type
    // ("ns::T{1}.ok()" and "T{1}" are values).
    bool braced = peek(i).code == LBRACE && i >= 3 && valued(peek(i - 1).code) && peek(i - 2).code != SCOPE;
    if (braced)
        --i;
    else if (!typed || i < 2 || !valued(peek(i).code) || peek(i + 1).code != ASSIGN)
        return false;
    std::string type, declarator;
    size_t braces_at = braced ? i + 1 : 0;
    if (!braced) {
        // "auto x = T{args}" is "T x{args}": the local is the class's object
        // the braces build, by their arguments.
        size_t class_end = braced_class_value(i + 2);
        bool plain_auto = (i == 2 && peek(1).code == AUTO) ||
                          (i == 3 && is_one_of(peek(1).code, CONST, AUTO) && is_one_of(peek(2).code, CONST, AUTO) &&
                           peek(1).code != peek(2).code);
        if (class_end && plain_auto) {
            for (size_t k = i + 2; k < class_end; ++k)
                type += (type.empty() ? "" : " ") + ahead[k].text.str();
            declarator = ahead[i].text.str();
            ahead.erase(ahead.begin() + std::ptrdiff_t(i + 1), ahead.begin() + std::ptrdiff_t(class_end));
            braced = true;
            braces_at = i + 1;
        }
    } else {
        // The declarator's name is a plain name: "if (ok && T{}.any())" is
        // a value.
        typed = false;
        for (size_t k = 1; k < i; ++k)
            typed = typed || type_word(peek(k).code) || valued(peek(k).code);
        if (!typed || peek(i).code != IDENTIFIER)
            return false;
    }
    if (type.empty()) {
        // The local is of its type all the same: a call through it reaches
        // the type's class ("if (W *w = find(); w) w->go();").
        for (size_t k = 1; k < i; ++k) {
            std::string &to = is_one_of(ahead[k].code, STAR, AMPERSAND, AND_AND) ? declarator : type;
            if (!to.empty())
                to += ' ';
            to += ahead[k].text.str();
        }
        declarator += ahead[i].text.str();
    }
    if (braced) {
        // The braces' arguments are read as a group after "name,", so that
        // their calls are kept; empty braces leave the name alone.
        size_t end = group_end(braces_at);
        if (!end)
            return false;
        if (end == braces_at + 2) {
            ahead.erase(ahead.begin() + std::ptrdiff_t(braces_at), ahead.begin() + std::ptrdiff_t(end));
        } else {
            ahead[braces_at] = token(LPAREN, "(");
            ahead[end - 1] = token(RPAREN, ")");
            ahead.insert(ahead.begin() + std::ptrdiff_t(braces_at), {token(COMMA, ",")});
        }
        // Braces build the object by their arguments, a call's result among
        // them too ("T v{count(x)}" is "T(int)"): only "T v{make()}" of a
        // "T make()" is the result itself, which the filter cannot tell.
        pa_condition_local(type.c_str(), declarator.c_str(), true);
        ahead.erase(ahead.begin() + 1, ahead.begin() + std::ptrdiff_t(i));
        return true;
    }
    pa_condition_local(type.c_str(), declarator.c_str(), !value_is_a_call(i + 2));
    // Its "=" initialises: read as an assignment to a local of a class it
    // would call the class's "operator =" (googletest's "if (const
    // AssertionResult gtest_ar = ...)"); "name, value" keeps the value's
    // calls and names the local.
    ahead[i + 1] = token(COMMA, ",");
    ahead.erase(ahead.begin() + 1, ahead.begin() + std::ptrdiff_t(i));
    return true;
}

// "if (T *p = find(x); p && p->ok())" and "switch (init; value)" with the
// "(" ahead, the initialiser's type gone already (above): the grammar's
// condition is one expression, so the initialiser and the condition are
// read as the two sides of a ",", "p = find(x), p && p->ok()": the calls
// of both are kept, and the statements after. As a syntax error the
// initialiser lost every call of the body after it.
// Only a declaration's value is read ahead, up to its ";" or the
// condition's ")": the calls of the tokens read ahead take the line
// reached, and a condition of several lines would move its calls.
void read_condition_initialiser()
{
    constexpr size_t kBound = 512;
    int depth = 0;
    for (size_t i = 1; i < kBound; ++i) {
        int c = peek(i).code;
        if (c <= 0 || c == LBRACE || c == RBRACE)
            return;
        if (c == LPAREN || c == LBRACKET)
            ++depth;
        else if ((c == RPAREN || c == RBRACKET) && --depth < 0)
            return;
        else if (depth == 0 && c == SEMICOLON) {
            ahead[i] = token(COMMA, ",");
            return;
        }
    }
}

// "va_arg(ap, T *)" with its "(" ahead, in a body: the next argument of a
// variable list, read as the cast "((T *)(ap))", which it is as far as the
// navigator goes: a value of the type named (so that "auto *p = va_arg(ap,
// Widget *)" is a Widget's pointer, and a call through it the class's). A
// type among a call's arguments was a syntax error that lost every call of
// the body after it. The macro is the compiler's own, from a header the
// parser does not read.
bool read_variable_argument()
{
    if (braces.empty() || braces.back() != 'o' || peek(0).code != LPAREN)
        return false;
    size_t end = group_end(0), comma = 0;
    int depth = 0;
    for (size_t i = 1; i + 1 < end; ++i) {
        int c = peek(i).code;
        if (c == LPAREN || c == LBRACKET || c == LT)
            ++depth;
        else if (c == RPAREN || c == RBRACKET || c == GT)
            --depth;
        else if (depth == 0 && c == COMMA) {
            comma = i;
            break;
        }
    }
    if (!comma || comma + 1 >= end - 1)
        return false;
    std::deque<Tok> out;
    out.push_back(token(LPAREN, "("));
    out.push_back(token(LPAREN, "("));
    for (size_t i = comma + 1; i + 1 < end; ++i)
        out.push_back(peek(i));
    if (out[2].code == IDENTIFIER && (out.size() == 3 || out[3].code != SCOPE))
        out[2].code = TYPEDEF_NAME;  // a type the parser does not know ("FILE *")
    out.push_back(token(RPAREN, ")"));
    out.push_back(token(LPAREN, "("));
    for (size_t i = 1; i < comma; ++i)
        out.push_back(peek(i));
    out.push_back(token(RPAREN, ")"));
    out.push_back(token(RPAREN, ")"));
    ahead.erase(ahead.begin(), ahead.begin() + long(end));
    give_back(out);
    return true;
}

// Whether the tokens ahead from `from` up to before `to` are a structured
// binding's declaration: "auto", maybe "&" or "&&", then "[".
bool binding_at(size_t from, size_t to)
{
    for (size_t i = from; i + 1 < to; ++i)
        if (peek(i).code == AUTO) {
            size_t b = i + 1;
            if (is_one_of(peek(b).code, AMPERSAND, AND_AND))
                ++b;
            return b < to && peek(b).code == LBRACKET;
        }
    return false;
}

// "for (decl : range)" with its "(" ahead reads as "for (decl = range; ;)",
// a loop the grammar knows, declaring the same name.
void read_range_for()
{
    size_t end = group_end(0);
    if (!end)
        return;
    int depth = 0, questions = 0;
    for (size_t i = 1; i + 1 < end; ++i) {
        int c = peek(i).code;
        if (c == LPAREN || c == LBRACKET || c == LBRACE)
            ++depth;
        else if (c == RPAREN || c == RBRACKET || c == RBRACE)
            --depth;
        else if (depth > 0)
            continue;
        else if (c == SEMICOLON)
            return;
        else if (c == QUESTION)
            ++questions;
        else if (c == COLON && questions > 0)
            --questions;
        else if (c == COLON && binding_at(1, i)) {
            // "for (auto &[k, v] : m)": the names are declared in the
            // loop's first clause ("auto &k, v"), the range is its
            // condition, so that its calls are kept and neither name takes
            // the range's class.
            ahead[i] = token(SEMICOLON, ";");
            ahead.insert(ahead.begin() + long(end - 1), {token(SEMICOLON, ";")});
            return;
        } else if (c == COLON) {
            ahead[i] = token(ASSIGN, "=");
            ahead.insert(ahead.begin() + long(end - 1), {token(SEMICOLON, ";"), token(SEMICOLON, ";")});
            return;
        }
    }
}

}  // namespace

bool token_filter_reads_bases() { return in_base_clause; }

const char *token_filter_take_ref_qualifier() { return std::exchange(ref_qualifier, nullptr); }

std::string token_filter_take_declarator_namespace() { return std::exchange(declarator_namespace, {}); }

bool token_filter_drops(const char *word)
{
    return dropped_words().count(word) || dropped_with_arguments().count(word);
}

bool token_filter_namespace_met(std::string_view name) { return namespaces.count(name) > 0; }

std::string token_filter_namespace()
{
    std::string path;
    for (const std::string &n : namespace_blocks)
        if (!n.empty())
            path += (path.empty() ? "" : "::") + n;
    return path;
}

void token_filter_syntax_error()
{
    // A "}" already given is the one the grammar's recovery takes; outside
    // a body (a class's members, file scope) it picks up at a ";" instead.
    if (in_function && prev1 != RBRACE && !braces.empty() && braces.back() == 'o') {
        recovering = true;
        opened_since_error = prev1 == LBRACE ? 1 : 0;
    }
}

void token_filter_new_run()
{
    token_filter_reset();
    namespaces.clear();
}

void token_filter_reset()
{
    ahead.clear();
    ref_qualifier = nullptr;
    prev1 = prev2 = prev3 = 0;
    prev1_line = 0;
    head_state = head_angles = 0;
    ctor_init = false;
    tparam_depth = 0;
    qualified = false;
    qualifier_text.clear();
    declarator_namespace.clear();
    specialisation_next = false;
    braces.clear();
    namespace_blocks.clear();
    namespace_named.clear();
    enum_bodies.clear();
    recovering = false;
    opened_since_error = 0;
    parens.clear();
    declarator_closed = false;
    targ_depth = 0;
    operator_named = false;
}

namespace {

// A data member's initialiser ("int n = -1;", "T v = T(3);"): read up to the
// end of its declarator; the member is kept without it. "= 0" stays, the
// grammar's pure specifier.
bool skip_member_initialiser()
{
    if (braces.empty() || braces.back() != 'c' || prev1 == OPERATOR || tparam_depth != 0 ||
        (peek(0).code == INTEGER_CONSTANT && peek(1).code == SEMICOLON))
        return false;
    int depth = 0;
    for (;;) {
        int c = peek(0).code;
        if (c <= 0 || (depth == 0 && (c == SEMICOLON || c == COMMA)))
            return true;
        if (c == LPAREN || c == LBRACE || c == LBRACKET)
            ++depth;
        else if (c == RPAREN || c == RBRACE || c == RBRACKET) {
            if (depth == 0)
                return true;
            --depth;
        }
        next();
    }
}

}  // namespace

namespace {

// At the grammar's request for a token no token is alive but those read
// ahead: the long texts no other holds go. Done once the store has grown
// well past what was kept the last time, so a long look ahead is not
// walked at every token.
void reclaim_long_texts()
{
    static size_t kept_before = 0;
    if (long_texts_made < kept_before + 64)
        return;
    std::deque<std::string> kept;
    for (Tok &t : ahead)
        if (t.text.is_long()) {
            kept.push_back(t.text.str());
            t.text.relocate(kept.back().c_str());
        }
    long_texts.swap(kept);
    kept_before = long_texts_made = long_texts.size();
}

}  // namespace

namespace {

// Directly in a class body, where a member declaration or an access label
// may start: not in a class head, parameters, template parameters or a
// constructor's initialisers.
bool member_level()
{
    return !braces.empty() && braces.back() == 'c' && head_state == 0 && parens.empty() && !ctor_init &&
           tparam_depth == 0;
}

// A token after which a member declaration starts.
bool ends_member(int code) { return is_one_of(code, LBRACE, SEMICOLON, RBRACE, COLON); }

// Whether the ':' ahead at i starts a bit-field's width ("enum { A, B }
// kind : 2;", "Flags f : WIDTH;"), not a section of members.
bool width_after(size_t i)
{
    int first = peek(i + 1).code;
    if (is_one_of(first, INTEGER_CONSTANT, CHAR_CONSTANT, LPAREN, SIZEOF, MINUS, PLUS))
        return true;
    return valued(first) && is_one_of(peek(i + 2).code, SEMICOLON, COMMA, ASSIGN, LBRACE, PLUS, MINUS, SHL, BAR);
}

// Access labels a framework's macros make, read without its headers (a
// project opened with its own include folders only). Qt's headers define
// "slots" and "Q_SLOTS" as nothing and "signals" and "Q_SIGNALS" as
// "public"; unknown, they would make "public slots:" and "signals:" lines
// the grammar cannot read, and it would drop the member after them.
//  - an access keyword, unknown words and ':' ("public slots:",
//    "protected Q_SLOTS:") is that access's label: the words go;
//  - an unknown word alone before ':' where a member starts ("signals:")
//    is a label too: public for "signals" and "Q_SIGNALS", as the headers
//    have it, and for any other word it goes with its ':', so the access
//    in force stays. After an unknown macro line ("Q_OBJECT" with no
//    semicolon) only those two words on a line of their own are labels:
//    "Flags kind : 2;" is a bit-field.
// With the headers the preprocessor has made these plain labels already
// and nothing here applies.
enum class Label { none, given, gone };  // t is no label, is one to give out, is gone
Label read_access_label(Tok &t)
{
    if (is_one_of(t.code, PUBLIC, PROTECTED, PRIVATE)) {
        size_t n = 0;
        while (peek(n).code == IDENTIFIER)
            ++n;
        if (n == 0 || peek(n).code != COLON)
            return Label::none;
        ahead.erase(ahead.begin(), ahead.begin() + long(n));
        return Label::given;
    }
    if (t.code != IDENTIFIER || peek(0).code != COLON || width_after(0))
        return Label::none;
    std::string_view w = t.text;
    bool framework_public = is_word(w, "signals") || is_word(w, "Q_SIGNALS");
    bool after_macro_line = valued(prev1) && ends_member(prev2) && prev1_line < t.line;
    if (!ends_member(prev1) && !(framework_public && after_macro_line))
        return Label::none;
    if (!framework_public) {
        next();  // its ':'
        return Label::gone;
    }
    t.code = PUBLIC;
    t.text = "public";
    return Label::given;
}

}  // namespace

int fulllex()
{
    reclaim_long_texts();
    for (;;) {
        Tok t = next();
        if (t.code <= 0) {
            // The grammar's reading ends here (a header closed at its end
            // inside 'extern "C"' blocks, the file's end): a new reading
            // has no error to recover from.
            recovering = false;
            opened_since_error = 0;
            return give(t);
        }
        // Whatever the scanner calls them: in a typedef an unknown word is
        // the new type's name ("typedef int (*F)() __attribute__((...));"),
        // and entered so it would be one from then on.
        if (valued(t.code) && dropped_with_arguments().count(t.text)) {
            if (peek(0).code == LPAREN)
                skip_group();
            continue;
        }
        if ((t.code == NEW_TYPEDEF_NAME || t.code == TYPEDEF_NAME) && dropped_words().count(t.text))
            continue;
        // An enumerator is its own name, whatever else the name names
        // ("Type" of a class's "enum { Type = UserType + 2 };" beside
        // another class's enumeration "Type").
        if (!enum_bodies.empty() && enum_bodies.back() == braces.size() && valued(t.code) &&
            is_one_of(prev1, LBRACE, COMMA) && is_one_of(peek(0).code, ASSIGN, COMMA, RBRACE)) {
            t.code = IDENTIFIER;
            return give(t);
        }
        // In C a structure's, union's or enumeration's tag names a type only
        // after its keyword: "struct log *log" declares a variable log,
        // which the body then passes on ("log_open(log)").
        if (!cplusplusmodule && (t.code == CLASS_NAME || t.code == ENUM_NAME) && !is_one_of(prev1, STRUCT, UNION, ENUM))
            t.code = IDENTIFIER;
        if (!cplusplusmodule)
            return give(t);

        // In a typedef the scanner calls every unknown name the new one:
        // one qualified, before "::", "<", "*", "&" or a name is the type
        // the typedef names ("typedef std::ostream &(*Manip)(std::ostream &)").
        if (t.code == NEW_TYPEDEF_NAME) {
            const Tok &n = peek(0);
            bool name_after = valued(n.code) && !dropped_words().count(n.text) && !dropped_with_arguments().count(n.text);
            if (n.code == SCOPE)
                t.code = IDENTIFIER;
            else if (n.code == LT)
                t.code = CLASS_NAME;
            else if (qualified || name_after || is_one_of(n.code, STAR, AMPERSAND, AND_AND))
                t.code = TYPEDEF_NAME;
        }

        // The class head: its key, its name (maybe qualified or with
        // template arguments), then a base clause or its body.
        if (head_state == 2) {
            if (head_angles > 0 && is_one_of(t.code, INTEGER_CONSTANT, CHAR_CONSTANT)) {
                // A specialisation's constant argument ("TypeWithSize<4>")
                // is read as a name: the head's grammar takes types only.
                t.code = IDENTIFIER;
            } else if (t.code == LT) {
                if (head_angles++ == 0)
                    read_specialisation_arguments();
            } else if (t.code == GT && head_angles > 0) {
                --head_angles;
            } else if (t.code == SHR && head_angles > 0) {
                head_angles = head_angles > 1 ? head_angles - 2 : 0;
            } else if (head_angles == 0 && t.code == COLON) {
                head_state = 3;  // the body's "{" comes after the bases
                read_base_clause();
                return give(t);
            } else if (head_angles == 0 && t.code != LBRACE && t.code != SCOPE && !valued(t.code)) {
                head_state = 0;
            } else if (head_angles == 0 && valued(t.code) && valued(prev1) && !declaration_level()) {
                // In a body a second name declares a variable of the class
                // ("struct addrinfo hints {};"), whose braces are its value.
                head_state = 0;
            }
        } else if (head_state == 1) {
            // A nested class defined outside its class ("class
            // DisplayMgr::Holder : public VObject {") is read by its own
            // name: classes are known by their own names.
            while (valued(t.code) && peek(0).code == SCOPE && valued(peek(1).code)) {
                next();
                t = next();
            }
            head_state = valued(t.code) ? 2 : 0;
            head_angles = 0;
            // A class named like an enumeration elsewhere (Qt's "Qt::Edge"
            // and an example's "class Edge") is a class of its own name.
            if (t.code == ENUM_NAME)
                t.code = IDENTIFIER;
            // A specialisation of a template declared where the parser does
            // not look (the standard library's "struct tuple_size<...>") has
            // a class's name all the same.
            if (t.code == IDENTIFIER && peek(0).code == LT && angle_end(0))
                t.code = CLASS_NAME;
        }

        // A base named with template arguments in a constructor's
        // initialisers ("Base<T, 1>(x)") is one name as written: the
        // grammar's initialiser takes a name, whatever its arguments.
        if (ctor_init && parens.empty() && is_one_of(prev1, COLON, COMMA) && valued(t.code) &&
            peek(0).code == LT) {
            next();
            bool closed_outer;
            std::string text = t.text + "<";
            bool first = true;
            for (const std::vector<Tok> &arg : read_angle_arguments(&closed_outer)) {
                text += first ? "" : ", ";
                first = false;
                for (const Tok &a : arg)
                    if (a.code != ELLIPSIS)
                        spell(text, a.text);
            }
            t.code = IDENTIFIER;
            t.text = text + ">";
            return give(t);
        }

        if (member_level()) {
            Label label = read_access_label(t);
            if (label == Label::gone)
                continue;
            if (label == Label::given)
                return give(t);
        }

        if (t.code != IDENTIFIER) {
            qualified = false;
            qualifier_text.clear();
        }
        if (is_one_of(t.code, CONST, VOLATILE, AMPERSAND, AND_AND) && read_ref_qualifier(t))
            continue;
        switch (t.code) {
        case SCOPE: {
            // "::std::string": the global qualifier goes with the namespace's.
            // The second look comes first: reading on may move the queue,
            // and a reference to the first token taken before it pointed
            // into freed memory ("::ns::Msg()" crashed the load).
            if (peek(1).code == SCOPE && peek(0).code == IDENTIFIER && namespace_met(peek(0).text))
                continue;
            return give(t);
        }
        case IDENTIFIER: {
            std::string_view w = t.text;
            if (dropped_words().count(w))
                continue;
            if ((is_word(w, "va_arg") || is_word(w, "__builtin_va_arg")) && read_variable_argument())
                continue;
            // Where declarations stand, an unknown name with template
            // arguments before a declarator is a template's type
            // ("Sp<Thread> thread", "Ptr<A, B> *p", "Box<T>::Item").
            if (peek(0).code == LT && declaration_level() && (parens.empty() || parens.back() == 'p') &&
                !is_one_of(prev1, DOT, ARROW, OPERATOR) && !cast_words().count(w) && !ctor_init) {
                size_t end = angle_end(0);
                // ... and so is one among a class template's arguments
                // ("FIFOEvent<const KeyValueArgs<K, V>, M> Add;").
                if (end && (is_one_of(peek(end).code, IDENTIFIER, TYPEDEF_NAME, CLASS_NAME, STAR, AMPERSAND, AND_AND, SCOPE, OPERATOR, TILDE) ||
                            (targ_depth > 0 && is_one_of(peek(end).code, COMMA, GT, SHR)))) {
                    t.code = CLASS_NAME;
                    return give(t);
                }
            }
            // A function template's explicit specialisation ("template <>
            // inline void swap<Session>(Session &a, Session &b)") is a
            // function of the template's name: its arguments go.
            if (peek(0).code == LT && declaration_level() && parens.empty() &&
                is_one_of(prev1, VOID, INT, BOOL, CHAR, LONG, SHORT, UNSIGNED, DOUBLE, FLOAT, TYPEDEF_NAME, CLASS_NAME,
                          STAR, AMPERSAND)) {
                size_t end = angle_end(0);
                if (end && peek(end).code == LPAREN) {
                    ahead.erase(ahead.begin(), ahead.begin() + long(end));
                    return give(t);
                }
            }
            if (peek(0).code == LT && (cast_words().count(w) || ctor_init || (!braces.empty() && braces.back() == 'o'))) {
                size_t end = angle_end(0);
                // ... and so do those of a function template whose address
                // is taken ("&make<T>").
                bool address = prev1 == AMPERSAND && end && is_one_of(peek(end).code, RPAREN, COMMA, SEMICOLON);
                if (end && (peek(end).code == LPAREN || address)) {
                    // A cast to a plain type ("static_cast<Sudoku *>(w)")
                    // reads as the C cast "((Sudoku *)(w))", bracketed as
                    // the named cast binds: its type names the class whose
                    // member a call through it reaches.
                    size_t close = cast_words().count(w) && peek(end).code == LPAREN ? group_end(end) : 0;
                    if (close && plain_cast_type(1, end - 1)) {
                        ahead[0] = token(LPAREN, "(");
                        ahead[end - 1] = token(RPAREN, ")");
                        // (A qualifier is read as it comes: a
                        // namespace's goes, a class's qualifies the type.)
                        if (ahead[1].code == IDENTIFIER && ahead[2].code != SCOPE)
                            ahead[1].code = TYPEDEF_NAME;
                        ahead.insert(ahead.begin() + long(close), {token(RPAREN, ")")});
                        return give(token(LPAREN, "("));
                    }
                    // In a body, a function template's arguments ("Get<I>(x)",
                    // "std::get<sizeof...(T) - 1>(t)") go: the call is to
                    // the function's name. Another cast goes whole, leaving
                    // its operand in parentheses.
                    ahead.erase(ahead.begin(), ahead.begin() + long(end));
                    if (cast_words().count(w))
                        continue;
                }
            }
            if (is_word(w, "nullptr")) {
                t.code = INTEGER_CONSTANT;
                return give(t);
            }
            // "typeid(void)", "typeid(T)": a type's name where the grammar
            // reads an expression; its value is one constant.
            if (is_word(w, "typeid") && peek(0).code == LPAREN) {
                skip_group();
                t.code = INTEGER_CONSTANT;
                return give(t);
            }
            if (is_word(w, "decltype") && peek(0).code == LPAREN) {
                skip_group();
                t.code = TYPEDEF_NAME;
                return give(t);
            }
            if (prev1 == NAMESPACE) {
                // "namespace a::b {" opens the innermost one.
                namespaces.emplace(w);
                namespace_named = std::string(std::string_view(w));
                while (peek(0).code == SCOPE && valued(peek(1).code)) {
                    next();
                    t = next();
                    namespaces.emplace(t.text);
                    namespace_named += "::" + t.text;
                }
                return give(t);
            }
            if (peek(0).code == SCOPE && prev1 != DOT && prev1 != ARROW) {
                if (namespace_met(w)) {
                    next();
                    if (qualified)
                        qualifier_text += "::";
                    qualifier_text += w;
                    qualified = true;
                    continue;
                }
                t.code = CLASS_NAME;
                return give(t);
            }
            // A name a namespace qualified ("std::string") before "&",
            // "*" or a name is a type, before "<" a template.
            if (qualified) {
                qualified = false;
                int after = peek(0).code;
                if (after == LPAREN && declaration_level() && parens.empty() && prev1 != SCOPE)
                    declarator_namespace = qualifier_text;
                qualifier_text.clear();
                if (after == LPAREN && !braces.empty() && braces.back() == 'o') {
                    // A call a namespace qualifies ("std::sort(...)") is not
                    // of the caller's own class: it goes as a global one.
                    ahead.push_front(t);
                    Tok scope;
                    scope.code = SCOPE;
                    scope.text = "::";
                    return give(scope);
                }
                if (after == LT) {
                    t.code = CLASS_NAME;
                    return give(t);
                }
                // Before a known class or type it is a return type too:
                // "inline std::string Thread::name() const" defines a member.
                if (is_one_of(after, AMPERSAND, STAR, IDENTIFIER, AND_AND, OPERATOR, CLASS_NAME, TYPEDEF_NAME)) {
                    t.code = TYPEDEF_NAME;
                    return give(t);
                }
            }
            if (peek(0).code == IDENTIFIER && !dropped_words().count(peek(0).text) &&
                !is_one_of(prev1, CLASS, STRUCT, UNION, ENUM, NAMESPACE, GOTO, DOT, ARROW, SCOPE))
                t.code = TYPEDEF_NAME;
            // A class's member type before a name ("std::string::iterator it"),
            // in a body, a class's members or a declarator's parameters
            // ("Array::Ptr getArray(NameVec::const_iterator it) const"), or
            // before the class of a member it defines ("Vec::size_type
            // Vec::size() const"): no expression has a name after it.
            if (prev1 == SCOPE && prev2 == CLASS_NAME &&
                ((peek(0).code == IDENTIFIER && !dropped_words().count(peek(0).text)) ||
                 (peek(0).code == CLASS_NAME && peek(1).code == SCOPE)))
                t.code = TYPEDEF_NAME;
            // What "new" makes is a type, known or not ("new ::std::stringstream").
            if (prev1 == NEW)
                t.code = TYPEDEF_NAME;
            // After a specifier that only a declaration holds, an unknown
            // name before "*" or "&" and a name is a type ("inline FILE *f(",
            // "const Widget &w"): no expression can start there.
            if (is_one_of(prev1, INLINE, STATIC, EXTERN, VIRTUAL, CONST, VOLATILE, TYPEDEF, FRIEND) &&
                is_one_of(peek(0).code, STAR, AMPERSAND) && peek(1).code == IDENTIFIER)
                t.code = TYPEDEF_NAME;
            // In a body, "(name)" before a name or a constant is a cast to
            // a type declared where the parser does not look ("(xdrproc_t)
            // xdr_info"): no expression has that form.
            if (prev1 == LPAREN && peek(0).code == RPAREN && !braces.empty() && braces.back() == 'o' &&
                is_one_of(peek(1).code, IDENTIFIER, INTEGER_CONSTANT, CHAR_CONSTANT, FLOAT_CONSTANT, STRING_LITERAL, NOT, TILDE))
                t.code = TYPEDEF_NAME;
            // Where declarations stand and one starts, an unknown name
            // before "*" or "&" and a name (or "operator") is a type
            // ("Display *display()" in a class body, "T *operator->()" after
            // a member template ended its parameters): no expression
            // stands there.
            if (declaration_level() && parens.empty() && is_one_of(prev1, 0, LBRACE, RBRACE, SEMICOLON, COLON) &&
                !ctor_init && is_one_of(peek(0).code, STAR, AMPERSAND, AND_AND) &&
                (valued(peek(1).code) || peek(1).code == OPERATOR))
                t.code = TYPEDEF_NAME;
            // An unnamed parameter's unknown type ("dump(FILE *)", "f(const
            // Widget &, int)"): no expression has "*" or "&" before ")" or ",".
            if (is_one_of(prev1, LPAREN, COMMA, CONST) && is_one_of(peek(0).code, STAR, AMPERSAND) &&
                is_one_of(peek(1).code, RPAREN, COMMA))
                t.code = TYPEDEF_NAME;
            // In a declarator's parameters, an unknown name before "*" or "&"
            // is a type ("void store(FILE *file) const").
            if (is_one_of(prev1, LPAREN, COMMA, CONST) && !parens.empty() && parens.back() == 'p' &&
                is_one_of(peek(0).code, STAR, AMPERSAND, AND_AND))
                t.code = TYPEDEF_NAME;
            // ... and an unknown name alone is an unnamed parameter's type
            // ("Ctor(Tag, int x)", "void on_input(XtPointer, int *)").
            if (is_one_of(prev1, LPAREN, COMMA) && parens.size() == 1 && parens.back() == 'p' &&
                is_one_of(peek(0).code, COMMA, RPAREN) && declaration_level())
                t.code = TYPEDEF_NAME;
            return give(t);
        }
        case ASSIGN:
            if ((peek(0).code == DEFAULT || peek(0).code == DELETE) && peek(1).code == SEMICOLON) {
                // A member defaulted outside its class ("Mgr::Mgr() =
                // default;", "Mgr::~Mgr() = default;") is defined there,
                // as with an empty body: without one the qualified
                // declarator was a syntax error, and the member had no
                // definition.
                if (peek(0).code == DEFAULT && (braces.empty() || braces.back() == 'n') && parens.empty() &&
                    prev1 == RPAREN) {
                    ahead[0] = token(LBRACE, "{");
                    ahead[1] = token(RBRACE, "}");
                    continue;
                }
                next();
                continue;
            }
            if (!parens.empty() && skip_member_initialiser()) {
                // A default argument of a member's parameter: its
                // expression goes, and "= 0" stands for it, so that the
                // grammar still counts the parameter as one a call may
                // leave out.
                ahead.push_front(token(INTEGER_CONSTANT, "0"));
                return give(t);
            }
            if (skip_member_initialiser())
                continue;
            return give(t);
        case ENUM:
            if (peek(0).code == CLASS || peek(0).code == STRUCT)
                ahead.pop_front();
            // An enumeration's name that names something else already (a
            // class's "enum Type {" beside a type "Type" elsewhere) is its
            // own new name here.
            if (is_one_of(peek(0).code, CLASS_NAME, TYPEDEF_NAME) && is_one_of(peek(1).code, LBRACE, COLON))
                ahead.front().code = IDENTIFIER;
            {
                size_t colon = valued(peek(0).code) ? 1 : 0;
                if (peek(colon).code == COLON) {
                    while (peek(colon).code > 0 && peek(colon).code != LBRACE && peek(colon).code != SEMICOLON)
                        ahead.erase(ahead.begin() + long(colon));
                }
            }
            return give(t);
        case USING: {
            // An alias names a type from here on, and the class its type
            // is, as a typedef's does (a local "X v(a)" is T's object);
            // any other "using" line changes nothing the navigator
            // records. A template's alias (after its parameters' ">")
            // names its template's class ("Boxed<int> b" is a "Box<int>");
            // a type of marks or groups ("T *", "void (*)(int)") names no
            // class. The grammar is given an empty declaration.
            std::string alias = valued(peek(0).code) && peek(1).code == ASSIGN ? peek(0).text.str() : "";
            std::string type;
            bool templated = prev1 == GT;
            bool plain = !alias.empty();
            int depth = 0;
            for (size_t taken = 1;; ++taken) {
                Tok u = next();
                if (u.code <= 0 || (depth == 0 && u.code == SEMICOLON)) {
                    // Entered also when known (the entry fails there): the
                    // header's cache record keeps it for a replay where
                    // the name is unknown.
                    if (!alias.empty() && u.code > 0) {
                        PSymbols_add(new PTypeSymbol(alias.c_str(), PSYM_TYPEDEF));
                        if (plain)
                            pa_alias(alias.c_str(), type.c_str(), templated);
                    }
                    return give(u);
                }
                if (plain && taken > 2) {  // past "X ="
                    if (is_one_of(u.code, STAR, AMPERSAND, AND_AND, LPAREN, LBRACKET, LBRACE))
                        plain = false;
                    else
                        type.append(type.empty() ? "" : " ").append(u.text.c_str(), u.text.size());
                }
                if (u.code == LPAREN || u.code == LBRACE || u.code == LBRACKET)
                    ++depth;
                else if ((u.code == RPAREN || u.code == RBRACE || u.code == RBRACKET) && depth > 0)
                    --depth;
            }
        }
        case LBRACKET:
            // A structured binding in a body ("auto [a, b] = pair;", "const
            // auto &[k, v] = *it;", and in a range "for" as read above):
            // its names are declared as locals of unknown type ("auto a,
            // b;"), and what they are bound to is a statement of its own,
            // whose calls are the function's. The grammar knows no binding:
            // the statement was a syntax error that lost the rest of the body.
            if (!braces.empty() && braces.back() == 'o' &&
                (prev1 == AUTO || (is_one_of(prev1, AMPERSAND, AND_AND) && prev2 == AUTO))) {
                size_t i = 0;
                while (peek(i).code == IDENTIFIER && is_one_of(peek(i + 1).code, COMMA, RBRACKET) && i < 64) {
                    i += 2;
                    if (peek(i - 1).code == RBRACKET)
                        break;
                }
                if (i && peek(i - 1).code == RBRACKET &&
                    (parens.empty() ? peek(i).code == ASSIGN : peek(i).code == SEMICOLON)) {
                    ahead[i] = token(SEMICOLON, ";");
                    ahead.erase(ahead.begin() + long(i - 1));
                    continue;
                }
            }
            if (peek(0).code == LBRACKET) {
                skip_group();  // the inner "[...]"
                if (peek(0).code == RBRACKET)
                    next();
                continue;
            }
            if (is_one_of(prev1, LPAREN, COMMA, ASSIGN, RETURN, SEMICOLON, LBRACE, RBRACE, QUESTION) &&
                lambda_ahead()) {
                skip_lambda();
                t.code = INTEGER_CONSTANT;
                return give(t);
            }
            return give(t);
        case AND_AND:
            if (type_word(prev1) || is_one_of(peek(0).code, RPAREN, COMMA, ELLIPSIS, GT) ||
                (prev1 == GT && peek(0).code == IDENTIFIER && is_one_of(peek(1).code, RPAREN, COMMA, ASSIGN))) {
                // An rvalue reference: two reference marks, which a
                // declarator takes one after the other, so that its text
                // keeps "&&" and "f(T &)" and "f(T &&)" stay two functions.
                // A conversion operator's type and a structured binding
                // ("auto &&[a, b]") take one mark only.
                t.code = AMPERSAND;
                if (!operator_named && peek(0).code != LBRACKET) {
                    Tok second = token(AMPERSAND, "&");
                    second.line = t.line;
                    ahead.push_front(second);
                }
            }
            return give(t);
        case ELLIPSIS:
            // Only "(...)" and ", ...)" are C's variable arguments; after
            // anything else "..." expands a pack ("Base<T>(args)...",
            // "sizeof...(T)", "Rest... r") and goes.
            if (prev1 != COMMA && prev1 != LPAREN) {
                // A pack among a declarator's parameters ("Args &&...args"):
                // its "..." goes on as the start of the parameter's name,
                // or as the name of an unnamed one ("Args &&..."), so that
                // the function's text says, as the file does, that it
                // takes any number of arguments there (a call of more
                // arguments than the others take reaches it), and a
                // declaration and its definition have one text.
                if (parens.size() == 1 && parens.back() == 'p') {
                    if (peek(0).code == IDENTIFIER && is_one_of(peek(1).code, RPAREN, COMMA)) {
                        Tok &name = ahead[0];
                        name.text = TokText("..." + name.text.str());
                    } else if (is_one_of(peek(0).code, RPAREN, COMMA)) {
                        t.code = IDENTIFIER;
                        t.text = TokText("...");
                        return give(t);
                    }
                }
                continue;
            }
            return give(t);
        case ARROW:
            // A trailing return type ("auto f(int x) const -> decltype(x)
            // {"): the declarator's "auto" stands for it; it goes up to the
            // body, the ";" or the "=" of a pure or defaulted member.
            if (declarator_closed && parens.empty() && declaration_level()) {
                int depth = 0;
                while (peek(0).code > 0) {
                    int c = peek(0).code;
                    if (depth == 0 && is_one_of(c, LBRACE, SEMICOLON, ASSIGN, RBRACE))
                        break;
                    if (c == LPAREN || c == LBRACKET)
                        ++depth;
                    else if ((c == RPAREN || c == RBRACKET) && depth > 0)
                        --depth;
                    next();
                }
                continue;
            }
            return give(t);
        case FOR:
            if (peek(0).code == LPAREN)
                read_range_for();
            return give(t);
        case IF:
        case WHILE:
        case SWITCH:
            if (peek(0).code == LPAREN) {
                if (read_condition_declaration() && t.code != WHILE)
                    read_condition_initialiser();
            }
            return give(t);
        case ENUM_NAME:
            if (qualified_value_ahead()) {
                t.code = IDENTIFIER;
                return give(t);
            }
            if (cast_parentheses() && cast_type_ahead(ENUM_NAME, 0)) {
                t.code = TYPEDEF_NAME;  // the cast's type, as above
                return give(t);
            }
            if (prev1 == SCOPE && peek(0).code == LPAREN && declaration_level()) {
                t.code = IDENTIFIER;  // a member function's name, as above
                return give(t);
            }
            // An enumerator qualified by its enumeration ("Kind::Symbol", as
            // scoped enumerations are written) is the enumerator's name
            // alone: enumerators are known by their own names, and one
            // spelt like a class is a value here all the same.
            if (peek(0).code == SCOPE && valued(peek(1).code)) {
                next();
                Tok e = next();
                e.code = IDENTIFIER;
                return give(e);
            }
            return give(t);
        case TYPEDEF_NAME:
            if (qualified_value_ahead()) {
                t.code = IDENTIFIER;
                return give(t);
            }
            // A member function defined by its qualified name is its own
            // name, whatever else the name names ("int Boat::type() const"
            // beside a library's "typedef T type;").
            if (prev1 == SCOPE && peek(0).code == LPAREN && declaration_level()) {
                t.code = IDENTIFIER;
                return give(t);
            }
            // A typedef qualifying a name ("StringVec::const_iterator it")
            // is read as a class qualifies one: its member type or member.
            if (peek(0).code == SCOPE && peek(1).code == IDENTIFIER) {
                t.code = CLASS_NAME;
                return give(t);
            }
            // ... and a typedef's functional cast in a body
            // ("(TimeDiff(0x01b21dd2) << 32)") is "(TimeDiff)(...)"; with
            // nothing to cast ("Qt::WindowFlags()", a value made of no
            // argument) it is one constant, where "(T)()" was a syntax
            // error that lost the rest of the body.
            if (!braces.empty() && braces.back() == 'o' && functional_cast_ahead()) {
                if (peek(1).code == RPAREN) {
                    ahead.erase(ahead.begin(), ahead.begin() + 2);
                    return give(token(INTEGER_CONSTANT, "0"));
                }
                ahead.push_front(token(RPAREN, ")"));
                ahead.push_front(t);
                return give(token(LPAREN, "("));
            }
            // An alias template's name with its arguments ("template <class T>
            // using Info = Base<T>;" then "Info<X> *p") is a class's, and so
            // is a typedef's name spelt like a template in a class template's
            // arguments, whose ">>" also closes the list around it
            // ("B<char, std::char_traits<char>>" beside a "typedef tr
            // char_traits;").
            if (peek(0).code == LT && (angle_end(0) || (targ_depth > 0 && declaration_level())))
                t.code = CLASS_NAME;
            return give(t);
        case CLASS_NAME:
            if (qualified_value_ahead()) {
                t.code = IDENTIFIER;
                return give(t);
            }
            // A type a class qualifies, in a body, as a C cast's type or
            // as a functional cast's ("Scene::Mode(id)", "QUrl::
            // FormattingOptions(f)"): the qualifiers go and the type's own
            // name is read, as classes and types are known by their own
            // names; the grammar takes neither form qualified.
            if (!braces.empty() && braces.back() == 'o' && is_one_of(peek(0).code, SCOPE, LT)) {
                size_t last = qualified_name_last();
                bool cast = last && cast_parentheses() && cast_type_ahead(peek(last).code, last + 1);
                bool functional = last && !cast && is_one_of(peek(last).code, ENUM_NAME, TYPEDEF_NAME) &&
                                  peek(last + 1).code == LPAREN;
                if (cast || functional) {
                    ahead.erase(ahead.begin(), ahead.begin() + long(last));
                    if (is_one_of(ahead.front().code, IDENTIFIER, ENUM_NAME) && cast)
                        ahead.front().code = TYPEDEF_NAME;
                    continue;
                }
            }
            // A static member called through a template's instance, in a
            // body ("Box<int>::make(1)", "Printer<T>::Print(v)", Qt's
            // "QOverload<int>::of(&QSpinBox::valueChanged)"), keeps the
            // arguments: the builder takes the member of a specialisation
            // the project writes ("Printer<int>"), else the template's own.
            // They go only where the grammar takes no such list (empty,
            // "QOverload<>::of(...)", or holding "sizeof" or a group,
            // "Pool<sizeof(T)>::take()"), which was a syntax error.
            if (!braces.empty() && braces.back() == 'o' && peek(0).code == LT) {
                size_t end = angle_end(0);
                bool refused = end == 2;
                for (size_t i = 1; i + 1 < end && !refused; ++i)
                    refused = is_one_of(peek(i).code, SIZEOF, LPAREN, TYPENAME);
                if (end && peek(end).code == SCOPE && peek(end + 1).code == IDENTIFIER &&
                    peek(end + 2).code == LPAREN && refused)
                    ahead.erase(ahead.begin(), ahead.begin() + long(end));
            }
            // A temporary built by braces whose member is used ("Q{h(1)}
            // .ok()", starting a statement, in a condition or a value) is
            // read as one built by parentheses: the braces were read as a
            // value of their own, which lost their calls and the member's.
            // Never at a class's head or its bases: reading its body ahead
            // would scan its names before its own name is a class's.
            if (!braces.empty() && braces.back() == 'o' && head_state == 0 && !in_base_clause &&
                peek(0).code == LBRACE) {
                size_t end = group_end(0);
                auto paren = [](Tok &brace, int code, const char *text) {
                    int line = brace.line;
                    brace = token(code, text);
                    brace.line = line;
                };
                if (end && is_one_of(peek(end).code, DOT, ARROW)) {
                    paren(ahead[0], LPAREN, "(");
                    paren(ahead[end - 1], RPAREN, ")");
                }
            }
            // A statement starting with a temporary whose member is used
            // ("Log(FATAL, f, l).stream() << x;") is an expression, not a
            // declaration: the class's name is read as a function's. So is
            // one assigned to ("::testing::internal::AssertHelper(type,
            // file, line, msg) = ::testing::Message() << x", each failed
            // assertion of googletest's) where its group is no declarator
            // ("T (v) = x" declares v): a literal or a "," in it. A
            // qualified name is taken by what stands before its first part.
            if (!braces.empty() && braces.back() == 'o' && parens.empty() &&
                is_one_of(prev1 == SCOPE ? before_names : prev1, LBRACE, RBRACE, SEMICOLON, ELSE, COLON, RPAREN) && peek(0).code == LPAREN) {
                size_t end = group_end(0);
                if (end && (is_one_of(peek(end).code, DOT, ARROW, SHL, LBRACKET) ||
                            (peek(end).code == ASSIGN && no_declarator_group(end))))
                    t.code = IDENTIFIER;
            }
            // ... and so is one opening parentheses of an expression in a
            // body ("(Message() << x).GetString()", "(Foo(1)).n"): read as
            // a cast's type ("(Message())" a function type), it was a
            // syntax error that lost the calls of the rest of the body. No
            // type goes on with these, nor does a cast's operand start with
            // "." or "->". The parentheses of a call or a condition ("f(Foo(
            // x))") take no type: the group is not read ahead there, which
            // would move the line of the calls in it to the group's end.
            if (!braces.empty() && braces.back() == 'o' && prev1 == LPAREN && peek(0).code == LPAREN &&
                !is_one_of(prev2, IDENTIFIER, CLASS_NAME, TYPEDEF_NAME, ENUM_NAME, RPAREN, RBRACKET, GT, IF, WHILE,
                           SWITCH, FOR, SIZEOF, CATCH)) {
                size_t end = group_end(0);
                int after = end ? peek(end).code : 0;
                if (is_one_of(after, DOT, ARROW, SHL, SHR, LBRACKET, PLUS, MINUS, SLASH, PERCENT, BAR, CARET, EQ, NE,
                              QUESTION) ||
                    (after == RPAREN && is_one_of(peek(end + 1).code, DOT, ARROW)))
                    t.code = IDENTIFIER;
            }
            // ... and so is one opening a local's direct initialiser
            // ("QPainterPath path(QPointF(0, 20));", "QBrush b(QPixmap(name)
            // .scaled(30, 30));"): read as the type of a function's parameter
            // ("path" a function of a "QPointF (...)"), the literal or the
            // member was a syntax error that lost the rest of the body.
            // Only what no parameter's declarator holds tells the
            // expression: a literal, "this" or an operator first in the
            // group, a name followed by "," or an operator, or ".", "->" or
            // an operator after the group. "T v(U(a))" and "T v(U())"
            // declare a function, as the compiler reads them.
            if (!braces.empty() && braces.back() == 'o' && prev1 == LPAREN && prev2 == IDENTIFIER &&
                parens.size() == 1 && peek(0).code == LPAREN && local_initialiser_ahead())
                t.code = IDENTIFIER;
            // A specialisation qualifying a name where declarations stand
            // ("bool T<4>::f() {}"): its arguments are one name each, as in
            // a class head, whatever their form (a constant, an expression).
            if (declaration_level() && peek(0).code == LT) {
                size_t end = angle_end(0);
                if (end && peek(end).code == SCOPE)
                    specialisation_next = true;
            }
            return give(t);
        case INT: case LONG: case SHORT: case CHAR: case BOOL: case FLOAT: case DOUBLE: case UNSIGNED: case SIGNED:
        case WCHAR_T:
            // A functional cast in an expression ("return int(v.size());")
            // reads as the cast "(int)(v.size())".
            if (functional_cast_ahead()) {
                ahead.push_front(token(RPAREN, ")"));
                ahead.push_front(t);
                return give(token(LPAREN, "("));
            }
            return give(t);
        case OPERATOR:
            // A member operator called by name ("p.operator->()") is one
            // member name.
            if (is_one_of(prev1, DOT, ARROW) && peek(0).code > 0) {
                Tok sym = next();
                std::string text = "operator" + sym.text;
                if (sym.code == LPAREN && peek(0).code == RPAREN) {
                    next();
                    text += ")";
                } else if (sym.code == LBRACKET && peek(0).code == RBRACKET) {
                    next();
                    text += "]";
                }
                return give(token(IDENTIFIER, text));
            }
            return give(t);
        case INLINE:
            if (peek(0).code == NAMESPACE)
                continue;
            return give(t);
        case TEMPLATE:
            if (is_one_of(prev1, DOT, ARROW, SCOPE))
                continue;
            if (peek(0).code == LT && peek(1).code == GT) {
                // An explicit specialisation reads as the plain declaration.
                next();
                next();
                continue;
            }
            if (peek(0).code == LT && tparam_depth == 0) {
                read_template_parameters();
                tparam_depth = -1;  // the next "<" opens the parameters
            }
            return give(t);
        case LT:
            if (specialisation_next) {
                specialisation_next = false;
                read_specialisation_arguments();
                return give(t);
            }
            if (prev1 == CLASS_NAME && tparam_depth <= 0 && declaration_level())
                read_value_arguments();
            if (tparam_depth == -1)
                tparam_depth = 1;
            else if (tparam_depth > 0)
                ++tparam_depth;
            return give(t);
        case GT:
            if (tparam_depth > 0)
                --tparam_depth;
            return give(t);
        case SHR:
            if (tparam_depth > 0) {
                // ">>" closing two parameter lists at once.
                tparam_depth = tparam_depth > 1 ? tparam_depth - 2 : 0;
                Tok g;
                g.code = GT;
                g.text = ">";
                ahead.push_front(g);
                t.code = GT;
                t.text = ">";
                return give(t);
            }
            if (targ_depth >= 2) {
                // ">>" closing two template argument lists ("vector<pair<A, B>>").
                ahead.push_front(token(GT, ">"));
                return give(token(GT, ">"));
            }
            return give(t);
        case TYPENAME:
            if (tparam_depth == 1 && (prev1 == LT || prev1 == COMMA))
                t.code = CLASS;
            if (t.code != CLASS) {
                // "typename" before a name no class qualifies
                // ("typename ::std::vector<T>") goes: the grammar's
                // "typename" wants a qualified name.
                size_t i = peek(0).code == SCOPE ? 1 : 0;
                while (valued(peek(i).code) && namespace_met(peek(i).text) &&
                       peek(i + 1).code == SCOPE)
                    i += 2;
                size_t j = i + 1;
                if (valued(peek(i).code) && peek(j).code == LT)
                    j = angle_end(j);
                if (valued(peek(i).code) && j && peek(j).code != SCOPE)
                    continue;
                return give(t);
            }
            [[fallthrough]];
        case CLASS:
        case STRUCT:
        case UNION:
            if (!(tparam_depth > 0 && (prev1 == LT || prev1 == COMMA)) && prev1 != FRIEND)
                head_state = 1;
            return give(t);
        case COLON:
            if (prev1 == RPAREN)
                ctor_init = true;
            return give(t);
        case LBRACE:
            if (ctor_init) {
                if (is_one_of(prev1, IDENTIFIER, CLASS_NAME, TYPEDEF_NAME, GT)) {
                    ahead.push_front(t);
                    skip_group();
                    Tok close;
                    close.code = RPAREN;
                    ahead.push_front(close);
                    t.code = LPAREN;
                    return give(t);
                }
                ctor_init = false;
                braces.push_back('o');
                return give(t);
            }
            // A braced list in a body's expression ("p = {a, b};", "return
            // {a, b};", "f({a, b})", the range of a "for" over a structured
            // binding, read as the loop's condition) is one value.
            if (head_state == 0 && !braces.empty() && braces.back() == 'o' &&
                (is_one_of(prev1, ASSIGN, RETURN) ||
                 (is_one_of(prev1, LPAREN, COMMA, SEMICOLON) && !parens.empty() && parens.back() == 'o'))) {
                ahead.push_front(t);
                skip_group();
                return give(token(INTEGER_CONSTANT, "0"));
            }
            if (head_state == 0 && is_one_of(prev1, IDENTIFIER, CLASS_NAME, TYPEDEF_NAME) &&
                !is_one_of(prev2, NAMESPACE, ENUM, CLASS, STRUCT, UNION)) {
                ahead.push_front(t);
                // A body's local after its type ("Point p{h(1), h(2)}") is
                // built by what its braces hold as by parentheses: read so,
                // its arguments' calls stay and choose the constructor.
                // Empty braces ("T v{}" would read as a function), nested
                // ones and designators (an aggregate's) stay one value.
                if (prev1 == IDENTIFIER && is_one_of(prev2, CLASS_NAME, TYPEDEF_NAME, GT) && !braces.empty() &&
                    braces.back() == 'o' && braced_arguments_ahead()) {
                    ahead[group_end(0) - 1] = token(RPAREN, ")");
                    ahead[0] = token(LPAREN, "(");
                    continue;
                }
                skip_group();
                // Told apart from a 0 written: "T v{a, b}" is no "T v = 0",
                // whose 0 a constructor would take.
                Tok zero;
                zero.code = INTEGER_CONSTANT;
                zero.text = kBracesValue;
                ahead.push_front(zero);
                t.code = ASSIGN;
                return give(t);
            }
            if (head_state >= 2 || is_one_of(prev1, CLASS, STRUCT, UNION))
                braces.push_back('c');
            else if (prev1 == NAMESPACE || prev2 == NAMESPACE || (prev1 == STRING_LITERAL && prev2 == EXTERN)) {
                braces.push_back('n');
                namespace_blocks.push_back(prev2 == NAMESPACE ? std::exchange(namespace_named, std::string()) : "");
            }
            else
                braces.push_back('o');
            if (prev1 == ENUM || prev2 == ENUM)
                enum_bodies.push_back(braces.size());
            head_state = 0;
            return give(t);
        case RBRACE:
            if (!enum_bodies.empty() && enum_bodies.back() == braces.size())
                enum_bodies.pop_back();
            if (!braces.empty()) {
                if (braces.back() == 'n' && !namespace_blocks.empty())
                    namespace_blocks.pop_back();
                braces.pop_back();
            }
            if (recovering) {
                if (opened_since_error > 0) {
                    --opened_since_error;
                    continue;
                }
                recovering = false;
            }
            [[fallthrough]];
        case SEMICOLON:
            ctor_init = false;
            tparam_depth = 0;
            head_state = 0;
            return give(t);
        case TRY:
            // A function try block ("Ptr(C *p) try : p_(p) { } catch (...)
            // { }"): the function is its initialisers and body; its handlers
            // go, as only a function's can stand where declarations do.
            if (declaration_level() && prev1 == RPAREN && is_one_of(peek(0).code, COLON, LBRACE))
                continue;
            return give(t);
        case CATCH:
            if (declaration_level() && prev1 == RBRACE && peek(0).code == LPAREN) {
                skip_group();
                if (peek(0).code == LBRACE)
                    skip_group();
                continue;
            }
            return give(t);
        case INTEGER_CONSTANT:
        case CHAR_CONSTANT:
            // A constant as a class template's argument where declarations
            // stand ("typedef Diagnostics<SQLHENV, 3> EnvDiagnostics;") is
            // spelt as the argument it is: the grammar reads names there.
            if (targ_depth > 0 && declaration_level() && is_one_of(prev1, LT, COMMA) &&
                is_one_of(peek(0).code, GT, COMMA, SHR))
                t.code = IDENTIFIER;
            return give(t);
        default:
            return give(t);
        }
    }
}
