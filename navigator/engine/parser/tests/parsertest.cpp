/*
 * Runs the lexer and parser on text held in memory, which is first written to a temporary file
 * because the input layer opens files by path. lex_text and fulllex_text_for_test drive the lexer
 * directly and handle its global state themselves, while parse_text leaves that to parse_file.
 * Error messages go through a hook into one shared log, so collect_errors has to be called before
 * the run whose errors are wanted. The remaining helpers deal with files, commands and JSON text.
 */
#include "parsertest.h"

#include "actions.h"
#include "pp.h"
#include "symcache.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace parsertest {

ErrorLog &errors()
{
    static ErrorLog log;
    return log;
}

static void hook(const char *message, int, const char *) { errors().messages.emplace_back(message); }

void collect_errors()
{
    errors().messages.clear();
    error_hook = hook;
}

static std::string save(const celvane::test::TempDir &dir, const std::string &text, const std::string &ext)
{
    return dir.write("t" + ext, text);
}

std::vector<Token> lex_text(const std::string &text, const std::string &ext, const ParseSetup &setup)
{
    celvane::test::TempDir dir;
    std::string path = save(dir, text, ext);
    // Lexer and preprocessor state is global, so leftovers of an earlier run are cleared first.
    // The macros from setup are defined after pp_reset for the same reason.
    include_reset();
    symcache_clear();
    pp_reset();
    pa_reset();
    curly_depth = 0;
    parser_flags = setup.flags;
    symbuilder = nullptr;
    // A negative setting means the extension decides: ".c" is C, anything else C++.
    cplusplusmodule = setup.cplusplus >= 0 ? setup.cplusplus : ext != ".c";
    for (const std::string &m : setup.macros) {
        // Splits at the first '=': "A=B=C" defines A as "B=C", and a bare "A" gets an empty value.
        size_t eq = m.find('=');
        pp_define_text(m.substr(0, eq).c_str(), eq == std::string::npos ? "" : m.substr(eq + 1).c_str());
    }
    std::vector<Token> out;
    if (!input_push_file(path.c_str()))
        return out;
    lex_init(path.c_str());
    // The bound ends the loop even if the lexer never reports the end of input.
    for (int i = 0; i < 100000; ++i) {
        // Cleared so that a token without a value cannot pick up the previous one's text.
        fulllval = nullptr;
        int t = fulllex();
        if (t <= 0 && (input_top_ended() || input_depth() == 0))
            break;
        if (t <= 0)
            continue;  // the end of a header read at file scope
        bool valued = t == IDENTIFIER || t == NEW_TYPEDEF_NAME || t == TYPEDEF_NAME || t == CLASS_NAME || t == ENUM_NAME;
        out.push_back({t, valued && fulllval ? static_cast<const char *>(fulllval) : "", line_count});
    }
    include_reset();
    return out;
}

int parse_text(const std::string &text, const std::string &ext, ParseBuilder *builder, const ParseSetup &setup)
{
    celvane::test::TempDir dir;
    std::string path = save(dir, text, ext);
    return parse_file(path.c_str(), builder, setup);
}

int fulllex_text_for_test(const std::string &text)
{
    celvane::test::TempDir dir;
    std::string path = save(dir, text, ".c");
    include_reset();
    if (!input_push_file(path.c_str()))
        return -1;
    lex_init(path.c_str());
    int t = fulllex();
    include_reset();
    return t;
}

std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string write_at(const celvane::test::TempDir &dir, const std::string &rel, const std::string &text)
{
    std::filesystem::path p = std::filesystem::path(dir.path()) / rel;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(p) << text;
    return p.string();
}

const char *token_name(int code)
{
    switch (code) {
#define T(x) \
    case x: \
        return #x;
        T(IDENTIFIER) T(NEW_TYPEDEF_NAME) T(TYPEDEF_NAME) T(CLASS_NAME) T(ENUM_NAME) T(MEMBER_POINTER)
        T(INTEGER_CONSTANT) T(FLOAT_CONSTANT) T(CHAR_CONSTANT) T(STRING_LITERAL) T(LPAREN) T(RPAREN)
        T(SEMICOLON) T(SCOPE) T(STAR) T(INT) T(CLASS) T(STRUCT) T(CONST) T(VOLATILE) T(INLINE) T(TYPEDEF)
        T(LBRACE) T(RBRACE) T(COMMA) T(EXTERN) T(LT) T(GT) T(ASSIGN) T(PLUS) T(MINUS) T(DOUBLE) T(FLOAT)
        T(VIRTUAL) T(SLASH) T(BOOL) T(THIS) T(NEW) T(OPERATOR) T(CHAR)
#undef T
    default:
        return "?";
    }
}

std::string run(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // A failing command marks the test as failed, but its output is still returned.
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
}

// Plain text search, not a JSON parser: it needs exactly one space after the colon and ends a
// string at the next quote, escaped or not. From {"n": 12, "s": "ab"}, n gives 12 and s gives ab.
std::string field(const std::string &json, const std::string &key)
{
    std::string k = "\"" + key + "\": ";
    size_t p = json.find(k);
    if (p == std::string::npos)
        return "";
    p += k.size();
    if (json[p] == '"') {
        size_t e = json.find('"', p + 1);
        return json.substr(p + 1, e - p - 1);
    }
    size_t e = json.find_first_of(",}", p);
    return json.substr(p, e - p);
}

}  // namespace parsertest
