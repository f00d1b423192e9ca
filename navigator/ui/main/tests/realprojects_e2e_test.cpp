// The navigator end to end on real C++ trees: ruduvoz started under Xvfb
// (and under mwm) with a private HOME, the project made through File/New
// Project with its directories and include paths as a user makes it,
// parsed by the real kstrndb; then what its windows list (read from their
// Motif lists in the program's widget dump) against universal-ctags and
// grep on the same files:
//   - the class list against ctags' classes and structs;
//   - the enumerations of each class ctags gives some, in the symbols
//     window the class list's Enumerations button opens;
//   - the functions of ten classes in the function list (filtered by
//     "<class>::*") against ctags' functions and prototypes of that class
//     scope, and each one's line as the editor is asked for it (a double
//     click; the editor a stub that records its arguments) against ctags'
//     line;
//   - the macros and enumerations of files in the symbols window the
//     file list's Macros and Enumerations buttons open, against ctags'
//     macros and enumerations of each file; a module's macros (the module
//     list's Macros button) holding those ctags gives its own file;
//   - the file list against the files given, the module list against
//     those that are not headers;
//   - find in files (the file list's box) against grep -n -F.
// Tags in "#if" branches the engine's preprocessor does not take are left
// out by the same rule as the parser's corpus comparison.
//
// Every difference is a line of realprojects_differences.txt with its
// explanation; the test fails on a difference not listed and on a listed
// one that no longer occurs. CELVANE_WRITE_DIFFERENCES=<file> writes the
// differences found, for review.
#include "corpus_sources.h"
#include "ruduvozdriver.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>

using namespace ruduvoztest;

namespace {

struct Tag {
    std::string kind, name, scope, file;
    int line = 0;
};

// ctags' tags of the files that lie on lines the preprocessor keeps.
std::vector<Tag> ctags_tags(const std::vector<std::string> &files, const std::vector<std::string> &includes)
{
    corpus::Lines compiled = corpus::compiled_and_defined_lines(files, includes);
    std::string all;
    for (const std::string &f : files)
        all += " " + f;
    int status = -1;
    std::string json = pipeOutput("ctags --languages=C++ --langmap=C++:+.cc.h --kinds-C++=csfpged "
                                  "--fields=+nKsS --extras=+q --output-format=json -o - " + all + " 2>/dev/null",
                                  &status);
    EXPECT_EQ(status, 0) << "universal-ctags failed: install universal-ctags";
    std::vector<Tag> out;
    std::stringstream lines(json);
    for (std::string line; std::getline(lines, line);) {
        Tag t;
        t.kind = corpus::json_field(line, "kind");
        t.name = corpus::json_field(line, "name");
        t.scope = corpus::json_field(line, "scope");
        t.file = corpus::real_path(corpus::json_field(line, "path"));
        t.line = atoi(corpus::json_field(line, "line").c_str());
        if (t.kind.empty() || t.name.rfind("__anon", 0) == 0 || !corpus::kept(compiled, line))
            continue;
        out.push_back(t);
    }
    return out;
}

// The items of a list line of the dump: each ` line="..."` in order.
std::vector<std::string> items_of(const std::string &dumpLine)
{
    std::vector<std::string> out;
    const std::string open = " line=\"", next = "\" line=\"";
    size_t at = dumpLine.find(open);
    while (at != std::string::npos) {
        at += open.size();
        size_t end = dumpLine.find(next, at);
        if (end == std::string::npos) {
            out.push_back(dumpLine.substr(at, dumpLine.rfind('"') - at));
            break;
        }
        out.push_back(dumpLine.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The reviewed differences: "<key> | <what differs> | <explanation>", the
// key "<tree> <check>: <item>", the explanation "fault: <what the engine
// does wrong>", "language: <the feature of the language the engine does not
// read or reads its own way>" or "peer: <what ctags misreads>".
struct Listed {
    std::string what, explanation;
};

std::map<std::string, Listed> reviewed(const std::string &text, std::string &errors)
{
    std::map<std::string, Listed> out;
    for (const corpus::ReviewedLine &r : corpus::reviewed_lines(text)) {
        if (r.key.find(": ") == std::string::npos || r.what.empty() ||
            !r.explained({"fault: ", "language: ", "peer: "}))
            errors += "line " + std::to_string(r.number) +
                      ": not \"<tree> <check>: <item> | <what> | fault:|language:|peer: ...\": " + r.text + "\n";
        else if (!out.emplace(r.key, Listed{r.what, r.why}).second)
            errors += "line " + std::to_string(r.number) + ": " + r.key + " listed twice\n";
    }
    return out;
}

const std::string kReviewed = celvane::test::sourcePath("navigator/ui/main/tests/realprojects_differences.txt");

const char kIdentifier[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

std::string count_side(int peer, int ours) { return "peer " + std::to_string(peer) + ", ruduvoz " + std::to_string(ours); }

// Two multisets of names compared: each name one side has more often is a
// difference "<check>: <name>" -> "peer <n>, ruduvoz <m>".
void compare_counts(const std::string &check, const std::map<std::string, int> &peer,
                    const std::map<std::string, int> &ours, std::map<std::string, std::string> &found)
{
    std::map<std::string, std::pair<int, int>> both;
    for (auto &[k, n] : peer)
        both[k].first = n;
    for (auto &[k, n] : ours)
        both[k].second = n;
    for (auto &[k, n] : both)
        if (n.first != n.second)
            found[check + ": " + k] = count_side(n.first, n.second);
}

// One session of ruduvoz on a tree: its project made through the File
// menu, then each window's lists read back.
class Session {
public:
    Ruduvoz r;
    std::string name;
    corpus::Tree tree;
    std::string shotSuffix;

    // Under mwm when withMwm; its screenshots' names end in "-mwm" then.
    Session(const std::string &treeName, const corpus::Tree &t, bool withMwm)
        : r(withMwm), name(treeName), tree(t), shotSuffix(withMwm ? "-mwm" : "")
    {
        // The editor: a stub that notes the arguments it is started with.
        std::string stub = r.bin.write("editor-stub", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$HOME/edits\"\n");
        chmod(stub.c_str(), 0755);
        r.home.write(".ruduvozrc", "Preferences dialog:editor = " + stub + " +%LINE\n");
        std::string runs = r.home.file("tmp");
        mkdir(runs.c_str(), 0700);
        r.env["TMPDIR"] = runs;
    }
    ~Session()
    {
        if (r.p && r.p->running())
            r.exitAnswering("No");
    }

    // The widgets of a dump, each placed on the screen (its parents'
    // places added up to its shell).
    static std::vector<Widget> placed(const std::string &dump)
    {
        std::vector<Widget> ws = parse(dump);
        std::vector<Widget> out = ws;
        for (size_t i = 0; i < ws.size(); ++i) {
            int depth = ws[i].depth;
            for (size_t j = i; j-- > 0 && depth > 0;) {
                if (ws[j].depth < depth) {
                    out[i].x += ws[j].x, out[i].y += ws[j].y;
                    depth = ws[j].depth;
                    if (ws[j].cls.find("Shell") != std::string::npos)
                        break;
                }
            }
        }
        return out;
    }
    // The nth widget of a class in the newest window whose shell has the
    // name (false when there is none).
    static bool inWindow(const std::vector<Widget> &ws, const std::string &shell, const std::string &cls, int nth,
                         Widget &found)
    {
        // The newest window of the name: the dump lists them as made.
        for (size_t i = ws.size(); i-- > 0;) {
            if (ws[i].depth != 0 || ws[i].name != shell || ws[i].cls != "TopLevelShell")
                continue;
            for (size_t j = i + 1; j < ws.size() && ws[j].depth > 0; ++j)
                if (ws[j].cls == cls && nth-- == 0) {
                    found = ws[j];
                    return true;
                }
            return false;
        }
        return false;
    }
    // The lines of the window's list, every one.
    std::vector<std::string> listOf(const std::string &shell)
    {
        Widget l;
        return inWindow(placed(r.dump(true)), shell, "XmList", 0, l) ? items_of(l.line) : std::vector<std::string>{};
    }
    // The list's count and last line as the followed dump shows them.
    std::string listState(const std::string &shell)
    {
        Widget l;
        if (!inWindow(parse(r.dump()), shell, "XmList", 0, l))
            return "";
        size_t at = l.line.find(" items=");
        return at == std::string::npos ? "" : l.line.substr(at, l.line.find(" line=\"") - at);
    }
    // Text typed into the window's nth text field and entered; then until
    // the list changed (a list the text leaves as it was is read after a
    // short bounded wait).
    bool enter(const std::string &shell, int field, const std::string &text)
    {
        Widget f;
        if (!inWindow(placed(r.dump()), shell, "XmTextField", field, f))
            return false;
        std::string before = listState(shell);
        r.xdo("mousemove " + std::to_string(f.x + f.w / 2) + " " + std::to_string(f.y + f.h / 2) + " click --repeat 3 1");
        r.xdo("type '" + text + "'");
        r.xdo("key Return");
        r.until([&] { return listState(shell) != before; }, 3000);
        return true;
    }

    // Whether a window of the shell name is there (the dump holds each
    // window the program has).
    bool hasWindow(const std::string &shell)
    {
        std::string d = "\n" + r.dump();
        return d.find("\n" + shell + " TopLevelShell ") != std::string::npos;
    }
    // The Display menu's entry, until its window is there (or gone).
    bool display(const std::string &entry, const std::string &shell, bool open = true)
    {
        return r.menu("Display", entry) && r.until([&] { return hasWindow(shell) == open; });
    }
    std::string shotName(const std::string &what) const { return artifact(name + "-" + what + shotSuffix, "e2e-"); }
    void shot(const std::string &what) const { r.x->screenshot(shotName(what)); }

    // File/New Project..., the directories and include paths added through
    // the project window's file dialogs, OK, and the engine's parse.
    void createProject()
    {
        ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
        ASSERT_TRUE(r.menu("File", "New Project...")) << r.dump();
        ASSERT_TRUE(r.waitWindow("Create a project")) << r.dump();
        ASSERT_TRUE(r.typeSelection(r.work.path() + "/" + name)) << r.dump();
        r.xdo("key Return");
        // The title comes once the engine made the project: on a loaded
        // machine its start takes a while.
        ASSERT_TRUE(r.waitWindow("Project - " + name + ".PRJ", 60000)) << r.dump();
        const struct {
            int bar;
            const char *dialog, *button;
            const std::vector<std::string> &paths;
        } parts[] = {{0, "Add a source directory", "Add directory", tree.dirs},
                     {1, "Add an include directory", "Add Include Directory", tree.includes}};
        for (auto &part : parts) {
            ASSERT_TRUE(r.clickFirstOfProjectBar(part.bar)) << r.dump();
            ASSERT_TRUE(r.waitWindow(part.dialog)) << r.dump();
            int added = 0;
            for (const std::string &dir : part.paths) {
                ASSERT_TRUE(r.until([&] {
                    Widget b;
                    return r.find(part.button, b, "Sash") && b.sensitive && b.w > 0;
                })) << r.dump();
                ASSERT_TRUE(r.typeSelection(dir, "Sash")) << r.dump();
                ASSERT_TRUE(r.click(part.button, "Sash"));
                std::string expected = "items=" + std::to_string(++added) + " last=\"" + dir + "\"";
                ASSERT_TRUE(r.until([&] { return r.projectList(part.bar).find(expected) != std::string::npos; }))
                    << expected << "\n" << r.dump();
            }
            ASSERT_TRUE(r.click("Cancel", "Sash"));
            ASSERT_TRUE(r.until([&] { return r.window(part.dialog) == 0; }));
        }
        ASSERT_TRUE(r.answer("OK"));
        std::string project = r.work.path() + "/" + name + ".PRJ";
        ASSERT_TRUE(r.until([&] { return r.dump().find("last=\"Opened the project " + project + "\"") != std::string::npos; },
                            180000))
            << r.dump();
    }
};

// What each side has of a tree, and the differences found, keyed
// "<tree> <check>: <item>".
class RealProject : public ::testing::Test {
protected:
    using Counts = std::map<std::string, int>;

    // The tree's files and ctags' tags of them; `root` is cut off the
    // paths named in differences.
    void load(const std::string &treeName, const corpus::Tree &t, const std::string &treeRoot, bool withMwm = false)
    {
        name = treeName;
        tree = t;
        root = treeRoot + "/";
        files = corpus::source_files(tree.dirs);
        ASSERT_GT(files.size(), 5u) << "no sources under " << treeRoot;
        tags = ctags_tags(files, tree.includes);
        ASSERT_GT(tags.size(), 50u) << "universal-ctags gave nothing";
        session = std::make_unique<Session>(name, tree, withMwm);
        ASSERT_NO_FATAL_FAILURE(session->createProject());
    }
    std::string relative(const std::string &path) const
    {
        return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
    }
    void differ(const std::string &check, const std::string &item, const std::string &what)
    {
        found[name + " " + check + ": " + item] = what;
    }
    void compare(const std::string &check, const Counts &peer, const Counts &ours)
    {
        std::map<std::string, std::string> d;
        compare_counts(check, peer, ours, d);
        for (auto &[k, v] : d)
            found[name + " " + k] = v;
    }

    // The class list against ctags' classes and structs, each side's
    // classes counted by their own names (no scope, no template
    // arguments).
    void classList()
    {
        Session &s = *session;
        ASSERT_TRUE(s.display("Class List", "ClassList")) << s.r.dump();
        Counts ours, peer;
        std::vector<std::string> lines = s.listOf("ClassList");
        for (const std::string &l : lines)
            if (l.size() > 5 && l.substr(5) != "[Global]")
                ++ours[corpus::last_scope(l.substr(5))];
        for (const Tag &t : tags)
            if ((t.kind == "class" || t.kind == "struct") && t.name.find("::") == std::string::npos)
                ++peer[corpus::last_scope(t.name)];
        EXPECT_GT(ours.size(), 20u) << s.r.dump(true);
        compare("classes", peer, ours);
        classes = ours;
        s.shot("classlist");
    }

    // The functions of ten classes (the first ten by name that ctags gives
    // three or more functions and each side has once) in the function list
    // filtered by "<class>::*", against ctags' functions and prototypes of
    // that class scope: each name counted as often as it is overloaded (the
    // more of ctags' definitions and declarations). Then each function of
    // a name not overloaded opened in the editor by a double click: the
    // line the editor is asked for against ctags' definition, or its
    // declaration when there is no definition.
    void functions()
    {
        Session &s = *session;
        std::map<std::string, std::map<std::string, std::pair<int, int>>> peer;   // class -> name -> (f, p)
        std::map<std::string, std::map<std::string, std::vector<const Tag *>>> where;
        Counts classTags;
        for (const Tag &t : tags)
            if ((t.kind == "class" || t.kind == "struct") && t.name.find("::") == std::string::npos)
                ++classTags[t.name];
        for (const Tag &t : tags) {
            if ((t.kind != "function" && t.kind != "prototype") || t.name.find("::") != std::string::npos ||
                t.scope.empty())
                continue;
            std::string cls = corpus::last_scope(t.scope);
            auto &n = peer[cls][t.name];
            (t.kind == "function" ? n.first : n.second)++;
            where[cls][t.name].push_back(&t);
        }
        std::vector<std::string> chosen;
        for (auto &[cls, names] : peer)
            if (chosen.size() < 10 && names.size() >= 3 && classTags[cls] == 1 && classes[cls] == 1 &&
                cls.find_first_of("<>") == std::string::npos)
                chosen.push_back(cls);
        ASSERT_EQ(chosen.size(), 10u);
        ASSERT_TRUE(s.display("Function List", "MethodList")) << s.r.dump();
        bool shotTaken = false;
        for (const std::string &cls : chosen) {
            ASSERT_TRUE(s.enter("MethodList", 0, cls + "::*"));
            Counts ours, theirs;
            for (const std::string &l : s.listOf("MethodList")) {
                std::string fn = l.size() > 5 ? l.substr(5) : l;
                fn = fn.substr(0, fn.find('('));
                if (fn.rfind(cls + "::", 0) == 0)
                    ++ours[fn.substr(cls.size() + 2)];
            }
            for (auto &[fn, n] : peer[cls])
                theirs[fn] = std::max(n.first, n.second);
            compare("functions of " + cls, theirs, ours);
            if (!shotTaken) {
                s.shot("functionlist");
                shotTaken = true;
            }
            for (auto &[fn, n] : theirs) {
                // Destructors and operators cannot be named in a pattern.
                if (n != 1 || ours[fn] != 1 || fn.find_first_not_of(kIdentifier) != std::string::npos)
                    continue;
                const Tag *definition = nullptr, *declaration = nullptr;
                for (const Tag *t : where[cls][fn])
                    (t->kind == "function" ? definition : declaration) = t;
                const Tag *want = definition ? definition : declaration;
                std::string asked = editorAsked("MethodList", cls + "::" + fn);
                std::string expected = "+" + std::to_string(want->line) + " " + want->file;
                if (asked != expected)
                    differ("function lines", cls + "::" + fn,
                           "peer " + relative(want->file) + ":" + std::to_string(want->line) + ", ruduvoz " +
                               (asked.empty() ? "nothing" : relative(asked.substr(asked.find(' ') + 1)) + ":" +
                                                                asked.substr(1, asked.find(' ') - 1)));
            }
        }
        ASSERT_TRUE(s.display("Function List", "MethodList", false)) << s.r.dump();
    }

    // The enumerations of each class ctags gives some (and the class list
    // has once), in the symbols window the class list's Enumerations
    // button opens for the class, against ctags' enumerations of that
    // class scope.
    void enumerations()
    {
        Session &s = *session;
        std::map<std::string, Counts> peer;
        for (const Tag &t : tags)
            if (t.kind == "enum" && t.name.find("::") == std::string::npos && !t.scope.empty() &&
                classes[corpus::last_scope(t.scope)] == 1)
                ++peer[corpus::last_scope(t.scope)][t.name];
        ASSERT_FALSE(peer.empty());
        bool shotTaken = false;
        for (auto &[cls, theirs] : peer) {
            int before = windows("SymbolList");
            // The class alone in the list (the engine matches the filter),
            // its line clicked, then the tool bar's fourth button:
            // Enumerations.
            ASSERT_TRUE(s.enter("ClassList", 0, cls));
            Widget list, button;
            auto ws = Session::placed(s.r.dump());
            ASSERT_TRUE(Session::inWindow(ws, "ClassList", "XmList", 0, list));
            ASSERT_TRUE(Session::inWindow(ws, "ClassList", "XmPushButton", 3, button));
            // The list paints its new lines after it took them: a loaded
            // machine shows them a moment later.
            std::vector<std::pair<int, int>> rows;
            s.r.until([&] { return !(rows = s.r.xwatch->darkRows(list.x, list.y, list.w, list.h)).empty(); }, 10000);
            ASSERT_FALSE(rows.empty()) << cls << " is not in the class list\n" << s.r.dump(true);
            s.r.xdo("mousemove " + std::to_string(list.x + list.w / 3) + " " +
                    std::to_string(list.y + (rows[0].first + rows[0].second) / 2) + " click 1");
            s.r.xdo("mousemove " + std::to_string(button.x + button.w / 2) + " " +
                    std::to_string(button.y + button.h / 2) + " click 1");
            Counts ours;
            bool none = false;
            ASSERT_TRUE(s.r.until([&] {
                none = s.r.message().find(" is defined in the ") != std::string::npos;
                return none || windows("SymbolList") > before;
            })) << cls << "\n" << s.r.dump();
            if (none) {
                ASSERT_TRUE(s.r.answer("OK"));
            } else {
                for (const std::string &l : s.listOf("SymbolList"))
                    ++ours[l];
                if (!shotTaken) {
                    s.shot("symbols");
                    shotTaken = true;
                }
                // Closed as the user closes it: the class list is in front
                // again.
                unsigned long w = s.r.window(".*Symbols.*" + cls);
                ASSERT_NE(w, 0u) << cls << "\n" << s.r.dump();
                s.r.xwatch->wmClose(w);
                ASSERT_TRUE(s.r.until([&] { return windows("SymbolList") == before; })) << s.r.dump();
            }
            compare("enumerations of " + cls, theirs, ours);
        }
    }

    // The symbols window a list window's tool-bar button opens for the
    // list's first line (the list filtered to `filter` first, unless the
    // list shows it already): the names it lists, closed again as the user
    // closes it; none when the engine has none of the kind (the warning
    // answered).
    std::optional<std::vector<std::string>> symbolsWindow(const std::string &shell, const std::string &filter,
                                                          int button, const std::string &shot, bool filtered = false)
    {
        Session &s = *session;
        int before = windows("SymbolList");
        // The same filter entered again leaves the list as it was: there
        // would be nothing to wait for but the wait's bound.
        if (!filtered) {
            EXPECT_TRUE(s.enter(shell, 0, filter));
        }
        Widget list, b;
        auto ws = Session::placed(s.r.dump());
        if (!Session::inWindow(ws, shell, "XmList", 0, list) || !Session::inWindow(ws, shell, "XmPushButton", button, b))
            return std::nullopt;
        std::vector<std::pair<int, int>> rows;
        s.r.until([&] { return !(rows = s.r.xwatch->darkRows(list.x, list.y, list.w, list.h)).empty(); }, 10000);
        EXPECT_FALSE(rows.empty()) << filter << " is not in the list\n" << s.r.dump(true);
        if (rows.empty())
            return std::nullopt;
        s.r.xdo("mousemove " + std::to_string(list.x + list.w / 3) + " " +
                std::to_string(list.y + (rows[0].first + rows[0].second) / 2) + " click 1");
        s.r.xdo("mousemove " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2) + " click 1");
        bool none = false;
        EXPECT_TRUE(s.r.until([&] {
            none = s.r.message().find(" is defined in the ") != std::string::npos;
            return none || windows("SymbolList") > before;
        })) << filter << "\n" << s.r.dump();
        if (none) {
            // Answered until it has gone: a click a loaded machine's window
            // manager placed before the box was where the dump says misses.
            for (int attempt = 0; attempt < 3 && !s.r.message().empty(); ++attempt) {
                s.r.answer("OK");
                s.r.until([&] { return s.r.message().empty(); }, 3000);
            }
            EXPECT_EQ(s.r.message(), "") << s.r.dump();
            return std::vector<std::string>{};
        }
        std::vector<std::string> names = s.listOf("SymbolList");
        if (!shot.empty())
            s.shot(shot);
        unsigned long w = s.r.window(".*Symbols.*");
        EXPECT_NE(w, 0u) << s.r.dump();
        s.r.xwatch->wmClose(w);
        EXPECT_TRUE(s.r.until([&] { return windows("SymbolList") == before; })) << s.r.dump();
        return names;
    }

    // The macros and the enumerations of files in the symbols window (the
    // file list's Macros and Enumerations buttons) against ctags' macros
    // (kind d) and enumerations (kind g) of each file: the first eight
    // files by name that ctags gives a macro. Then one module's macros (the
    // module list's Macros button): the module holds its headers' macros
    // too, so only those of its own file that it lacks differ.
    void fileSymbols()
    {
        Session &s = *session;
        std::map<std::string, Counts> macros, enums;
        for (const Tag &t : tags) {
            if (t.kind == "macro")
                ++macros[t.file][t.name];
            else if (t.kind == "enum" && t.name.find("::") == std::string::npos)   // not the qualified copies
                ++enums[t.file][t.name];
        }
        ASSERT_FALSE(macros.empty());
        ASSERT_TRUE(s.display("File List", "FileList")) << s.r.dump();
        int done = 0;
        std::set<std::string> shots;
        for (auto &[file, theirs] : macros) {
            if (done++ == 8)
                break;
            const struct {
                const char *check;
                int button;
                Counts &peer;
            } kinds[] = {{"macros of ", 4, theirs}, {"enumerations of ", 2, enums[file]}};
            for (auto &k : kinds) {
                // A screenshot of the first window of each kind.
                std::string shot = std::string("symbols-") + (k.button == 4 ? "macros" : "file-enumerations");
                auto names = symbolsWindow("FileList", file, k.button, shots.insert(shot).second ? shot : "",
                                           &k != &kinds[0]);
                if (names && names->empty())
                    shots.erase(shot);
                ASSERT_TRUE(names.has_value()) << file;
                Counts ours;
                for (const std::string &n : *names)
                    ++ours[k.button == 2 ? corpus::last_scope(n) : n];
                compare(k.check + relative(file), k.peer, ours);
            }
        }
        ASSERT_TRUE(s.display("File List", "FileList", false)) << s.r.dump();

        // The module of the first source file that ctags gives a macro.
        std::string module;
        for (auto &[file, theirs] : macros)
            if (module.empty() && file.size() > 3 && file.compare(file.size() - 3, 3, ".cc") == 0)
                module = file;
        if (module.empty())
            return;
        ASSERT_TRUE(s.display("Module List", "ModuleList")) << s.r.dump();
        auto names = symbolsWindow("ModuleList", module, 5, "symbols-module-macros");
        ASSERT_TRUE(names.has_value()) << module;
        Counts ours, shown;
        for (const std::string &n : *names)
            ++ours[n];
        // Of the module's own file's macros, each it lacks differs.
        for (auto &[name, n] : macros[module])
            shown[name] = std::min(ours[name], n);
        compare("module macros of " + relative(module), macros[module], shown);
        ASSERT_TRUE(s.display("Module List", "ModuleList", false)) << s.r.dump();
    }

    // The file list against the files given, the module list against the
    // files that are not headers (each such file is a module of its own).
    void fileAndModuleLists()
    {
        Session &s = *session;
        Counts peerFiles, peerModules, ourFiles, ourModules;
        for (const std::string &f : files) {
            ++peerFiles[relative(f)];
            if (f.size() < 2 || f.compare(f.size() - 2, 2, ".h") != 0)
                ++peerModules[relative(f)];
        }
        ASSERT_TRUE(s.display("Module List", "ModuleList")) << s.r.dump();
        for (const std::string &l : s.listOf("ModuleList"))
            ++ourModules[relative(l.size() > 5 ? l.substr(5) : l)];
        s.shot("modulelist");
        ASSERT_TRUE(s.display("Module List", "ModuleList", false)) << s.r.dump();
        ASSERT_TRUE(s.display("File List", "FileList")) << s.r.dump();
        for (const std::string &l : s.listOf("FileList"))
            ++ourFiles[relative(l)];
        s.shot("filelist");
        compare("modules", peerModules, ourModules);
        compare("files", peerFiles, ourFiles);
    }

    // Find in files from the file list's box (no file selected: every
    // file searched) against grep -n -F on the same files: each hit by its
    // file, line and text (tabs shown as four blanks).
    void findInFiles(const std::vector<std::string> &patterns)
    {
        Session &s = *session;
        for (const std::string &pattern : patterns) {
            std::string all;
            for (const std::string &f : files)
                all += " '" + f + "'";
            Counts peer, ours;
            std::istringstream grep(pipeOutput("grep -n -F -H -e '" + pattern + "'" + all));
            for (std::string l; std::getline(grep, l);) {
                size_t a = l.find(':'), b = l.find(':', a + 1);
                std::string text = l.substr(b + 1);
                for (size_t t; (t = text.find('\t')) != std::string::npos;)
                    text.replace(t, 1, "    ");
                ++peer[relative(l.substr(0, a)) + ":" + l.substr(a + 1, b - a - 1) + ": " + text];
            }
            ASSERT_FALSE(peer.empty()) << pattern;
            int before = windows("FileList");
            Widget f;
            ASSERT_TRUE(Session::inWindow(Session::placed(s.r.dump()), "FileList", "XmTextField", 2, f));
            s.r.xdo("mousemove " + std::to_string(f.x + f.w / 2) + " " + std::to_string(f.y + f.h / 2) +
                    " click --repeat 3 1");
            s.r.xdo("type '" + pattern + "'");
            s.r.xdo("key Return");
            // The hits' window (it takes the file list's name) is there
            // once the search ended; the please-wait box has gone then.
            ASSERT_TRUE(s.r.until([&] { return windows("FileList") > before; }, 60000)) << s.r.dump();
            for (const std::string &l : s.listOf("FileList")) {
                size_t open = l.find(" ("), close = l.find("): ");
                if (open == std::string::npos || close == std::string::npos)
                    continue;
                ++ours[relative(l.substr(0, open)) + ":" + l.substr(open + 2, close - open - 2) + ": " +
                       l.substr(close + 3)];
            }
            compare("find in files " + pattern, peer, ours);
            if (&pattern == &patterns.front())
                s.shot("findinfiles");
            // Closed by the window manager's protocol, as a user closes it.
            unsigned long w = s.r.window(".*matches found in.*");
            ASSERT_NE(w, 0u) << s.r.dump();
            s.r.xwatch->wmClose(w);
            ASSERT_TRUE(s.r.until([&] { return windows("FileList") == before; })) << s.r.dump();
        }
        ASSERT_TRUE(s.display("File List", "FileList", false)) << s.r.dump();
    }
    int windows(const std::string &shell)
    {
        std::string d = "\n" + session->r.dump();
        int n = 0;
        for (size_t at = 0; (at = d.find("\n" + shell + " TopLevelShell ", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }

    // The name's start entered in the window's filter, the name's line
    // double clicked: "+<line> <file>" as the editor stub was started with
    // ("" when it was not, or the line is not among the first shown).
    std::string editorAsked(const std::string &shell, const std::string &name)
    {
        Session &s = *session;
        EXPECT_TRUE(s.enter(shell, 0, name + "*"));
        Widget list;
        if (!Session::inWindow(Session::placed(s.r.dump()), shell, "XmList", 0, list))
            return "";
        // The line of the function among those the pattern matches (it
        // matches the name's start: the list holds the arguments too).
        std::vector<std::string> shown = s.listOf(shell);
        size_t at = 0;
        while (at < shown.size() && shown[at].substr(5, shown[at].find('(') - 5) != name)
            ++at;
        std::string edits = s.r.home.file("edits");
        size_t before = readFile(edits).size();
        // A double click that a loaded machine turned into two single ones
        // starts nothing: the user clicks again.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            auto rows = s.r.xwatch->darkRows(list.x, list.y, list.w, list.h);
            if (at >= rows.size())
                return "";
            int y = list.y + (rows[at].first + rows[at].second) / 2;
            s.r.xdo("mousemove " + std::to_string(list.x + list.w / 3) + " " + std::to_string(y) +
                    " click --repeat 2 --delay 80 1");
            started = waitForFile(edits, [&] { return readFile(edits).find('\n', before) != std::string::npos; },
                                  milliseconds(5000));
        }
        if (!started)
            return "";
        std::string line = readFile(edits).substr(before);
        line = line.substr(0, line.find('\n'));
        // The user's own editor gets the toolkit's options after the file.
        size_t x = line.find(" -display");
        return x == std::string::npos ? line : line.substr(0, x);
    }

    // The differences found against the reviewed list's lines of this
    // tree: none unlisted, none listed that no longer occurs.
    // One session on googletest's library sources, with or without mwm.
    void googletestSession(bool underMwm)
    {
        corpus::Tree t = corpus::googletest_tree();
        ASSERT_FALSE(t.dirs.empty()) << corpus::kGoogletest << " is missing: install googletest";
        ASSERT_NO_FATAL_FAILURE(load("googletest", t, corpus::kGoogletest + "/googletest", underMwm));
        ASSERT_NO_FATAL_FAILURE(classList());
        ASSERT_NO_FATAL_FAILURE(enumerations());
        ASSERT_NO_FATAL_FAILURE(functions());
        ASSERT_NO_FATAL_FAILURE(fileSymbols());
        ASSERT_NO_FATAL_FAILURE(fileAndModuleLists());
        ASSERT_NO_FATAL_FAILURE(findInFiles({"FilePath", "GTEST_API_", "namespace testing"}));
        checkReviewed();
    }
    void navigatorBaseSession(bool underMwm);
    void checkReviewed()
    {
        std::string errors;
        std::map<std::string, Listed> listed = reviewed(readFile(kReviewed), errors);
        EXPECT_EQ(errors, "") << kReviewed;
        if (const char *out = getenv("CELVANE_WRITE_DIFFERENCES")) {
            std::ofstream w(out, std::ios::app);
            for (auto &[k, what] : found) {
                auto l = listed.find(k);
                w << k << " | " << what << " | " << (l == listed.end() ? "" : l->second.explanation) << "\n";
            }
        }
        std::string unlisted, gone;
        for (auto &[k, what] : found) {
            auto l = listed.find(k);
            if (l == listed.end() || l->second.what != what)
                unlisted += "  " + k + " | " + what + "\n";
        }
        for (auto &[k, l] : listed) {
            if (k.rfind(name + " ", 0) != 0)
                continue;
            auto f = found.find(k);
            if (f == found.end() || f->second != l.what)
                gone += "  " + k + " | " + l.what + "\n";
        }
        EXPECT_EQ(unlisted, "") << "differences not in " << kReviewed;
        EXPECT_EQ(gone, "") << "listed differences that no longer occur: review " << kReviewed;
    }

    std::string name, root;
    corpus::Tree tree;
    std::vector<std::string> files;
    std::vector<Tag> tags;
    std::unique_ptr<Session> session;
    Counts classes;
    std::map<std::string, std::string> found;
};

// The reviewed list's own form: a line without what differs or a reason of
// a known kind, or an item listed twice, is refused.
TEST(RealProjectDifferencesList, RefusesLinesWithoutWhatOrReason)
{
    std::string errors;
    auto got = reviewed("# comment\n"
                        "t classes: Foo | peer 2, ruduvoz 1 | language: nested classes of one name\n"
                        "t functions of A: f | peer 0, ruduvoz 1 | fault: a statement read as a function\n"
                        "t files: a.h | peer 1, ruduvoz 0 | peer: ctags misreads it\n"
                        "t classes: NoWhat | fault: x\n"
                        "t classes: Bare | peer 1, ruduvoz 0 | because\n"
                        "t classes: Empty | peer 1, ruduvoz 0 | language: \n"
                        "t classes: Foo | peer 0, ruduvoz 1 | language: again\n"
                        "NoCheck | peer 1, ruduvoz 0 | language: x\n",
                        errors);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got["t files: a.h"].what, "peer 1, ruduvoz 0");
    EXPECT_EQ(got["t functions of A: f"].explanation, "fault: a statement read as a function");
    for (const char *bad : {"line 5:", "line 6:", "line 7:", "line 8: t classes: Foo listed twice", "line 9:"})
        EXPECT_NE(errors.find(bad), std::string::npos) << bad << "\n" << errors;
    EXPECT_EQ(errors.find("line 2:"), std::string::npos) << errors;
}

TEST_F(RealProject, Googletest) { googletestSession(false); }

// The same session on googletest under mwm: windows placed, framed,
// stacked and given the keyboard focus by a window manager.
TEST_F(RealProject, GoogletestUnderMwm) { googletestSession(true); }

// The navigator's own base library, with and without mwm.
void RealProject::navigatorBaseSession(bool underMwm)
{
    std::string base = celvane::test::sourcePath("navigator/ui/base");
    corpus::Tree t;
    corpus::source_dirs(base, {"tests", "bench"}, t.dirs, &t.includes);
    ASSERT_FALSE(t.dirs.empty()) << base;
    ASSERT_NO_FATAL_FAILURE(load("navbase", t, base, underMwm));
    ASSERT_NO_FATAL_FAILURE(classList());
    ASSERT_NO_FATAL_FAILURE(enumerations());
    ASSERT_NO_FATAL_FAILURE(functions());
    ASSERT_NO_FATAL_FAILURE(fileSymbols());
    ASSERT_NO_FATAL_FAILURE(fileAndModuleLists());
    ASSERT_NO_FATAL_FAILURE(findInFiles({"GetQRKPrivateProfile", "std::string", "namespace"}));
    checkReviewed();
}

TEST_F(RealProject, NavigatorBase) { navigatorBaseSession(false); }

TEST_F(RealProject, NavigatorBaseUnderMwm) { navigatorBaseSession(true); }

}  // namespace
