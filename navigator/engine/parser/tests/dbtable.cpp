/*
 * Walks the modules, classes and functions of a SymBuilder and writes one text row for each, plus
 * one for each distinct file. The helpers render what the rows share: a path cut to the root, a
 * source position, a symbol list and a call list. Members, calls and finally the rows themselves
 * are sorted, so the order of the walks does not show, while a module's files, a class's bases and
 * the symbols keep the order they are stored in.
 */
#include "dbtable.h"

#include "progrecords.h"
#include "symbuilder.h"

#include <algorithm>
#include <set>
#include <vector>

namespace parsertest {

namespace {

// A plain prefix test: with root "/p/" the path "/p/a.c" gives "a.c", with "/p" it gives "/a.c". A
// path outside the root comes back whole.
std::string relative(const std::string &path, const std::string &root)
{
    return path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path;
}

std::string where(const SourcePosition *p, const std::string &root)
{
    return p && p->file() ? relative(p->file()->name, root) + ":" + std::to_string(p->line()) : "-";
}

std::string symbols(const SymbolLists &lists, const std::string &root)
{
    static const char *const kinds[] = {" enum ", " const ", " macro "};
    std::string out;
    // k picks both the label in kinds and the list from of(), so the two must keep the same order.
    for (int k = 0; k < 3; ++k)
        for (const Symbol *s : lists.of(k))
            out += kinds[k] + std::string(s->name()) + "=" + std::string(s->value()) + "@" + where(s->position, root);
    return out;
}

std::string refs(const CallRefs &list, const char *arrow, const std::string &root)
{
    std::vector<std::string> out;
    for (const FunctionCallRef &r : list)
        out.push_back(arrow + r.function()->full_um_name() + "@" + where(r.position(), root));
    std::sort(out.begin(), out.end());
    std::string text;
    for (const std::string &s : out)
        text += s;
    return text;
}

}  // namespace

std::string database_table(SymBuilder &b, const std::string &root)
{
    std::vector<std::string> rows;
    for (Module *m : b.modules()->modules()) {
        std::string r = "module " + relative(m->name, root) + ":";
        for (SourceFile *f : m->files)
            r += " " + relative(f->name, root);
        rows.push_back(r);
    }
    // Modules can share a file, so the set lets it through once. The row names the file's own
    // module, which need not be the one being walked.
    std::set<SourceFile *> files;
    for (Module *m : b.modules()->modules())
        for (SourceFile *f : m->files)
            if (files.insert(f).second)
                rows.push_back("file " + relative(f->name, root) + " of " +
                               (f->module ? relative(f->module->name, root) : "-") + symbols(f->symbols, root));
    b.classes()->walk([&](Class *c) {
        std::string r = "class " + c->name + " " + where(c->definition, root);
        for (const BaseClass &base : c->bases)
            r += " : " + base.name + "/" + std::to_string(base.protection);
        std::vector<std::string> members;
        c->members.walk([&](MemberVariable *m) {
            members.push_back(" member " + m->name + "[" + std::string(m->type_text.str()) + "]/" + std::to_string(m->protection) + "@" +
                              where(m->position, root));
        });
        std::sort(members.begin(), members.end());
        for (const std::string &m : members)
            r += m;
        rows.push_back(r + symbols(c->symbols, root));
    });
    b.functions()->walk([&](Function *f) {
        // Room for the blank, eight hex digits and the terminator.
        char flags[16];
        snprintf(flags, sizeof flags, " %x", unsigned(f->flags));
        rows.push_back("function " + f->full_um_name() + " in " + (f->cls ? f->cls->name : "-") + " ret " +
                       std::string(f->return_type.str()) + flags + " decl " + where(f->declaration, root) + " def " +
                       where(f->implementation, root) + refs(f->calls(), " -> ", root) +
                       refs(f->callers(), " <- ", root));
    });
    // The leading word groups the rows: class, file, function, module.
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string &r : rows)
        out += r + "\n";
    return out;
}

}  // namespace parsertest
