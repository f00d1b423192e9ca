#include "symbuilder.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "progrecords.h"

#include "navbase/fault.h"

#include <cstring>

namespace {
// Fault records of the builder carry this source name and the line of the
// check, so the fault log reads the same whatever the build.
const char kSource[] = "symbuild";
}  // namespace

struct SymBuilder::Positions : std::deque<SourcePosition> {};

SymBuilder::SymBuilder(int refs, const ProgramTables &tables)
    : call_references(refs), tables_(tables), positions_(std::make_unique<Positions>())
{
}

SymBuilder::~SymBuilder() = default;

void SymBuilder::ensure_tables()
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
    if (!positions_->empty()) {
        SourcePosition &last = positions_->back();
        if (last.file_id == (current_source ? current_source->id : 0) && last.line == line)
            return &last;
    }
    return &positions_->emplace_back(current_source, line);
}

Class *SymBuilder::record(void *cls) { return static_cast<Class *>(cls); }

const std::string &SymBuilder::cat_class_and_func(const char *class_name, const char *name)
{
    full_name_.assign(class_name ? class_name : "").append("::", 2).append(name ? name : "");
    return full_name_;
}

Class *SymBuilder::find_class_by_name(const char *name) { return classes()->find(name ? name : ""); }

namespace {

bool is_word_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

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
    static const char *const kTypeWords[] = {"int", "char", "short", "long", "unsigned", "signed", "float",
                                             "double", "void", "bool", "const", "volatile", "wchar_t"};
    std::string_view inner = args;
    if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')')
        inner = inner.substr(1, inner.size() - 2);
    std::string out = "(";
    // A parameter's words and marks, read in place (a search compares the
    // types of every overload of a name, so no text is made per word).
    std::vector<std::string_view> tokens;
    auto finish = [&](std::string_view param) {
        tokens.clear();
        bool bracketed = false;
        for (size_t i = 0; i < param.size();) {
            char c = param[i];
            if (isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (is_word_char(c)) {
                size_t j = i;
                while (j < param.size() && is_word_char(param[j]))
                    ++j;
                tokens.push_back(param.substr(i, j - i));
                i = j;
            } else if (c == ':' && i + 1 < param.size() && param[i + 1] == ':') {
                tokens.push_back(param.substr(i, 2));
                i += 2;
            } else {
                bracketed = bracketed || c == '(' || c == '[';
                tokens.push_back(param.substr(i, 1));
                ++i;
            }
        }
        auto eq = std::find(tokens.begin(), tokens.end(), std::string_view("="));
        tokens.erase(eq, tokens.end());
        if (!bracketed && tokens.size() > 1 && is_word_char(tokens.back()[0]) &&
            !isdigit(static_cast<unsigned char>(tokens.back()[0])) && tokens[tokens.size() - 2] != "::" &&
            std::find(std::begin(kTypeWords), std::end(kTypeWords), tokens.back()) == std::end(kTypeWords))
            tokens.pop_back();
        if (out.size() > 1)
            out += ",";
        bool first = true;
        for (std::string_view t : tokens) {
            if (!first && is_word_char(t[0]) && is_word_char(out.back()))
                out += ' ';
            out += t;
            first = false;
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
    return out + ")";
}

}  // namespace

Function *SymBuilder::find_func_by_name(const char *full_name)
{
    // The argument text starts at the first "(" outside template brackets.
    // The name and its arguments are read in place; only the name is
    // copied, into a buffer that only grows (the tables are asked by a
    // string), not into texts made and freed at every declaration and call.
    std::string_view text = full_name ? full_name : "";
    int angle = 0;
    size_t cut = std::string::npos;
    size_t call_operator = function_arguments_at(text);
    if (call_operator != std::string::npos && call_operator != text.find('('))
        cut = call_operator;
    for (size_t i = 0; cut == std::string::npos && i < text.size(); ++i) {
        if (text[i] == '<')
            ++angle;
        else if (text[i] == '>' && angle > 0)
            --angle;
        else if (text[i] == '(' && angle == 0) {
            cut = i;
            break;
        }
    }
    std::string_view args = cut == std::string::npos ? std::string_view("()") : text.substr(cut);
    static thread_local std::string name;
    name.assign(text.substr(0, cut));
    if (Function *f = functions()->find(name, args))
        return f;
    // A declaration and its definition may name their parameters apart
    // ("(int side)" and "(int s)"): they are one function all the same.
    // Each argument text (records share them) has a hash of its types,
    // worked out once: a candidate whose hash differs is passed over
    // without its types being worked out again; only an equal hash is
    // checked by the types' text. The types asked for are worked out only
    // once a candidate of the name is there (most names have none).
    auto key_of = [](const std::string &types) { return uint64_t(std::hash<std::string>{}(types)) | 1; };
    std::string types;
    uint64_t key = 0;
    return functions()->find_if(name, [&](Function *f) {
        if (!key) {
            types = argument_types(args);
            key = key_of(types);
        }
        uint64_t &known = types_keys_[f->shared_arguments().tag()];
        if (!known)
            known = key_of(argument_types(f->arguments()));
        return known == key && argument_types(f->arguments()) == types;
    });
}

Function *SymBuilder::createFunction(const char *full_name, const char *return_type)
{
    // The database's record splits the name at its first "(" and gives a
    // name without one the argument text "()".
    unentered_.push_back(std::make_unique<Function>(full_name ? full_name : ""));
    Function *f = unentered_.back().get();
    if (return_type)
        f->return_type = return_type;
    return f;
}

// Enters a function made by createFunction in the function lookup, which
// owns it from then on: the record and its id are the ones the lookup
// keeps (it used to make a second record and drop this one).
Function *SymBuilder::enter(Function *f)
{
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
    std::string ret(f->return_type.str());
    SourcePosition *declaration = f->declaration, *implementation = f->implementation;
    Function *entered = functions()->adopt(std::move(owned));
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
    rerecorded_.clear();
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
    if (!f)
        f = tables_.sources->add(abs.c_str(), nullptr);
    f->module = m;
    m->files.insert(m->files.begin(), f);
    seen_again_.erase(f);
    current_module = m;
    current_source = f;
    module_source_ = f;
    known = 0;
    current_function = nullptr;
    return f;
}

void *SymBuilder::setSource(const char *path, int, int, const char *directory)
{
    ensure_tables();
    std::string abs = absolute(path, directory);
    SourceFile *f = tables_.sources->find(abs);
    if (f && failed_.erase(f)) {
        // Its first parse failed (a header read alone, without what its
        // includers define first): this one records what that one lost.
        seen_again_.insert(f);
        rerecorded_.insert(f);
        known = 0;
    } else if (f) {
        seen_again_.insert(f);
        known = 1;
    } else {
        f = tables_.sources->add(abs.c_str(), nullptr);
        f->module = current_module;
        known = 0;
    }
    if (current_module && abs != current_module->name) {
        current_module->files.push_back(f);
    } else if (current_module) {
        if (verbose)
            parser_fault(kSource, 307, "set source called by parser incorrectly");
        known = 0;
    }
    current_source = f;
    return f;
}

bool SymBuilder::recorded(const char *path, const char *directory)
{
    ensure_tables();
    SourceFile *f = tables_.sources->find(absolute(path, directory));
    return f && !failed_.count(f);
}

void SymBuilder::parseFailed(void *source)
{
    // Only a parse that records counts: a replay of a known file adds nothing.
    auto *f = static_cast<SourceFile *>(source);
    if (f && f == current_source && f == module_source_ && !known)
        failed_.insert(f);
}

void SymBuilder::resumeSource(void *source)
{
    auto *f = static_cast<SourceFile *>(source);
    current_source = f;
    // A header read again goes on unrecorded after the headers it included.
    known = seen_again_.count(f) && !rerecorded_.count(f) ? 1 : 0;
}

void *SymBuilder::addClassDecl(const char *name, int line, int anonymous, int nested)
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
        return nullptr;
    }
    if (nested)
        nested_.insert(c);
    c->definition = here(line);
    current_class = c;
    return c;
}

void SymBuilder::addClassBase(void *cls, const char *base_name, int protection)
{
    Class *c = record(cls);
    if (known || !c || !base_name)
        return;
    // A base that is no class of the project (a library's, a template
    // instance) is recorded by its written name all the same.
    Class *base = find_class_by_name(base_name);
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
        if (verbose)
            parser_fault(kSource, 458, "defn of function %s found again", full.c_str());
        return;
    }
    f->protection = protection;
    if (is_virtual & 0xff)
        f->flags |= FN_VIRTUAL;
    else
        f->flags &= ~uint32_t(FN_VIRTUAL);
    f->cls = c;
    c->add_member_function(f);
}

void *SymBuilder::addInlineFunctionMember(void *cls, const char *name, int protection, int, int line, int,
                                          const char *return_type)
{
    Class *c = record(cls);
    if (!c || known || !current_module) {
        // Calls in the body belong to no recorded function.
        current_function = nullptr;
        return nullptr;
    }
    const std::string &full = cat_class_and_func(c->name.c_str(), name);
    Function *f = find_func_by_name(full.c_str());
    if (!f)
        f = enter(createFunction(full.c_str(), return_type));
    if (!f->cls) {
        c->add_member_function(f);
        f->cls = c;
    }
    f->module = current_module;
    current_source->add(f);
    f->implementation = f->declaration = here(line);
    f->protection = protection;
    f->flags |= kFunctionDefined;
    current_function = f;
    return f;
}

void *SymBuilder::addFunctionMemberImpl(const char *class_name, const char *name, int line, int)
{
    const std::string &full = cat_class_and_func(class_name, name);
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
    Class *c = find_class_by_name(class_name);
    if (const char *angle = c ? nullptr : strchr(class_name, '<')) {
        // A member of an explicit specialisation defined outside it
        // ("float FloatingPoint<float>::Max() {") belongs to the template's
        // class when the specialisation has no class of its own.
        std::string plain(class_name, angle);
        if ((c = find_class_by_name(plain.c_str())))
            cat_class_and_func(plain.c_str(), name);  // `full` reads the same buffer
    }
    if (!c) {
        // A member of a nested class defined outside both
        // ("void Outer::Inner::f() {"): classes are known by their own names.
        std::string inner = innermost_class(class_name);
        if (inner != class_name && (c = find_class_by_name(inner.c_str())))
            cat_class_and_func(inner.c_str(), name);
    }
    if (!c) {
        current_function = nullptr;
        return nullptr;
    }
    Function *f = find_func_by_name(full.c_str());
    if (!f)
        f = enter(createFunction(full.c_str(), nullptr));
    if (!f->cls) {
        c->add_member_function(f);
        f->cls = c;
    }
    f->module = current_module;
    current_source->add(f);
    f->implementation = here(line);
    f->flags |= kFunctionDefined;
    current_function = f;
    return f;
}

void *SymBuilder::addFunctionImpl(const char *name, int line, int)
{
    if (known) {
        current_function = nullptr;
        return nullptr;
    }
    if (!current_module) {
        current_function = nullptr;
        return nullptr;
    }
    Function *f = find_func_by_name(name);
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
    f->module = current_module;
    current_source->add(f);
    Class *global = classes()->global_class;
    global->add_member_function(f);
    f->cls = global;
    f->implementation = here(line);
    f->flags |= kFunctionDefined;
    current_function = f;
    return f;
}

void SymBuilder::addFunctionDecl(const char *name, int line, int, const char *return_type)
{
    if (known)
        return;
    Function *f = find_func_by_name(name);
    if (!f) {
        f = createFunction(name, return_type);
        f->declaration = here(line);
        f = enter(f);
    }
    Class *global = classes()->global_class;
    f->cls = global;
    global->add_member_function(f);
}

void *SymBuilder::addFunctionCallRef(const char *name, const char *class_name, int line, const char *)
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
    static thread_local std::string call_name, call_class;
    call_name.assign(name);
    call_class.assign(class_name ? class_name : "");
    Function *callee = resolve_call(call_name, call_class, current_function->cls);
    if (!callee) {
        // The callee may be declared further on (a member after the body
        // written in its class, a function later in the file): the call is
        // looked up again when the top file ends.
        if (pending_text_.size() > UINT32_MAX - call_name.size() - call_class.size() - 2)
            throw std::length_error("pending calls");
        pending_calls_.push_back({current_function, current_function->cls, here(line), uint32_t(pending_text_.size()),
                                  uint32_t(call_class.size())});
        pending_text_.append(call_name.c_str(), call_name.size() + 1).append(call_class.c_str(), call_class.size() + 1);
        return nullptr;
    }
    add_function_call(current_function, callee, here(line));
    return callee;
}

Function *SymBuilder::resolve_call(const std::string &name, const std::string &class_name, Class *own)
{
    if (!class_name.empty()) {
        Class *c = classes()->find(class_name);
        return c ? c->find_member_function(name) : nullptr;
    }
    // "::f(...)" (or "ns::f(...)") is never a member of the caller's class.
    if (name.rfind("::", 0) == 0)
        return functions()->find_name(name.c_str() + 2);
    Function *callee = nullptr;
    if (own && own != classes()->global_class)
        callee = own->find_member_function(name);
    if (!callee)
        callee = functions()->find_name(name);   // whatever its arguments
    return callee;
}

void SymBuilder::symbol(const char *name, const char *value, int line, void *cls, int kind)
{
    if (known)
        return;
    symbols_.push_back(std::make_unique<Symbol>(name, value, SymbolKind(kind)));
    Symbol *s = symbols_.back().get();
    s->position = here(line);
    if (Class *c = record(cls); c && kind != SYM_MACRO) {
        s->cls = c;
        c->symbols.add(s);
    }
    if (current_source)
        current_source->symbols.add(s);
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
    if (Class *c = record(cls); c && c->definition)
        c->definition = here(line);
}

void SymBuilder::changeClassName(void *cls, const char *new_name)
{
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
    // The module's list of the files it entered is complete: its room for
    // more goes (a top file enters a hundred headers or more, and the
    // list grew by doubling).
    if (current_module)
        current_module->files.shrink_to_fit();
    std::vector<PendingCall> pending;
    pending.swap(pending_calls_);
    std::string text;
    text.swap(pending_text_);
    std::string name, class_name;
    for (const PendingCall &p : pending) {
        name.assign(text.c_str() + p.text_at);
        class_name.assign(text.c_str() + p.text_at + name.size() + 1, p.class_size);
        if (Function *callee = resolve_call(name, class_name, p.own))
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
    return m ? m->type_text.c_str() : nullptr;
}

const char *SymBuilder::FunctionRetClass(void *function)
{
    auto *f = static_cast<Function *>(function);
    return f && !f->return_type.empty() ? f->return_type.c_str() : nullptr;
}
