// The grammar's actions: declaration records, the class stack, typedef and
// template state, and expression nodes for call references. Every text lives
// in the working string space, which is reset after each top-level
// declaration.
#pragma once
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct ENode;

struct DeclInfo {
    char *text;     // the declared name with its parameter text for functions
    char *name;     // the declared name alone
    int is_function;
    int is_pointer;
    int wrapped;    // declarator was parenthesised ("(*fp)(...)")
    int pure;
    int line;
    ENode *init;    // the expression after "=" (none for braces): an "auto" variable's class
    int required;   // a function's: the arguments a call must pass (-1 not known)
    int indirect;   // declared through "*" or "[]": "*v" and "v[i]" are of its type's class
    ENode *args;    // a direct initialiser's arguments ("T v(a, b)"): they choose its constructor
    int braced;     // set by "= {...}"
};

struct DeclList {
    DeclInfo *decl;
    DeclList *next;
};

enum ENodeKind { EN_TYPE = 0, EN_VAR = 1, EN_ADDR = 2, EN_DEREF = 3, EN_ACCESS = 4, EN_FCALL = 5, EN_BASE = 6 };

struct ENode {
    int kind;
    const char *text;   // printable form as the call references use it
    const char *shape;  // fully bracketed form, for diagnostics
    const char *name;   // variable name (EN_VAR), type text (EN_TYPE), member (EN_ACCESS),
                        // the class of a temporary "T(...)" (EN_FCALL), the operator
                        // (EN_DEREF: "operator *" or "operator []", as the records name them)
    ENode *object;      // EN_ACCESS object, EN_ADDR/EN_DEREF operand
    void *function;     // EN_FCALL: the builder's record
    int shared;         // one node for every constant of a type: copied before a change
    int cast;           // EN_TYPE: a cast to the type named; EN_FCALL: an operator's result
    char literal;       // a literal's ArgumentKind (0 any other expression)
    char through;       // EN_ACCESS: written with "->", through a pointer
    int count;          // a list of expressions: how many (0 one expression)
    char kinds[8];      // a list's ArgumentKind letters, one an element (the first 8)
    const ENode *moved; // EN_FCALL: the operand of "std::move(x)", of which it is an rvalue
    const char *classname() const;
};

struct ParseActions {
    int in_template;
};
extern ParseActions pa;

// A character of a name: told inline for ASCII, asked of the C library
// past it (the actions and the builder test names at nearly every
// character of the texts they read).
inline bool pa_word_char(char c)
{
    auto u = static_cast<unsigned char>(c);
    if (u & 0x80)
        return isalnum(u) != 0;
    return unsigned((u | 0x20) - 'a') < 26 || unsigned(u - '0') < 10 || u == '_';
}

// Where a declared function's parameter list begins in its text ("C::f",
// then "(int n)"): the first "(" outside template brackets, after an
// operator's own name ("operator<(", "operator()("); npos when none.
size_t function_parameters_at(std::string_view text);

// Each word of a text (a run of name characters), in turn.
template <class F> void each_word(std::string_view text, F visit)
{
    for (size_t i = 0; i < text.size();) {
        if (!pa_word_char(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && pa_word_char(text[i]))
            ++i;
        visit(text.substr(start, i - start));
    }
}

// Each parameter of a parameter list's text ("int a,std::map<int,int> m"),
// split at its commas outside brackets, its blanks at either end left out.
template <class F> void each_parameter(std::string_view list, F visit)
{
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= list.size(); ++i) {
        char c = i < list.size() ? list[i] : ',';
        if (c == '(' || c == '<' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == '>' || c == ']' || c == '}') && depth > 0)
            --depth;
        if (c != ',' || depth > 0)
            continue;
        std::string_view p = list.substr(start, i - start);
        start = i + 1;
        while (!p.empty() && (p.front() == ' ' || p.front() == '\t'))
            p.remove_prefix(1);
        while (!p.empty() && (p.back() == ' ' || p.back() == '\t'))
            p.remove_suffix(1);
        visit(p, i == list.size());
    }
}

// A text in the working space. Texts stop growing at kMaxActionText: once
// an argument has that length the result is that argument itself, so a
// declaration or expression of any size costs memory in proportion to it.
constexpr size_t kMaxActionText = 2048;
char *pa_cat(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The text pa_cat("%s<between>%s", a, b) makes, with no format read: the
// actions join two texts so at nearly every step. `between` holds no "%";
// written in the grammar, its length is known where the join is asked
// (200,000 joins on Qt's widgets examples measured it each time).
// A text's copy, as pa_cat("%s", text) makes it, without reading a format.
char *pa_copy(const char *text);
char *pa_join_sized(const char *a, const char *between, size_t between_size, const char *b);
inline char *pa_join(const char *a, const char *between, const char *b)
{
    return pa_join_sized(a, between, __builtin_strlen(between), b);
}
// The class of an object named in a body ("this", a local or parameter of
// the function, a data member of its class), or nullptr when not known.
const char *pa_object_class(const char *name);
// The class of a local or parameter of the body being read whose
// declaration tells how it holds it (*pointer: through "*" or "[]"), or
// nullptr: what picks an overload by an argument's declared type.
// *local: the name is a local or parameter at all.
const char *pa_local_class(std::string_view name, bool *pointer, bool *local = nullptr);
// The type's words of a parameter of no class declared as them alone
// ("bool" for "bool b") or through one "*" ("*const char" for "const char
// *s"), or null.
const char *pa_plain_param(std::string_view name);
const char *pa_message(const char *bison_text);

void pa_top_end();
void pa_class_init(int access);
// `line`: the line of the class's name.
void *pa_class_psym_set(const char *name, int add_symbol, int line);
void pa_class_add_head();
void pa_class_end();
void pa_class_reference(int forward);
void pa_class_clean();
void pa_set_access(int access);
void pa_base(const char *name, int access, int is_virtual);
void pa_member_function_decl(const char *name, const char *specifiers, int line);
void pa_member_function_inline(const char *name, const char *specifiers, int line);
// A constructor's name from the declaration specifiers it is read as
// ("inline explicit Delegate" is "Delegate").
const char *pa_ctor_name(const char *specifiers);
void pa_member_declarators(DeclList *list, const char *type);
void pa_enter_function();
// An alias "using X = T;" read by the token filter, T free of marks;
// `templated` for a template's alias ("template <class T> using X = ...").
void pa_alias(const char *name, const char *type, bool templated);
// A local a condition declares, its type and declarator as written;
// `constructed` unless its value is a call's result, which it is itself.
void pa_condition_local(const char *type, const char *declarator, bool constructed);
void pa_function_start(const char *text, int line);
void pa_function_end();
// One initialiser of a constructor's list ("Base(parent)", "member(x)").
void pa_mem_initializer(const char *id, ENode *args);
void pa_declaration(DeclList *list, const char *type);
void pa_local_declaration(DeclList *list, const char *type);
// A "for"'s own declaration, and the range a binding there is bound to
// (a range "for" over a binding reads as "for (auto &k, v; range; )").
void pa_for_declaration(DeclList *list, const char *type);
void pa_for_range(ENode *range);
void pa_open_typedef();
void pa_close_typedef();
void pa_enum_tag(const char *name, int record, int line);
void pa_template_enter();
void pa_template_leave();
void pa_template_param(const char *name);
void pa_template_class_instance(const char *name, const char *args);
// A parameter read; `defaulted`: it has a default argument.
char *pa_param(const char *type, const char *declarator, int defaulted);
// A parameter with a default argument whose text is made already (no name).
char *pa_param_defaulted(const char *text);

DeclInfo *pa_declarator(const char *name, int line);
DeclInfo *pa_decl_ptr(const char *op, DeclInfo *d);
DeclInfo *pa_decl_wrap(DeclInfo *d);
DeclInfo *pa_decl_array(DeclInfo *d, const char *size);
DeclInfo *pa_decl_function(DeclInfo *d, const char *params, const char *cv = nullptr);
DeclInfo *pa_decl_arguments(DeclInfo *d, ENode *args);
DeclInfo *pa_decl_init(DeclInfo *d, ENode *init);
DeclList *pa_list_add(DeclList *list, DeclInfo *d);
DeclInfo *pa_list_last(DeclList *list);

ENode *pa_e_var(const char *name);
ENode *pa_e_this();
ENode *pa_e_type(const char *type, int code, const char *shape);
ENode *pa_e_string();
// A literal constant: one shared node per type, so that a long list of
// constants takes no memory per element.
ENode *pa_e_constant(const char *type, const char *shape);
ENode *pa_e_suffixed();
// An integer literal: "1" when the scanner's text showed it is not 0.
ENode *pa_e_integer(const char *nonzero);
ENode *pa_e_unary(int rule, const char *op, ENode *operand, int line);
ENode *pa_e_postfix(const char *op, ENode *operand, int line);
ENode *pa_e_access(ENode *object, const char *member, const char *op);
ENode *pa_e_subscript(ENode *object, ENode *index, int line);
// `line`: the line of its "(", where the called name stands, also for a
// call written over several lines or read ahead by the token filter.
ENode *pa_e_call(ENode *function, ENode *args, int line);
ENode *pa_e_paren(ENode *inner);
ENode *pa_e_cast(const char *type, ENode *operand);
ENode *pa_e_binary(ENode *left, const char *op, ENode *right, int line);
ENode *pa_e_cond(ENode *c, ENode *a, ENode *b);
ENode *pa_e_list(ENode *first, ENode *next);
ENode *pa_new_expr(const char *type, const char *init);
char *pa_delete_expr(ENode *operand);
void pa_expression_statement(ENode *e);

// Parse-level reset before each top file: no open class, no open typedef.
void pa_reset();
// A new parse run: unnamed classes are numbered from 0 again.
void pa_new_run();
// A replayed header takes the unnamed classes' numbers its reading took.
void pa_take_anonymous(int n);
