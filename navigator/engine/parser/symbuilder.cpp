#include "symbuilder.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "actions.h"
#include "progrecords.h"
#include "symparser.h"

#include "navbase/fault.h"

#include <cstring>

// The builder's mark of a defined function is one of a function's flags,
// which the record keeps in the low bits of a word.
static_assert(kFunctionDefined < (1u << kFunctionFlagBits));

namespace {
// Fault records of the builder carry this source name and the line of the
// check, so the fault log reads the same whatever the build.
const char kSource[] = "symbuild";

// ---- which overloads a call's arguments can reach ----

bool is_builtin_word(std::string_view w)
{
    static const char *const words[] = {"const", "volatile", "signed", "unsigned", "short", "long", "int", "char",
                                        "float", "double", "bool", "wchar_t", "char8_t", "char16_t", "char32_t",
                                        "void"};
    for (const char *b : words)
        if (w == b)
            return true;
    return false;
}

// Whether a member's name is a conversion function's ("operator int",
// "operator Client::Ptr"), not an operator's ("operator +", "operator ()").
bool conversion_function(std::string_view name)
{
    if (name.rfind("operator", 0) != 0)
        return false;
    name.remove_prefix(8);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    return !name.empty() && pa_word_char(name.front()) && name.rfind("new", 0) != 0 && name.rfind("delete", 0) != 0;
}

// Whether a type's text is of builtin words only ("unsigned int", "const
// char *"): no class's name.
bool builtin_words_only(std::string_view t)
{
    bool builtin = true;
    each_word(t, [&](std::string_view w) { builtin = builtin && is_builtin_word(w); });
    return builtin;
}

bool is_character_word(std::string_view w)
{
    return w == "char" || w == "wchar_t" || w == "char8_t" || w == "char16_t" || w == "char32_t" || w == "void";
}

// A parameter's text as far as a literal passed to it can tell: a pointer
// to characters (or void), another pointer, a number, a bool; anything
// else (a class, a typedef's name, a reference, a function pointer, a
// template's parameter) may take any argument. Among the pointers to
// characters and the numbers, those a literal is of exactly (a pointer to
// plain char, int, double, plain char) are told apart, for a call's
// overload to be ranked as the compiler does; a C "..." ends the list.
// A function template's parameter a call deduces its own parameter from
// (as the grammar told, not its text) is of the argument's type itself
// (`Deduced`: "const T &"), or a pointer to it (`DeducedPointer`: "T *"),
// or a reference to such a pointer (`DeducedPointerRef`: "T *const &"),
// or a non-const reference to it (`DeducedLvalue`: "T &").
enum class ParamShape {
    Other, CharPointer, Pointer, Number, Bool, Text, Int, Double, Char, Ellipsis,
    Deduced, DeducedPointer, DeducedPointerRef, DeducedLvalue
};

bool is_deduced(ParamShape shape)
{
    return shape == ParamShape::Deduced || shape == ParamShape::DeducedPointer ||
           shape == ParamShape::DeducedPointerRef || shape == ParamShape::DeducedLvalue;
}

bool is_literal(char kind)
{
    return kind == ARG_STRING || kind == ARG_FLOATING || kind == ARG_CHAR || kind == ARG_INTEGER ||
           kind == ARG_NONZERO || kind == ARG_SUFFIXED;
}

ParamShape param_shape(std::string_view p)
{
    int stars = 0;
    bool only_builtin = true, character = false, boolean = false;
    size_t words = 0;
    std::string_view last;
    // The type's own words but "const" and "volatile", when they are one
    // ("int", "double", "char", "signed"): what an exact match is told by.
    std::string_view single;
    int types = 0;
    for (size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '*') {
            ++stars;
            ++i;
        } else if (pa_word_char(c)) {
            size_t start = i;
            while (i < p.size() && pa_word_char(p[i]))
                ++i;
            std::string_view w = p.substr(start, i - start);
            if (stars) {
                // A word after the stars is the parameter's name, or
                // "const" of the pointer itself.
                if (w != "const" && w != "volatile" && i < p.size())
                    return ParamShape::Other;
                continue;
            }
            ++words;
            if (!is_builtin_word(w)) {
                if (!last.empty() && !is_builtin_word(last))
                    return ParamShape::Other;  // two names: a type of its own
                only_builtin = false;
            } else if (w != "const" && w != "volatile") {
                single = w;
                ++types;
            }
            character |= is_character_word(w);
            boolean |= w == "bool";
            last = w;
        } else if (c == ' ' || c == '\t') {
            ++i;
        } else {
            return ParamShape::Other;  // a reference, brackets, "::", an array
        }
    }
    if (!words)
        return ParamShape::Other;
    // "int n": every word builtin but a last one, the parameter's name.
    if (!only_builtin && (is_builtin_word(last) || words == 1))
        return ParamShape::Other;
    if (stars) {
        if (stars == 1 && character)
            return types == 1 && single == "char" ? ParamShape::Text : ParamShape::CharPointer;
        return ParamShape::Pointer;
    }
    if (!only_builtin && words == 1)
        return ParamShape::Other;
    if (boolean)
        return ParamShape::Bool;
    if (types == 1 && (single == "int" || single == "signed"))
        return ParamShape::Int;
    if (types == 2 && p.find("signed") != std::string_view::npos && p.find("int") != std::string_view::npos &&
        p.find("unsigned") == std::string_view::npos)
        return ParamShape::Int;
    if (types == 1 && single == "double")
        return ParamShape::Double;
    if (types == 1 && single == "char")
        return ParamShape::Char;
    return ParamShape::Number;
}

bool is_pointer(ParamShape shape)
{
    return shape == ParamShape::Pointer || shape == ParamShape::CharPointer || shape == ParamShape::Text;
}

bool is_number(ParamShape shape)
{
    return shape == ParamShape::Number || shape == ParamShape::Int || shape == ParamShape::Double ||
           shape == ParamShape::Char;
}

// Whether a literal of that kind can never be passed to the parameter.
bool ruled_out(char kind, ParamShape shape)
{
    // A template's "T *" is deduced from no number (not from "0" either):
    // of the literals only a string's array becomes a pointer.
    // Its "T &" takes no number either, a string's array it does.
    if (shape == ParamShape::DeducedPointer || shape == ParamShape::DeducedPointerRef ||
        shape == ParamShape::DeducedLvalue)
        return is_literal(kind) && kind != ARG_STRING;
    switch (kind) {
    case ARG_STRING:
        return shape == ParamShape::Pointer || is_number(shape);
    case ARG_FLOATING:
    case ARG_CHAR:
    case ARG_NONZERO:
    case ARG_SUFFIXED:
        return is_pointer(shape);
    default:
        return false;
    }
}

// How a literal of that kind is passed to the parameter, as the compiler
// ranks it: 0 as it is, 1 promoted, 2 converted, 3 through a class's
// constructor, 4 to a "...", -1 not told (any other expression, a
// parameter whose type the text does not tell, a literal whose own type
// it does not: "0", which may be a null pointer, or "2L").
int literal_rank(char kind, ParamShape shape)
{
    if (shape == ParamShape::Ellipsis)
        return 4;
    // A template's own type takes any literal as it is; g++ binds a
    // string's array to "T *const &" through its pointer, worse than the
    // "const T &" it binds as it is, and passes it to "T *" as it is.
    if (shape == ParamShape::Deduced || (shape == ParamShape::DeducedLvalue && kind == ARG_STRING))
        return is_literal(kind) ? 0 : -1;
    if (shape == ParamShape::DeducedPointer || shape == ParamShape::DeducedPointerRef)
        return kind == ARG_STRING ? (shape == ParamShape::DeducedPointer ? 0 : 1) : -1;
    switch (kind) {
    case ARG_NONZERO:
        return shape == ParamShape::Int ? 0 : is_number(shape) || shape == ParamShape::Bool ? 2 : -1;
    case ARG_FLOATING:
        return shape == ParamShape::Double ? 0 : is_number(shape) || shape == ParamShape::Bool ? 2 : -1;
    case ARG_CHAR:
        return shape == ParamShape::Char  ? 0
               : shape == ParamShape::Int ? 1
               : is_number(shape) || shape == ParamShape::Bool ? 2
                                                               : -1;
    case ARG_STRING:
        // A parameter of no type the text tells is taken for a class's (a
        // string class's converting constructor): a typedef of a pointer
        // to characters would be passed the literal as it is.
        return shape == ParamShape::Text   ? 0
               : shape == ParamShape::Bool ? 2
               : shape == ParamShape::Other ? 3
                                            : -1;
    default:
        return -1;
    }
}

// The type of the parameter at `index` of a parameter list's text
// ("(const Vec &v,int n)": "const Vec &" and "int"), its name left out,
// its blanks as written; "" past its end or where the text does not say.
std::string parameter_type(std::string_view params, size_t index)
{
    if (params.size() < 2 || params.front() != '(' || params.back() != ')')
        return "";
    std::string found;
    size_t at = 0;
    each_parameter(params.substr(1, params.size() - 2), [&](std::string_view p, bool) {
        if (at++ != index)
            return;
        // A last word after another word or a "*" or "&" is the name,
        // unless it is one of the type's own words.
        size_t end = p.size();
        while (end > 0 && pa_word_char(p[end - 1]))
            --end;
        std::string_view word = p.substr(end);
        std::string_view before = p.substr(0, end);
        while (!before.empty() && (before.back() == ' ' || before.back() == '\t'))
            before.remove_suffix(1);
        bool named = !word.empty() && !before.empty() && !is_builtin_word(word) &&
                     before.find_first_not_of(" \t") != std::string_view::npos &&
                     !(before.size() >= 2 && before.substr(before.size() - 2) == "::") &&
                     before != "const" && before != "volatile" && before != "struct" && before != "class" &&
                     before != "enum" && before != "union";
        found.assign(named ? before : p);
    });
    return found;
}

// A function's parameter text ("(Widget *w,int depth,int mode)") as a
// call's arguments meet it: its fixed parameters (any number more where it
// ends in "..." or a pack), and the shapes of the first 64 of them.
ParamsRead read_params_of(std::string_view params)
{
    ParamsRead r;
    if (params.size() < 2 || params.front() != '(' || params.back() != ')') {
        r.count = SIZE_MAX;
        return r;
    }
    bool more = false;
    each_parameter(params.substr(1, params.size() - 2), [&](std::string_view p, bool last) {
        if (more)
            return;
        if (p.find("...") != std::string_view::npos) {
            // A C "..." takes the arguments past the fixed ones worst of
            // all; a pack's are not told.
            if (p == "..." && r.shapes.size() == r.count && r.shapes.size() < 64)
                r.shapes.push_back(char(ParamShape::Ellipsis));
            more = true;
            return;
        }
        if (p.empty() || (p == "void" && r.count == 0 && last))
            return;
        if (r.shapes.size() < 64)
            r.shapes.push_back(char(param_shape(p)));
        ++r.count;
    });
    if (more)
        r.count = SIZE_MAX;
    return r;
}

// Whether a call whose arguments are `kinds` can reach a function of that
// parameter list (`count` parameters, SIZE_MAX any number, and the shapes
// of the first ones): no more of them than its parameters, no fewer than
// `fewest` (where its declaration had defaults), and no literal passed to
// a parameter its type rules out. A text it cannot read takes the call.
bool takes(size_t count, std::string_view shapes, std::string_view kinds, size_t fewest)
{
    if (count != SIZE_MAX && (kinds.size() > count || kinds.size() < std::min(fewest, count)))
        return false;
    for (size_t i = 0; i < kinds.size() && i < shapes.size(); ++i)
        if (ruled_out(kinds[i], ParamShape(shapes[i])))
            return false;
    return true;
}


// A call's kinds ("(" left out) as the letters and, after a "|", an entry
// for each argument whose class its declaration told (with_classes): the
// letters, the entries in `classes` (the first `n`).
constexpr size_t kToldClasses = 8;  // the arguments whose classes a call's kinds tell

std::string_view split_kinds(std::string_view kinds, std::string_view *classes, size_t n)
{
    size_t bar = kinds.find('|');
    if (bar == std::string_view::npos)
        return kinds;
    std::string_view rest = kinds.substr(bar + 1);
    for (size_t i = 0; i < n; ++i) {
        size_t end = rest.find('|');
        classes[i] = rest.substr(0, end);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return kinds.substr(0, bar);
}

// The last name of a type's text outside its brackets: the class's own
// where it names one ("inline Message", "const testing::Message",
// "QList<T *>": "Message", "Message", "QList").
std::string_view type_own_name(std::string_view t)
{
    std::string_view last;
    int depth = 0;
    for (size_t i = 0; i < t.size();) {
        if (t[i] == '<' || t[i] == '(') {
            ++depth;
            ++i;
        } else if ((t[i] == '>' || t[i] == ')') && depth > 0) {
            --depth;
            ++i;
        } else if (depth == 0 && pa_word_char(t[i])) {
            size_t start = i;
            while (i < t.size() && pa_word_char(t[i]))
                ++i;
            last = t.substr(start, i - start);
        } else {
            ++i;
        }
    }
    return last;
}

// A class's own name: the last part of a qualified one, without template
// arguments ("testing::Message", "Message<T>": "Message").
std::string_view own_class_name(std::string_view n)
{
    n = n.substr(0, n.find('<'));
    size_t colons = n.rfind("::");
    return colons == std::string_view::npos ? n : n.substr(colons + 2);
}

// The text of the parameter at `index` of a parameter list's text
// ("(const Vec &v,int n)": "const Vec &v"), "" past its end.
std::string_view parameter_at(std::string_view params, size_t index)
{
    if (params.size() < 2 || params.front() != '(' || params.back() != ')')
        return {};
    std::string_view found;
    size_t at = 0;
    each_parameter(params.substr(1, params.size() - 2), [&](std::string_view p, bool) {
        if (at++ == index)
            found = p;
    });
    return found;
}

// How an argument of a class its declaration tells ("oFoo" an object,
// "pFoo" a pointer) is passed to a parameter of that text ("const Foo
// &f", its name written or not), as the compiler ranks it: 0 as it is
// (the class itself, by value or reference, or a pointer to it), 3
// through a conversion the text does not let the engine rank (to a base,
// a converting constructor or operator, a template's parameter).
int pointer_rank(std::string_view pointee, std::string_view param);
int number_rank(std::string_view param);

int class_rank(std::string_view told, std::string_view param)
{
    if (!told.empty() && told[0] == '*')
        return pointer_rank(told.substr(1), param);
    if (!told.empty() && told[0] == '#')
        return number_rank(param);
    if (param.empty() || told.size() < 2)
        return 3;
    int stars = 0, depth = 0;
    // The last two names outside brackets: the type's own and, where one
    // follows it not joined by "::", the parameter's.
    std::string_view last, before;
    bool joined = false, after_colons = false;
    for (size_t i = 0; i < param.size();) {
        char c = param[i];
        if (c == '<' || c == '(' || c == '[') {
            ++depth;
            ++i;
        } else if ((c == '>' || c == ')' || c == ']') && depth > 0) {
            --depth;
            ++i;
        } else if (depth == 0 && pa_word_char(c)) {
            size_t start = i;
            while (i < param.size() && pa_word_char(param[i]))
                ++i;
            std::string_view w = param.substr(start, i - start);
            if (w == "const" || w == "volatile" || w == "struct" || w == "class" || w == "typename")
                continue;
            before = last;
            last = w;
            joined = after_colons;
            after_colons = false;
        } else {
            if (depth == 0 && c == ':')
                after_colons = true;
            else if (c != ' ' && c != '\t')
                after_colons = false;
            stars += depth == 0 && c == '*';
            ++i;
        }
    }
    std::string_view type = !before.empty() && !joined ? before : last;
    // 'u': an object or a pointer, which the member's type text does not tell.
    bool shape = told[0] == 'u' ? stars <= 1 : stars == (told[0] == 'p' ? 1 : 0);
    return shape && !type.empty() && type == own_class_name(told.substr(1)) ? 0 : 3;
}

// A rank the engine cannot tell: the parameter may take the argument as it
// is, or not at all.
constexpr int kRankUntold = 7;
// A parameter that cannot take the argument.
constexpr int kRankNone = 6;

// How a pointer of no class to `pointee` ("const char") is passed to a
// parameter of that text, as the compiler ranks it, where a function
// template among the overloads takes it as it is: 0 a pointer to that type
// (or to it made const), 2 to void or a bool, 3 a class's converting
// constructor (a reference without "*", or one name: a class's or a
// typedef's), kRankNone a number or a pointer to another type, kRankUntold
// what the text does not tell (a pointer spelt with "::" or brackets).
int pointer_rank(std::string_view pointee, std::string_view param)
{
    ParamShape shape = param_shape(param);
    if (shape == ParamShape::Bool)
        return 2;
    if (is_number(shape))
        return kRankNone;
    if (!is_pointer(shape)) {
        if (param.find('*') != std::string_view::npos || param.find('(') != std::string_view::npos)
            return kRankUntold;
        return 3;
    }
    // The words before the "*": the type pointed to.
    std::string_view before = param.substr(0, param.find('*'));
    std::string words;
    each_word(before, [&](std::string_view w) {
        if (!words.empty())
            words += ' ';
        words.append(w);
    });
    if (words == pointee || (words.rfind("const ", 0) == 0 && std::string_view(words).substr(6) == pointee))
        return 0;
    if (words == "void" || words == "const void")
        return 2;
    return kRankNone;
}

// How a variable of a builtin type is passed to a parameter of that text
// where a function template among the overloads takes it as it is: 3 a
// class's converting constructor (a reference without "*" to a type of no
// builtin words, or one such name), kRankUntold another builtin type or a
// pointer, whose conversions the engine does not rank here.
int number_rank(std::string_view param)
{
    ParamShape shape = param_shape(param);
    if (shape != ParamShape::Other || param.find('*') != std::string_view::npos ||
        param.find('(') != std::string_view::npos)
        return kRankUntold;
    return 3;
}

// How each argument whose class the call told is passed to f's parameter
// (class_rank), -1 for the others.
void class_ranks(const Function *f, const std::string_view *classes, const std::string_view *owns, int8_t *ranks)
{
    // A class the list's text does not name is passed to none of its
    // parameters as it is: most lists are not read.
    std::string_view params = f->arguments();
    bool any = false;
    for (size_t i = 0; i < kToldClasses; ++i) {
        ranks[i] = -1;
        if (classes[i].empty())
            continue;
        if (classes[i][0] != '*' && params.find(owns[i]) == std::string_view::npos)
            ranks[i] = 3;
        else
            any = true;
    }
    if (!any)
        return;
    if (params.size() < 2 || params.front() != '(' || params.back() != ')')
        return;
    size_t at = 0;
    each_parameter(params.substr(1, params.size() - 2), [&](std::string_view p, bool) {
        if (at < kToldClasses && !classes[at].empty() && ranks[at] < 0)
            ranks[at] = int8_t(class_rank(classes[at], p));
        ++at;
    });
}

}  // namespace

// The builder's positions are kept in their ids' slots of the registry,
// under an owner number of the builder's: they go with it.
struct SymBuilder::Positions {
    Positions() : owner(recordids::open_owner()) {}
    Positions(const Positions &) = delete;
    Positions &operator=(const Positions &) = delete;
    ~Positions() { recordids::close_owner(owner); }
    unsigned owner;
    SourcePosition *last = nullptr;
};

// One call of a header's first recording, made again at its turn as a top
// file (32 bytes: a header's log holds one for each declaration, call and
// macro of its own).
struct SymBuilder::TopEvent {
    enum Kind : uint8_t {
        ClassDecl, ClassBase, DataMember, MemberDecl, InlineMember, MemberImpl, FunctionImpl, FunctionDecl, Call,
        Const, Enum, Macro, EndFunction, Current, Resume, ParseFailed,
        // The answers the grammar read on from: a data member of the
        // current function's class, a class's member type, a callee's
        // return type.
        AskMember, AskMemberType, AskReturn,
        // A call's result's class by its name (resultClass) that the load
        // did not have: found at the turn, the header is read again.
        AskResultClass
    };
    Kind kind;
    int32_t handle = -1;  // the event whose class (ClassDecl) or function (Current) is handed in; -1 none
    int32_t number = 0;   // a protection, a flag; the answer of an Ask (1 given, 0 none)
    int32_t flag = 0;     // "virtual", "nested"; AskMember: a type asked for; MemberImpl: the function's class
    int32_t line = 0;
    uint32_t text[4] = {0, 0, 0, 0};  // places in the log's text + 1 (0 none); Call: its arguments' kinds last
    int32_t required = -1;  // a declared or defined function's: what defaultArguments told
};

struct SymBuilder::TopLog {
    std::vector<TopEvent> events;
    std::string text;  // NUL-ended texts one after the other
    std::vector<Class *> classes;  // MemberImpl: the class of the function it defines, by `flag`
    std::unordered_set<std::string> unknown_namespaces;
    // While recorded: the ClassDecl event of each class handle given out,
    // and what each Current event answered.
    std::unordered_map<const void *, int> handles;
    struct Current {
        const void *function;
        int event;
        bool dead;
    };
    std::vector<Current> currents;
    // Whether the calls now read are made with no function at the file's
    // turn as a top file (in a class's body, after a body's end): they
    // record nothing then, and neither they nor the answers read on for
    // them are logged. The members a class's body declares are not logged
    // either, for the same reason: the file is a top file only where every
    // class it declares is known already.
    bool dead = true;
    bool usable = true;
    int clinkage = 0;
    const char *at(uint32_t place) const { return place ? text.c_str() + place - 1 : nullptr; }
};

SymBuilder::SymBuilder(int refs, const ProgramTables &tables)
    : call_references(refs), tables_(tables), positions_(std::make_unique<Positions>())
{
}

SymBuilder::~SymBuilder() = default;

void SymBuilder::make_tables()
{
    if (!tables_.classes) {
        own_classes_ = std::make_unique<Classes>(tables_.class_buckets);
        tables_.classes = own_classes_.get();
    }
    if (!tables_.functions) {
        own_functions_ = std::make_unique<FlookUp>(tables_.function_buckets);
        tables_.functions = own_functions_.get();
    }
    if (!tables_.modules) {
        own_modules_ = std::make_unique<MlookUp>(tables_.module_buckets);
        tables_.modules = own_modules_.get();
    }
    if (!tables_.sources) {
        own_sources_ = std::make_unique<SFlookUp>();
        tables_.sources = own_sources_.get();
    }
}

Classes *SymBuilder::classes()
{
    ensure_tables();
    return tables_.classes;
}
FlookUp *SymBuilder::functions()
{
    ensure_tables();
    return tables_.functions;
}
MlookUp *SymBuilder::modules()
{
    ensure_tables();
    return tables_.modules;
}
SFlookUp *SymBuilder::sources()
{
    ensure_tables();
    return tables_.sources;
}

bool AddressSet::insert(const void *p)
{
    if (p == nullptr || key(p) == kGone)
        return false;  // no record lies there
    if (2 * (taken_ + 1) > slots_.size())
        lay_out(size_ * 4 > slots_.size() ? 2 * slots_.size() : slots_.size());
    size_t gone = slots_.size();
    for (size_t i = first(p);; i = (i + 1) & mask_) {
        if (slots_[i] == key(p))
            return false;
        if (slots_[i] == kGone && gone == slots_.size())
            gone = i;
        if (slots_[i] == kFree) {
            if (gone != slots_.size())
                i = gone;
            else
                ++taken_;
            slots_[i] = key(p);
            ++size_;
            return true;
        }
    }
}

bool AddressSet::erase(const void *p)
{
    if (size_ == 0)
        return false;
    for (size_t i = first(p);; i = (i + 1) & mask_) {
        if (slots_[i] == key(p)) {
            slots_[i] = kGone;
            --size_;
            return true;
        }
        if (slots_[i] == kFree)
            return false;
    }
}

void AddressSet::clear()
{
    if (taken_ == 0)
        return;
    std::fill(slots_.begin(), slots_.end(), kFree);
    size_ = taken_ = 0;
}

void AddressSet::lay_out(size_t slots)
{
    slots = std::max<size_t>(slots, 16);
    std::vector<uintptr_t> old(slots, kFree);
    old.swap(slots_);
    mask_ = slots - 1;
    size_ = taken_ = 0;
    for (uintptr_t k : old)
        if (k != kFree && k != kGone)
            insert(reinterpret_cast<const void *>(k));
}

uint64_t &SymBuilder::TypesKeys::operator[](uint32_t tag)
{
    if (tag == 0)
        return untagged_;
    if (4 * (used_ + 1) > 3 * tags_.size()) {
        std::vector<uint32_t> old_tags(std::max<size_t>(64, 2 * tags_.size()), 0);
        std::vector<uint64_t> old_keys(old_tags.size(), 0);
        old_tags.swap(tags_);
        old_keys.swap(keys_);
        size_t mask = tags_.size() - 1;
        for (size_t k = 0; k < old_tags.size(); ++k)
            if (old_tags[k]) {
                size_t i = slot_of(old_tags[k], mask);
                while (tags_[i])
                    i = (i + 1) & mask;
                tags_[i] = old_tags[k];
                keys_[i] = old_keys[k];
            }
    }
    size_t mask = tags_.size() - 1;
    for (size_t i = slot_of(tag, mask);; i = (i + 1) & mask) {
        if (tags_[i] == tag)
            return keys_[i];
        if (tags_[i] == 0) {
            tags_[i] = tag;
            ++used_;
            return keys_[i];
        }
    }
}

int SymBuilder::seen_again(SourceFile *source) const { return seen_again_.count(source) ? 1 : 0; }

std::vector<Symbol *> SymBuilder::symbols_named(int kind, const std::string &name) const
{
    // A walk over the records: nothing in a load asks for symbols by name,
    // and a table of them cost a node and a key per macro of every header.
    std::vector<Symbol *> out;
    for (const auto &s : symbols_)
        if (s->kind == kind && s->name() == name)
            out.push_back(s.get());
    return out;
}

std::string SymBuilder::absolute(const char *path, const char *directory) const
{
    std::string p = path ? path : "";
    if (!p.empty() && p[0] == '/')
        return p;
    std::string dir = directory && *directory ? directory : top_directory_;
    return dir + "/" + p;
}

SourcePosition *SymBuilder::here(int line)
{
    // Records made one after the other on one line share its position (the
    // calls of one statement, a declaration's members): a position is only
    // its file and line, and a load makes tens of thousands.
    SourcePosition *last = positions_->last;
    if (last && last->file_id == (current_source ? current_source->id : 0) && last->line() == line)
        return last;
    return positions_->last = SourcePosition::make(current_source, line, positions_->owner);
}

Class *SymBuilder::record(void *cls) { return static_cast<Class *>(cls); }

const std::string &SymBuilder::cat_class_and_func(const char *class_name, const char *name)
{
    full_name_.assign(class_name ? class_name : "").append("::", 2).append(name ? name : "");
    return full_name_;
}

Class *SymBuilder::find_class_by_name(const char *name) { return classes()->find(name ? name : ""); }

namespace {

// The character tests of the name and argument texts, read at every
// character of every declaration's argument text.
bool is_word_char(char c) { return pa_word_char(c); }

bool is_blank(char c)
{
    auto u = static_cast<unsigned char>(c);
    if (u & 0x80)
        return isspace(u) != 0;
    return u == ' ' || unsigned(u - '\t') < 5;
}

// The last part of a qualified class name, "::" inside template arguments
// not counted ("A::B<C::D>" is "B<C::D>").
std::string innermost_class(const char *name)
{
    std::string n = name ? name : "";
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i + 1 < n.size(); ++i) {
        if (n[i] == '<')
            ++depth;
        else if (n[i] == '>' && depth > 0)
            --depth;
        else if (depth == 0 && n[i] == ':' && n[i + 1] == ':')
            start = i + 2;
    }
    return n.substr(start);
}

// The argument text with parameter names and default values left out and
// the spacing made even: "(const Foo &f, int n = 2)" gives "(const Foo &,int)".
// A parameter's last word goes when another word or a "*" or "&" comes
// before it and it is no type keyword; anything with brackets in it (a
// function pointer, an array) is kept as written.
std::string argument_types(std::string_view args)
{
    static constexpr std::string_view kTypeWords[] = {"int", "char", "short", "long", "unsigned", "signed", "float",
                                                      "double", "void", "bool", "const", "volatile", "wchar_t"};
    std::string_view inner = args;
    // A reference-qualified member's qualifiers after its parameters
    // ("(int n) const &") are part of its types, kept as written.
    std::string_view qualifiers;
    if (size_t close = inner.rfind(')'); close != std::string_view::npos && close + 1 < inner.size() &&
                                         inner.back() == '&' && inner.front() == '(') {
        qualifiers = inner.substr(close + 1);
        inner = inner.substr(0, close + 1);
    }
    if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')')
        inner = inner.substr(1, inner.size() - 2);
    // The types are never longer than the text with its brackets.
    std::string out;
    out.reserve(inner.size() + 2);
    out += '(';
    // A parameter's words and marks, read in place (a search compares the
    // types of every overload of a name, so no text is made per word), in
    // room kept from one call to the next: a vector made per call cost a
    // heap block at each.
    static std::vector<std::string_view> tokens;
    auto finish = [&](std::string_view param) {
        tokens.clear();
        bool bracketed = false;
        size_t equals = std::string_view::npos;  // the first "=" token: the default value's start
        for (size_t i = 0; i < param.size();) {
            char c = param[i];
            if (is_blank(c)) {
                ++i;
            } else if (is_word_char(c)) {
                size_t j = i + 1;
                while (j < param.size() && is_word_char(param[j]))
                    ++j;
                tokens.push_back(param.substr(i, j - i));
                i = j;
            } else if (c == ':' && i + 1 < param.size() && param[i + 1] == ':') {
                tokens.push_back(param.substr(i, 2));
                i += 2;
            } else {
                bracketed = bracketed || c == '(' || c == '[';
                if (c == '=' && equals == std::string_view::npos)
                    equals = tokens.size();
                tokens.push_back(param.substr(i, 1));
                ++i;
            }
        }
        size_t n = std::min(tokens.size(), equals);
        if (!bracketed && n > 1 && is_word_char(tokens[n - 1][0]) &&
            !isdigit(static_cast<unsigned char>(tokens[n - 1][0])) && tokens[n - 2] != "::" &&
            std::find(std::begin(kTypeWords), std::end(kTypeWords), tokens[n - 1]) == std::end(kTypeWords))
            --n;
        if (out.size() > 1)
            out += ',';
        for (size_t k = 0; k < n; ++k) {
            std::string_view t = tokens[k];
            if (k > 0 && is_word_char(t[0]) && is_word_char(out.back()))
                out += ' ';
            out += t;
        }
    };
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c == '(' || c == '<' || c == '[')
            ++depth;
        else if ((c == ')' || c == '>' || c == ']') && depth > 0)
            --depth;
        if (c == ',' && depth == 0) {
            finish(inner.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < inner.size() || out.size() > 1)
        finish(inner.substr(start));
    out += ')';
    out += qualifiers;
    return out;
}

}  // namespace

Function *SymBuilder::find_func_by_name(const char *full_name)
{
    // The argument text starts at the parameter list's "(".
    // The name and its arguments are read in place; only the name is
    // copied, into a buffer that only grows (the tables are asked by a
    // string), not into texts made and freed at every declaration and call.
    std::string_view text = full_name ? full_name : "";
    size_t cut = function_parameters_at(text);
    // A "(" inside the name's template brackets ("f<void(int)>(int)"): the
    // record is cut at that first "(" as every record is, so the name and
    // the argument text searched for are cut there too, and what comes
    // before the parameter list ("(int)>") stays for the types' test
    // below, which reads the parameter list alone.
    std::string_view inside;
    if (size_t first = function_arguments_at(text); cut != std::string::npos && first < cut) {
        inside = text.substr(first, cut - first);
        cut = first;
    }
    std::string_view args = cut == std::string::npos ? std::string_view("()") : text.substr(cut);
    std::string_view name = text.substr(0, cut);
    searched_new_ = nullptr;
    // A name never given to a function is no function's, and most
    // declarations are of a new function. One look at the names given
    // spares the walks of a chain below, and the record made next of this
    // very text is entered as new.
    if (!FunctionName::maybe_given(name)) {
        searched_new_ = full_name;
        searched_size_ = name.size();
        return nullptr;
    }
    // The record of the very argument text is the one, wherever it is in
    // its chain; the others of the name are kept, in the chain's order, in
    // case none is: one walk of the chain, not one for each question.
    SharedText wanted = SharedText::existing(args);
    bool exact_possible = wanted.held() || args.empty();
    same_name_.clear();
    if (Function *f = functions()->find_if(name, [&](Function *f) {
            if (exact_possible && f->shared_arguments().same(wanted))
                return true;
            same_name_.push_back(f);
            return false;
        }))
        return f;
    // A declaration and its definition may name their parameters apart
    // ("(int side)" and "(int s)"): they are one function all the same.
    // Each argument text (records share them) has a hash of its types,
    // worked out once: a candidate whose hash differs is passed over
    // without its types being worked out again; only an equal hash is
    // checked by the types' text. The types asked for are worked out only
    // once a candidate of the name is there (most names have none), and
    // their hash is the one kept for their text when the store holds it
    // (5,400 searches on Qt's widgets examples had candidates, few asked
    // by an argument text not seen before); their text is made only to
    // check an equal hash.
    if (same_name_.empty())
        return nullptr;
    if (!inside.empty()) {
        // Rare (a specialisation's member or function): no hash kept. A
        // record of the same text before its parameter list has that list
        // at the same place.
        std::string types = argument_types(args.substr(inside.size()));
        for (Function *f : same_name_) {
            std::string_view their = f->arguments();
            if (their.size() > inside.size() && their.compare(0, inside.size(), inside) == 0 &&
                their[inside.size()] == '(' && argument_types(their.substr(inside.size())) == types)
                return f;
        }
        return nullptr;
    }
    auto key_of = [](const std::string &types) { return uint64_t(std::hash<std::string>{}(types)) | 1; };
    std::string types;
    bool have_types = !wanted.held();
    uint64_t key;
    if (have_types) {
        types = argument_types(args);
        key = key_of(types);
    } else {
        uint64_t &kept = types_keys_[wanted.tag()];
        if (!kept)
            kept = key_of(argument_types(args));
        key = kept;
    }
    for (Function *f : same_name_) {
        uint64_t &known = types_keys_[f->shared_arguments().tag()];
        if (!known)
            known = key_of(argument_types(f->arguments()));
        if (known != key)
            continue;
        if (!have_types) {
            types = argument_types(args);
            have_types = true;
        }
        if (argument_types(f->arguments()) == types)
            return f;
    }
    return nullptr;
}

Function *SymBuilder::createFunction(const char *full_name, const char *return_type)
{
    // The database's record splits the name at its first "(" and gives a
    // name without one the argument text "()".
    unentered_.push_back(std::make_unique<Function>(full_name ? full_name : ""));
    Function *f = unentered_.back().get();
    // Made right after a search found no function of its name: the text
    // the search was given, unchanged since (nothing is entered between),
    // and split where the search split it (also a name with a "(" inside
    // its template brackets, "f<void(int)>(int)", searched for up to its
    // first "(" as it is recorded).
    fresh_ = full_name && full_name == searched_new_ && f->name.size() == searched_size_ ? f : nullptr;
    searched_new_ = nullptr;
    if (return_type)
        f->return_type = return_type;
    return f;
}

// Enters a function made by createFunction in the function lookup, which
// owns it from then on: the record and its id are the ones the lookup
// keeps (it used to make a second record and drop this one).
Function *SymBuilder::enter(Function *f)
{
    ++name_changes(f);
    std::unique_ptr<Function> owned;
    // Searched from the end: the function was nearly always made just before.
    for (auto it = unentered_.rbegin(); it != unentered_.rend(); ++it) {
        if (it->get() != f)
            continue;
        owned = std::move(*it);
        unentered_.erase(std::next(it).base());
        break;
    }
    if (!owned)
        owned.reset(f);
    SharedText ret = f->return_type;   // the store's text: no copy of its characters
    SourcePosition *declaration = f->declaration, *implementation = f->implementation;
    bool fresh = f == fresh_;
    fresh_ = nullptr;
    Function *entered = fresh ? functions()->adopt_new(std::move(owned)) : functions()->adopt(std::move(owned));
    if (entered != f) {
        // An equal record was there: the text and positions move to it.
        entered->return_type = ret;
        entered->declaration = declaration;
        entered->implementation = implementation;
    }
    return entered;
}

void *SymBuilder::addModule(const char *path, const char *directory)
{
    flush();
    ++members_epoch_;  // the tables are the caller's between modules
    rerecorded_.clear();
    earlier_symbols_.clear();
    open_logs_.clear();
    log_ = nullptr;
    module_log_.reset();
    ensure_tables();
    top_directory_ = directory ? directory : "";
    std::string abs = absolute(path, directory);
    Module *m = tables_.modules->add(abs.c_str());
    if (!m) {
        if (verbose)
            parser_fault(kSource, 247, "Processed module %s again", abs.c_str());
        current_module = nullptr;
        module_source_ = nullptr;
        return nullptr;
    }
    SourceFile *f = tables_.sources->find(abs);
    if (f)
        earlier_symbols_[f];  // its symbols are those an includer's reading gave it
    else
        f = tables_.sources->add(abs.c_str(), nullptr);
    f->module = m;
    m->files.insert(m->files.begin(), f);
    seen_again_.erase(f);
    if (auto it = top_logs_.find(f); it != top_logs_.end()) {
        module_log_ = std::move(it->second);
        top_logs_.erase(it);
    }
    current_module = m;
    current_source = f;
    module_source_ = f;
    known = 0;
    current_function = nullptr;
    return f;
}

SourceFile *SymBuilder::source_of(const char *path, const char *directory)
{
    ensure_tables();
    SourceSlot *slot = nullptr;
    if (path && path[0] == '/') {
        if (!source_slots_)
            source_slots_ = std::make_unique<SourceSlot[]>(kSourceSlots);
        slot = &source_slots_[(reinterpret_cast<uintptr_t>(path) >> 4) % kSourceSlots];
        // The text at that address may be another path by now: the name
        // decides, compared in one pass (a string's compare with a text
        // measured the text first).
        if (slot->path == path && std::strcmp(slot->file->name.c_str(), path) == 0)
            return slot->file;
    }
    if (slot)
        path_text_.assign(path);  // into the room it has: no block made
    else
        path_text_ = absolute(path, directory);
    SourceFile *f = tables_.sources->find(path_text_);
    if (slot && f)
        *slot = {path, f};
    return f;
}

void *SymBuilder::setSource(const char *path, int, int, const char *directory)
{
    SourceFile *f = source_of(path, directory);
    bool first = !f;
    if (f && failed_.erase(f)) {
        // Its first parse failed (a header read alone, without what its
        // includers define first): this one records what that one lost.
        seen_again_.insert(f);
        rerecorded_.insert(f);
        earlier_symbols_[f];
        known = 0;
    } else if (f) {
        seen_again_.insert(f);
        known = 1;
    } else {
        f = tables_.sources->add(path_text_.c_str(), nullptr);
        f->module = current_module;
        known = 0;
    }
    // Its record's name is the path made absolute.
    const std::string &abs = f->name;
    if (current_module && abs != current_module->name) {
        current_module->files.push_back(f);
    } else if (current_module) {
        if (verbose)
            parser_fault(kSource, 307, "set source called by parser incorrectly");
        known = 0;
    }
    current_source = f;
    log_ = nullptr;
    // A header recorded here for the first time, at file scope, that a
    // directory still to be read holds: its turn as a top file may make
    // this recording's calls again. (One recorded again after its parse
    // as a top file failed has had its turn.)
    if (first && !known && current_module && f != module_source_ && curly_depth == 0 &&
        top_file_to_come(abs.c_str())) {
        auto &log = top_logs_[f];
        log = std::make_unique<TopLog>();
        log->clinkage = parser_flags & SYMP_CLINKAGE;
        open_logs_.push_back({f, input_depth(), log.get()});
        log_ = log.get();
    }
    return f;
}

bool SymBuilder::recorded(const char *path, const char *directory)
{
    SourceFile *f = source_of(path, directory);
    return f && !failed_.count(f);
}

void SymBuilder::parseFailed(void *source)
{
    // Only a parse that records counts: a replay of a known file adds nothing.
    auto *f = static_cast<SourceFile *>(source);
    if (f && f == current_source && f == module_source_ && !known)
        failed_.insert(f);
    // An error in a header's own text is met again by reading it again,
    // with the same tokens: its log tells it at its place. One that a
    // header ended on inside a declaration is met again only with the
    // header's includer read after it: no reading of the header alone (nor
    // of the includer, whose grammar went on from the error) makes the
    // calls its log holds. A header that ended whole left its includer's
    // grammar as it was. Tests see every error: with an error hook set no
    // error is left to a log.
    for (OpenLog &o : open_logs_) {
        if (o.source == f && o.source == current_source && !error_hook) {
            TopLog *keep = log_;
            log_ = o.log;
            log_event(TopEvent::ParseFailed);
            log_ = keep;
        } else if (o.source == f || o.source == current_source) {
            o.log->usable = false;
        }
    }
}

// A log whose reading ended: what only its writing needed goes.
void SymBuilder::close_log(TopLog &log)
{
    log.handles = {};
    log.currents = {};
    log.events.shrink_to_fit();
    log.text.shrink_to_fit();
}

void SymBuilder::logTopFile()
{
    if (!current_module || !module_source_ || module_log_ || own_log_)
        return;
    own_log_ = std::make_unique<TopLog>();
    own_log_->clinkage = parser_flags & SYMP_CLINKAGE;
    open_logs_.push_back({module_source_, input_depth(), own_log_.get()});
    log_ = own_log_.get();
}

void SymBuilder::resumeSource(void *source)
{
    auto *f = static_cast<SourceFile *>(source);
    current_source = f;
    // A header read again goes on unrecorded after the headers it included.
    known = seen_again_.count(f) && !rerecorded_.count(f) ? 1 : 0;
    // The recordings of the headers that ended are complete.
    while (!open_logs_.empty() && open_logs_.back().depth > input_depth()) {
        TopLog *ended = open_logs_.back().log;
        SourceFile *source = open_logs_.back().source;
        open_logs_.pop_back();
        if (!ended->usable) {
            top_logs_.erase(source);
            continue;
        }
        close_log(*ended);
    }
    log_ = !open_logs_.empty() && open_logs_.back().source == f ? open_logs_.back().log : nullptr;
}

void *SymBuilder::class_decl(const char *name, int line, int anonymous, int nested)
{
    if (known)
        return nullptr;
    Class *c = find_class_by_name(name);
    if (!c) {
        if (anonymous) {
            // Held back until a typedef names it or the file ends, so the
            // name the typedef gives is the one the table keys it by.
            anonymous_.push_back(std::make_unique<Class>(name, 0));
            c = anonymous_.back().get();
        } else {
            c = classes()->add(name);
        }
        c->anonymous = anonymous;
    } else if (c->definition && !nested && nested_.erase(c)) {
        // Classes are known by their own names: a class written inside
        // another one ("struct TestInfo" of a registry) took the name first.
        // The class of the namespace is the one the name stands for, so its
        // definition and members are recorded too, on the same record.
        if (verbose)
            parser_fault(kSource, 348, "class %s also defined inside a class", name);
    } else if (c->definition) {
        if (verbose)
            parser_fault(kSource, 348, "class %s already found", name);
        // Classes are known by their own names, so another program's class
        // of this name (the parts of a tutorial, each its own AddressBook)
        // is read into the record the first one made. Its definition stays
        // the first one's; the members it adds are recorded as it declares
        // them, or a private member that only a later part declares would
        // take the public default of its definition outside the class. Its
        // bases, symbols and the functions defined in its body are left to
        // the first.
        merged_.insert(c);
        current_class = c;
        return c;
    }
    if (nested)
        nested_.insert(c);
    else if (!anonymous)
        note_namespace(c);
    c->definition = here(line);
    current_class = c;
    return c;
}

// The namespace the definition stands in. A reading put back from a log
// reads no tokens and so knows none: it leaves what the first reading
// recorded.
void SymBuilder::note_namespace(const Class *c)
{
    std::string ns = token_filter_namespace();
    if (!ns.empty())
        set_class_namespace(c, ns);
}

void SymBuilder::note_namespace(const Function *f)
{
    std::string ns = token_filter_namespace();
    if (!ns.empty())
        set_function_namespace(f, ns);
}

void SymBuilder::addClassBase(void *cls, const char *base_name, int protection)
{
    Class *c = record(cls);
    if (known || !c || !base_name || merged_.count(c))
        return;
    // A base that is no class of the project (a library's) is recorded by
    // its written name all the same.
    Class *base = find_class_by_name(base_name);
    if (!base) {
        // Classes are known by their own names, so a base written with its
        // namespace or outer class ("::testing::Test", "Outer::Inner") is
        // the class of its last name, and a template's instance
        // ("Base<T>", "internal::MatcherBase<const std::string &>") the
        // template's class, whose members the derived class inherits; its
        // written name stays as it is.
        std::string inner = innermost_class(base_name);
        inner.erase(std::min(inner.size(), inner.find('<')));
        // A class deriving from another namespace's class of its own name
        // ("class Test : public ::testing::Test") or from another
        // instance of its own template is no base of itself.
        if (inner != base_name && (base = find_class_by_name(inner.c_str())) == c)
            base = nullptr;
    }
    if (c->name == base_name || c->find_baseclass(base_name, 0, nullptr)) {
        if (verbose)
            parser_fault(kSource, 391, " %s base %s already there", c->name.c_str(), base_name);
        return;
    }
    BaseClass b;
    b.name = base_name;
    b.protection = unsigned(protection);
    b.cls = base;
    c->add_baseclass(b);
    ++members_epoch_;
}

void SymBuilder::addDataMemberDecl(void *cls, const char *type, const char *name, int protection, int line)
{
    Class *c = record(cls);
    if (known || !c)
        return;
    auto *m = new MemberVariable(name, 0, protection);
    m->position = here(line);
    if (type)
        m->type_text = type;
    if (!c->add_member_variable(m))
        delete m;
}

void SymBuilder::addFunctionMemberDecl(void *cls, const char *name, int protection, int is_virtual, int line, int,
                                       const char *return_type)
{
    int told = std::exchange(told_required_, -1);
    Class *c = record(cls);
    if (known || !c)
        return;
    const std::string &full = cat_class_and_func(c->name.c_str(), name);
    Function *f = find_func_by_name(full.c_str());
    if (!f) {
        f = createFunction(full.c_str(), return_type);
        f->declaration = here(line);
        f = enter(f);
    } else if (f->cls) {
        note_required(f, told);
        if (verbose)
            parser_fault(kSource, 458, "defn of function %s found again", full.c_str());
        return;
    }
    note_required(f, told);
    f->protection = protection;
    if (is_virtual & 0xff)
        f->flags |= FN_VIRTUAL;
    else
        f->flags &= ~uint32_t(FN_VIRTUAL);
    f->cls = c;
    add_member(c, f);
}

void *SymBuilder::inline_member(void *cls, const char *name, int protection, int line, const char *return_type)
{
    int told = std::exchange(told_required_, -1);
    Class *c = record(cls);
    if (!c || known || !current_module) {
        // Calls in the body belong to no recorded function.
        current_function = nullptr;
        return nullptr;
    }
    const std::string &full = cat_class_and_func(c->name.c_str(), name);
    Function *f = find_func_by_name(full.c_str());
    if (merged_.count(c) && ((f && (f->implementation || f->module)) || conversion_function(name))) {
        // Another body of the class's name defines a function the record
        // has a body of already: the record keeps the first body and its
        // calls. One only this body defines is recorded from it, as the
        // members it alone declares are, or it would be listed nowhere.
        // A conversion function is left to the first body too: its name
        // ("operator Client::Ptr") is read as the scanner's table knows the
        // type's names then, which differs between a header read and one
        // the cache replays (Poco's two PooledConnection classes).
        if (f)
            note_required(f, told);
        current_function = nullptr;
        return nullptr;
    }
    if (!f)
        f = enter(createFunction(full.c_str(), return_type));
    note_required(f, told);
    if (!f->cls) {
        add_member(c, f);
        f->cls = c;
    }
    f->module = current_module;
    current_source->add(f);
    f->implementation = f->declaration = here(line);
    f->protection = protection;
    f->flags |= kFunctionDefined;
    current_function = f;
    inline_made_ = f;
    return f;
}

Class *SymBuilder::member_impl_class(const char *class_name, std::string *named)
{
    named->assign(class_name);
    Class *c = find_class_by_name(class_name);
    if (const char *angle = c ? nullptr : strchr(class_name, '<')) {
        // A member of an explicit specialisation defined outside it
        // ("float FloatingPoint<float>::Max() {") belongs to the template's
        // class when the specialisation has no class of its own.
        std::string plain(class_name, angle);
        if ((c = find_class_by_name(plain.c_str())))
            *named = plain;
    }
    if (!c) {
        // A member of a nested class defined outside both
        // ("void Outer::Inner::f() {"): classes are known by their own names.
        std::string inner = innermost_class(class_name);
        if (inner != class_name && (c = find_class_by_name(inner.c_str())))
            *named = inner;
    }
    return c;
}

// Whether the record's body is the one at this line of the current
// source: the same definition read again, as a file is that another top
// file included first ("gtest-all.cc" includes "gtest.cc") when its own
// turn as a top file comes. It is one function, whose calls the first
// reading recorded: no copy, no second set of calls. A file recorded
// again after a failed first parse is the exception, as that reading may
// have lost calls this one makes.
// At the file's own turn the function goes to its module, as a
// definition read there first would. Calls in its body then belong to no
// recorded function.
bool SymBuilder::defined_here(Function *f, int line)
{
    const SourcePosition *p = f->implementation;
    if (!p || p->file() != current_source || p->line() != line || rerecorded_.count(current_source))
        return false;
    if (current_source == module_source_ && current_module)
        f->module = current_module;
    current_function = nullptr;
    return true;
}

void *SymBuilder::member_impl(const char *class_name, const char *name, int line)
{
    int told = std::exchange(told_required_, -1);
    if (known) {
        // A definition read again: its calls were recorded the first time.
        current_function = nullptr;
        return nullptr;
    }
    if (!current_module) {
        if (verbose)
            parser_fault(kSource, 565, "No current module");
        current_function = nullptr;
        return nullptr;
    }
    static std::string named;
    Class *c = member_impl_class(class_name, &named);
    if (!c) {
        current_function = nullptr;
        return nullptr;
    }
    const std::string &full = cat_class_and_func(named.c_str(), name);
    Function *f = find_func_by_name(full.c_str());
    if (f && defined_here(f, line))
        return nullptr;
    if (!f)
        f = enter(createFunction(full.c_str(), nullptr));
    note_required(f, told);
    if (!f->cls) {
        add_member(c, f);
        f->cls = c;
    }
    f->module = current_module;
    current_source->add(f);
    f->implementation = here(line);
    f->flags |= kFunctionDefined;
    current_function = f;
    return f;
}

void *SymBuilder::function_impl(const char *name, int line)
{
    int told = std::exchange(told_required_, -1);
    if (known) {
        current_function = nullptr;
        return nullptr;
    }
    if (!current_module) {
        current_function = nullptr;
        return nullptr;
    }
    Function *f = find_func_by_name(name);
    for (Function *c = f; c; c = c->next_copy())
        if (defined_here(c, line))
            return nullptr;
    if (f && f->module) {
        // Defined here already, as the first record or as one of its copies.
        for (Function *c = f; c; c = c->next_copy()) {
            if (c->module == current_module) {
                current_function = c;
                return nullptr;
            }
        }
        // Another module defines a function of the same signature: this one
        // is a copy, linked to the first and not entered in the lookup.
        Function *copy = createFunction(name, f->return_type.c_str());
        f->add_copy(copy);
        f = copy;
    } else if (!f) {
        f = enter(createFunction(name, nullptr));
    }
    note_required(f, told);  // a copy: never a candidate, as it is not entered
    // Defined by a namespace-qualified name ("void ns::f() {"): the
    // function is that namespace's, inside the namespaces open here. One
    // declared in its namespace already keeps the namespace it was
    // declared in.
    std::string qualifier = token_filter_take_declarator_namespace();
    if (!qualifier.empty() && function_namespace(f).empty()) {
        std::string open = token_filter_namespace();
        set_function_namespace(f, open.empty() ? qualifier : open + "::" + qualifier);
    } else {
        note_namespace(f);
    }
    f->module = current_module;
    current_source->add(f);
    Class *global = classes()->global_class;
    add_member(global, f);
    f->cls = global;
    f->implementation = here(line);
    f->flags |= kFunctionDefined;
    current_function = f;
    return f;
}

void SymBuilder::addFunctionDecl(const char *name, int line, int, const char *return_type)
{
    if (TopEvent *e = log_event(TopEvent::FunctionDecl)) {
        log_text(e->text[0], name);
        log_text(e->text[1], return_type);
        e->line = line;
        e->required = told_required_;
    }
    int told = std::exchange(told_required_, -1);
    if (known)
        return;
    Function *f = find_func_by_name(name);
    if (!f) {
        f = createFunction(name, return_type);
        f->declaration = here(line);
        f = enter(f);
        note_namespace(f);
    }
    note_required(f, told);
    Class *global = classes()->global_class;
    f->cls = global;
    add_member(global, f);
}

void *SymBuilder::call_ref(const char *name, const char *class_name, int line, std::string_view kinds)
{
    if (!call_references || !name)
        return nullptr;
    if (!current_function) {
        if (verbose)
            parser_fault(kSource, 711, "curr_func == 0 in addCallRef");
        return nullptr;
    }
    // The names go into buffers that only grow: the tables are asked by a
    // string, and a body calls many functions.
    static std::string call_name, call_class;
    call_name.assign(name);
    call_class.assign(class_name ? class_name : "");
    Function *callee = resolve_call(call_name, call_class, current_function->cls, kinds);
    // A body written in its class sees the whole class, so a member its
    // class declares further on hides a base's of its name (Qt's
    // QMultiHash constructors call its own "insert", declared below them,
    // not QHash's): a plain name found in a base is looked up again when
    // the top file ends, as one not found is. The base's is the answer
    // until then, for what the statement reads on from its result
    // ("core().kind()").
    bool in_class = callee && callee->cls != current_function->cls && callee->cls &&
                    callee->cls != classes()->global_class &&
                    current_function->implementation == current_function->declaration && call_class.empty() &&
                    call_name.find("::") == std::string::npos;
    if (!callee || in_class) {
        // The callee may be declared further on (a member after the body
        // written in its class, a function later in the file): the call is
        // looked up again when the top file ends.
        if (pending_text_.size() > UINT32_MAX - call_name.size() - call_class.size() - kinds.size() - 3)
            throw std::length_error("pending calls");
        pending_calls_.push_back({current_function, current_function->cls, here(line), uint32_t(pending_text_.size()),
                                  uint32_t(call_class.size())});
        pending_text_.append(call_name.c_str(), call_name.size() + 1).append(call_class.c_str(), call_class.size() + 1);
        pending_text_.append(kinds).push_back('\0');
        if (callee)
            base_answers_.emplace_back(pending_calls_.size() - 1, callee);
        return callee;
    }
    add_function_call(current_function, callee, here(line));
    note_made(callee);
    return callee;
}

void SymBuilder::note_made(const Function *callee)
{
    if (made_by_ != current_function) {
        // Kept only for a function of a class with bases or member
        // objects: a constructor's or a destructor's calls are asked at
        // its end.
        made_.clear();
        made_by_ = current_function;
        made_kept_ = current_function && current_function->cls &&
                     (!current_function->cls->bases.empty() || member_objects_.count(current_function->cls));
    }
    if (made_kept_)
        made_.push_back(callee);
}

void SymBuilder::add_member(Class *c, Function *f)
{
    c->add_member_function(f);
    ++members_epoch_;
}

Function *SymBuilder::member_of(Class *c, const std::string &name)
{
    if (name.size() > sizeof(MemberMemo::name))
        return c->find_member_function(name);
    if (members_epoch_ == 0) {
        // Wrapped: no entry's epoch may pass for the current one.
        member_memo_.reset();
        members_epoch_ = 1;
    }
    if (!member_memo_)
        member_memo_ = std::make_unique<MemberMemo[]>(kMemberMemos);
    uint64_t h = (reinterpret_cast<uintptr_t>(c) >> 4) * 0x9E3779B97F4A7C15ull;
    for (char ch : name)
        h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001B3ull;
    MemberMemo &m = member_memo_[size_t(h >> 40) % kMemberMemos];
    if (m.epoch == members_epoch_ && m.cls == c && m.size == name.size() && !memcmp(m.name, name.data(), name.size()))
        return m.found;
    Function *f = c->find_member_function(name);
    m.cls = c;
    m.found = f;
    m.epoch = members_epoch_;
    m.size = uint8_t(name.size());
    memcpy(m.name, name.data(), name.size());
    return f;
}

// The class of a template's instance no specialisation of the project
// writes ("Box<T>", "Printer<int>", "Outer<T>::Inner<U>" of a call in a
// template's body): the template's own class, whose members the instance
// has. A specialisation the project writes is a class of its own name
// ("Printer<int>") and is found as it is.
Class *SymBuilder::template_of(const std::string &instance)
{
    std::string plain = innermost_class(instance.c_str());
    size_t angle = plain.find('<');
    if (angle == 0 || angle == std::string::npos)
        return nullptr;
    plain.resize(angle);
    return classes()->find(plain);
}

Function *SymBuilder::resolve_call(const std::string &name, const std::string &class_name, Class *own,
                                   std::string_view kinds)
{
    Function *callee = nullptr;
    if (!class_name.empty()) {
        if (class_name == kFreeOperator)
            return free_operator(name, "", kinds);
        Class *c = classes()->find(class_name);
        callee = c ? member_of(c, name) : nullptr;
        bool op = c && name.rfind("operator ", 0) == 0;
        if (!callee)
            return op ? free_operator(name, class_name, kinds) : nullptr;
        if (!kinds.size())
            return callee;
        if (op)
            kinds = with_classes(kinds);
        Function *member = overload_for(callee, kinds);
        // The class's operator and those outside it are the compiler's
        // candidates alike: one outside that takes the other operand's
        // class as it is is picked over a member that does not.
        std::string_view told[1] = {};
        if (op && split_kinds(kinds.substr(1), told, 1).size() == 1 && !told[0].empty() &&
            class_rank(told[0], parameter_at(member->arguments(), 0)) != 0)
            if (Function *outside = free_operator(name, class_name, kinds))
                return outside;
        return member;
    }
    // "::f(...)" (or "ns::f(...)") is never a member of the caller's class.
    if (name.rfind("::", 0) == 0) {
        callee = functions()->find_name(name.c_str() + 2);
        return callee && kinds.size() ? overload_for(callee, kinds) : callee;
    }
    if (own && own != classes()->global_class)
        callee = member_of(own, name);
    if (!callee)
        callee = functions()->find_name(name);
    if (!callee && name.find('<') != std::string::npos) {
        // A member called through a template's instance ("Box<T>::make",
        // kept so in a template's body) that no specialisation declares.
        size_t at = name.rfind("::");
        if (at != std::string::npos && at > 0 && name[at - 1] == '>')
            if (Class *c = template_of(name.substr(0, at)))
                callee = member_of(c, name.substr(at + 2));
    }
    return callee && kinds.size() ? overload_for(callee, kinds) : callee;
}

std::string_view SymBuilder::with_classes(std::string_view kinds)
{
    // (A call's result that is a pointer is told as the one argument.)
    bool pointer_result = pointer_result_ && kinds.size() == 2 && kinds[1] == ARG_OTHER;
    if (!live_ || kinds.size() < 2 || kinds.find('|') != std::string_view::npos ||
        (kinds.find(ARG_NAMED) == std::string_view::npos && !pointer_result))
        return kinds;
    std::string_view letters = kinds.substr(1);
    // The arguments' texts, one for each letter (a text split otherwise,
    // "a < b, c > d" read as brackets, tells no class).
    std::string_view texts[8];
    size_t n = 0;
    bool aligned = letters.size() <= std::size(texts);
    each_parameter(std::string_view(live_arguments_), [&](std::string_view t, bool) {
        if (n < std::size(texts))
            texts[n] = t;
        ++n;
    });
    if (!aligned || n != letters.size())
        return kinds;
    // The entries are written from the first class found on.
    bool some = false;
    auto entry = [&](size_t i) {
        if (!some) {
            told_kinds_.assign(kinds);
            told_kinds_.append(i, '|');
            some = true;
        }
        told_kinds_ += '|';
    };
    for (size_t i = 0; i < n; ++i) {
        if (some)
            told_kinds_ += '|';
        if (pointer_result) {
            // "msg << find(key)" of a "Widget *find(...)": a pointer to the
            // class, as a variable declared so is told.
            std::string_view own = type_own_name(pointer_result_);
            member_name_.assign(own);
            if (own.empty() || is_builtin_word(own) || !classes()->find(member_name_))
                continue;
            entry(i);
            // Told, it ranks the overloads as a variable of its class does.
            told_kinds_[1 + i] = ARG_NAMED;
            told_kinds_ += 'p';
            told_kinds_ += own;
            continue;
        }
        if (letters[i] != ARG_NAMED || texts[i].find(':') != std::string_view::npos)
            continue;
        bool pointer = false, local = false;
        const char *cls = pa_local_class(texts[i], &pointer, &local);
        if (cls) {
            if (!some)
                entry(i);
            told_kinds_ += pointer ? 'p' : 'o';
            told_kinds_ += cls;
            continue;
        }
        if (plain_told_) {
            plain_entry_.clear();
            if (texts[i] == "true" || texts[i] == "false")
                plain_entry_ = "#bool";
            else if (const char *plain = pa_plain_param(texts[i]))
                plain_entry_.assign(plain[0] == '*' ? "" : builtin_words_only(plain) ? "#" : "").append(plain);
            if (plain_entry_.size() > 1 && (plain_entry_[0] == '*' || plain_entry_[0] == '#')) {
                if (!some)
                    entry(i);
                told_kinds_ += plain_entry_;
                continue;
            }
        }
        // A data member of the function's class: its type's text keeps no
        // "*" or "&", so it is told as either ('u').
        if (local || !current_function || !current_function->cls)
            continue;
        member_name_.assign(texts[i]);
        const MemberVariable *m = current_function->cls->find_member_variable(member_name_);
        std::string_view own = m ? type_own_name(m->type_text.c_str()) : std::string_view();
        member_name_.assign(own);
        if (!own.empty() && !is_builtin_word(own) && classes()->find(member_name_)) {
            if (!some)
                entry(i);
            told_kinds_ += 'u';
            told_kinds_ += own;
        } else if (plain_told_ && m && builtin_words_only(m->type_text.c_str())) {
            // Its text keeps no "*": a number, or a pointer to one ("#?").
            if (!some)
                entry(i);
            told_kinds_ += "#?";
            told_kinds_ += own;
        }
    }
    if (!some)
        return kinds;
    return told_kinds_;
}

Function *SymBuilder::free_operator(const std::string &name, const std::string &left, std::string_view kinds)
{
    Function *first = functions()->find_name(name);
    if (!first || kinds.empty())
        return nullptr;
    // The operand of a known class is the function's first argument, or
    // (its class not known) the second one's decides.
    kinds = with_classes(kinds);
    std::string_view told[8] = {};
    std::string_view letters = split_kinds(kinds.substr(1), told, std::size(told));
    size_t decides = left.empty() ? 1 : 0;
    char all[8];
    std::string_view classes[8] = {};
    size_t n = 0;
    if (!left.empty()) {
        all[n] = ARG_NAMED;
        left_told_.assign("o").append(left);
        classes[n++] = left_told_;
    }
    for (size_t i = 0; i < letters.size(); ++i) {
        if (n == std::size(all))
            return nullptr;
        all[n] = letters[i];
        classes[n++] = told[i];
    }
    if (decides >= n || classes[decides].empty())
        return nullptr;
    std::string_view args(all, n);
    // The functions of the name that take the operand's class as it is,
    // kept by the name and the class (a program declares hundreds of
    // "operator <<" and "operator ==", few for each class) while nothing
    // of the name changes.
    std::string_view cls = own_class_name(classes[decides].substr(1));
    uint64_t h = 0xcbf29ce484222325ull ^ decides;
    for (std::string_view part : {std::string_view(name), std::string_view("\0", 1), classes[decides].substr(0, 1), cls})
        for (char ch : part)
            h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001B3ull;
    if (!operator_memo_)
        operator_memo_ = std::make_unique<OperatorMemo[]>(kOperatorMemos);
    OperatorMemo &m = operator_memo_[size_t(h >> 40) % kOperatorMemos];
    uint32_t changes = name_changes(first);
    if (m.key != h || m.changes != changes || !m.filled) {
        m.key = h;
        m.changes = changes;
        m.filled = true;
        m.count = 0;
        functions()->find_if(name, [&](Function *f) {
            if (f->arguments().find(cls) == std::string_view::npos ||
                class_rank(classes[decides], parameter_at(f->arguments(), decides)) != 0)
                return false;
            for (size_t i = 0; i < m.count && i < std::size(m.found); ++i)
                if (m.found[i]->arguments() == f->arguments())
                    return false;
            if (m.count < std::size(m.found))
                m.found[m.count] = f;
            ++m.count;
            return false;
        });
    }
    if (m.count == 0 || m.count > std::size(m.found))
        return nullptr;  // none, or more than the engine ranks
    // Those the call can reach, and among them the one that takes every
    // argument at least as well as the others and some better.
    const Function *reach[std::size(m.found)];
    uint32_t params[std::size(m.found)];
    size_t reached = 0;
    for (size_t i = 0; i < m.count; ++i) {
        uint32_t p = params_of(m.found[i]);
        uint32_t fewest = fewest_args_.find(m.found[i]->id);
        if (!takes(p, args, fewest ? fewest - 1 : kAnyCount))
            continue;
        reach[reached] = m.found[i];
        params[reached++] = p;
    }
    std::string_view owns[kToldClasses];
    for (size_t i = 0; i < kToldClasses; ++i)
        owns[i] = classes[i].empty() ? std::string_view() : own_class_name(classes[i].substr(1));
    int8_t ranks[std::size(m.found)][kToldClasses];
    for (size_t c = 0; c < reached; ++c)
        class_ranks(reach[c], classes, owns, ranks[c]);
    for (size_t c = 0; c < reached; ++c) {
        bool best = true;
        for (size_t d = 0; d < reached && best; ++d)
            best = d == c || better(params[c], params[d], args, ranks[c], ranks[d], reach[c], reach[d]);
        if (best)
            return const_cast<Function *>(reach[c]);
    }
    return nullptr;
}

namespace {

// Where a member's parameter list ends in its argument text: a reference-
// qualified member keeps its qualifiers after it ("(int n) const &").
size_t parameters_end(std::string_view args)
{
    size_t close = args.rfind(')');
    return close == std::string_view::npos ? args.size() : close + 1;
}

// How well a member of these qualifiers (its argument text's, after its
// parameters) takes an object of that kind (`ObjectKind`), as the compiler
// ranks them: 0 best, -1 not at all. One without a reference qualifier
// takes any object (its "const" is not in the text: the overloads that
// differ only in it are one record).
int qualifier_rank(char object, std::string_view qualifiers)
{
    bool rvalue_ref = qualifiers.size() >= 2 && qualifiers.substr(qualifiers.size() - 2) == "&&";
    bool lvalue_ref = !rvalue_ref && !qualifiers.empty() && qualifiers.back() == '&';
    if (!rvalue_ref && !lvalue_ref)
        return 0;
    bool is_const = qualifiers.find("const") != std::string_view::npos;
    switch (object) {
    case OBJ_LVALUE:
        return lvalue_ref ? is_const : -1;
    case OBJ_CONST_LVALUE:
        return lvalue_ref && is_const ? 0 : -1;
    case OBJ_RVALUE:
        // "&&", then "const &&", then "const &" ("&" binds no rvalue).
        return rvalue_ref ? is_const : is_const ? 2 : -1;
    case OBJ_CONST_RVALUE:
        return is_const ? (rvalue_ref ? 0 : 1) : -1;
    default:
        return 0;
    }
}

}  // namespace

// Of the overloads reached, those whose qualifiers take the object told
// (`object`, an `ObjectKind`), and of those with the same parameters the
// one the compiler ranks first: "lower() &&" for a temporary where "lower()
// const &" would take it too. Where none would, all stay (the text misread,
// or a call the compiler refuses).
size_t SymBuilder::by_qualifiers(char object, const Overload **reach, size_t reached) const
{
    const Overload *kept[8];
    int ranks[8];
    size_t n = 0;
    for (size_t c = 0; c < reached && c < std::size(kept); ++c) {
        std::string_view args = reach[c]->function->arguments();
        size_t end = parameters_end(args);
        int rank = qualifier_rank(object, args.substr(end));
        if (rank < 0)
            continue;
        size_t same = 0;
        while (same < n) {
            std::string_view other = kept[same]->function->arguments();
            if (other.substr(0, parameters_end(other)) == args.substr(0, end))
                break;
            ++same;
        }
        if (same == n) {
            kept[n] = reach[c];
            ranks[n++] = rank;
        } else if (rank < ranks[same]) {
            kept[same] = reach[c];
            ranks[same] = rank;
        }
    }
    if (n == 0)
        return reached;
    std::copy(kept, kept + n, reach);
    return n;
}

Function *SymBuilder::overload_for(Function *first, std::string_view kinds, bool strict)
{
    // The name was looked up as the compiler does (the caller's class and
    // its bases first, the first class that has it hiding the others):
    // its overloads are the records of the name the first one found has.
    // Only one of them the arguments can reach is the compiler's choice;
    // where several remain (their types not told), the first stays.
    std::string_view given = kinds;
    kinds.remove_prefix(1);  // the "("
    // The arguments' classes, where the kinds tell them (most calls' do
    // not: the slots are cleared only then).
    std::string_view classes[kToldClasses];
    bool told = kinds.find('|') != std::string_view::npos;
    if (told) {
        std::fill(std::begin(classes), std::end(classes), std::string_view());
        kinds = split_kinds(kinds, classes, std::size(classes));
    }
    Function *none = strict ? nullptr : first;
    // A body calls the same functions again and again: the overloads of
    // a name (the first record of each argument text), their parameters
    // and fewest arguments are kept while nothing of the name changes.
    if (!overload_memo_)
        overload_memo_ = std::make_unique<OverloadMemo[]>(kOverloadMemos);
    OverloadMemo &memo = overload_memo_[size_t(first->id * 0x9E3779B97F4A7C15ull >> 40) % kOverloadMemos];
    uint32_t changes = name_changes(first);
    if (memo.callee != first->id + 1 || memo.changes != changes) {
        overloads_dropped_ += memo.count;
        memo.callee = first->id + 1;
        memo.changes = changes;
        memo.count = 0;
        if (overloads_dropped_ > 1024 && overloads_dropped_ > overloads_.size() / 2)
            pack_overloads();
        size_t at = overloads_.size();
        std::string_view name = first->name.view(overload_name_);
        bool first_seen = false;
        functions()->find_if(name, [&](Function *f) {
            first_seen |= f == first;
            for (size_t i = at; i < overloads_.size(); ++i)
                if (overloads_[i].function->arguments() == f->arguments())
                    return false;
            overloads_.push_back({f, 0, kAnyCount});
            return false;
        });
        if (!first_seen || overloads_.size() - at < 2) {
            overloads_.resize(at);  // one overload: the first found
        } else {
            for (size_t i = at; i < overloads_.size(); ++i) {
                Overload &o = overloads_[i];
                o.params = params_of(o.function);
                if (uint32_t fewest = fewest_args_.find(o.function->id))
                    o.fewest = fewest - 1;
            }
            memo.at = uint32_t(at);
            memo.count = uint32_t(overloads_.size() - at);
        }
    }
    // The overloads the call can reach, the first few of them kept.
    const Overload *reach[8];
    size_t reached = 0;
    for (const Overload *o = overloads_.data() + memo.at, *end = o + memo.count; o != end; ++o) {
        if (!takes(o->params, kinds, o->fewest))
            continue;
        if (reached == std::size(reach))
            return none;
        reach[reached++] = o;
    }
    if (reached > 1 && given[0] != OBJ_UNTOLD)
        reached = by_qualifiers(given[0], reach, reached);
    if (reached == 0)
        return memo.count ? none : first;  // `first` alone has the name
    if (reached == 1)
        return reach[0]->function;
    // Where a literal argument or a variable's declared class decides it,
    // the overload the compiler picks: the one that takes every argument at
    // least as well as each other one and some better (an int literal's
    // int over its double, a "const Foo &" for a Foo over an int). Where
    // none does so (the arguments' types not told, or told alike), the
    // first of the name stays, as the engine cannot rank what it does not
    // see, if the arguments can reach it; else the first they reach (a
    // constructor of no arguments was taken for "T s(name)").
    if (!strict && none != reach[0]->function) {
        bool first_reached = false;
        for (size_t c = 0; c < reached; ++c)
            first_reached |= reach[c]->function == first;
        if (!first_reached)
            none = reach[0]->function;
    }
    static constexpr char kUntold[] = {ARG_OTHER, ARG_NAMED, '\0'};
    bool literal = kinds.find_first_not_of(kUntold) != std::string_view::npos;
    if (!literal && kinds.find(ARG_NAMED) == std::string_view::npos)
        return none;
    // A class can decide only where a reached overload's parameter at a
    // variable's place may be of a class or a pointer to one: over lists
    // of numbers it is a conversion to each of them.
    auto may_decide = [&] {
        for (size_t i = 0; i < kinds.size() && i < kToldClasses; ++i) {
            if (kinds[i] != ARG_NAMED)
                continue;
            for (size_t c = 0; c < reached; ++c) {
                uint32_t place = reach[c]->params;
                size_t n = uint8_t(params_text_[place + sizeof(uint32_t)]);
                ParamShape shape = i < n ? ParamShape(params_text_[place + sizeof(uint32_t) + 1 + i]) : ParamShape::Other;
                if (shape == ParamShape::Other || shape == ParamShape::Pointer || is_deduced(shape))
                    return true;
            }
        }
        return false;
    };
    if (!told && kinds.find(ARG_NAMED) != std::string_view::npos && may_decide()) {
        // The variables' classes are asked only now, where they may decide;
        // a number or a pointer of no class only where a template may take
        // it.
        plain_told_ = deduced_at_named(reach, reached, kinds);
        std::string_view with = with_classes(given);
        plain_told_ = false;
        if (with.size() != given.size()) {
            std::fill(std::begin(classes), std::end(classes), std::string_view());
            split_kinds(with.substr(1), classes, std::size(classes));
            told = true;
        }
    }
    if (!literal && !told)
        return none;
    if (!told)
        std::fill(std::begin(classes), std::end(classes), std::string_view());
    std::string_view owns[kToldClasses];
    for (size_t i = 0; i < kToldClasses; ++i)
        owns[i] = classes[i].empty() ? std::string_view() : own_class_name(classes[i].substr(1));
    int8_t ranks[std::size(reach)][kToldClasses];
    for (size_t c = 0; c < reached; ++c) {
        class_ranks(reach[c]->function, classes, owns, ranks[c]);
        deduced_ranks(reach[c]->params, classes, ranks[c]);
    }
    for (size_t c = 0; c < reached; ++c) {
        bool best = true;
        for (size_t d = 0; d < reached && best; ++d)
            best = d == c || better(reach[c]->params, reach[d]->params, kinds, ranks[c], ranks[d], reach[c]->function,
                                    reach[d]->function);
        if (best)
            return reach[c]->function;
    }
    return none;
}

char SymBuilder::shape_at(uint32_t place, size_t i) const
{
    size_t n = uint8_t(params_text_[place + sizeof(uint32_t)]);
    const char *shapes = params_text_.data() + place + sizeof(uint32_t) + 1;
    if (i < n)
        return shapes[i];
    // Past the shapes read: a C "..." takes every argument after it.
    return char(n && ParamShape(shapes[n - 1]) == ParamShape::Ellipsis && n < 64 ? ParamShape::Ellipsis
                                                                                 : ParamShape::Other);
}

bool SymBuilder::deduced_at_named(const Overload *const *reach, size_t reached, std::string_view kinds) const
{
    for (size_t i = 0; i < kinds.size() && i < kToldClasses; ++i)
        for (size_t c = 0; c < reached && kinds[i] == ARG_NAMED; ++c)
            if (is_deduced(ParamShape(shape_at(reach[c]->params, i))))
                return true;
    return false;
}

void SymBuilder::deduced_ranks(uint32_t params, const std::string_view *classes, int8_t *ranks) const
{
    // The template's own type takes an object or a pointer as it is (a
    // variable also through "T &"), its "T *" a pointer only.
    for (size_t i = 0; i < kToldClasses; ++i) {
        ParamShape shape = ParamShape(shape_at(params, i));
        if (classes[i].empty() || !is_deduced(shape))
            continue;
        char told = classes[i][0];
        bool any = shape == ParamShape::Deduced || shape == ParamShape::DeducedLvalue;
        // A data member's text does not tell an object from a pointer ('u',
        // "#?").
        bool either = told == 'u' || (told == '#' && classes[i].substr(0, 2) == "#?");
        ranks[i] = int8_t(any && told != 'u'           ? 0
                          : either                     ? kRankUntold
                          : told == 'p' || told == '*' ? 0
                                                       : kRankNone);
    }
}

bool SymBuilder::takes(uint32_t params, std::string_view kinds, uint32_t fewest) const
{
    uint32_t count;
    memcpy(&count, params_text_.data() + params, sizeof count);
    std::string_view shapes(params_text_.data() + params + sizeof count + 1, uint8_t(params_text_[params + sizeof count]));
    return ::takes(count == kAnyCount ? SIZE_MAX : count, shapes, kinds, fewest == kAnyCount ? SIZE_MAX : fewest);
}

bool SymBuilder::better(uint32_t params, uint32_t other_params, std::string_view kinds, const int8_t *ranks,
                        const int8_t *other_ranks, const Function *f, const Function *other) const
{
    // The ranks told first (no text read), then the arguments not told,
    // each of which must meet a parameter of the same type.
    bool some = false, untold = false;
    for (size_t i = 0; i < kinds.size(); ++i) {
        ParamShape mine = ParamShape(shape_at(params, i)), theirs = ParamShape(shape_at(other_params, i));
        int a = literal_rank(kinds[i], mine), b = literal_rank(kinds[i], theirs);
        bool classed = i < kToldClasses && (ranks[i] >= 0 || other_ranks[i] >= 0);
        if (classed) {
            // A variable's declared class: its own type's parameter takes
            // it as it is, any other through what the engine cannot rank.
            a = mine == ParamShape::Ellipsis ? 5 : ranks[i] < 0 ? 3 : ranks[i];
            b = theirs == ParamShape::Ellipsis ? 5 : other_ranks[i] < 0 ? 3 : other_ranks[i];
            if (a == kRankUntold || b == kRankUntold)
                a = b = -1;  // a pointer the text does not tell the parameter of
        }
        if (a < 0 || b < 0) {
            // Of another shape it is of another type.
            if (mine != theirs || mine == ParamShape::Ellipsis)
                return false;
            untold = true;
            continue;
        }
        if (a > b)
            return false;
        some |= a < b;
    }
    if (!some && !untold)
        return template_tie(params, other_params, kinds.size(), f, other);
    if (!some || !untold)
        return some;
    for (size_t i = 0; i < kinds.size(); ++i) {
        ParamShape mine = ParamShape(shape_at(params, i)), theirs = ParamShape(shape_at(other_params, i));
        if ((literal_rank(kinds[i], mine) >= 0 && literal_rank(kinds[i], theirs) >= 0) ||
            (i < kToldClasses && (ranks[i] >= 0 || other_ranks[i] >= 0)))
            continue;
        std::string type = parameter_type(f->arguments(), i);
        if (type.empty() || type != parameter_type(other->arguments(), i))
            return false;
    }
    return true;
}

bool SymBuilder::template_tie(uint32_t params, uint32_t other_params, size_t n, const Function *f,
                              const Function *other) const
{
    // Where every argument is passed as well to both, a function that is
    // no template is picked over a template, and of two templates the one
    // whose parameters are more special: "T *", or a type the template's
    // parameter is only part of ("const Box<U> *"), over "const T &" or
    // "T &&" (both of the special kinds: not told).
    bool mine = !deduced_.empty() && deduced_.count(f->id), theirs = !deduced_.empty() && deduced_.count(other->id);
    if (!mine || !theirs)
        return !mine && theirs;
    auto special = [](ParamShape s) { return s != ParamShape::Deduced && s != ParamShape::DeducedLvalue; };
    bool some = false;
    for (size_t i = 0; i < n; ++i) {
        ParamShape a = ParamShape(shape_at(params, i)), b = ParamShape(shape_at(other_params, i));
        if (a == b)
            continue;
        if (special(b))
            return false;
        some |= special(a);
    }
    return some;
}

void SymBuilder::pack_overloads()
{
    // The runs still kept move to the front, in the slots' order.
    std::vector<Overload> kept;
    kept.reserve(overloads_.size() - overloads_dropped_);
    for (size_t i = 0; i < kOverloadMemos; ++i) {
        OverloadMemo &m = overload_memo_[i];
        if (!m.count)
            continue;
        uint32_t at = uint32_t(kept.size());
        kept.insert(kept.end(), overloads_.begin() + m.at, overloads_.begin() + m.at + m.count);
        m.at = at;
    }
    overloads_.swap(kept);
    overloads_dropped_ = 0;
}

uint32_t SymBuilder::params_of(const Function *f)
{
    auto deduced = deduced_.empty() ? deduced_.end() : deduced_.find(f->id);
    uint32_t &place =
        deduced == deduced_.end() ? params_read_[f->shared_arguments().tag()] : deduced_params_[f->id];
    if (!place) {
        ParamsRead read = read_params_of(f->arguments());
        if (deduced != deduced_.end()) {
            const std::string &letters = deduced->second;
            for (size_t i = 0; i < letters.size() && i < read.shapes.size(); ++i)
                if (letters[i] == 'd' || letters[i] == 'p' || letters[i] == 'r' || letters[i] == 'l')
                    read.shapes[i] = char(letters[i] == 'd'   ? ParamShape::Deduced
                                          : letters[i] == 'p' ? ParamShape::DeducedPointer
                                          : letters[i] == 'r' ? ParamShape::DeducedPointerRef
                                                              : ParamShape::DeducedLvalue);
        }
        if (params_text_.size() > UINT32_MAX - 80)
            throw std::length_error("parameter lists");
        place = uint32_t(params_text_.size()) + 1;
        uint32_t count = read.count >= kAnyCount ? kAnyCount : uint32_t(read.count);
        params_text_.append(reinterpret_cast<const char *>(&count), sizeof count);
        params_text_.push_back(char(read.shapes.size()));  // at most 64
        params_text_.append(read.shapes);
    }
    return place - 1;
}

uint32_t &SymBuilder::name_changes(const Function *f)
{
    if (!name_changes_)
        name_changes_ = std::make_unique<uint32_t[]>(kNameChanges);  // zeroed
    return name_changes_[size_t(f->name.last().tag() * 0x9E3779B97F4A7C15ull >> 40) % kNameChanges];
}

void SymBuilder::callArguments(const char *kinds) { call_kinds_ = kinds; }

void SymBuilder::pointerResultArgument(const char *type) { pointer_result_ = type; }

void SymBuilder::note_deduced(Function *f)
{
    if (told_deduced_.empty())
        return;
    std::string letters;
    letters.swap(told_deduced_);
    if (!f || deduced_.count(f->id))
        return;  // a record's first declaration tells
    deduced_.emplace(f->id, std::move(letters));
    ++name_changes(f);  // the overloads kept of its name change
}

void SymBuilder::note_required(Function *f, int told)
{
    note_deduced(f);
    if (!f || told == kEveryArgument)
        return;
    uint32_t all, place = params_of(f);  // which may move the text: read first
    memcpy(&all, params_text_.data() + place, sizeof all);
    if (told >= 0 && all != kAnyCount && uint32_t(told) >= all)
        return;  // every parameter (or "...": its count says it all)
    uint32_t fewest = told < 0 ? 0 : uint32_t(std::min(told, 0xffff));
    uint32_t &kept = fewest_args_[f->id];  // the fewest + 1, 0: none yet
    if (kept && kept - 1 <= fewest)
        return;
    kept = fewest + 1;
    ++name_changes(f);  // the overloads kept of its name change
}

uint32_t SymBuilder::NumberTable::find(uint32_t key) const
{
    if (slots_.empty())
        return 0;
    size_t mask = slots_.size() - 1;
    for (size_t i = slot_of(key, mask);; i = (i + 1) & mask) {
        if (!slots_[i].value)
            return 0;
        if (slots_[i].key == key)
            return slots_[i].value;
    }
}

uint32_t &SymBuilder::NumberTable::operator[](uint32_t key)
{
    if (4 * (used_ + 1) > 3 * slots_.size()) {
        std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()), Slot{0, 0});
        old.swap(slots_);
        size_t mask = slots_.size() - 1;
        for (const Slot &o : old)
            if (o.value) {
                size_t i = slot_of(o.key, mask);
                while (slots_[i].value)
                    i = (i + 1) & mask;
                slots_[i] = o;
            }
    }
    size_t mask = slots_.size() - 1;
    for (size_t i = slot_of(key, mask);; i = (i + 1) & mask) {
        if (slots_[i].value && slots_[i].key == key)
            return slots_[i].value;
        if (!slots_[i].value) {
            // Free until the caller sets a value (every caller does).
            slots_[i].key = key;
            ++used_;
            return slots_[i].value;
        }
    }
}

void SymBuilder::symbol(const char *name, const char *value, int line, void *cls, int kind)
{
    if (TopEvent *e = log_event(kind == SYM_CONST ? TopEvent::Const : kind == SYM_ENUM ? TopEvent::Enum : TopEvent::Macro)) {
        e->handle = log_handle(cls);
        log_text(e->text[0], name);
        log_text(e->text[1], value);
        e->line = line;
    }
    if (known)
        return;
    if (!earlier_symbols_.empty() && read_before(name, line, kind))
        return;
    symbols_.push_back(std::make_unique<Symbol>(name, value, SymbolKind(kind)));
    Symbol *s = symbols_.back().get();
    s->position = here(line);
    if (Class *c = record(cls); c && kind != SYM_MACRO && !merged_.count(c)) {
        s->cls = c;
        c->symbols.add(s);
    }
    if (current_source)
        current_source->symbols.add(s);
}

// Whether an earlier reading of the current source recorded this symbol:
// the same kind and name at the same line is the same definition read
// again ("gtest.cc" at its own turn as a top file, after "gtest-all.cc"
// included it), and a second record would list it twice in the file's
// symbols. Its class does not tell them apart: a class's body read again
// records nothing and hands its constants over with no class. Only that
// reading's records count, each once: a line that defines a name twice (a
// macro expanding to an enumeration, used twice on a line) keeps both.
// The record and its value are the first reading's, as its functions are.
bool SymBuilder::read_before(const char *name, int line, int kind)
{
    auto it = earlier_symbols_.find(current_source);
    if (it == earlier_symbols_.end())
        return false;
    auto key = [](int kind, int line, std::string_view name) {
        std::string k = std::to_string(kind) + ":" + std::to_string(line) + ":";
        k += name;
        return k;
    };
    EarlierSymbols &earlier = it->second;
    if (!earlier.gathered) {
        // Nothing of this reading is in the list yet: all of it is the earlier one's.
        earlier.gathered = true;
        for (int k = 0; k < 3; ++k)
            for (const Symbol *s : current_source->symbols.of(k))
                ++earlier.left[key(s->kind, s->position ? s->position->line() : 0, s->name())];
    }
    auto found = earlier.left.find(key(kind, line, name));
    if (found == earlier.left.end() || found->second == 0)
        return false;
    --found->second;
    return true;
}

void SymBuilder::addConstSym(const char *name, const char *value, int line, void *cls)
{
    symbol(name, value, line, cls, SYM_CONST);
}
void SymBuilder::addEnumSym(const char *name, const char *value, int line, void *cls)
{
    symbol(name, value, line, cls, SYM_ENUM);
}
void SymBuilder::addMacroSym(const char *name, const char *value, int line, void *cls)
{
    symbol(name, value, line, cls, SYM_MACRO);
}

void SymBuilder::moveClass(void *cls, int line)
{
    if (log_)
        log_->usable = false;  // an unnamed class: the load numbers it anew
    if (Class *c = record(cls); c && c->definition)
        c->definition = here(line);
}

void SymBuilder::changeClassName(void *cls, const char *new_name)
{
    if (log_)
        log_->usable = false;
    Class *c = record(cls);
    if (!c || !new_name)
        return;
    for (auto it = anonymous_.begin(); it != anonymous_.end(); ++it) {
        if (it->get() != c)
            continue;
        std::unique_ptr<Class> held = std::move(*it);
        anonymous_.erase(it);
        if (classes()->find(new_name)) {
            // The class already in the table stays the one recorded.
            discarded_.push_back(std::move(held));
            return;
        }
        held->name = new_name;
        if (classes()->insert(held.get()))
            held.release();
        else
            discarded_.push_back(std::move(held));
        return;
    }
    // A class in the table keeps the name it was entered under: renaming it
    // there would leave it in the wrong bucket.
    parser_fault(kSource, __LINE__, "class %s not renamed to %s", c->name.c_str(), new_name);
}

void SymBuilder::flush()
{
    // A header read as a top file that failed is recorded again by its
    // next includer: the log of the reading the cache keeps of it stays
    // for that, its own reading's (logTopFile) or, where it was read
    // here as its first recording's log did not fit (a name of another
    // kind here), that one's.
    bool written_here = own_log_ != nullptr;
    std::unique_ptr<TopLog> kept = written_here ? std::move(own_log_) : std::move(module_log_);
    if (written_here) {
        std::erase_if(open_logs_, [&](const OpenLog &o) { return o.log == kept.get(); });
        if (log_ == kept.get())
            log_ = nullptr;
        close_log(*kept);
    }
    if (kept && kept->usable && failed_.count(module_source_))
        rerecord_logs_[module_source_] = std::move(kept);
    // The module's list of the files it entered is complete: its room for
    // more goes (a top file enters a hundred headers or more, and the
    // list grew by doubling).
    if (current_module)
        current_module->files.shrink_to_fit();
    std::vector<PendingCall> pending;
    pending.swap(pending_calls_);
    std::string text;
    text.swap(pending_text_);
    std::vector<std::pair<size_t, Function *>> base_answers;
    base_answers.swap(base_answers_);
    auto answer = base_answers.begin();
    std::string name, class_name;
    for (size_t i = 0; i < pending.size(); ++i) {
        const PendingCall &p = pending[i];
        name.assign(text.c_str() + p.text_at);
        class_name.assign(text.c_str() + p.text_at + name.size() + 1, p.class_size);
        std::string_view kinds(text.c_str() + p.text_at + name.size() + 1 + p.class_size + 1);
        Function *callee = resolve_call(name, class_name, p.own, kinds);
        if (answer != base_answers.end() && answer->first == i) {
            if (!callee || callee->cls != p.own)
                callee = answer->second;
            ++answer;
        }
        if (callee)
            add_function_call(p.caller, callee, p.position);
        else if (verbose && !class_name.empty())
            parser_fault(kSource, 733, "Unable to find class %s when add call ref", class_name.c_str());
    }
    for (auto &c : anonymous_) {
        if (classes()->insert(c.get()))
            c.release();
        else
            discarded_.push_back(std::move(c));
    }
    anonymous_.clear();
}

void *SymBuilder::seekClass(const char *name)
{
    if (log_)
        log_->usable = false;  // no answer of it is logged
    if (!call_references || !name)
        return nullptr;
    return find_class_by_name(name);
}

int SymBuilder::seekCurrentDataMember(const char *name, const char **type)
{
    if (!call_references)
        return 0;
    if (!current_function) {
        if (verbose)
            parser_fault(kSource, 907, "curr_func == 0 in seekCurrentDataMember");
        return 0;
    }
    if (!current_function->cls) {
        if (verbose)
            parser_fault(kSource, 925, "current_functionD->classp == 0");
        return 0;
    }
    MemberVariable *m = current_function->cls->find_member_variable(name ? name : "");
    if (TopEvent *e = log_ && !log_->dead ? log_event(TopEvent::AskMember) : nullptr) {
        log_text(e->text[0], name);
        e->flag = type != nullptr;
        e->number = m != nullptr;
    }
    if (!m)
        return 0;
    if (type)
        *type = m->type_text.c_str();
    return 1;
}

const char *SymBuilder::memberType(const char *cls, const char *member)
{
    if (!call_references || !cls || !member)
        return nullptr;
    Class *c = classes()->find(cls);
    MemberVariable *m = c ? c->find_member_variable(member) : nullptr;
    if (TopEvent *e = log_ && !log_->dead ? log_event(TopEvent::AskMemberType) : nullptr) {
        log_text(e->text[0], cls);
        log_text(e->text[1], member);
        e->number = m != nullptr;
    }
    return m ? m->type_text.c_str() : nullptr;
}

const char *SymBuilder::memberReturnType(const char *cls, const char *member)
{
    if (!call_references || !cls || !member)
        return nullptr;
    if (log_)
        log_->usable = false;  // no answer of it is logged
    Class *c = classes()->find(cls);
    return returned(c ? member_of(c, member) : nullptr);
}

const char *SymBuilder::returned(const Function *f) { return f && !f->return_type.empty() ? f->return_type.c_str() : nullptr; }

const char *SymBuilder::FunctionRetClass(void *function)
{
    const char *type = returned(static_cast<Function *>(function));
    // A type of builtin words names no class whatever the scanner's table
    // holds: an answer the file's turn as a top file reads alike.
    if (TopEvent *e = log_ && !log_->dead ? log_event(TopEvent::AskReturn) : nullptr)
        e->number = type != nullptr && !builtin_words_only(type);
    return type;
}

const char *SymBuilder::resultClass(void *function)
{
    const char *type = returned(static_cast<Function *>(function));
    if (!call_references || !type || builtin_words_only(type))
        return nullptr;
    // The type text's last name outside template brackets: the class's
    // own ("inline Message", "const testing::Message": "Message"). The
    // load's class of that name is the answer, which a header's turn as a
    // top file finds as well: its log holds no answer of the scanner's
    // table, which is another there.
    static std::string name;
    name.assign(type_own_name(type));
    Class *c = name.empty() || is_builtin_word(name) ? nullptr : classes()->find(name);
    if (!c && !name.empty())
        if (TopEvent *e = log_ && !log_->dead ? log_event(TopEvent::AskResultClass) : nullptr)
            log_text(e->text[0], name.c_str());
    return c ? name.c_str() : nullptr;
}

// ---- a header's first recording, made again at its turn as a top file ----

SymBuilder::TopEvent *SymBuilder::log_event(int kind)
{
    if (!log_ || !log_->usable)
        return nullptr;
    log_->events.push_back({});
    log_->events.back().kind = TopEvent::Kind(kind);
    return &log_->events.back();
}

int SymBuilder::log_handle(const void *handle)
{
    if (!handle)
        return -1;
    auto it = log_->handles.find(handle);
    if (it != log_->handles.end())
        return it->second;
    // A class the header did not open (its includer's): nothing to hand in.
    log_->usable = false;
    return -1;
}

void SymBuilder::log_text(uint32_t &to, const char *text)
{
    if (!text)
        return;
    if (log_->text.size() >= UINT32_MAX - strlen(text) - 2) {
        log_->usable = false;
        return;
    }
    to = uint32_t(log_->text.size() + 1);
    log_->text.append(text, strlen(text) + 1);
}

void *SymBuilder::addClassDecl(const char *name, int line, int anonymous, int nested)
{
    void *c = class_decl(name, line, anonymous, nested);
    if (log_ && anonymous)
        log_->usable = false;  // the load numbers an unnamed class anew at each reading
    if (TopEvent *e = log_event(TopEvent::ClassDecl)) {
        log_text(e->text[0], name);
        e->line = line;
        e->flag = nested;
        if (c)
            log_->handles[c] = int(log_->events.size() - 1);
    }
    return c;
}

void *SymBuilder::addInlineFunctionMember(void *cls, const char *name, int protection, int, int line, int,
                                          const char *return_type)
{
    // Its class is known at the file's turn as a top file: no function's
    // body is read then, which is all this leaves in the log (nothing
    // where none is read already: a class's body holds many).
    if (TopEvent *e = log_ && !log_->dead ? log_event(TopEvent::InlineMember) : nullptr) {
        e->required = told_required_;
        log_->dead = true;
    }
    return inline_member(cls, name, protection, line, return_type);
}

void *SymBuilder::addFunctionMemberImpl(const char *class_name, const char *name, int line, int)
{
    int told = told_required_;
    void *f = member_impl(class_name, name, line);
    if (TopEvent *e = log_event(TopEvent::MemberImpl)) {
        e->required = told;
        log_text(e->text[0], class_name);
        log_text(e->text[1], name);
        e->line = line;
        e->number = current_function != nullptr;
        e->flag = int(log_->classes.size());
        log_->classes.push_back(current_function ? current_function->cls : nullptr);
        log_->dead = !current_function;
    }
    return f;
}

void *SymBuilder::addFunctionImpl(const char *name, int line, int)
{
    TopEvent *e = log_event(TopEvent::FunctionImpl);
    if (e) {
        log_text(e->text[0], name);
        e->line = line;
        e->required = told_required_;
    }
    void *f = function_impl(name, line);
    if (e) {
        // A function of the file's own turn reads its body: its calls count.
        log_->dead = false;
        if (!current_function)
            log_->usable = false;
    }
    return f;
}

void *SymBuilder::addFunctionCallRef(const char *name, const char *class_name, int line, const char *arguments)
{
    // The arguments told go with this call alone.
    const char *kinds = std::exchange(call_kinds_, nullptr);
    const char *pointer_result = std::exchange(pointer_result_, nullptr);
    // The variables among the arguments are asked their classes while the
    // body's locals are there, where overloads are to be told apart.
    live_ = kinds && arguments;
    live_arguments_ = arguments ? arguments : "";
    told_kinds_.clear();
    pointer_result_ = pointer_result;
    auto *callee = static_cast<Function *>(call_ref(name, class_name, line, kinds ? kinds : ""));
    pointer_result_ = nullptr;
    live_ = false;
    if (TopEvent *e = log_ && !log_->dead ? log_event(TopEvent::Call) : nullptr) {
        log_text(e->text[0], name);
        log_text(e->text[1], class_name);
        log_text(e->text[2], returned(callee));
        // The classes told go with the letters: the call made again picks
        // the same overload, no local being there to ask then.
        if (kinds)
            log_text(e->text[3], told_kinds_.empty() ? kinds : told_kinds_.c_str());
        e->line = line;
    }
    return callee;
}

void SymBuilder::endFunction()
{
    if (log_ && !log_->dead && log_event(TopEvent::EndFunction))
        log_->dead = true;
    implicit_base_calls(current_function);
    current_function = nullptr;
}

void SymBuilder::memberObject(void *cls, const char *name, const char *type_class, int defaulted)
{
    Class *c = record(cls);
    if (known || !c || !call_references || !name || !*name || !type_class || !*type_class)
        return;
    std::vector<MemberObject> &members = member_objects_[c];
    for (const MemberObject &m : members)
        if (m.name == name)
            return;  // the class's body read again
    members.push_back({name, type_class, defaulted != 0});
}

void SymBuilder::implicit_for(const Function *f)
{
    if (implicit_of_ == f)
        return;
    implicit_of_ = f;
    initialised_.clear();
    later_initialisers_.clear();
    initialisers_line_ = body_end_line_ = 0;
}

const char *SymBuilder::initialiserRead(const char *name, const char *kinds, const char *object, int line)
{
    if (!call_references || !current_function)
        return nullptr;
    implicit_for(current_function);
    initialisers_line_ = line;
    if (!name)
        return nullptr;
    auto found = current_function->cls ? member_objects_.find(current_function->cls) : member_objects_.end();
    if (found == member_objects_.end()) {
        later_initialisers_.push_back({name, kinds ? kinds : "", object ? object : "", line});
        return nullptr;
    }
    for (size_t i = 0; i < found->second.size(); ++i) {
        const MemberObject &m = found->second[i];
        if (m.name != name)
            continue;
        initialised_.push_back(uint32_t(i));
        // Where no constructor the class declares takes the arguments,
        // the one the compiler declares (a copy, "location_(location)")
        // builds it, which has no record: nothing is called.
        return constructorTakes(m.cls.c_str(), kinds, object) ? m.cls.c_str() : nullptr;
    }
    later_initialisers_.push_back({name, kinds ? kinds : "", object ? object : "", line});
    return nullptr;
}

bool SymBuilder::constructorTakes(const char *cls, const char *kinds, const char *object)
{
    Class *c = cls ? classes()->find(std::string(own_class_name(cls))) : nullptr;
    Function *first = c ? member_of(c, std::string(own_class_name(c->name))) : nullptr;
    if (!first || !kinds)
        return true;  // not told: declared further on, or too many arguments
    std::string_view letters = *kinds ? kinds + 1 : "";
    letters = letters.substr(0, letters.find('|'));
    std::string_view own = own_class_name(c->name);
    bool copied = object && own_class_name(object) == own;
    std::string told = "o" + std::string(own);
    auto takes_them = [&](Function *f) {
        uint32_t fewest = fewest_args_.find(f->id);
        return takes(params_of(f), letters, fewest ? fewest - 1 : kAnyCount) &&
               (!copied || class_rank(told, parameter_at(f->arguments(), 0)) == 0);
    };
    return functions()->find_if(first->name.view(overload_name_), takes_them) != nullptr;
}

void SymBuilder::classEnded(void *cls)
{
    Class *c = record(cls);
    if (!c || open_bodies_.empty())
        return;
    auto objects = member_objects_.find(c);
    const std::vector<MemberObject> *members = objects == member_objects_.end() ? nullptr : &objects->second;
    for (auto b = open_bodies_.begin(); b != open_bodies_.end();) {
        if (b->function->cls != c) {
            ++b;
            continue;
        }
        std::vector<std::pair<Function *, int>> calls;  // each callee and its call's line
        for (size_t i = b->known; members && i < members->size(); ++i) {
            const MemberObject &m = (*members)[i];
            Class *mc = classes()->find(std::string(own_class_name(m.cls)));
            if (!mc || mc == c)
                continue;
            std::string own(own_class_name(mc->name));
            if (b->destructor) {
                if (Function *callee = member_of(mc, "~" + own))
                    calls.emplace_back(callee, b->line);
                continue;
            }
            auto named = std::find_if(b->initialisers.begin(), b->initialisers.end(),
                                      [&](const LaterInitialiser &l) { return l.name == m.name; });
            if (named != b->initialisers.end()) {
                // Its initialiser's arguments choose, as where the member
                // is declared first.
                Function *first = member_of(mc, own);
                if (first && constructorTakes(m.cls.c_str(), named->kinds.c_str(), named->object.c_str()))
                    calls.emplace_back(named->kinds.empty() ? first : overload_for(first, named->kinds), named->line);
            } else if (!m.defaulted) {
                if (Function *callee = default_constructor(mc))
                    calls.emplace_back(callee, b->line);
            }
        }
        // The members' destructors run the last declared first.
        if (b->destructor)
            std::reverse(calls.begin(), calls.end());
        for (const auto &[callee, line] : calls)
            add_function_call(b->function, callee, here(line));
        b = open_bodies_.erase(b);
    }
}

void SymBuilder::bodyEndsAt(int line)
{
    if (!call_references || !current_function)
        return;
    implicit_for(current_function);
    body_end_line_ = line;
}

Function *SymBuilder::default_constructor(Class *c)
{
    Function *callee = member_of(c, std::string(own_class_name(c->name)));
    callee = callee ? overload_for(callee, "(", true) : nullptr;
    uint32_t fewest = callee ? fewest_args_.find(callee->id) : 0;
    if (!callee || !takes(params_of(callee), "", fewest ? fewest - 1 : kAnyCount))
        return nullptr;
    return callee;
}

void SymBuilder::implicit_base_calls(Function *f)
{
    // A constructor builds the bases and the member objects its
    // initialisers do not name by their constructors that take no
    // arguments, and a destructor's body ends with its member objects'
    // destructors (the last declared first), then its bases': g++'s call
    // graph has them all, the constructors' after the last initialiser
    // (at the head's line where there is none), the destructors' at the
    // body's "}". A class that declares no such function has no record of
    // it, and nothing is recorded.
    if (!f || !f->cls || f->cls == classes()->global_class || !f->implementation)
        return;
    auto objects = member_objects_.find(f->cls);
    const std::vector<MemberObject> *members = objects == member_objects_.end() ? nullptr : &objects->second;
    // One written in its class may have member objects declared after it.
    bool open = std::exchange(inline_made_, nullptr) == f;
    if (f->cls->bases.empty() && !members && !open)
        return;
    // The name's own part as the record keeps it: a full name made here
    // would be kept for the record's life, and a load makes none (on Qt's
    // examples they were a megabyte of the peak).
    auto own_name = [](const Function *g) { return g->name.last().str(); };
    std::string_view name = own_name(f);
    std::string_view own = own_class_name(f->cls->name);
    bool destructor = name.size() == own.size() + 1 && name[0] == '~' && name.substr(1) == own;
    if (name != own && !destructor)
        return;
    // A constructor that delegates to another of its class leaves the
    // bases to that one.
    // Decided where the body is first read, from the calls it made then
    // (asking the record for its calls sorts the load's whole log of
    // them): a header's function made again at its turn as a top file
    // comes without its body's calls.
    if (!implicit_done_.insert(f->id).second)
        return;
    if (made_by_ != f)
        made_.clear();
    implicit_for(f);  // nothing told: no initialiser, no line
    if (!destructor)
        for (const Function *g : made_)
            if (g->cls == f->cls && own_name(g) == own)
                return;
    SourcePosition *at = nullptr;
    int line = destructor ? body_end_line_ : initialisers_line_;
    if (open)
        open_bodies_.push_back({f, members ? members->size() : 0, destructor, line ? line : f->implementation->line(),
                                std::move(later_initialisers_)});
    auto add = [&](Function *callee) {
        if (!at)
            at = here(line ? line : f->implementation->line());
        add_function_call(f, callee, at);
    };
    auto member_class = [&](const MemberObject &m) {
        Class *c = classes()->find(std::string(own_class_name(m.cls)));
        return c == f->cls ? nullptr : c;
    };
    if (destructor && members)
        for (auto m = members->rbegin(); m != members->rend(); ++m)
            if (Class *c = member_class(*m))
                if (Function *callee = member_of(c, "~" + std::string(own_class_name(c->name))))
                    add(callee);
    for (const BaseClass &b : f->cls->bases) {
        std::string base_own(own_class_name(b.name));
        Class *base = classes()->find(base_own);
        if (!base || base == f->cls)
            continue;
        Function *callee = member_of(base, destructor ? "~" + base_own : base_own);
        if (!callee)
            continue;
        bool named = false;
        for (const Function *g : made_)
            named |= g->cls == base && own_name(g) == own_name(callee);
        if (named)
            continue;  // an initialiser built it, or the destructor was called
        // The one constructor a call of no arguments reaches.
        if (!destructor && !(callee = default_constructor(base)))
            continue;
        add(callee);
    }
    if (!destructor && members)
        for (size_t i = 0; i < members->size(); ++i) {
            const MemberObject &m = (*members)[i];
            if (m.defaulted || std::find(initialised_.begin(), initialised_.end(), uint32_t(i)) != initialised_.end())
                continue;
            if (Class *c = member_class(m))
                if (Function *callee = default_constructor(c))
                    add(callee);
        }
}

void *SymBuilder::currentFunction()
{
    if (log_event(TopEvent::Current))
        log_->currents.push_back({current_function, int(log_->events.size() - 1), log_->dead});
    return current_function;
}

void SymBuilder::resumeFunction(void *f)
{
    if (TopEvent *e = log_event(TopEvent::Resume)) {
        // The function handed back is the one a Current event gave.
        auto &cur = log_->currents;
        auto it = std::find_if(cur.rbegin(), cur.rend(), [f](const auto &c) { return c.function == f; });
        if (it != cur.rend()) {
            e->handle = it->event;
            log_->dead = it->dead;
        } else if (f) {
            log_->usable = false;
        } else {
            log_->dead = true;
        }
    }
    current_function = static_cast<Function *>(f);
}

void SymBuilder::namespaceUnknown(std::string_view name)
{
    if (log_ && log_->usable)
        log_->unknown_namespaces.emplace(name);
}

void SymBuilder::globalObjectUsed()
{
    // What the includer declared answered: a top file of its own has none of it.
    if (log_)
        log_->usable = false;
}

void SymBuilder::loadEnded()
{
    top_logs_.clear();
    rerecord_logs_.clear();
    own_log_.reset();
    open_logs_.clear();
    log_ = nullptr;
    module_log_.reset();
}

bool SymBuilder::topReplayReady()
{
    return module_log_ && log_fits(*module_log_);
}

bool SymBuilder::log_fits(const TopLog &the_log)
{
    const TopLog *log = &the_log;
    if (!log->usable || !current_module || log->clinkage != (parser_flags & SYMP_CLINKAGE))
        return false;
    for (const std::string &n : log->unknown_namespaces)
        if (token_filter_namespace_met(n))
            return false;
    // The calls are made again as the grammar would make them reading the
    // file here, where all its classes are known already: a class's body
    // records nothing then, and only the bodies of functions defined outside
    // their classes are read with a function to record calls of. What the
    // grammar read on from in those bodies must answer alike here: an
    // answer the grammar read a type's class from (which the scanner's
    // table decides, as it stands there) is taken as the first reading's
    // only where there was none.
    struct State {
        bool live = false;
        Class *own = nullptr;
    } now;
    std::vector<State> currents(log->events.size());
    for (size_t i = 0; i < log->events.size(); ++i) {
        const TopEvent &e = log->events[i];
        switch (e.kind) {
        case TopEvent::ClassDecl: {
            Class *c = find_class_by_name(log->at(e.text[0]));
            if (!c || !c->definition || (!e.flag && nested_.count(c)))
                return false;  // it would be recorded here: a reading of its own
            break;
        }
        case TopEvent::InlineMember:
            now = {};
            break;
        case TopEvent::MemberImpl: {
            static std::string named;
            bool live = member_impl_class(log->at(e.text[0]), &named) != nullptr;
            if (live != (e.number != 0))
                return false;
            now = {live, log->classes[size_t(e.flag)]};
            break;
        }
        case TopEvent::FunctionImpl:
            now = {true, classes()->global_class};
            break;
        case TopEvent::EndFunction:
            now = {};
            break;
        case TopEvent::Current:
            currents[i] = now;
            break;
        case TopEvent::Resume:
            now = e.handle >= 0 ? currents[size_t(e.handle)] : State{};
            break;
        case TopEvent::Call:
            if (now.live && call_references) {
                std::string name = log->at(e.text[0]), cls = e.text[1] ? log->at(e.text[1]) : "";
                const char *kinds = e.text[3] ? log->at(e.text[3]) : "";
                const char *type = returned(resolve_call(name, cls, now.own, kinds));
                const char *was = log->at(e.text[2]);
                if ((type == nullptr) != (was == nullptr) || (type && strcmp(type, was)))
                    return false;
            }
            break;
        case TopEvent::AskMember:
            if (now.live) {
                bool has = now.own && now.own->find_member_variable(log->at(e.text[0]));
                if (has != (e.number != 0) || (has && e.flag))
                    return false;
            }
            break;
        case TopEvent::AskMemberType:
            if (now.live && (e.number || memberType(log->at(e.text[0]), log->at(e.text[1]))))
                return false;
            break;
        case TopEvent::AskReturn:
            if (now.live && e.number)
                return false;
            break;
        case TopEvent::AskResultClass:
            if (now.live && classes()->find(log->at(e.text[0])))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

void SymBuilder::replayTop()
{
    std::unique_ptr<TopLog> log = std::move(module_log_);
    if (!log)
        return;
    // The cache put the headers back: the file's own text goes on.
    resumeSource(module_source_);
    replay_log(*log, module_source_);
    // Its text has a syntax error: the next includer records it again, as
    // it would a top file read. That reading makes the calls this one
    // made (the same text, every class known, nothing of the includer's
    // read: what the log's events tell holds there as here once checked
    // again), so the log stays for it.
    if (failed_.count(module_source_))
        rerecord_logs_[module_source_] = std::move(log);
}

bool SymBuilder::rerecordReady(const char *path, const char *directory)
{
    SourceFile *f = source_of(path, directory);
    if (!f || !failed_.count(f))
        return false;
    auto it = rerecord_logs_.find(f);
    return it != rerecord_logs_.end() && log_fits(*it->second);
}

void SymBuilder::rerecordFromLog(void *source)
{
    auto *f = static_cast<SourceFile *>(source);
    auto it = rerecord_logs_.find(f);
    if (!f || it == rerecord_logs_.end())
        return;
    std::unique_ptr<TopLog> log = std::move(it->second);
    rerecord_logs_.erase(it);
    // Its headers were put back: its own text goes on, recorded (setSource
    // took it out of the failed ones).
    resumeSource(f);
    if (!known)
        replay_log(*log, f);
}

void SymBuilder::replay_log(const TopLog &the_log, SourceFile *failing)
{
    const TopLog *log = &the_log;
    std::vector<void *> given(log->events.size(), nullptr);
    auto handle = [&](int32_t at) { return at >= 0 ? given[size_t(at)] : nullptr; };
    for (size_t i = 0; i < log->events.size(); ++i) {
        const TopEvent &e = log->events[i];
        const char *t0 = log->at(e.text[0]), *t1 = log->at(e.text[1]);
        switch (e.kind) {
        case TopEvent::ClassDecl:
            given[i] = class_decl(t0, e.line, 0, e.flag);
            break;
        case TopEvent::ClassBase:
            addClassBase(handle(e.handle), t0, e.number);
            break;
        case TopEvent::DataMember:
            addDataMemberDecl(handle(e.handle), t0, t1, e.number, e.line);
            break;
        case TopEvent::MemberDecl:
            told_required_ = e.required;
            addFunctionMemberDecl(handle(e.handle), t0, e.number, e.flag, e.line, 0, t1);
            break;
        case TopEvent::InlineMember:
            told_required_ = e.required;
            inline_member(handle(e.handle), t0, e.number, e.line, t1);
            break;
        case TopEvent::MemberImpl:
            told_required_ = e.required;
            member_impl(t0, t1, e.line);
            break;
        case TopEvent::FunctionImpl:
            told_required_ = e.required;
            function_impl(t0, e.line);
            break;
        case TopEvent::FunctionDecl:
            told_required_ = e.required;
            addFunctionDecl(t0, e.line, 0, t1);
            break;
        case TopEvent::Call:
            call_ref(t0, t1, e.line, e.text[3] ? log->at(e.text[3]) : "");
            break;
        case TopEvent::Const:
        case TopEvent::Enum:
        case TopEvent::Macro:
            symbol(t0, t1, e.line, handle(e.handle),
                   e.kind == TopEvent::Const ? SYM_CONST : e.kind == TopEvent::Enum ? SYM_ENUM : SYM_MACRO);
            break;
        case TopEvent::EndFunction:
            current_function = nullptr;
            break;
        case TopEvent::Current:
            given[i] = current_function;
            break;
        case TopEvent::Resume:
            current_function = static_cast<Function *>(handle(e.handle));
            break;
        case TopEvent::ParseFailed:
            parseFailed(failing);
            break;
        default:
            break;
        }
    }
}
