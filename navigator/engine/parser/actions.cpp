#include "actions.h"
#include "symparser.h"

#include "parser.h"
#include "sspace.h"
#include "symcache.h"
#include "symtab.h"

#include <navbase/fault.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

ParseActions pa;
ExprTrace expr_trace = nullptr;

namespace {

void note_const_local(const std::string &name, const char *type);

constexpr int kMaxClassDepth = 127;

struct ClassDefn {
    std::string name;
    void *handle = nullptr;
    int access = 0;
    int anonymous = 0;
    int line = 0;  // line of the class's name (or of its brace)
    struct Base {
        std::string name;
        int access;
    };
    std::vector<Base> bases;
    // Its data members' types in declaration order, while each is public
    // and not static, each ended by a new line: what a structured
    // binding's names are, in turn.
    std::string fields;
    bool bindable = true;
};

std::vector<ClassDefn> class_stack;
int class_overflow = 0;        // classes opened past the deepest kept level
void *last_anonymous = nullptr;  // an unnamed class a typedef may name
int anonymous_count = 0;          // the number of the next "[Anonymous%d]" class, per run
int last_anonymous_depth = -1;
std::vector<std::string> template_names;
// Where each open template's parameters begin in template_names: a member
// template's end takes only its own away, and its class template's "C"
// stays a type for the members after it ("const C *operator->() const").
std::vector<size_t> template_marks;
// The classes open where each of them began: a template begun at the
// depth a function is declared at is that function's own.
std::vector<size_t> template_depths;
std::string function_class;    // class of the function whose body is read
// Bodies interrupted by the body of a member of a class declared inside
// them: their function and class, taken up again when the member ends.
struct OuterFunction {
    void *function;
    std::string cls;
};
std::vector<OuterFunction> outer_functions;
// Every local variable and parameter of the body being read, whatever its
// type: a call through one of them ("h(1)" with a function pointer h) is no
// call of a function of that name.
std::unordered_set<std::string> local_names;
// How the locals and parameters of a class's type hold it, where the
// declaration tells: 'p' through "*" or "[]" (then "*v" and "v[i]" are
// objects of the class), 'o' the object itself (then they are what the
// class's operators give). A class only named inside the type's template
// brackets ("QList<T *>") tells neither.
std::unordered_map<std::string, char> local_shapes;
// The locals and parameters of a class's type declared const ("const Text
// &t", "const Text *p", "const Text t"): what is called on them (through
// "->" too) takes a member's const overload. True where the type is a
// template's instance ("const QList<int> &l"): "->" on one may be a smart
// pointer's, whose target's constness the type does not tell.
std::unordered_map<std::string, bool> const_locals;
// The parameters of no class declared as their type's words alone ("bool
// b") or through one "*" ("const char *s"), with those words ("const
// char") and '*' before them for a pointer: a function template's "T *"
// takes a pointer as it is, where its "const T &" also would, and that
// takes a number as it is where a class's constructor would not.
std::unordered_map<std::string, std::string> plain_params;

// The type texts of the locals and parameters a structured binding may
// take apart by their template's arguments ("std::pair<A, B> p", "std::
// map<K, V> m"): the table of their classes keeps no arguments.
std::unordered_map<std::string, std::string> local_template_types;

// The shape of a declaration of type `type` of class `cls`.
char local_shape(const char *type, const char *cls, bool indirect, bool odd)
{
    if (odd || !type)
        return 0;
    // One pass over the type outside its template brackets: the class's
    // name as a word of its own, and a "*".
    size_t n = strlen(cls);
    bool named = false, star = false;
    int depth = 0;
    for (const char *p = type; *p; ++p) {
        if (*p == '<')
            ++depth;
        else if (*p == '>' && depth > 0)
            --depth;
        else if (depth == 0 && *p == '*')
            star = true;
        else if (depth == 0 && *p == *cls && (p == type || !pa_word_char(p[-1])) && !strncmp(p, cls, n) &&
                 !pa_word_char(p[n]))
            named = true;
    }
    return !named ? 0 : indirect || star ? 'p' : 'o';
}

// The variable names a declarator text declares: its first name.
std::string declared_name(const char *declarator)
{
    auto in_name = [](char c) { return pa_word_char(c) || (c & 0x80); };
    const char *p = declarator ? declarator : "";
    while (*p && !in_name(*p))
        ++p;
    const char *start = p;
    while (*p && in_name(*p))
        ++p;
    return std::string(start, size_t(p - start));
}

// The parameters read since the last declaration ended, not yet entered
// as locals. Most parameters are those of a function declared without a
// body (a header's members), which no expression reads: they go unentered
// when their declaration ends. Entered at once, a class's declared
// members' parameters were locals of each body after them in the class
// ("void setText(const QString &text);" then "{ text(); }" called no
// member text()). A body takes the parameters read before it as its own,
// and enters them once an expression asks for a local or a local is
// declared (in that order, as they were read): a short body (an inline
// getter) asks for none.
struct PendingParam {
    const char *type;
    const char *declarator;
};
std::vector<PendingParam> pending_params;
std::vector<PendingParam> body_params;
// The locals a condition or an "if"'s initialiser declares ("if (W *w =
// find(); w)"): the token filter hands their types over before the
// grammar reads the condition as an expression, and they are entered as
// the parameters are, when the condition first asks for a local.
struct ConditionLocal {
    std::string type, declarator;
    bool constructed;  // its value no call's result it is itself
};
std::vector<ConditionLocal> condition_locals;
// Their names once entered: the table keeps the first local of a name and
// knows no blocks, and a condition's local ends with its statement, so a
// later local of the name takes its place ("if (CWnd *f = parent()) ...;
// Frame *f = make();").
std::unordered_set<std::string> condition_local_names;

void forget_condition_local(const std::string &name)
{
    if (condition_local_names.erase(name)) {
        ClassVars_remove(name.c_str());
        local_shapes.erase(name);
        const_locals.erase(name);
        local_template_types.erase(name);
    }
}

// The parameters read with a default argument, in the order read (most
// have none, and cost nothing here): a function's declarator takes its own
// from the end, matched by their texts against the end of its parameter
// list (defaults stand last), so that the builder learns how many
// arguments a call must pass. A function pointer's parameters, read inside
// a parameter, and a template's stay below. The texts are the working
// space's: gone with each top declaration.
std::vector<const char *> defaulted_params;
// The last declarators' parameter lists with what they required, by their
// texts' places: a definition or an inline member hands its declarator's
// text in after the declarator took its parameters.
struct Required {
    const char *text;
    int required;
};
constexpr size_t kRequiredKept = 8;
Required required_kept[kRequiredKept];
size_t required_next = 0;

// How many arguments a call of a function of this parameter list must pass:
// those before the defaults it takes off `defaulted_params`, or
// kEveryArgument when none of them ends it.
int take_required(std::string_view params)
{
    if (defaulted_params.empty())
        return kEveryArgument;
    if (params.size() >= 3 && params.substr(params.size() - 3) == "...") {
        params.remove_suffix(3);
        if (!params.empty() && params.back() == ',')
            params.remove_suffix(1);
    }
    // Its last parameter is the last one read with a default, or it has none.
    std::string_view top(defaulted_params.back());
    if (params.size() < top.size() || params.substr(params.size() - top.size()) != top)
        return kEveryArgument;
    // The list's parameters, as the grammar joined them ("int a,int b").
    static std::vector<std::string_view> list;
    list.clear();
    each_parameter(params, [&](std::string_view p, bool) { list.push_back(p); });
    size_t matched = 0;
    while (matched < list.size() && matched < defaulted_params.size() &&
           list[list.size() - 1 - matched] == defaulted_params[defaulted_params.size() - 1 - matched])
        ++matched;
    if (!matched)
        return kEveryArgument;
    defaulted_params.resize(defaulted_params.size() - matched);
    return int(list.size() - matched);
}

void tell_deduced(const char *text);

// What the builder is told a function of that declared text requires,
// just before it is handed the function.
void tell_required(const char *text)
{
    if (!symbuilder || !text)
        return;
    int required = -1;
    bool found = false;
    for (const Required &r : required_kept)
        if (r.text == text) {
            required = r.required;
            found = true;
        }
    if (!found) {
        // A constructor's or destructor's head: its list was read last.
        std::string_view full(text);
        size_t open = function_parameters_at(full), close = full.rfind(')');
        if (open != std::string_view::npos && close != std::string_view::npos && close > open)
            required = take_required(full.substr(open + 1, close - open - 1));
    }
    symbuilder->defaultArguments(required);
    tell_deduced(text);
}

// How a function template's parameter of that text ("const T &v") is
// deduced from a call's argument, `own` the template's own parameters: 'd'
// the type itself ("T", "const T &", "T &&"), 'p' a pointer to it ("T *",
// "const T *"), 'r' a reference to such a pointer ("T *const &"), 'l' a
// non-const reference to the type ("T &"), '.' none of these
// ("std::vector<T>", "int").
char deduced_letter(std::string_view p, const std::vector<std::string> &own, size_t from)
{
    int stars = 0, refs = 0;
    bool consts = false, typed = false;
    size_t words = 0;
    for (size_t i = 0; i < p.size();) {
        char c = p[i];
        if (pa_word_char(c)) {
            size_t start = i;
            while (i < p.size() && pa_word_char(p[i]))
                ++i;
            std::string_view w = p.substr(start, i - start);
            if (w == "const" || w == "volatile") {
                consts |= stars == 0;
                continue;
            }
            if (w == "typename" || w == "class" || w == "struct")
                continue;
            if (++words == 1) {
                for (size_t t = from; t < own.size() && !typed; ++t)
                    typed = own[t] == w;
                if (!typed || stars || refs)
                    return '.';
            } else if (words > 2 || i < p.size()) {
                return '.';  // the name is the last word
            }
        } else if (c == '*') {
            ++stars;
            ++i;
        } else if (c == '&') {
            ++refs;
            ++i;
        } else if (c == ' ' || c == '\t') {
            ++i;
        } else {
            return '.';  // brackets, "::", an array, a function
        }
    }
    if (!typed || stars > 1 || refs > 2)
        return '.';
    if (stars == 1)
        return refs ? 'r' : 'p';
    // A non-const lvalue reference takes a variable but no number; "T &&"
    // is a forwarding reference, which takes every argument, "const T &&"
    // only what is no variable.
    if (refs == 2 && consts)
        return '.';
    return refs == 1 && !consts ? 'l' : 'd';
}

// What the builder is told of a function template's parameters just before
// it is handed the function (ParseBuilder::deducedParameters): only for the
// template's own function, declared at the depth its "template <...>"
// began, not a member of a class template ("void put(T)"), nor a member
// defined outside its class template ("void Box<T>::put(T)").
void tell_deduced(const char *text)
{
    if (!symbuilder || !text || template_marks.empty() || !symbuilder->callRefs() ||
        template_depths.back() != class_stack.size() + size_t(class_overflow))
        return;
    size_t from = std::min(template_marks.back(), template_names.size());
    if (from == template_names.size())
        return;
    std::string_view full(text);
    size_t open = function_parameters_at(full), close = full.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open ||
        full.substr(0, open).find(">::") != std::string_view::npos)
        return;
    std::string letters;
    bool more = false;
    each_parameter(full.substr(open + 1, close - open - 1), [&](std::string_view p, bool last) {
        if (more || p.find("...") != std::string_view::npos) {
            more = true;  // a pack's and a "..."'s arguments are not told
            return;
        }
        if (p.empty() || (p == "void" && letters.empty() && last))
            return;
        letters += deduced_letter(p, template_names, from);
    });
    // Told also where no parameter is deduced so ("T &", "std::vector<T>"):
    // the function is a template all the same, which the compiler ranks
    // after a function that is none.
    letters += '|';
    symbuilder->deducedParameters(letters.c_str());
}

const char *type_class(const char *type, const PSymbol **first_typedef = nullptr);
const char *local_type_class(const char *type, bool *through_typedef = nullptr);

// A parameter of no class through one "*" or none and nothing else ("s",
// "*s", "*const s"; not "**p", "&r", "*p[2]", "(*f)(int)"), its type's
// words but the storage ones kept.
void note_plain_param(const std::string &name, const char *type, std::string_view declarator)
{
    auto stars = std::count(declarator.begin(), declarator.end(), '*');
    if (!type || stars > 1 || declarator.find_first_of("[(&<:") != std::string_view::npos ||
        strpbrk(type, "<>:()[]*&"))
        return;
    std::string pointee(stars ? "*" : "");
    for (const char *p = type; *p;) {
        if (!pa_word_char(*p)) {
            ++p;
            continue;
        }
        const char *start = p;
        while (pa_word_char(*p))
            ++p;
        std::string_view w(start, size_t(p - start));
        if (w == "register" || w == "static" || w == "extern" || w == "typename")
            continue;
        if (pointee.size() > size_t(stars))
            pointee += ' ';
        pointee += w;
    }
    if (pointee.size() > size_t(stars))
        plain_params[name] = pointee;
}

// The template whose arguments a structured binding's names take, by the
// last part of its name: a pair's or tuple's own, or a container's
// elements'.
enum class Unpacks { None, Itself, KeyAndValue, Element };
Unpacks unpacks(std::string_view name)
{
    if (name == "pair" || name == "tuple")
        return Unpacks::Itself;
    if (name == "map" || name == "multimap" || name == "unordered_map" || name == "unordered_multimap")
        return Unpacks::KeyAndValue;
    if (name == "vector" || name == "list" || name == "deque" || name == "array" || name == "set" ||
        name == "multiset" || name == "unordered_set")
        return Unpacks::Element;
    return Unpacks::None;
}

// A type text's template (its last name before the first "<") and its
// arguments, split at their top commas; false where it has none.
bool template_arguments(std::string_view type, std::string_view *name, std::vector<std::string_view> *args)
{
    size_t open = type.find('<');
    size_t close = type.rfind('>');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return false;
    std::string_view head = type.substr(0, open);
    while (!head.empty() && head.back() == ' ')
        head.remove_suffix(1);
    size_t start = head.size();
    while (start > 0 && pa_word_char(head[start - 1]))
        --start;
    *name = head.substr(start);
    args->clear();
    each_parameter(type.substr(open + 1, close - open - 1), [&](std::string_view a, bool) { args->push_back(a); });
    return true;
}

// Asked of every local and parameter: the template's name is read, its
// arguments only when a binding takes them apart.
void note_template_type(const std::string &name, const char *type)
{
    const char *open = type ? strchr(type, '<') : nullptr;
    if (!open)
        return;
    const char *end = open;
    while (end > type && end[-1] == ' ')
        --end;
    const char *start = end;
    while (start > type && pa_word_char(start[-1]))
        --start;
    if (unpacks(std::string_view(start, size_t(end - start))) != Unpacks::None)
        local_template_types[name] = type;
}

// A structured binding's names ("auto [a, b] = p;", read as "auto a, b;"
// then the statement "p;"; in a range "for", "for (auto &[k, v] : m)" read
// as "for (auto &k, v; m; )"), waiting for the value they are bound to.
struct PendingBinding {
    std::vector<std::string> names;
    bool in_for = false;
};
PendingBinding pending_binding;
bool await_binding(DeclList *list, const char *type, bool in_for);
void keep_fields(ClassDefn *c);

void enter_param(const char *type, const char *declarator)
{
    std::string name = declared_name(declarator);
    if (name.empty())
        return;
    local_names.insert(name);
    note_template_type(name, type);
    if (const char *cls = local_type_class(type)) {
        ClassVars_add(working_space().copy(name.c_str(), int(name.size()) + 1), cls);
        note_const_local(name, type);
        std::string_view d(declarator);
        if (char shape = local_shape(type, cls, d.find_first_of("*[") != std::string_view::npos,
                                     d.find('(') != std::string_view::npos))
            local_shapes[name] = shape;
    } else {
        note_plain_param(name, type, declarator);
    }
}

void record_object_local(const char *cls, const char *args, const char *kinds);
void record_destructor(const char *cls);

// Set by type_class: its answer stands among the template arguments of a
// name that is no class of the load ("std::lock_guard<QMutex>", "std::
// unique_ptr<Item>"): an object of the type is none of that class's.
bool type_class_in_arguments = false;

// A condition's local that is an object ("if (Lock l = 3; l.held())") is
// built and destroyed as a local "Lock l = 3;" is: its class's
// constructor, the first of the name since its "=" tells none, and
// destructor. Through a typedef an "=" calls none, as for that local. A
// call's result ("if (const Result r = check(n))") is the local itself:
// the compiler builds no other, and only its destructor is called.
void construct_condition_local(const char *type, const char *declarator, bool constructed)
{
    if (std::string_view(declarator).find_first_of("*&[(") != std::string_view::npos)
        return;
    bool through_typedef = false;
    const char *cls = local_type_class(type, &through_typedef);
    if (!cls || through_typedef || type_class_in_arguments)
        return;
    if (constructed)
        record_object_local(cls, "", nullptr);
    else
        record_destructor(cls);
}

// Before an expression reads the locals or a local is declared: the
// bodies' parameters, then those read since the last declaration ended.
void enter_pending_params()
{
    for (const PendingParam &p : body_params)
        enter_param(p.type, p.declarator);
    body_params.clear();
    for (const PendingParam &p : pending_params)
        enter_param(p.type, p.declarator);
    pending_params.clear();
    for (const auto &[type, declarator, constructed] : condition_locals) {
        std::string name = declared_name(declarator.c_str());
        forget_condition_local(name);
        enter_param(type.c_str(), declarator.c_str());
        condition_local_names.insert(name);
        construct_condition_local(type.c_str(), declarator.c_str(), constructed);
    }
    condition_locals.clear();
}

// The body's locals go with its class variables.
void locals_delete()
{
    ClassVars_delete();
    local_names.clear();
    local_shapes.clear();
    const_locals.clear();
    plain_params.clear();

    local_template_types.clear();
    pending_binding.names.clear();
    pending_params.clear();
    body_params.clear();
    condition_locals.clear();
    condition_local_names.clear();
}

bool contains_word(const char *text, const char *word)
{
    if (!text)
        return false;
    size_t n = strlen(word);
    for (const char *p = strstr(text, word); p; p = strstr(p + 1, word)) {
        bool start = p == text || !pa_word_char(p[-1]);
        bool end = !pa_word_char(p[n]);
        if (start && end)
            return true;
    }
    return false;
}

// Notes whether a local or parameter of a class's type is declared const:
// its type's own "const", not one inside its template brackets
// ("std::unique_ptr<const T>" points to a const object, but "->" on it is
// the pointer's own member; "const std::unique_ptr<T>" is a const pointer
// to an object that is not).
void note_const_local(const std::string &name, const char *type)
{
    std::string_view t(type ? type : "");
    size_t angle = t.find('<');
    if (contains_word(std::string(t.substr(0, angle)).c_str(), "const"))
        const_locals[name] = angle != std::string_view::npos;
    else
        const_locals.erase(name);
}

// A type text without its template arguments: "const" among them
// ("unique_ptr<const T>") says nothing of the declared name.
std::string outside_angles(const char *type)
{
    std::string out;
    int depth = 0;
    for (const char *p = type ? type : ""; *p; ++p) {
        if (*p == '<')
            ++depth;
        else if (*p == '>' && depth > 0)
            --depth;
        else if (depth == 0)
            out += *p;
    }
    return out;
}

// Texts by name kept for one load: the table empties itself when a new
// load has begun (the header cache's texts were cleared since it filled).
struct PerLoadTable {
    uint32_t load = UINT32_MAX;  // symcache_texts_cleared() when filled
    std::unordered_map<std::string, std::string> of;
    std::unordered_map<std::string, std::string> &now()
    {
        if (load != symcache_texts_cleared()) {
            of.clear();
            load = symcache_texts_cleared();
        }
        return of;
    }
};

// The classes a class's own typedefs and aliases name ("struct Owner {
// using Held = Item; };"), by the class's and the typedef's names
// ("Owner::Held"): the scanner's table knows "Held" by its first entry
// only, and a member type named with its class ("Owner::Held h;") was
// taken for an object of its first word's class. Kept for the load, as
// the typedefs' table is (a header the cache replays declares nothing
// again); the first declaration of a name holds, one naming no class too.
PerLoadTable member_typedefs;

std::unordered_map<std::string, std::string> &member_typedef_table() { return member_typedefs.now(); }

// Set by type_class: its answer is what a class's typedef names.
bool type_class_through_typedef = false;

// Where a class's name goes on with "::" and a typedef of the class (or of
// a class nested in it, "Outer::Inner::Held"), what that typedef names
// ("" for no class); null where it goes on with no typedef the table holds.
const std::string *member_typedef_after(const std::string &owner, const char *p)
{
    std::unordered_map<std::string, std::string> &table = member_typedef_table();
    static std::string key, next;
    key = owner;
    while (p[0] == ':' && p[1] == ':') {
        p += 2;
        const char *start = p;
        while (*p && pa_word_char(*p))
            ++p;
        if (p == start)
            return nullptr;
        next.assign(start, size_t(p - start));
        key += "::";
        key += next;
        auto found = table.find(key);
        if (found != table.end())
            return &found->second;
        if (psymbols().kind_of(next.c_str()) != PSYM_CLASS)
            return nullptr;
        key = next;  // a nested class is named by its own name
    }
    return nullptr;
}

// The class named by a type text: its first word that is a class name (a
// template's arguments come after it), or what a typedef of that class
// names where the type goes on to one ("Owner::Held"). Where asked, the
// scanner's entry of its first word that is a typedef's name goes to
// `first_typedef`.
const char *type_class(const char *type, const PSymbol **first_typedef)
{
    type_class_through_typedef = false;
    type_class_in_arguments = false;
    if (!type)
        return nullptr;
    int depth = 0;
    // Each word read in place and copied whole into a buffer that only
    // grows (the scanner's table is asked by a NUL-ended name): the types
    // of nearly every call's object and callee pass here, and a word grown
    // a character at a time cost a string for each. The first word that
    // names a class is the answer; the words after it are not asked about.
    static std::string word;
    for (const char *p = type; *p;) {
        if (!pa_word_char(*p)) {
            depth += *p == '<' ? 1 : *p == '>' && depth > 0 ? -1 : 0;
            ++p;
            continue;
        }
        const char *start = p;
        while (*p && pa_word_char(*p))
            ++p;
        word.assign(start, size_t(p - start));
        const PSymbol *entry = psymbols().find(word.c_str());
        int kind = entry ? entry->kind() : -1;
        if (kind == PSYM_CLASS) {
            if (p[0] == ':' && p[1] == ':' && !member_typedefs.of.empty())
                if (const std::string *held = member_typedef_after(word, p)) {
                    type_class_through_typedef = true;
                    return held->empty() ? nullptr : pa_copy(held->c_str());
                }
            type_class_in_arguments = depth > 0;
            return pa_copy(word.c_str());
        }
        if (kind == PSYM_TYPEDEF && first_typedef && !*first_typedef)
            *first_typedef = entry;
    }
    return nullptr;
}

ClassDefn *top_class() { return class_stack.empty() || class_overflow ? nullptr : &class_stack.back(); }

// The class an "auto" variable takes from the expression it is set to,
// read as a call on the expression would be ("auto w = new T", "auto t =
// T(x)", "auto p = static_cast<T *>(q)", "const auto &r = other", "auto
// c = f()" by f's result): a call through the variable is that class's.
// Braces and parentheses after the name tell none; "*p" and "a[i]" tell
// the class where the declaration of p or a says how it holds it.
const char *auto_class(const char *type, const DeclInfo *d)
{
    if (!d->init || d->is_function || !contains_word(type, "auto"))
        return nullptr;
    const char *cls = d->init->classname();
    return cls ? pa_copy(cls) : nullptr;
}

// The class a constructor's initialiser names ("Base(p)", "ns::Base(p)",
// "Base<T>(p)"): its last name outside template brackets, when that is a
// class's.
const char *initialised_class(const char *id)
{
    std::string_view name(id);
    name = name.substr(0, name.find('<'));
    if (size_t scope = name.rfind("::"); scope != std::string_view::npos)
        name.remove_prefix(scope + 2);
    std::string word(name);
    return !word.empty() && psymbols().kind_of(word.c_str()) == PSYM_CLASS ? pa_copy(word.c_str()) : nullptr;
}

// The classes typedefs name ("typedef GTestMutexLock MutexLock;"), by the
// scanner's entry of the typedef: its name and the file that entered it.
// A header the cache replays enters the entry its first reading made
// without reading the declaration again, so the table lasts for the load
// (the entries' texts are numbered for a load: a new one starts it
// afresh). The first declaration of an entry holds, as the scanner's
// table keeps the first entry of a name; one naming no class is kept too
// (an empty name), so that a later one does not take its place.
struct TypedefClasses {
    uint32_t load = UINT32_MAX;  // symcache_texts_cleared() when filled
    std::unordered_map<uint64_t, std::string> of;
};
TypedefClasses typedef_classes;

std::unordered_map<uint64_t, std::string> &typedef_table()
{
    if (typedef_classes.load != symcache_texts_cleared()) {
        typedef_classes.of.clear();
        typedef_classes.load = symcache_texts_cleared();
    }
    return typedef_classes.of;
}

uint64_t typedef_key(const PSymbol *entry) { return uint64_t(entry->name.id()) << 32 | entry->file; }

// The class a typedef's type is when it is a class's (qualified) name
// alone, its template's arguments aside: not a pointer, an array, a
// function, nor a member type of a template's instance ("QMap<K, V>::
// iterator"), whose class the text does not tell.
std::string typedef_target(const char *type, const DeclInfo *d)
{
    if (d->is_pointer || d->is_function || d->indirect || d->wrapped)
        return "";
    std::string_view t(type ? type : "");
    for (size_t close = t.find('>'); close != std::string_view::npos; close = t.find('>', close + 1)) {
        size_t next = t.find_first_not_of(' ', close + 1);
        if (next != std::string_view::npos && t.compare(next, 2, "::") == 0)
            return "";
    }
    std::string name, outside = outside_angles(type);
    std::string_view rest(outside);
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        size_t end = rest.find(' ', start);
        std::string_view w = rest.substr(start, end == std::string_view::npos ? end : end - start);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        if (w == "typedef" || w == "const" || w == "volatile" || w == "class" || w == "struct")
            continue;
        bool joined = w.compare(0, 2, "::") == 0 || (name.size() >= 2 && name.compare(name.size() - 2, 2, "::") == 0);
        if (!name.empty() && !joined)
            return "";  // two names: "unsigned int", "struct S S2"
        name += w;
    }
    if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:") !=
                            std::string::npos)
        return "";
    if (size_t scope = name.rfind("::"); scope != std::string::npos)
        name.erase(0, scope + 2);
    return psymbols().kind_of(name.c_str()) == PSYM_CLASS ? name : "";
}

// A typedef's (or an alias's) name with the class its type names, if any.
void note_typedef(const char *name, const char *type, const DeclInfo *d)
{
    const PSymbol *entry = psymbols().find(name);
    if (!entry || entry->kind() != PSYM_TYPEDEF)
        return;
    std::unordered_map<uint64_t, std::string> &table = typedef_table();
    if (uint64_t key = typedef_key(entry); !table.count(key))
        table.emplace(key, typedef_target(type, d));
}

// A typedef or alias a class declares, noted by the class's name too.
void note_member_typedef(const char *name, const char *type, const DeclInfo *d)
{
    ClassDefn *c = top_class();
    if (!c || c->name.empty() || !name || !*name)
        return;
    member_typedef_table().emplace(c->name + "::" + name, typedef_target(type, d));
}

// A typedef declaration's names, each with the class it names, if any.
void note_typedefs(DeclList *list, const char *type)
{
    if (!cplusplusmodule || !symbuilder || !symbuilder->callRefs())
        return;
    for (; list; list = list->next)
        if (list->decl)
            note_typedef(list->decl->name, type, list->decl);
}

// The class a local or parameter is of: its type's, or where no word of
// the type is a class, its first typedef's ("internal::MutexLock lock(&m)").
const char *local_type_class(const char *type, bool *through_typedef)
{
    const PSymbol *named = nullptr;
    if (const char *cls = type_class(type, typedef_classes.of.empty() ? nullptr : &named)) {
        if (through_typedef && type_class_through_typedef)
            *through_typedef = true;
        return cls;
    }
    if (!named)
        return nullptr;
    auto found = typedef_table().find(typedef_key(named));
    if (found == typedef_table().end() || found->second.empty())
        return nullptr;
    if (through_typedef)
        *through_typedef = true;
    return pa_copy(found->second.c_str());
}

}  // namespace

// Records in the working space: the space hands out unaligned storage, so
// ask for the alignment more and round the address up.
static void *alloc_record(size_t size)
{
    constexpr uintptr_t align = alignof(std::max_align_t);
    auto p = reinterpret_cast<uintptr_t>(working_space().alloc(int(size + align)));
    return reinterpret_cast<void *>((p + align - 1) & ~(align - 1));
}

namespace {

// The pieces of a text whose format holds only "%s" (no null), "%d" and
// "%%" besides plain characters, as nearly every text of the actions does.
struct CatPieces {
    static constexpr int kMax = 24;
    struct Piece {
        const char *text;
        size_t n;
    } piece[kMax];
    char digits[kMax][12];
    int count = 0;
    size_t total = 0;
    const char *at_bound = nullptr;   // the first argument at the bound
    bool add(const char *text, size_t n)
    {
        if (count == kMax)
            return false;
        piece[count++] = {text, n};
        total += n;
        return true;
    }
    // False for any other format.
    bool read(const char *format, va_list ap)
    {
        for (const char *f = format; *f;) {
            if (*f != '%') {
                const char *end = strchr(f, '%');
                size_t n = end ? size_t(end - f) : strlen(f);
                if (!add(f, n))
                    return false;
                f += n;
                continue;
            }
            switch (f[1]) {
            case 's': {
                const char *arg = va_arg(ap, const char *);
                if (!arg)
                    return false;
                size_t n = strnlen(arg, kMaxActionText);
                if (n >= kMaxActionText && !at_bound)
                    at_bound = arg;
                if (!add(arg, n))   // the whole text is not made then
                    return false;
                break;
            }
            case 'd': {
                if (count == kMax)
                    return false;
                char *d = digits[count];
                auto r = std::to_chars(d, d + sizeof digits[0], va_arg(ap, int));
                add(d, size_t(r.ptr - d));
                break;
            }
            case '%':
                if (!add("%", 1))
                    return false;
                break;
            default:
                return false;
            }
            f += 2;
        }
        return true;
    }
};

}  // namespace

char *pa_cat(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    // The common formats are joined straight into the working space, each
    // argument measured once.
    CatPieces pieces;
    va_list scan;
    va_copy(scan, ap);
    bool simple = pieces.read(format, scan);
    va_end(scan);
    if (simple) {
        va_end(ap);
        // An argument at the bound is the result: nothing longer is made.
        if (pieces.at_bound)
            return const_cast<char *>(pieces.at_bound);
        char *p = static_cast<char *>(working_space().alloc(int(pieces.total + 1)));
        char *out = p;
        for (int i = 0; i < pieces.count; ++i) {
            memcpy(out, pieces.piece[i].text, pieces.piece[i].n);
            out += pieces.piece[i].n;
        }
        *out = '\0';
        return p;
    }
    va_copy(scan, ap);
    for (const char *f = strchr(format, '%'); f; f = strchr(f + 2, '%')) {
        if (f[1] == 's') {
            const char *arg = va_arg(scan, const char *);
            if (arg && strnlen(arg, kMaxActionText) >= kMaxActionText) {
                va_end(scan);
                va_end(ap);
                return const_cast<char *>(arg);
            }
        } else if (f[1] == 'd') {
            (void)va_arg(scan, int);
        } else if (f[1] != '%') {
            break;
        }
    }
    va_end(scan);
    char *p = working_space().vbundle(format, ap);
    va_end(ap);
    return p;
}

char *pa_copy(const char *text)
{
    size_t n = strnlen(text, kMaxActionText);
    if (n >= kMaxActionText)
        return const_cast<char *>(text);
    return working_space().copy(text, int(n) + 1);
}

char *pa_join_sized(const char *a, const char *between, size_t nm, const char *b)
{
    if (!a || !b)
        return pa_cat("%s%s%s", a, between, b);
    size_t na = strnlen(a, kMaxActionText);
    if (na >= kMaxActionText)
        return const_cast<char *>(a);
    size_t nb = strnlen(b, kMaxActionText);
    if (nb >= kMaxActionText)
        return const_cast<char *>(b);
    char *p = static_cast<char *>(working_space().alloc(int(na + nm + nb + 1)));
    memcpy(p, a, na);
    memcpy(p + na, between, nm);
    memcpy(p + na + nm, b, nb);
    p[na + nm + nb] = '\0';
    return p;
}

const char *pa_message(const char *text)
{
    if (!strcmp(text, "syntax error"))
        return "parse error";
    if (!strcmp(text, "memory exhausted"))
        return "parser stack overflow";
    return text;
}

void pa_class_clean()
{
    class_stack.clear();
    class_overflow = 0;
    class_depth = 0;
}

void pa_reset()
{
    pa_class_clean();
    pa.in_template = 0;
    isa_typedef = 0;
    typedef_depth = 0;
    in_function = 0;
    last_anonymous = nullptr;
    last_anonymous_depth = -1;
    template_names.clear();
    template_marks.clear();
    template_depths.clear();
    function_class.clear();
    outer_functions.clear();
    locals_delete();
    defaulted_params.clear();
    for (Required &r : required_kept)
        r = {};
}

void pa_top_end()
{
    // The lookahead may already hold a text of the working space: keep it
    // across the reset.
    std::string held;
    bool keep = fullchar > 0 &&
                (fullchar == IDENTIFIER || fullchar == NEW_TYPEDEF_NAME || fullchar == CLASS_NAME ||
                 fullchar == ENUM_NAME || fullchar == TYPEDEF_NAME) &&
                fulllval;
    if (keep)
        held = static_cast<const char *>(fulllval);
    working_space().reset();
    locals_delete();
    defaulted_params.clear();
    for (Required &r : required_kept)
        r = {};
    if (keep)
        fulllval = working_space().copy(held.c_str());
    isa_typedef = 0;
    pa.in_template = 0;
    in_function = 0;
    outer_functions.clear();
    last_anonymous = nullptr;
    last_anonymous_depth = -1;
    for (const std::string &t : template_names)
        if (PSymbol *s = psymbols().find(t.c_str()))
            psymbols().remove(s);
    template_names.clear();
    template_marks.clear();
    template_depths.clear();
    if (class_depth) {
        char msg[40];
        snprintf(msg, sizeof msg, "class_depth %d", class_depth);
        report_error(msg);
        back_to_main_lex_state();
        pa_class_clean();
    }
}

void pa_class_init(int access)
{
    ++class_depth;
    if (class_overflow || int(class_stack.size()) >= kMaxClassDepth) {
        if (!class_overflow)
            parser_fault(__FILE__, __LINE__, "class depth over %d", kMaxClassDepth);
        ++class_overflow;
        return;
    }
    ClassDefn c;
    c.access = access;
    class_stack.push_back(c);
}

void *pa_class_psym_set(const char *name, int add_symbol, int line)
{
    if (ClassDefn *c = top_class()) {
        c->name = name;
        c->line = line;
    }
    // 2: the head names a known class. Entered again, which leaves the
    // table as it is, the file's cache record holds that it makes the name
    // a class: a replay where the name is unknown makes it one too, as
    // reading the file there would (its test of the name allows either).
    if (add_symbol == 2 && name && strchr(name, '<'))
        add_symbol = 0;  // a specialisation ("class X<int>") enters no name
    if (add_symbol && name && *name) {
        // Inside a template the name is a template name; either way it is a
        // class name for the scanner from here on, also when it named an
        // enumeration of some other scope before (the table has no scopes,
        // and the class written here is what follows reads).
        if (PSymbol *old = psymbols().find(name))
            if (old->kind() == PSYM_ENUM)
                PSymbols_remove(old);
        PSymbols_add(new PTypeSymbol(name, PSYM_CLASS));
    }
    return const_cast<char *>(name);
}

void pa_class_add_head()
{
    ClassDefn *c = top_class();
    if (!c)
        return;
    c->anonymous = c->name.empty();
    if (c->anonymous) {
        c->name = pa_cat("[Anonymous%d]", anonymous_count++);
        symcache_anonymous(1);
    }
    if (symbuilder)
        c->handle = symbuilder->addClassDecl(c->name.c_str(), c->line ? c->line : line_count, c->anonymous,
                                             class_stack.size() > 1);
    if (c->anonymous) {
        last_anonymous = c->handle;
        last_anonymous_depth = curly_depth - 1;
    }
    if (symbuilder)
        for (const ClassDefn::Base &b : c->bases)
            symbuilder->addClassBase(c->handle, b.name.c_str(), b.access);
    // The class key's access is the default for its members.
}

void pa_class_end()
{
    if (class_depth > 0)
        --class_depth;
    if (class_overflow) {
        --class_overflow;
        return;
    }
    if (!class_stack.empty()) {
        keep_fields(&class_stack.back());
        if (symbuilder && class_stack.back().handle)
            symbuilder->classEnded(class_stack.back().handle);
        class_stack.pop_back();
    }
}

void pa_class_reference(int) {}

void pa_set_access(int access)
{
    if (ClassDefn *c = top_class())
        c->access = access;
}

void pa_base(const char *name, int access, int)
{
    ClassDefn *c = top_class();
    if (!c)
        return;
    c->bases.push_back({name ? name : "", access < 0 ? c->access : access});
}

void pa_member_function_decl(const char *name, const char *specifiers, int line)
{
    ClassDefn *c = top_class();
    if (c && symbuilder) {
        tell_required(name);
        symbuilder->addFunctionMemberDecl(c->handle, name, c->access, contains_word(specifiers, "virtual"), line, 0,
                                          nullptr);
    }
}

const char *pa_ctor_name(const char *specifiers)
{
    // The words a constructor's declaration may carry before its name.
    static const char *const words[] = {"inline", "explicit", "constexpr", "virtual", "static", "extern", "friend"};
    const char *p = specifiers ? specifiers : "";
    for (bool again = true; again;) {
        again = false;
        for (const char *w : words) {
            size_t n = strlen(w);
            if (!strncmp(p, w, n) && p[n] == ' ') {
                p += n + 1;
                again = true;
            }
        }
    }
    return p;
}

void pa_member_function_inline(const char *name, const char *specifiers, int line)
{
    if (in_function)
        outer_functions.push_back({symbuilder ? symbuilder->currentFunction() : nullptr, function_class});
    ClassDefn *c = top_class();
    if (c && symbuilder) {
        tell_required(name);
        symbuilder->addInlineFunctionMember(c->handle, name, c->access, contains_word(specifiers, "virtual"), line, 0,
                                            specifiers);
    }
    function_class = c ? c->name : "";
}

namespace {
// The classes a structured binding may take apart by their data members,
// each member's type in declaration order ("*" before it for a pointer's
// or an array's), by the class's name: those whose data members are all
// public, none static, and none in a base (whose order the text of the
// class alone does not tell). Kept for the load, as the typedefs' table
// is: a header the cache replays declares nothing again. The first class
// of a name holds.
PerLoadTable bindable_classes;  // the texts as ClassDefn::fields

std::unordered_map<std::string, std::string> &bindable_table() { return bindable_classes.now(); }

void note_fields(ClassDefn *c, DeclList *list, const char *type)
{
    if (!c->bindable || !cplusplusmodule || !symbuilder || !symbuilder->callRefs())
        return;
    for (; list; list = list->next) {
        const DeclInfo *d = list->decl;
        if (!d || d->is_function)
            continue;
        // A member not public, static or not, leaves the class unbound
        // (the names a binding takes are not told apart from the rest);
        // so does one written without a type ("count;" in old C, or what
        // a macro left), whose part a binding could not name.
        if (c->access != 0 || !type) {
            c->bindable = false;
            c->fields.clear();
            return;
        }
        if (contains_word(type, "static"))
            return;
        if (d->is_pointer || d->indirect)
            c->fields += '*';
        c->fields += type;
        c->fields += '\n';
    }
}

// The last name of a type's text, its words of storage and qualifiers
// aside ("const ns::Outer::Inner" is "Inner").
std::string_view last_type_name(std::string_view type)
{
    std::string_view last;
    each_word(type, [&](std::string_view w) {
        if (w != "const" && w != "volatile" && w != "mutable" && w != "class" && w != "struct" && w != "typename")
            last = w;
    });
    return last;
}

std::string_view own_name(std::string_view qualified)
{
    size_t scope = qualified.rfind("::");
    return scope == std::string_view::npos ? qualified : qualified.substr(scope + 2);
}

// The data members that are objects of a class or arrays of them (not
// pointers or references, nor static), told to the builder: its constructors build them
// and its destructor destroys them. The class is its type's outside any
// template's arguments ("std::vector<Item> v" is no Item), and no
// template's parameter.
void note_member_objects(ClassDefn *c, DeclList *list, const char *type)
{
    if (c->anonymous || !cplusplusmodule || !symbuilder->callRefs() || contains_word(type, "static"))
        return;
    const char *cls = nullptr;
    bool asked = false;
    for (; list; list = list->next) {
        const DeclInfo *d = list->decl;
        if (!d || d->is_function || d->is_pointer || d->wrapped)
            continue;  // an array's elements are objects, each built and destroyed
        if (!asked) {
            asked = true;
            std::string outside = outside_angles(type);
            bool through_typedef = false;
            cls = local_type_class(outside.c_str(), &through_typedef);
            if (cls && std::find(template_names.begin(), template_names.end(), cls) != template_names.end())
                cls = nullptr;
            // The class must be the type's last name: "Result::Type" is a
            // type inside the class (an enumeration's, say), not it.
            if (cls && !through_typedef && last_type_name(outside) != own_name(cls))
                cls = nullptr;
        }
        if (!cls)
            return;
        symbuilder->memberObject(c->handle, d->name, cls, d->init || d->braced || d->args);
    }
}

void keep_fields(ClassDefn *c)
{
    if (c->bindable && !c->fields.empty() && c->bases.empty() && !c->anonymous && !c->name.empty())
        bindable_table().emplace(c->name, std::move(c->fields));
}
}  // namespace

// A function declaration's return type: its specifiers' type, and a "*"
// where its declarator has one ("Widget *find(int)"), which the
// specifiers do not hold: the result is a pointer, not an object.
static const char *result_type(const char *type, const DeclInfo *d)
{
    return d->indirect && type ? pa_cat("%s *", type) : type;
}

void pa_member_declarators(DeclList *list, const char *type)
{
    ClassDefn *c = top_class();
    if (c && contains_word(type, "typedef")) {
        note_typedefs(list, type);
        if (cplusplusmodule && symbuilder && symbuilder->callRefs())
            for (DeclList *l = list; l; l = l->next)
                if (l->decl)
                    note_member_typedef(l->decl->name, type, l->decl);
    }
    if (!c || !symbuilder || contains_word(type, "typedef") || contains_word(type, "friend"))
        return;
    note_fields(c, list, type);
    note_member_objects(c, list, type);
    for (; list; list = list->next) {
        DeclInfo *d = list->decl;
        if (!d)
            continue;
        if (d->is_function) {
            symbuilder->defaultArguments(d->required);
            tell_deduced(d->text);
            symbuilder->addFunctionMemberDecl(c->handle, d->text, c->access,
                                              contains_word(type, "virtual") || d->pure, d->line, 0,
                                              result_type(type, d));
        }
        else if (contains_word(outside_angles(type).c_str(), "const") && !d->is_pointer)
            // A constant member belongs to its class's constants, not to
            // its data members. A pointer to const data is a member like
            // any other: it would otherwise vanish from the class.
            symbuilder->addConstSym(d->name, "", d->line, c->handle);
        else
            symbuilder->addDataMemberDecl(c->handle, type, d->name, c->access, d->line);
    }
}

void pa_alias(const char *name, const char *type, bool templated)
{
    if (!cplusplusmodule || !symbuilder || !symbuilder->callRefs())
        return;
    // A template's alias names a class only as an instance of a template
    // ("Box<T>"): its own parameter alone ("using Id = T") is no class the
    // alias's uses are of, and neither is an instance of a parameter.
    if (templated) {
        std::string_view t(type);
        size_t open = t.find('<');
        if (open == std::string_view::npos)
            return;
        std::string_view held = t.substr(0, open);
        while (!held.empty() && held.back() == ' ')
            held.remove_suffix(1);
        if (size_t scope = held.rfind("::"); scope != std::string_view::npos)
            held.remove_prefix(scope + 2);
        if (std::find(template_names.begin(), template_names.end(), held) != template_names.end())
            return;
    }
    DeclInfo plain{};  // a name alone: no pointer, array or function
    note_typedef(name, type, &plain);
    note_member_typedef(name, type, &plain);
}

void pa_condition_local(const char *type, const char *declarator, bool constructed)
{
    if (symbuilder && symbuilder->callRefs())
        condition_locals.push_back({type, declarator, constructed});
}

// The parameters were registered while the declarator was read, so the
// local table is emptied at the end of a body, not at its start.
void pa_enter_function()
{
    body_params.insert(body_params.end(), pending_params.begin(), pending_params.end());
    pending_params.clear();
    in_function = 1;
}

namespace {
// The keyword "operator" as a word of its own at `at`.
bool starts_operator_name(std::string_view text, size_t at)
{
    return text[at] == 'o' && text.compare(at, 8, "operator") == 0 && (at == 0 || !pa_word_char(text[at - 1])) &&
           (at + 8 == text.size() || !pa_word_char(text[at + 8]));
}
}  // namespace

size_t function_parameters_at(std::string_view text)
{
    // Nearly every head has neither template brackets nor an operator's
    // name before its first "(", which is then the answer: the walk below,
    // a test of the keyword at each character, is for the others (every
    // search of a function by name asks, some 31,000 times on Qt's load).
    size_t first = text.find('(');
    std::string_view before = text.substr(0, first);
    if (before.find('<') == std::string_view::npos && before.find("operator") == std::string_view::npos)
        return first;
    int angle = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (angle == 0 && starts_operator_name(text, i)) {
            // The characters after the keyword up to its "(" are the
            // operator's name ("operator <<", "operator <="), not
            // brackets: counted as one, its "<" left the argument text
            // unfound and the definition never met its declaration. The
            // call operator's own "()" comes before its parameters. The
            // database's record is cut where these are.
            size_t paren = text.find('(', i + 8);
            if (paren != std::string_view::npos && text.find_first_not_of(' ', i + 8) == paren &&
                text.compare(paren, 2, "()") == 0)
                return text.find('(', paren + 2);
            return paren;
        }
        if (text[i] == '<')
            ++angle;
        else if (text[i] == '>' && angle > 0)
            --angle;
        else if (text[i] == '(' && angle == 0)
            return i;
    }
    return std::string_view::npos;
}

void pa_function_start(const char *text, int line)
{
    if (line <= 0)
        line = line_count;
    // The head is read in place; the class's name goes straight into its
    // variable, whose room stays from one function to the next.
    if (!text)
        text = "";
    std::string_view full = text;
    // The head ends at the parameter list, not at a "(" inside the
    // class's template brackets ("void Box<void(int)>::put(int v)" is a
    // member of "Box<void(int)>").
    std::string_view head = full.substr(0, function_parameters_at(full));
    size_t scope = head.rfind("::");
    if (symbuilder) {
        tell_required(text);
        if (scope != std::string::npos && scope > 0) {
            function_class.assign(head.substr(0, scope));
            symbuilder->addFunctionMemberImpl(function_class.c_str(), text + scope + 2, line, 0);
        } else if (parser_flags & SYMP_CLINKAGE) {
            function_class.clear();
            // A file of C linkage names its functions without argument types.
            std::string plain(head);
            plain += "()";
            symbuilder->addFunctionImpl(plain.c_str(), line, 0);
        } else {
            function_class.clear();
            symbuilder->addFunctionImpl(text, line, 0);
        }
    }
    pa_enter_function();
}

void pa_function_end()
{
    if (symbuilder)
        symbuilder->bodyEndsAt(line_count);
    if (!outer_functions.empty()) {
        // The calls after a local class's member are its function's again.
        OuterFunction o = outer_functions.back();
        outer_functions.pop_back();
        if (symbuilder)
            symbuilder->resumeFunction(o.function);
        function_class = o.cls;
        return;
    }
    in_function = 0;
    if (symbuilder)
        symbuilder->endFunction();
    locals_delete();
}

static const char *argument_kinds(const ENode *args);
static void *record_call(const char *name, const char *cls, const char *args, const char *kinds, int line = 0);

// The class of the one argument where it is a variable declared as an
// object of a class (a copy where it is the class built, which only a copy
// or move constructor the class declares takes), or null.
const char *object_argument(const ENode *args)
{
    if (!args || args->count || args->kind != EN_VAR || !args->name)
        return nullptr;
    bool pointer = false;
    const char *of = pa_local_class(args->text, &pointer);
    return of && !pointer ? of : nullptr;
}

void pa_mem_initializer(const char *id, ENode *args)
{
    if (!symbuilder || !symbuilder->callRefs() || !*id)
        return;
    // A data member's name is looked up first, as the compiler does: a
    // member object is built by the constructor its arguments choose, any
    // other member takes only the calls its expression makes ("text(new
    // QLineEdit)").
    bool plain = !strstr(id, "::");
    const char *kinds = argument_kinds(args);
    const char *object = object_argument(args);
    if (const char *cls = symbuilder->initialiserRead(plain ? id : nullptr, kinds, object, line_count)) {
        record_call(cls, cls, args ? args->text : "", kinds);
        return;
    }
    if (plain && symbuilder->seekCurrentDataMember(id, nullptr))
        return;
    // A base's (or the class's own, delegating) constructor, named as a
    // constructor that "new" calls is; its arguments choose the overload.
    if (const char *cls = initialised_class(id))
        record_call(cls, cls, args ? args->text : "", kinds);
}

void pa_declaration(DeclList *list, const char *type)
{
    if (contains_word(type, "typedef")) {
        note_typedefs(list, type);
        return;
    }
    if (!symbuilder)
        return;
    // The class the type names matters only for a global object: most
    // declarations a header holds are functions', and the type's words are
    // not looked up for them.
    bool first = true;
    for (; list; list = list->next) {
        DeclInfo *d = list->decl;
        if (!d)
            continue;
        if (d->is_function) {
            symbuilder->defaultArguments(d->required);
            if (!(parser_flags & SYMP_CLINKAGE))
                tell_deduced(d->text);
        }
        if (d->is_function && (parser_flags & SYMP_CLINKAGE))
            symbuilder->addFunctionDecl(pa_cat("%s()", d->name), d->line, 0, type);
        else if (d->is_function)
            symbuilder->addFunctionDecl(d->text, d->line, 0, result_type(type, d));
        else if (contains_word(type, "const"))
            symbuilder->addConstSym(d->name, "", d->line, nullptr);
        else if (first && symbuilder->callRefs()) {
            const char *cls = type_class(type);
            if (!cls)
                cls = auto_class(type, d);
            if (cls)
                GlobClassVars_add(d->name, cls);
        }
        first = false;
    }
}

namespace {
// A local object's constructor, by its arguments' kinds, and destructor.
void record_destructor(const char *cls)
{
    symbuilder->addFunctionCallRef(pa_cat("%s::~%s", cls, cls), nullptr, line_count, "");
}

void record_object_local(const char *cls, const char *args, const char *kinds)
{
    record_call(pa_join(cls, "::", cls), nullptr, args, kinds);
    record_destructor(cls);
}
}  // namespace

namespace {
// Whether a local of class `cls` set by "=" to `init` is that value itself
// (the copy from a prvalue of its own class is no copy: the compiler
// builds the value in the local): a temporary of the class ("T v =
// T(x)", whose constructor the temporary recorded already) or a call's
// result, unless the result is told to be a reference, a pointer or
// another class's object, which a constructor of the local's class
// takes. An operator's result is left as it was.
bool is_the_result(const ENode *init, const char *cls)
{
    if (init->kind != EN_FCALL || init->cast)
        return false;
    if (init->name)
        return !strcmp(init->name, cls);
    const char *type = init->function && symbuilder ? symbuilder->FunctionRetClass(init->function) : nullptr;
    if (!type)
        return true;
    if (strpbrk(type, "*&"))
        return false;
    const char *result = type_class(type);
    return !result || !strcmp(result, cls);
}

ENode *braces_value();

// Whether the one argument of "T v(x)" is a value of T that
// the local is then (C++17 builds it in place): a temporary of the class
// or a call whose result is told to be an object of the class. A result of
// no class or of one not told (a number a constructor converts) is an
// argument.
bool is_its_own_value(const ENode *args, const char *cls)
{
    if (!args || args->count || args->kind != EN_FCALL || args->cast)
        return false;
    if (args->name)
        return !strcmp(args->name, cls);
    const char *type = args->function && symbuilder ? symbuilder->FunctionRetClass(args->function) : nullptr;
    const char *result = type && !strpbrk(type, "*&") ? type_class(type) : nullptr;
    return result && !strcmp(result, cls);
}
}  // namespace

void pa_local_declaration(DeclList *list, const char *type)
{
    if (!symbuilder || !symbuilder->callRefs())
        return;
    // A body's typedef declares a type, not an object of it: no local of
    // the name, no constructor.
    if (contains_word(type, "typedef")) {
        note_typedefs(list, type);
        return;
    }
    enter_pending_params();
    pending_binding.names.clear();
    for (DeclList *l = list; l; l = l->next)
        if (l->decl && !l->decl->is_function) {
            local_names.insert(l->decl->name);
            if (!condition_local_names.empty())
                forget_condition_local(l->decl->name);
            note_template_type(l->decl->name, type);
        }
    if (await_binding(list, type, false))
        return;
    bool through_typedef = false;
    const char *cls = local_type_class(type, &through_typedef);
    if (!cls) {
        // Only the variable's class: whether it is an object or a pointer
        // is not told, and its construction is the initialiser's own call.
        for (; list; list = list->next)
            if (list->decl)
                if (const char *c = auto_class(type, list->decl))
                    ClassVars_add(list->decl->name, c);
        return;
    }
    // A library template's instance holding the class ("std::lock_guard<
    // QMutex> g(m)") is no object of it: calls through the local reach the
    // class (a smart pointer's "->"), but the class builds and ends none.
    const bool instance_of_other = type_class_in_arguments;
    for (; list; list = list->next) {
        DeclInfo *d = list->decl;
        if (!d)
            continue;
        ClassVars_add(d->name, cls);
        note_const_local(d->name, type);
        if (char shape = local_shape(type, cls, d->indirect, d->wrapped || d->is_function))
            local_shapes[d->name] = shape;
        if (instance_of_other)
            continue;
        // The arguments of "T v(a, b)" choose the constructor, none at all
        // the default one, and the value "=" sets is the one argument of
        // the constructor that builds it ("T v = other" copies, "T v = 3"
        // converts), none where no constructor the class declares takes it
        // (the compiler's own copy). Braces are left to the first of the
        // name, as before (an aggregate's may be no call). Through a
        // typedef only the forms the arguments tell are taken: Qt's
        // "static QBasicAtomicInt id = {0}" calls no constructor.
        bool assigned = d->init || d->braced;
        const ENode *init = d->init == braces_value() ? nullptr : d->init;
        if (!d->is_pointer && ((init && is_the_result(init, cls)) || is_its_own_value(d->args, cls)))
            record_destructor(cls);
        else if (!d->is_pointer && !(through_typedef && assigned)) {
            const ENode *args = d->args ? d->args : init;
            const char *kinds = args ? argument_kinds(args) : assigned ? nullptr : "(";
            const char *object = args ? object_argument(args) : nullptr;
            if (args && (init || object) && !symbuilder->constructorTakes(cls, kinds, object))
                record_destructor(cls);
            else
                record_object_local(cls, args ? args->text : "", kinds);
        }
    }
}

void pa_open_typedef()
{
    isa_typedef = 1;
    typedef_depth = curly_depth;
}

void pa_close_typedef()
{
    // A declaration's end: the parameters it declared are no one's locals.
    pending_params.clear();
    if (isa_typedef && curly_depth == typedef_depth)
        isa_typedef = 0;
}

void pa_enum_tag(const char *name, int record, int line)
{
    if (name && *name)
        PSymbols_add(new PTypeSymbol(name, PSYM_ENUM));
    if (record && symbuilder) {
        // An enumeration inside a class body is the class's.
        ClassDefn *c = top_class();
        symbuilder->addEnumSym(name, "", line, c ? c->handle : nullptr);
    }
}

void pa_template_enter()
{
    pa.in_template = 1;
    template_marks.push_back(template_names.size());
    template_depths.push_back(class_stack.size() + size_t(class_overflow));
}

void pa_template_leave()
{
    size_t from = 0;
    if (!template_marks.empty()) {
        from = std::min(template_marks.back(), template_names.size());
        template_marks.pop_back();
    }
    if (!template_depths.empty())
        template_depths.pop_back();
    pa.in_template = template_marks.empty() ? 0 : 1;
    for (size_t i = from; i < template_names.size(); i++)
        if (PSymbol *s = psymbols().find(template_names[i].c_str()))
            if (s->kind() == PSYM_CLASS && !s->file)
                psymbols().remove(s);
    template_names.resize(from);
}

// Template parameters are temporary type names of the class kind, entered
// for the template's extent only.
void pa_template_param(const char *name)
{
    if (name && *name && psymbols().add_type(name, PSYM_CLASS))
        template_names.emplace_back(name);
}

void pa_template_class_instance(const char *name, const char *args)
{
    PSymbols_add(new PTypeSymbol(pa_cat("%s<%s>", name, args), PSYM_CLASS));
}

char *pa_param(const char *type, const char *declarator, int defaulted)
{
    if (declarator && *declarator && symbuilder && symbuilder->callRefs())
        pending_params.push_back({type, declarator});
    char *text = pa_join(type, " ", declarator);
    if (defaulted)
        defaulted_params.push_back(text);
    return text;
}

char *pa_param_defaulted(const char *text)
{
    if (!text)
        text = "";
    defaulted_params.push_back(text);
    return const_cast<char *>(text);
}


// ---- declarator records ----

DeclInfo *pa_declarator(const char *name, int line)
{
    auto *d = static_cast<DeclInfo *>(alloc_record(sizeof(DeclInfo)));
    d->text = pa_copy(name ? name : "");
    d->name = d->text;
    d->is_function = d->is_pointer = d->wrapped = d->pure = 0;
    d->line = line;
    d->init = nullptr;
    d->required = -1;
    d->indirect = 0;
    d->args = nullptr;
    d->braced = 0;
    if (isa_typedef && curly_depth == typedef_depth && name && *name && !strstr(name, "::")) {
        int kind = psymbols().kind_of(name);
        // In C a tag is no type name of its own: "typedef struct log log;"
        // makes the name one.
        if (!cplusplusmodule && (kind == PSYM_CLASS || kind == PSYM_ENUM)) {
            PSymbols_remove(psymbols().find(name));
            kind = -1;
        }
        // A known name stays as it is (the entry fails), but the header's
        // cache record keeps the entry: a replay where the name is unknown
        // enters it, as reading the header there does.
        PSymbols_add(new PTypeSymbol(name, PSYM_TYPEDEF));
        if (last_anonymous_depth == curly_depth) {
            if (last_anonymous && symbuilder) {
                symbuilder->changeClassName(last_anonymous, name);
                symbuilder->moveClass(last_anonymous, line);
            }
            last_anonymous = nullptr;
            last_anonymous_depth = -1;
            // The named class leaves its number to the next unnamed one,
            // also where nothing was recorded (a header read again): the
            // numbers a reading takes are what its text says, as many as
            // a replay of it takes.
            --anonymous_count;
            symcache_anonymous(-1);
        }
    }
    return d;
}

DeclInfo *pa_decl_ptr(const char *op, DeclInfo *d)
{
    d->is_pointer = 1;
    if (op && strchr(op, '*'))
        d->indirect = 1;
    return d;
}

DeclInfo *pa_decl_wrap(DeclInfo *d)
{
    d->wrapped = 1;
    return d;
}

DeclInfo *pa_decl_array(DeclInfo *d, const char *)
{
    d->indirect = 1;
    return d;
}

DeclInfo *pa_decl_function(DeclInfo *d, const char *params, const char *cv)
{
    const char *ref = token_filter_take_ref_qualifier();
    if (d->wrapped || d->is_function)
        return d;  // a pointer to a function, or a function's result
    d->is_function = 1;
    // A reference-qualified member is named with its qualifiers after its
    // parameters, as the compiler prints it ("toLower() const &",
    // "toLower() &&"): the overloads that differ only there are two
    // functions. Without one, "const" stays out of the name as ever.
    if (ref)
        d->text = pa_cat("%s(%s)%s%s %s", d->name, params ? params : "", cv && *cv ? " " : "", cv ? cv : "", ref);
    else
        d->text = pa_cat("%s(%s)", d->name, params ? params : "");
    d->required = take_required(params ? params : "");
    required_kept[required_next++ % kRequiredKept] = {d->text, d->required};
    return d;
}

DeclInfo *pa_decl_arguments(DeclInfo *d, ENode *args)
{
    bool declares = !d->wrapped && !d->is_function;
    d = pa_decl_function(d, args->text);
    if (declares)
        d->args = args;
    return d;
}

DeclInfo *pa_decl_init(DeclInfo *d, ENode *init)
{
    d->init = init;
    d->braced = !init;  // the grammar hands braces in as no expression
    return d;
}

DeclList *pa_list_add(DeclList *list, DeclInfo *d)
{
    auto *item = static_cast<DeclList *>(alloc_record(sizeof(DeclList)));
    item->decl = d;
    item->next = nullptr;
    if (!list)
        return item;
    DeclList *p = list;
    while (p->next)
        p = p->next;
    p->next = item;
    return list;
}

DeclInfo *pa_list_last(DeclList *list)
{
    static DeclInfo none = {const_cast<char *>(""), const_cast<char *>(""), 0, 0, 0, 0, 0, nullptr, -1, 0, nullptr, 0};
    DeclInfo *last = &none;
    for (; list; list = list->next)
        if (list->decl)
            last = list->decl;
    return last;
}

// ---- expression nodes ----

// An expression's shape is read only by a trace (the grammar's tests):
// without one, no shape text is made, which spares a copy of every
// sub-expression's text at each level of an expression.
static bool shapes_wanted() { return expr_trace != nullptr; }

static ENode *node(int kind, const char *text, const char *shape)
{
    auto *n = static_cast<ENode *>(alloc_record(sizeof(ENode)));
    n->kind = kind;
    n->text = text ? text : "";
    n->shape = shape ? shape : "";
    n->name = nullptr;
    n->object = nullptr;
    n->function = nullptr;
    n->shared = 0;
    n->cast = 0;
    n->literal = 0;
    n->through = 0;
    n->count = 0;
    n->moved = nullptr;
    return n;
}

// The ArgumentKind letter of one expression passed to a function. A
// variable named alone is told as such, its text its name: the builder
// asks its class only where overloads remain to be told apart.
static char argument_kind(const ENode *e)
{
    if (e->literal && !e->count)
        return e->literal;
    return e->kind == EN_VAR && !e->count && e->name && e->text == e->name && *e->name ? char(ARG_NAMED)
                                                                                       : char(ARG_OTHER);
}

// The node itself, or a copy of it when it is a shared constant.
static ENode *own(ENode *n)
{
    if (!n->shared)
        return n;
    auto *c = static_cast<ENode *>(alloc_record(sizeof(ENode)));
    *c = *n;
    c->shared = 0;
    return c;
}

ENode *pa_e_suffixed()
{
    // A number of a type its text does not tell: no pointer, and no
    // overload ranked by it.
    static ENode n;
    if (!n.shared) {
        n = *pa_e_constant("int", "0");
        n.shape = "1L";
        n.literal = ARG_SUFFIXED;
    }
    return &n;
}

// The value the token filter gives braces it does not read in a body
// ("T v{a, b}" comes as "T v = 0" with this 0): of no kind a constructor
// is chosen by, as "= {...}" is.
namespace {
ENode *braces_value()
{
    static ENode n;
    if (!n.shared) {
        n = *pa_e_constant("int", "0");
        n.shape = "{}";
        n.literal = 0;
    }
    return &n;
}
}  // namespace

ENode *pa_e_integer(const char *nonzero)
{
    if (*nonzero == 'w')
        return pa_e_suffixed();
    if (*nonzero == 'b')
        return braces_value();
    if (*nonzero != '1')
        return pa_e_constant("int", "0");
    // No null pointer: a node of its own, shared by every such literal.
    static ENode n;
    if (!n.shared) {
        n = *pa_e_constant("int", "0");
        n.shape = "1";
        n.literal = ARG_NONZERO;
    }
    return &n;
}

ENode *pa_e_constant(const char *type, const char *shape)
{
    // Asked at every constant of a body: found by the type's text in place.
    static std::map<std::string, ENode, std::less<>> constants;
    auto it = constants.find(std::string_view(type));
    if (it == constants.end())
        it = constants.emplace(type, ENode{}).first;
    ENode &n = it->second;
    if (!n.shared) {
        n = ENode{EN_TYPE, "", nullptr, nullptr, nullptr, nullptr, 1, 0, 0, 0, 0, {}, nullptr};
        n.name = type;
        n.shape = shape;
        n.literal = !strcmp(type, "float") ? ARG_FLOATING : !strcmp(type, "char") ? ARG_CHAR : ARG_INTEGER;
    }
    return &n;
}

const char *pa_object_class(const char *name)
{
    if (!name)
        return nullptr;
    enter_pending_params();
    if (!strcmp(name, "this"))
        return function_class.empty() ? nullptr : function_class.c_str();
    if (PSymbol *v = ClassVars_find(name))
        return classvar_class(v);
    if (PSymbol *v = GlobClassVars_find(name)) {
        if (symbuilder)
            symbuilder->globalObjectUsed();
        return classvar_class(v);
    }
    // A local of no known class ("auto [a, b] = p;", "auto v = f();")
    // hides a data member of its name all the same.
    if (local_names.count(name))
        return nullptr;
    const char *type = nullptr;
    if (symbuilder && symbuilder->seekCurrentDataMember(name, &type))
        return type ? type_class(type) : nullptr;
    return nullptr;
}

const char *pa_local_class(std::string_view name, bool *pointer, bool *local)
{
    *pointer = false;
    if (local)
        *local = true;  // nothing to be looked up as a member
    if (name.empty() || name == "this" || name.find(':') != std::string_view::npos || !symbuilder)
        return nullptr;
    enter_pending_params();
    static std::string key;
    key.assign(name);
    PSymbol *v = ClassVars_find(key.c_str());
    if (!v) {
        if (local)
            *local = local_names.count(key) != 0;
        return nullptr;
    }
    auto shape = local_shapes.find(key);
    if (shape == local_shapes.end())
        return nullptr;  // a class named only inside template brackets
    // A template's parameter is a type name of the scanner's table, no
    // class: what it stands for is not told.
    const char *cls = classvar_class(v);
    for (const auto &t : template_names)
        if (cls && t == cls)
            return nullptr;
    *pointer = shape->second == 'p';
    return cls;
}

const char *pa_plain_param(std::string_view name)
{
    if (name.empty() || !symbuilder)
        return nullptr;
    enter_pending_params();
    static std::string key;
    key.assign(name);
    if (ClassVars_find(key.c_str()))
        return nullptr;  // a later local of the name, of a class
    auto found = plain_params.find(key);
    return found == plain_params.end() ? nullptr : found->second.c_str();
}

const char *ENode::classname() const
{
    switch (kind) {
    case EN_VAR:
        return pa_object_class(name);
    case EN_ACCESS: {
        // The member's own class: that of its type in the object's class
        // ("s.next->window()" calls the window() of next's class).
        const char *cls = object ? object->classname() : nullptr;
        const char *type = cls && symbuilder ? symbuilder->memberType(cls, name) : nullptr;
        return type ? type_class(type) : nullptr;
    }
    case EN_FCALL: {
        if (name)
            return name;  // a temporary of the class called ("Edit()")
        const char *type = function && symbuilder ? symbuilder->FunctionRetClass(function) : nullptr;
        return type ? type_class(type) : nullptr;
    }
    case EN_TYPE:
        // A cast names the class of its value ("((Sudoku *)w)->check()").
        return name && cast ? type_class(name) : nullptr;
    case EN_DEREF: {
        // "*p" and "p[i]" of a local or parameter whose declaration says
        // how it holds its class: an object of the class where it points,
        // what the class's operator gives where it is the object.
        if (!object || object->kind != EN_VAR || !object->name || !name)
            return nullptr;
        auto shape = local_shapes.find(object->name);
        const char *cls = shape != local_shapes.end() ? pa_object_class(object->name) : nullptr;
        if (!cls || shape->second == 'p')
            return cls;
        const char *type = symbuilder ? symbuilder->memberReturnType(cls, name) : nullptr;
        return type ? type_class(type) : nullptr;
    }
    default:
        return nullptr;
    }
}

ENode *pa_e_var(const char *name)
{
    ENode *n = node(EN_VAR, name, name);
    n->name = name;
    return n;
}

ENode *pa_e_this()
{
    ENode *n = node(EN_VAR, "", "this");
    n->name = "this";
    return n;
}

ENode *pa_e_type(const char *type, int, const char *shape)
{
    ENode *n = node(EN_TYPE, "", shape);
    n->name = type;
    return n;
}

ENode *pa_e_string()
{
    ENode *n = node(EN_ADDR, "", "\"\"");
    n->literal = ARG_STRING;
    return n;
}

static ENode *operator_call(const ENode *object, const char *op, const ENode *argument, int line, bool unary);

ENode *pa_e_unary(int rule, const char *op, ENode *operand, int line)
{
    const char *shape = shapes_wanted() ? pa_cat("(%s%s)", op, operand->shape) : "";
    if (rule != 417) {
        // "&" of an object is its address: a class seldom has its own.
        if (ENode *call = operator_call(operand, op, nullptr, line, true)) {
            call->shape = shape;
            return call;
        }
    }
    if (rule == 416 || rule == 417) {
        ENode *n = node(rule == 416 ? EN_DEREF : EN_ADDR, "", shape);
        n->object = operand;
        if (rule == 416)
            n->name = "operator *";
        return n;
    }
    operand = own(operand);
    if (rule != 420)
        operand->text = "";
    operand->shape = shape;
    return operand;
}

ENode *pa_e_postfix(const char *op, ENode *operand, int line)
{
    // The postfix operator is the one of an int parameter.
    if (ENode *call = operator_call(operand, op, pa_e_constant("int", "0"), line, true)) {
        call->shape = shapes_wanted() ? pa_cat("(%s%s)", operand->shape, op) : "";
        return call;
    }
    operand = own(operand);
    operand->text = "";
    if (shapes_wanted())
        operand->shape = pa_cat("(%s%s)", operand->shape, op);
    return operand;
}

// A temporary of a class ("T(x)") whose member is used or that an
// operator is written on ends with the full expression, in the function
// that made it: its destructor is that function's call (a class that
// declares none has no record of that name, and the call reaches
// nothing). A temporary returned or passed on as it is may live on in
// the caller's object, so only these uses tell the destructor.
static void record_temporary_end(const ENode *e, int line)
{
    if (!e || e->kind != EN_FCALL || !e->name || !symbuilder || !symbuilder->callRefs())
        return;
    const char *own = strrchr(e->name, ':');
    own = own ? own + 1 : e->name;
    symbuilder->addFunctionCallRef(pa_cat("%s::~%s", e->name, own), nullptr, line ? line : line_count, "");
}

ENode *pa_e_access(ENode *object, const char *member, const char *op)
{
    record_temporary_end(object, 0);
    ENode *n = node(EN_ACCESS, pa_join(object->text, ".", member),
                    shapes_wanted() ? pa_cat("%s%s%s", object->shape, op, member) : "");
    n->object = object;
    n->name = member;
    n->through = op[0] == '-';
    return n;
}

ENode *pa_e_subscript(ENode *object, ENode *index, int line)
{
    const char *shape = shapes_wanted() ? pa_cat("%s[%s]", object->shape, index->shape) : "";
    if (ENode *call = operator_call(object, "[]", index, line, false)) {
        call->shape = shape;
        return call;
    }
    ENode *n = node(EN_DEREF, "", shape);
    n->object = object;
    n->name = "operator []";
    return n;
}

// The kinds of a call's arguments as the builder is told them ("(" and a
// letter each; valid until the next call), or null for a long list.
static const char *argument_kinds(const ENode *args)
{
    if (!args)
        return "(";
    if (!args->count) {
        static char one[3] = {'(', 0, 0};
        one[1] = argument_kind(args);
        return one;
    }
    if (size_t(args->count) > sizeof args->kinds)
        return nullptr;  // a long list: its letters are not kept
    static char kinds[sizeof args->kinds + 2];
    kinds[0] = '(';
    memcpy(kinds + 1, args->kinds, size_t(args->count));
    kinds[args->count + 1] = '\0';
    return kinds;
}

// The line of the call pa_e_call is recording (0 outside one): its "(",
// where the called name stands. The scanner's line is that of the last
// token read, past the call's ")" and maybe further: a call whose
// arguments run over several lines was recorded at the last of them.
static int call_line = 0;

// A call handed to the builder with the kinds of its arguments.
static void *record_call(const char *name, const char *cls, const char *args, const char *kinds, int line)
{
    if (kinds)
        symbuilder->callArguments(kinds);
    return symbuilder->addFunctionCallRef(name, cls, line ? line : call_line ? call_line : line_count, args);
}

// The class of which an expression is an object (or a reference to one)
// rather than a pointer, as far as its declaration tells: `*surely` is
// set where it says so (a local or parameter declared so, a temporary,
// "*p" of a pointer declared so or of a member of a class without an
// "operator *") and cleared where it names the class but not whether
// through a pointer (a data member's or a function's result's type text
// keeps no "*" or "&"). Null where no class is told (a file-level
// object, a template's argument): nothing is guessed.
static const char *object_class(const ENode *e, bool *surely, bool ask = true)
{
    *surely = false;
    if (!e || !symbuilder || !symbuilder->callRefs())
        return nullptr;
    if (!ask && e->kind != EN_VAR && !(e->kind == EN_FCALL && e->name) && e->kind != EN_DEREF)
        return nullptr;
    enter_pending_params();
    auto of_type = [](const char *type) -> const char * {
        const char *cls = type ? type_class(type) : nullptr;
        return cls && local_shape(type, cls, false, false) == 'o' ? cls : nullptr;
    };
    switch (e->kind) {
    case EN_VAR: {
        if (!e->name || !*e->name)
            return nullptr;
        // A local or parameter of a class's type is in the local table
        // (asked first: most operands are of none).
        if (PSymbol *v = ClassVars_find(e->name)) {
            auto shape = local_shapes.find(e->name);
            *surely = true;
            return shape != local_shapes.end() && shape->second == 'o' ? classvar_class(v) : nullptr;
        }
        if (!ask || !strcmp(e->name, "this") || strstr(e->name, "::") || local_names.count(e->name))
            return nullptr;
        const char *type = nullptr;
        return symbuilder->seekCurrentDataMember(e->name, &type) ? of_type(type) : nullptr;
    }
    case EN_ACCESS: {
        const char *cls = e->object ? e->object->classname() : nullptr;
        return cls ? of_type(symbuilder->memberType(cls, e->name)) : nullptr;
    }
    case EN_FCALL:
        if (e->name) {
            *surely = true;
            return e->name;  // a temporary "T(x)"
        }
        // Of calls, only an operator's result ("out << a << b"): a class
        // read from a result's type keeps a header's turn as a top file
        // from being made from its first reading, and a large header
        // (googletest's port header, its log's "GetStream() << ...") was
        // read again for it.
        return e->function && e->cast ? of_type(symbuilder->FunctionRetClass(e->function)) : nullptr;
    case EN_DEREF: {
        // "*p" or "p[i]" of a pointer its declaration names the class of;
        // "*m" of a member whose class has no "operator *" (of an object
        // it would not be written).
        if (!e->object || e->object->kind != EN_VAR || !e->object->name)
            return nullptr;
        if (PSymbol *v = ClassVars_find(e->object->name)) {
            auto shape = local_shapes.find(e->object->name);
            *surely = true;
            return shape != local_shapes.end() && shape->second == 'p' ? classvar_class(v) : nullptr;
        }
        if (!ask || strstr(e->object->name, "::") || local_names.count(e->object->name))
            return nullptr;
        const char *type = nullptr;
        const char *cls = ask && e->name && !strcmp(e->name, "operator *") &&
                                  symbuilder->seekCurrentDataMember(e->object->name, &type)
                              ? of_type(type)
                              : nullptr;
        *surely = cls && !symbuilder->memberReturnType(cls, "operator *");
        return *surely ? cls : nullptr;
    }
    default:
        return nullptr;
    }
}

// Whether an operator has no meaning for a pointer operand, so that an
// object's class is the one whose operator it is though its type text
// does not tell a pointer from an object: a stream's "<<" and ">>" and a
// function object's "()". (Others would be too, "*" or "/"; the builder
// is not asked of every member they are written on: a header whose
// bodies ask it is read again at its turn as a top file, not replayed.)
static bool no_pointer_operator(const char *op, bool unary)
{
    return !unary && (!strcmp(op, "<<") || !strcmp(op, ">>") || !strcmp(op, "()"));
}

// Whether an operand is of a type the load knows no class of, so that no
// member operator of it is to be looked for: a local or parameter of no
// class (a library's "std::ostream &os"), or what such an operator gave
// ("os << a << b"). A call's result or a member may be of a class whose
// own operator the compiler calls; those are not guessed.
static bool of_no_known_class(const ENode *e)
{
    if (e->kind == EN_FCALL)
        return e->cast && e->function;
    return e->kind == EN_VAR && e->name && *e->name && strcmp(e->name, "this") && !ClassVars_find(e->name) &&
           local_names.count(e->name);
}

// An operator written on an object of a class: a call of the class's
// operator of that name ("operator +", as the records name them), with
// the other operand as its argument, at the operator's line; a node of
// the call's result, so that what is written on the result is attributed
// to the class it returns. Null where the operand's class is not known or
// the class declares no such operator (nothing is recorded then).
static ENode *operator_call(const ENode *object, const char *op, const ENode *argument, int line, bool unary)
{
    bool surely = false, unsure_too = no_pointer_operator(op, unary);
    const char *cls = object_class(object, &surely, unsure_too);
    // A stream's "<<" or ">>" on an object of no class the engine knows (a
    // library's stream) with a local object of a known class on its right:
    // the function outside any class that takes that class ("std::ostream
    // &operator<<(std::ostream &, const T &)"), if one does.
    // A call's result of a class its return type names: its "<<", ">>"
    // or "()" is the class's ("AssertionFailure() << message"), as a
    // pointer has none of them.
    if (!cls && unsure_too && object && object->kind == EN_FCALL && object->function && !object->cast &&
        !object->name && symbuilder && symbuilder->callRefs())
        cls = symbuilder->resultClass(object->function);
    bool free_only = false;
    if (!cls && unsure_too && argument && argument_kind(argument) == ARG_NAMED && symbuilder &&
        symbuilder->callRefs() && of_no_known_class(object)) {
        bool pointer = false;
        free_only = pa_local_class(argument->name, &pointer) && !pointer;
    }
    if (!free_only && (!cls || (!surely && !unsure_too)))
        return nullptr;
    static std::string name;
    name.assign("operator ");
    for (const char *p = op; *p; ++p)
        if (!(p[0] == '%' && p[1] == '%'))  // the grammar writes "%" as "%%" (a format's)
            name += *p;
    char kinds[4] = {'(', argument ? argument_kind(argument) : '\0', '\0', '\0'};
    void *f = nullptr;
    if (free_only) {
        // Both operands are the function's arguments, the first untold.
        kinds[1] = ARG_OTHER;
        kinds[2] = ARG_NAMED;
        f = record_call(name.c_str(), kFreeOperator, pa_join("", ",", argument->text), kinds, line);
    } else {
        // A call's result that is a pointer ("msg << find(key)") picks the
        // pointer's overload, as a pointer variable does.
        if (argument && !argument->count && argument->kind == EN_FCALL && argument->function && !argument->cast &&
            !argument->name)
            if (const char *type = symbuilder->FunctionRetClass(argument->function); type && strchr(type, '*'))
                symbuilder->pointerResultArgument(type);
        f = record_call(name.c_str(), cls, argument ? argument->text : "", kinds, line);
    }
    if (!f)
        return nullptr;
    ENode *n = node(EN_FCALL, "", "");
    n->function = f;
    n->cast = 1;  // an operator's result
    return n;
}

static void *check_function_call(const char *text, const char *args, const char *kinds)
{
    if (!symbuilder || !symbuilder->callRefs())
        return nullptr;
    // The callee's name with its blanks left out: most names have none and
    // are passed as they are; the others are written into a buffer that
    // only grows, not a text grown a character at a time for each call.
    if (strpbrk(text, " \t")) {
        static std::string t;
        t.clear();
        for (const char *p = text; *p; ++p)
            if (*p != ' ' && *p != '\t')
                t += *p;
        text = t.c_str();
    }
    if (!*text)
        return nullptr;
    return record_call(text, nullptr, args, kinds);
}

static void *check_function_call(const char *cls, const char *text, const char *args, const char *kinds)
{
    if (!symbuilder || !symbuilder->callRefs() || !cls)
        return nullptr;
    const char *dot = strrchr(text, '.');
    if (!dot)
        return nullptr;
    return record_call(dot + 1, cls, args, kinds);
}

// What the object of a member call (an access node) is, where its text
// tells: a local or parameter (const as declared), a temporary, a cast's
// value. The overloads of a member that differ only in their qualifiers
// are picked by it; anything else (a data member, a call's result) is not
// told.
static char object_kind(const ENode *access)
{
    const ENode *o = access->object;
    if (!o)
        return OBJ_UNTOLD;
    bool through = access->through;
    switch (o->kind) {
    case EN_VAR: {
        if (!o->name || !local_names.count(o->name))
            return OBJ_UNTOLD;
        auto shape = local_shapes.find(o->name);
        // Through "->" only a pointer declared so: a class's "->" (a smart
        // pointer's) reaches an object its type does not tell.
        if (through && (shape == local_shapes.end() || shape->second != 'p'))
            return OBJ_UNTOLD;
        auto c = const_locals.find(o->name);
        if (c == const_locals.end())
            return OBJ_LVALUE;
        return through && c->second ? OBJ_UNTOLD : OBJ_CONST_LVALUE;
    }
    case EN_FCALL:
        // "Text(s).lower()": the temporary is an rvalue, and so is
        // "std::move(t)", const where t is declared so.
        if (o->moved && !through && o->moved->name)
            return const_locals.count(o->moved->name) ? OBJ_CONST_RVALUE
                   : local_names.count(o->moved->name) ? OBJ_RVALUE
                                                       : OBJ_UNTOLD;
        return o->name && !through ? OBJ_RVALUE : OBJ_UNTOLD;
    case EN_TYPE: {
        if (!o->cast || !o->name)
            return OBJ_UNTOLD;
        std::string_view type(o->name);
        while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
            type.remove_suffix(1);
        bool is_const = contains_word(std::string(type.substr(0, type.find_first_of("*<"))).c_str(), "const");
        if (through)  // "static_cast<const Text *>(p)->f()"
            return type.empty() || type.back() != '*' ? OBJ_UNTOLD : is_const ? OBJ_CONST_LVALUE : OBJ_LVALUE;
        if (type.size() >= 2 && type.substr(type.size() - 2) == "&&")
            return is_const ? OBJ_CONST_RVALUE : OBJ_RVALUE;
        if (!type.empty() && type.back() == '&')
            return is_const ? OBJ_CONST_LVALUE : OBJ_LVALUE;
        // A cast to the class itself makes a temporary.
        return type.empty() || type.back() == '*' ? OBJ_UNTOLD : is_const ? OBJ_CONST_RVALUE : OBJ_RVALUE;
    }
    default:
        return OBJ_UNTOLD;
    }
}

// The class of the object a member is called on. "std::move(v)" is v's,
// for a local or parameter declared as the object itself (or a reference
// to it): a smart pointer's or a function object's class read from its
// template's arguments is no class of the value. Only the call on it
// takes it, not an "auto" variable it sets.
static const char *member_object_class(const ENode *object)
{
    if (!object->moved)
        return object->classname();
    auto shape = object->moved->name ? local_shapes.find(object->moved->name) : local_shapes.end();
    return shape != local_shapes.end() && shape->second == 'o' ? object->moved->classname() : nullptr;
}

// The kinds of a call's arguments with what its object is told in place
// of their "(" (valid until the next call).
static const char *with_object(const char *kinds, char object)
{
    if (!kinds || object == OBJ_UNTOLD)
        return kinds;
    static std::string told;
    told.assign(kinds);
    told[0] = object;
    return told.c_str();
}

ENode *pa_e_call(ENode *function, ENode *args, int line)
{
    enter_pending_params();
    call_line = line;
    const char *argtext = args ? args->text : "";
    const char *kinds = symbuilder && symbuilder->callRefs() ? argument_kinds(args) : nullptr;
    void *f = nullptr;
    const char *temporary = nullptr;
    switch (function->kind) {
    case EN_ACCESS:
        // A member of the object's class, found through the object's type.
        f = check_function_call(function->object ? member_object_class(function->object) : nullptr, function->text,
                                argtext, with_object(kinds, object_kind(function)));
        break;
    case EN_FCALL:
        break;  // a call of what a call gave: no function of a name
    case EN_VAR:
        if (function->name && local_names.count(function->name)) {
            // A local or parameter called: a function object's operator(),
            // else a function pointer (no function of that name).
            if (const char *cls = function->classname())
                if (symbuilder && symbuilder->callRefs())
                    f = record_call("operator ()", cls, argtext, kinds);  // as the records name it
            break;
        }
        if (function->name && !strstr(function->name, "::") && symbuilder &&
            symbuilder->seekCurrentDataMember(function->name, nullptr)) {
            // A data member of the function's class called: a function
            // object's operator() where the member is one, else a
            // pointer's target.
            bool surely = false;
            if (const char *cls = object_class(function, &surely))
                f = record_call("operator ()", cls, argtext, kinds);  // a pointer is not called
            break;
        }
        if (cplusplusmodule && function->name && psymbols().kind_of(function->name) == PSYM_CLASS) {
            // A class's name called makes a temporary ("Edit()",
            // "QString(s)"): its constructor is called, as by "new", and
            // a member called on the value is the class's. In C a tag
            // is no name of its own ("log(x)" beside a "struct log").
            temporary = function->name;
            if (symbuilder && symbuilder->callRefs())
                f = record_call(temporary, temporary, argtext, kinds);
            break;
        }
        f = check_function_call(function->text, argtext, kinds);
        break;
    default:
        f = check_function_call(function->text, argtext, kinds);
        break;
    }
    call_line = 0;
    ENode *n = node(EN_FCALL, function->text,
                    shapes_wanted() ? pa_cat("%s(%s)", function->shape, args ? args->shape : "") : "");
    n->function = f;
    n->name = temporary;
    // "std::move(x)", of no function the load records (the library's
    // headers unread): x as an rvalue, whose members a call on it reaches.
    if (!f && !temporary && function->kind == EN_VAR && args && !args->count && args->kind == EN_VAR &&
        (!strcmp(function->text, "move") || !strcmp(function->text, "::move") ||
         !strcmp(function->text, "std::move")))
        n->moved = args;
    return n;
}

ENode *pa_e_paren(ENode *inner)
{
    inner = own(inner);
    inner->count = 0;  // "(a, b)" is one expression
    inner->text = "";
    if (shapes_wanted())
        inner->shape = pa_cat("(%s)", inner->shape);
    return inner;
}

ENode *pa_e_cast(const char *type, ENode *operand)
{
    ENode *n = node(EN_TYPE, operand->text, shapes_wanted() ? pa_cat("((%s)%s)", type, operand->shape) : "");
    n->name = type;
    n->cast = 1;
    return n;
}

ENode *pa_e_binary(ENode *left, const char *op, ENode *right, int line)
{
    ENode *call = operator_call(left, op, right, line, false);
    if (call)
        record_temporary_end(left, line);
    left = own(left);
    left->literal = 0;  // "2.0 * v" may be of a class's operator
    if (shapes_wanted())
        left->shape = pa_cat("(%s %s %s)", left->shape, op, right->shape);
    if (call) {
        call->shape = left->shape;
        return call;
    }
    return left;
}

ENode *pa_e_cond(ENode *c, ENode *a, ENode *b)
{
    c = own(c);
    c->literal = 0;
    if (shapes_wanted())
        c->shape = pa_cat("(%s ? %s : %s)", c->shape, a->shape, b->shape);
    return c;
}

ENode *pa_e_list(ENode *first, ENode *next)
{
    first = own(first);
    // The elements' kinds, for a call's overload (the node is the first
    // element's own, its literal the first element's only).
    if (!first->count) {
        first->kinds[0] = argument_kind(first);
        first->count = 1;
    }
    if (size_t(first->count) < sizeof first->kinds)
        first->kinds[first->count] = argument_kind(next);
    first->count++;
    first->literal = 0;
    first->text = pa_join(first->text, ",", next->text);
    if (shapes_wanted())
        first->shape = pa_cat("%s, %s", first->shape, next->shape);
    return first;
}

ENode *pa_new_expr(const char *type, const char *init)
{
    const char *cls = type_class(type);
    if (cls && symbuilder && symbuilder->callRefs())
        symbuilder->addFunctionCallRef(cls, cls, line_count, init ? "()" : "");
    ENode *n = node(EN_TYPE, "", shapes_wanted() ? pa_cat("(new %s%s)", type, init ? init : "") : "");
    // The value points to an object of the class made, read as a cast to
    // it is: "auto w = new T; w->f()" calls T's f.
    n->name = cls ? cls : "void";
    n->cast = cls != nullptr;
    return n;
}

char *pa_delete_expr(ENode *operand)
{
    enter_pending_params();
    if (symbuilder && symbuilder->callRefs() && operand->kind == EN_VAR && operand->name) {
        PSymbol *v = ClassVars_find(operand->name);
        const char *type = nullptr;
        if (const char *cls = v ? classvar_class(v) : nullptr)
            symbuilder->addFunctionCallRef(pa_cat("~%s", cls), cls, line_count, "");
        else if (symbuilder->seekCurrentDataMember(operand->name, &type) && type)
            symbuilder->addFunctionCallRef(pa_cat("~%s", type), type, line_count, "");
    }
    return shapes_wanted() ? pa_cat("(delete %s)", operand->shape) : const_cast<char *>("");
}

namespace {
// The type texts of the parts a binding of a value of type `type` names:
// a pair's or tuple's arguments, or, with `element`, those of a map's
// element (its key, its value) or of a container's pair or tuple.
bool unpacked_types(std::string_view type, bool element, std::vector<std::string> *out)
{
    std::string_view name;
    std::vector<std::string_view> args;
    if (!template_arguments(type, &name, &args))
        return false;
    switch (unpacks(name)) {
    case Unpacks::Itself:
        if (element)
            return false;
        out->assign(args.begin(), args.end());
        return true;
    case Unpacks::KeyAndValue:
        if (!element || args.size() < 2)
            return false;
        out->assign(args.begin(), args.begin() + 2);
        return true;
    case Unpacks::Element:
        return element && !args.empty() && unpacked_types(args.front(), false, out);
    default:
        return false;
    }
}

// The type text an expression's declaration gives it, where it is a
// local, a parameter or a data member named alone, a member of an object
// of a known class, or a call's result.
const char *declared_type(const ENode *e)
{
    if (e->kind == EN_FCALL && !e->name && !e->cast && e->function && symbuilder)
        return symbuilder->FunctionRetClass(e->function);
    if (e->kind == EN_VAR && e->name) {
        auto found = local_template_types.find(e->name);
        if (found != local_template_types.end())
            return found->second.c_str();
        const char *type = nullptr;
        if (!local_names.count(e->name) && !strstr(e->name, "::") && symbuilder &&
            symbuilder->seekCurrentDataMember(e->name, &type))
            return type;
        return nullptr;
    }
    if (e->kind == EN_ACCESS && e->object && symbuilder)
        if (const char *cls = e->object->classname())
            return symbuilder->memberType(cls, e->name);
    return nullptr;
}

// Each binding name takes the class of the part it names, where the
// value's declaration tells it: the data members in order of a class
// that has them all public, an array's element's, a pair's or tuple's
// arguments, a map's key and value. Where it does not, or the count of
// names is not that of the parts, no name takes a class.
void bind(const ENode *value, bool element)
{
    std::vector<std::string> names = std::move(pending_binding.names);
    pending_binding.names.clear();
    if (!value || names.empty())
        return;
    std::vector<std::string> types;
    const char *cls = nullptr;
    if (const char *type = declared_type(value); type && unpacked_types(type, element, &types)) {
    } else if (element) {
        // Only an array's (or a pointer's) element is the class itself.
        auto shape = value->kind == EN_VAR && value->name ? local_shapes.find(value->name) : local_shapes.end();
        if (shape != local_shapes.end() && shape->second == 'p')
            cls = pa_object_class(value->name);
    } else {
        cls = value->classname();
    }
    if (cls) {
        auto found = bindable_table().find(cls);
        if (found != bindable_table().end())
            for (std::string_view rest(found->second); !rest.empty();) {
                size_t end = rest.find('\n');
                types.emplace_back(rest.substr(0, end));
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            }
    }
    if (types.size() != names.size())
        return;
    for (size_t i = 0; i < names.size(); ++i) {
        bool pointer = !types[i].empty() && types[i][0] == '*';
        const char *part = local_type_class(types[i].c_str() + (pointer ? 1 : 0));
        if (!part)
            continue;
        ClassVars_add(working_space().copy(names[i].c_str(), int(names[i].size()) + 1), part);
        if (char shape = local_shape(types[i].c_str() + (pointer ? 1 : 0), part, pointer, false))
            local_shapes[names[i]] = shape;
    }
}

// "auto a, b;", declared with no value, is a structured binding's
// names: "auto" takes none otherwise.
bool await_binding(DeclList *list, const char *type, bool in_for)
{
    if (!cplusplusmodule || !list)
        return false;
    for (DeclList *l = list; l; l = l->next) {
        const DeclInfo *d = l->decl;
        if (!d || d->is_function || d->init || d->args || d->braced || d->wrapped)
            return false;
    }
    if (!contains_word(type, "auto"))
        return false;
    std::vector<std::string> names;
    for (DeclList *l = list; l; l = l->next)
        names.emplace_back(l->decl->name);
    pending_binding.names = std::move(names);
    pending_binding.in_for = in_for;
    return true;
}
}  // namespace

void pa_for_declaration(DeclList *list, const char *type)
{
    if (!symbuilder || !symbuilder->callRefs())
        return;
    enter_pending_params();
    pending_binding.names.clear();
    if (!await_binding(list, type, true))
        return;
    // A binding's names are the loop's locals: a data member of a name
    // is not what they are.
    for (const std::string &name : pending_binding.names)
        local_names.insert(name);
}

void pa_for_range(ENode *range)
{
    if (!pending_binding.names.empty() && pending_binding.in_for)
        bind(range, true);
    pending_binding.names.clear();
}

void pa_expression_statement(ENode *e)
{
    if (!pending_binding.names.empty()) {
        if (!pending_binding.in_for)
            bind(e, false);
        pending_binding.names.clear();
    }
    if (expr_trace && e)
        expr_trace(e->shape);
}

void pa_new_run() { anonymous_count = 0; }

void pa_take_anonymous(int n) { anonymous_count += n; }
