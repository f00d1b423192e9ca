// Conditionals and macro definitions of the preprocessor that runs inside
// the scanner.
#include "pp.h"

#include "parser.h"
#include "symcache.h"

#include <navbase/fault.h>
#include <navbase/strutil.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// The conditionals open, the innermost last (slot 0 is never used): it
// grows with the nesting, which has no bound of its own.
static std::vector<int> ifdef_stack(1, 1);
static int ifdef_index = 0;
int in_elif = 0;

void ifdef_index_push(int value)
{
    ++ifdef_index;
    if (size_t(ifdef_index) >= ifdef_stack.size())
        ifdef_stack.resize(size_t(ifdef_index) + 1);
    ifdef_stack[size_t(ifdef_index)] = value;
}

void ifdef_index_pop()
{
    // An "#endif" with nothing open is ignored.
    if (ifdef_index > 0)
        --ifdef_index;
}

void ifdef_index_set_value(int value)
{
    if (ifdef_index > 0)
        ifdef_stack[size_t(ifdef_index)] = value;
}

void ifdef_index_toggle()
{
    if (ifdef_index > 0)
        ifdef_stack[size_t(ifdef_index)] = 1 - ifdef_stack[size_t(ifdef_index)];
}

int ifdef_index_state() { return ifdef_index == 0 ? 1 : ifdef_stack[size_t(ifdef_index)]; }

int ifdef_index_index() { return ifdef_index; }

int pp_set_lex_state() { return ifdef_index_state() == 1 ? 1 : 0; }

// The name a directive names, in room kept from one directive to the next
// (a load reads tens of thousands of them): valid until the next call.
static std::string &directive_name(const char *text, const char *word)
{
    static std::string blanks_out, name;
    // The scanner's rule matched blanks, the "#", blanks, the word, blanks
    // and the name, with nothing after it but a "(": the name is read in
    // place. The blanks are those the copy below leaves out, so a text of
    // any other shape is cut as before (the copy and its search took some
    // 750 instructions a directive, tens of thousands of them a load).
    auto blank = [](char c) { return isspace(static_cast<unsigned char>(c)) != 0; };
    const char *p = text;
    while (blank(*p))
        ++p;
    size_t rest = strlen(word + 1);
    if (*p == word[0]) {
        ++p;
        while (blank(*p))
            ++p;
        if (!strncmp(p, word + 1, rest)) {
            p += rest;
            while (blank(*p))
                ++p;
            const char *end = p;
            while (*end && !blank(*end))
                ++end;
            if (!*end) {
                name.assign(p, size_t(end - p));
                return name;
            }
        }
    }
    blanks_out.resize(strlen(text) + 1);
    strip_whitespace(text, blanks_out.data());
    const char *found = strstr(blanks_out.c_str(), word);
    if (found)
        name.assign(found + strlen(word));
    else
        name.clear();
    return name;
}

int pp_ifdef(const char *text)
{
    const std::string &name = directive_name(text, "#ifdef");
    PPDefine *d = pp_macro_find(name.c_str());
    symcache_macro_test(name.c_str(), d);
    ifdef_index_push(d ? 1 : 0);
    return pp_set_lex_state();
}

int pp_ifndef(const char *text)
{
    const std::string &name = directive_name(text, "#ifndef");
    PPDefine *d = pp_macro_find(name.c_str());
    ifdef_index_push(d ? 0 : 1);
    symcache_ifndef(name.c_str(), d, line_count, ifdef_index_index(), scanner_declaration_place());
    return pp_set_lex_state();
}

int ppif(long value)
{
    int state = value != 0 ? 1 : 0;
    if (in_elif)
        ifdef_index_set_value(state);
    else
        ifdef_index_push(state);
    in_elif = 0;
    return pp_set_lex_state();
}

int pp_else()
{
    symcache_branch();
    if (ifdef_index_state() != 2)
        ifdef_index_toggle();
    return pp_set_lex_state();
}

int pp_elif()
{
    symcache_branch();
    switch (ifdef_index_state()) {
    case 2:
        return 0;
    case 0:
        in_elif = 1;
        return 2;
    default:
        if (ifdef_index == 0)
            return 1;  // stray "#elif": nothing open, nothing changes
        ifdef_index_toggle();
        ifdef_index_set_value(2);
        return 0;
    }
}

int pp_null_if()
{
    ifdef_index_push(2);
    return pp_set_lex_state();
}

int pp_endif()
{
    symcache_endif(line_count, ifdef_index_index(), scanner_declaration_place());
    ifdef_index_pop();
    return pp_set_lex_state();
}

void pp_ifdef_resynch(int n)
{
    while (n-- > 0)
        pp_endif();
}

// ---- macros ----

static std::unique_ptr<PPDefine> ppdefine;
// The parts of the body being read: laid out in the macro's own block
// when its definition ends.
static std::vector<PPDBuildPart> ppd_parts;
static std::vector<std::string> ppd_args;
static int in_args = 0;
// A blank read after literal text: the next literal text joins the same
// part after one blank. A body is thus a few parts, not one per token
// (a 2 MB list macro was a million parts, 70 bytes each, and 220 MB).
static bool blank_pending = false;

PPDefine *pp_macro_find(const char *name)
{
    PSymbol *s = psymbols().find(name);
    return s && s->kind() == PSYM_MACRO ? static_cast<PPDefine *>(s) : nullptr;
}

std::string pp_macro_body(const PPDefine *d)
{
    std::string out;
    for (size_t i = 0; i < d->parts(); ++i) {
        PPDPart p = d->part(i);
        if (p.concat)
            continue;
        if (!out.empty() && !(i > 0 && d->part(i - 1).concat))
            out += ' ';
        out += p.arg ? d->param(p.arg - 1) : p.text;
    }
    return out;
}

void PPD_init(const char *name, int has_parameters)
{
    in_args = has_parameters;
    ppd_args.clear();
    ppdefine = std::make_unique<PPDefine>(name);
    ppdefine->set_parentheses(has_parameters);
    ppd_parts.clear();
    ppd_parts.emplace_back();
    blank_pending = false;
}

void pp_define(const char *text, int has_parameters)
{
    std::string &name = directive_name(text, "#define");
    if (has_parameters && !name.empty() && name.back() == '(')
        name.pop_back();
    PPD_init(name.c_str(), has_parameters);
}

int PPD_in_args() { return in_args; }
void PPD_set_in_args(int flag) { in_args = flag; }

void PPDArgs_add(const char *text) { ppd_args.emplace_back(text); }

static PPDBuildPart &current_part()
{
    if (ppd_parts.empty() || ppd_parts.back().arg || ppd_parts.back().concat)
        ppd_parts.emplace_back();
    PPDBuildPart &last = ppd_parts.back();
    if (blank_pending && !last.text.empty())
        last.text += ' ';
    blank_pending = false;
    return last;
}

// Whether the last part stands right after a "##": it is pasted to what
// precedes, so it must stay one token.
static bool after_concat()
{
    size_t n = ppd_parts.size();
    return n >= 2 && ppd_parts[n - 2].concat;
}

void PPDParts_add_identifier(const char *text)
{
    if (!ppdefine)
        return;
    for (size_t i = 0; i < ppd_args.size(); ++i) {
        if (ppd_args[i] == text) {
            if (!ppd_parts.back().text.empty() || ppd_parts.back().arg || ppd_parts.back().concat)
                ppd_parts.emplace_back();
            ppd_parts.back().arg = int(i) + 1;
            blank_pending = false;
            return;
        }
    }
    current_part().text += text;
}

void PPDParts_add_char(const char *text)
{
    if (!ppdefine)
        return;
    // Mostly one character of a macro's body (its punctuators, every one a
    // call): its blanks left out in place, with no string made for it.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (*text && blank(*text))
        ++text;
    if (!*text)
        return;
    std::string &part = current_part().text;
    for (const char *p = text; *p; ++p)
        if (!blank(*p))
            part += *p;
}

// The characters of a string or character literal in the body, as
// written: a blank there is the literal's own, not a separator.
void PPDParts_add_literal(const char *text)
{
    if (!ppdefine)
        return;
    current_part().text += text;
}

void PPDParts_new_part()
{
    if (!ppdefine)
        return;
    PPDBuildPart &last = ppd_parts.back();
    if (!last.arg && !last.concat && !last.text.empty() && !after_concat()) {
        blank_pending = true;
        return;
    }
    if (!last.text.empty() || last.arg || last.concat)
        ppd_parts.emplace_back();
}

void PPDParts_add_concat()
{
    if (!ppdefine)
        return;
    blank_pending = false;
    // The text before "##" loses its blanks when pasted: only its last
    // token is pasted, so it becomes a part of its own.
    PPDBuildPart &last = ppd_parts.back();
    if (!last.arg && !last.concat) {
        size_t blank = last.text.rfind(' ');
        if (blank != std::string::npos) {
            std::string tail = last.text.substr(blank + 1);
            last.text.erase(blank);
            ppd_parts.emplace_back().text = std::move(tail);
        }
    }
    PPDBuildPart &end = ppd_parts.back();
    if (!end.text.empty() || end.arg || end.concat)
        ppd_parts.emplace_back();
    ppd_parts.back().concat = 1;
}

PPDefine *PPD_take()
{
    if (!ppdefine)
        return nullptr;
    PPDefine *d = ppdefine.release();
    // Drop empty literal parts so that separators only fall between real ones.
    ppd_parts.erase(std::remove_if(ppd_parts.begin(), ppd_parts.end(),
                                   [](const PPDBuildPart &p) { return !p.arg && !p.concat && p.text.empty(); }),
                    ppd_parts.end());
    d->set_body(ppd_parts, ppd_args);
    ppd_parts.clear();
    return d;
}

void PPD_finish(int line)
{
    PPDefine *d = PPD_take();
    if (!d)
        return;
    const char *file = input_current_file();
    d->file = file ? symcache_file_number(symcache_text(file)) : 0;
    std::string name(d->name);
    // A redefinition replaces the earlier macro; a class, enumeration or
    // typedef name of the same spelling is left as it is.
    if (PSymbol *old = psymbols().find(name.c_str())) {
        if (old->kind() != PSYM_MACRO) {
            parser_fault(__FILE__, __LINE__, "type %d", old->kind());
            delete d;
            return;
        }
        PSymbols_remove(old);
    }
    PSymbols_add(d);
    if (symbuilder)
        symbuilder->addMacroSym(name.c_str(), "", line, nullptr);
}

void pp_define_text(const char *name, const char *body)
{
    PPD_init(name, 0);
    PPDParts_add_identifier(body);
    PPD_finish(0);
}

void pp_undef(const char *text)
{
    const std::string &name = directive_name(text, "#undef");
    symcache_undef(name.c_str());
    PSymbol *s = psymbols().find(name.c_str());
    if (!s)
        return;
    if (s->kind() != PSYM_MACRO) {
        parser_fault(__FILE__, __LINE__, "type %d", s->kind());
        return;
    }
    psymbols().remove(s);
}

// A neighbour of "##" without its blanks; those inside a string or
// character literal (`L ## x` with x "a b") belong to the literal.
static std::string no_blanks(std::string_view s)
{
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            out += c;
            if (c == '\\' && i + 1 < s.size())
                out += s[++i];
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out += c;
        } else if (!strchr(" \t\r\n\v\f", c)) {
            out += c;
        }
    }
    return out;
}

std::string PPD_expand(PPDefine *d, const std::vector<std::string> &args)
{
    std::string out;
    PPD_expand_into(d, args, out);
    return out;
}

void PPD_expand_into(PPDefine *d, const std::vector<std::string> &args, std::string &out)
{
    // Substitute, then join: parts are separated by one blank, except
    // across "##", where the neighbours lose their blanks and meet directly.
    // Each part is read where it is (the body's text, the argument's copy
    // in the part); only a neighbour of "##" is written anew. The lists
    // keep their room from one expansion to the next.
    static std::vector<std::string_view> texts;
    static std::vector<std::string> stripped;
    texts.clear();
    bool any_concat = false, any_arg = false;
    size_t n = d->parts();
    for (size_t i = 0; i < n; ++i) {
        PPDPart p = d->part(i);
        if (p.arg) {
            any_arg = true;
            texts.push_back(size_t(p.arg) <= args.size() ? std::string_view(args[p.arg - 1]) : std::string_view());
        } else {
            texts.push_back(p.text);
        }
        any_concat = any_concat || p.concat;
    }
    if (any_arg)
        d->remember_args(args);
    if (any_concat) {
        // Room for every part written anew, so none moves while the views
        // of the others are read.
        stripped.clear();
        stripped.reserve(2 * n);
        auto strip = [](size_t k) {
            stripped.push_back(no_blanks(texts[k]));
            texts[k] = stripped.back();
        };
        for (size_t i = 0; i < n; ++i) {
            if (!d->part(i).concat)
                continue;
            if (i == 0)
                parser_fault(__FILE__, __LINE__, "to %d", -1);
            else
                strip(i - 1);
            if (i + 1 >= n)
                parser_fault(__FILE__, __LINE__, "from %d npart %d", int(i + 1), int(n) - 1);
            else
                strip(i + 1);
        }
    }
    size_t total = 1;
    for (std::string_view t : texts)
        total += t.size() + 1;
    out.clear();
    out.reserve(total);
    bool joined = true;
    for (size_t i = 0; i < n; ++i) {
        if (d->part(i).concat) {
            joined = true;
            continue;
        }
        if (!joined)
            out += ' ';
        out += texts[i];
        joined = false;
    }
    // A body ending in a parameter is followed by an empty slot, which
    // gives one more separator.
    if (n > 0 && d->part(n - 1).arg)
        out += ' ';
}
