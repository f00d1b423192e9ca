// Test fixture of the parser: a builder double that records every call as
// one line of text, and helpers that scan or parse a text through a file.
#pragma once
#include "parser.h"
#include "symtab.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace parsertest {

class RecordingBuilder : public ParseBuilder {
public:
    std::vector<std::string> calls;
    std::vector<std::string> call_files;  // base name of the file being read at each call
    bool call_refs = true;
    int next_handle = 0;
    std::vector<std::string> class_names;  // handle n-1 -> name

    void *addClassDecl(const char *name, int line, int anonymous, int) override
    {
        log("class %s line %d%s", name, line, anonymous ? " anonymous" : "");
        class_names.emplace_back(name);
        return reinterpret_cast<void *>(intptr_t(++next_handle));
    }
    std::string cls(void *h)
    {
        intptr_t i = reinterpret_cast<intptr_t>(h);
        return i > 0 && size_t(i) <= class_names.size() ? class_names[i - 1] : "?";
    }
    void addClassBase(void *c, const char *base, int prot) override { log("base %s : %s %d", cls(c).c_str(), base, prot); }
    void addDataMemberDecl(void *c, const char *type, const char *name, int prot, int line) override
    {
        log("member %s %s [%s] %d line %d", cls(c).c_str(), name, type ? type : "", prot, line);
    }
    void addFunctionMemberDecl(void *c, const char *name, int prot, int is_virtual, int line, int, const char *) override
    {
        log("mdecl %s %s %d%s line %d", cls(c).c_str(), name, prot, is_virtual ? " virtual" : "", line);
    }
    void *addInlineFunctionMember(void *c, const char *name, int prot, int is_virtual, int line, int, const char *) override
    {
        log("minline %s %s %d%s line %d", cls(c).c_str(), name, prot, is_virtual ? " virtual" : "", line);
        return nullptr;
    }
    void *addFunctionMemberImpl(const char *c, const char *name, int line, int) override
    {
        log("mimpl %s %s line %d", c, name, line);
        return nullptr;
    }
    void *addFunctionImpl(const char *name, int line, int) override
    {
        log("impl %s line %d", name, line);
        return nullptr;
    }
    void addFunctionDecl(const char *name, int line, int, const char *) override { log("decl %s line %d", name, line); }
    void *addFunctionCallRef(const char *name, const char *c, int line, const char *args) override
    {
        log("call %s%s%s (%s) line %d", c ? c : "", c ? "::" : "", name, args, line);
        return nullptr;
    }
    void addConstSym(const char *name, const char *, int line, void *) override { log("const %s line %d", name, line); }
    void addEnumSym(const char *name, const char *, int line, void *) override { log("enum %s line %d", name, line); }
    void addMacroSym(const char *name, const char *, int line, void *) override { log("macro %s line %d", name, line); }
    void changeClassName(void *c, const char *n) override
    {
        log("rename %s %s", cls(c).c_str(), n);
        intptr_t i = reinterpret_cast<intptr_t>(c);
        if (i > 0 && size_t(i) <= class_names.size())
            class_names[i - 1] = n;
    }
    void *seekClass(const char *) override { return nullptr; }
    int seekCurrentDataMember(const char *, const char **) override { return 0; }
    const char *FunctionRetClass(void *) override { return nullptr; }
    bool callRefs() const override { return call_refs; }

private:
    void log(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        char buf[1024];
        va_list ap;
        va_start(ap, format);
        vsnprintf(buf, sizeof buf, format, ap);
        va_end(ap);
        calls.emplace_back(buf);
        const char *f = input_current_file();
        std::string file = f ? f : "";
        call_files.push_back(file.substr(file.rfind('/') + 1));
    }
};

struct ErrorLog {
    std::vector<std::string> messages;
};
ErrorLog &errors();
void collect_errors();  // installs the error hook into errors()

struct Token {
    int code;
    std::string value;  // the text of valued tokens, else ""
    int line = 0;       // line count after the token
};
// Scans a text saved as a file named by ext (".c" or ".cpp").
std::vector<Token> lex_text(const std::string &text, const std::string &ext, const ParseSetup &setup = {});
// Parses a text saved in a file named "t" + ext; returns fullparse's result.
int parse_text(const std::string &text, const std::string &ext, ParseBuilder *builder, const ParseSetup &setup = {});
const char *token_name(int code);
// Scans one text with the scanner's state as it stands (no reset) and gives
// the first token.
int fulllex_text_for_test(const std::string &text);
// Contents of a file, and a file written under a directory (made as needed).
std::string slurp(const std::string &path);
std::string write_at(const celvane::test::TempDir &dir, const std::string &rel, const std::string &text);
// The standard output of a shell command, which must succeed.
std::string run(const std::string &cmd);
// A top-level field of one line of ctags' JSON output ("" when absent).
std::string field(const std::string &json, const std::string &key);

// Runs a test in a private working directory, where the engine's fault log
// ".ruduvozerror" is written.
class FaultDir {
public:
    FaultDir()
    {
        char buf[4096];
        old_ = getcwd(buf, sizeof buf) ? buf : ".";
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    }
    ~FaultDir() { EXPECT_EQ(chdir(old_.c_str()), 0); }
    std::string log() const
    {
        std::ifstream f(dir_.file(".ruduvozerror"));
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
private:
    celvane::test::TempDir dir_;
    std::string old_;
};

}  // namespace parsertest
