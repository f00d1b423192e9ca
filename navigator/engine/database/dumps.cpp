// Debug dumps of the records to the engine's standard output, and the
// size report of the record kinds.
#include "progrecords.h"

#include "navbase/lfile.h"

namespace {

// A null position, or one without a file, prints nothing, so the caller's heading stands alone in
// the dump.
void position_dump(const SourcePosition *p)
{
    if (SourceFile *f = p ? p->file() : nullptr)
        lprint(" %s %d", f->name.c_str(), p->line());
}

// Each symbol goes on a line of its own with its position's id in hex; 0 stands for a symbol that
// has no position.
void symbol_dumps(const SymbolLists::Kind &list)
{
    for (const Symbol *s : list)
        lprint("\n\t%s %lx", s->name_text(), s->position ? (unsigned long)s->position->id() : 0UL);
}

// Reduces a mask test to 1 or 0, whichever bit the mask names: flags 0x14 with mask 0x10 gives 1,
// not 0x10.
int bit(uint32_t flags, uint32_t b) { return (flags & b) ? 1 : 0; }

}  // namespace

void MemberVariable::print() const
{
    // A member whose type was never asked for has the null type: the dump
    // makes none for it.
    DType t = type_ ? DType(*type_) : DType();
    // The spelling can be null, which "%s" must not be given, so an empty text is printed in its
    // place.
    const char *spelling = t.dspec();
    lprint("\n\t%s %s %x;", spelling ? spelling : "", name.c_str(), unsigned(offset));
    lprint("%d;", protection);
    lprint("%lx;", position ? (unsigned long)position->id() : 0UL);
    lprint("\tTYPE %lx (%ld)", t.index(), long(t.ptype()));
}

void Class::print() const
{
    // The path stays empty when the class has no definition or the definition has no file; both
    // lines below then print a null pointer instead of a name.
    std::string path = definition && definition->file() ? definition->file()->name : std::string();
    // The last slash divides the path: "a/b/c.h" gives directory "a/b" and file "c.h", while a
    // bare "c.h" gives directory "." and the whole path as the file.
    size_t slash = path.rfind('/');
    if (path.empty()) {
        lprint("\n\tdirectory %p", nullptr);
        lprint("\n\tfile %p", nullptr);
    } else {
        lprint("\n\tdirectory %s", slash == std::string::npos ? "." : path.substr(0, slash).c_str());
        lprint("\n\tfile %s", slash == std::string::npos ? path.c_str() : path.substr(slash + 1).c_str());
    }
    lprint("\nClass %s\n{", name.c_str());
    lprint("\n\tsize: %lx base_size %lx non_virtual_size %lx", size, extras().base_size, extras().non_virtual_size);
    lprint("\n\tderivation: %d containment %d defining_module %s", derivation_level, extras().containment_level,
           "NoDefiningModule");
    lprint("\nstruct_flag %x vizo_flag %x ignore_flag %x", bit(flags, CL_STRUCT), bit(flags, CL_VIZO),
           bit(flags, CL_IGNORE));
    lprint("\nBaseClasses:");
    for (const BaseClass &b : bases) {
        lprint("\n\t%s ", b.name.c_str());
        // The base's class is printed as an address and not followed, so a base whose pointer is
        // null can still be listed.
        lprint(" class %p ", static_cast<void *>(b.cls));
        lprint(" offset %x", unsigned(b.offset));
        lprint(" protection %x", b.protection);
        lprint(" non_genuine %d", b.non_genuine);
    }
    lprint("\nVirtualBaseClasses:");
    for (const auto &v : extras().virtual_bases)
        lprint("\noffset %lx class %s", v->offset, v->cls ? v->cls->name.c_str() : "NoName!");
    members.walk([](MemberVariable *m) { m->print(); });
    lprint("\nMemberFunctions:");
    member_functions.walk([](Function *f) { f->print(); });
    lprint("\nConsts:\n");
    symbol_dumps(symbols.of(SYM_CONST));
    lprint("\nenums:\n");
    symbol_dumps(symbols.of(SYM_ENUM));
    lprint("\nMacros:\n");
    symbol_dumps(symbols.of(SYM_MACRO));
    lprint("\n}");
}

// Returns 1 for a static function and 0 for any other, the same value as the "stat" field.
int Function::print() const
{
    lprint("\n\n%s (%s)(%p)", full_um_name().c_str(), name.str().c_str(), reinterpret_cast<void *>(id));
    lprint("\n method %x ct %x dt %x v %d exp %x stat %x statinit %x leaf %d rsp %d prot %d", bit(flags, FN_METHOD),
           bit(flags, FN_CONSTRUCTOR), bit(flags, FN_DESTRUCTOR), bit(flags, FN_VIRTUAL), bit(flags, FN_EXPORTED),
           bit(flags, FN_STATIC), bit(flags, FN_STATINIT), bit(flags, FN_LEAF), bit(flags, FN_RSP), protection);
    const Module *m = static_cast<const Module *>(module);
    // The module is named only together with the class: a function that has a class but no module
    // gets neither this line nor the one below.
    if (m && cls)
        lprint("\nModule: %s class %s", m->name.c_str(), cls->name.c_str());
    if (!cls)
        lprint("\nFunction has no class");
    lprint("\nDeclared:");
    position_dump(declaration);
    lprint("\nImplemented:");
    position_dump(implementation);
    auto refs = [](const CallRefs &list) {
        for (const FunctionCallRef &r : list)
            if (r.function())
                lprint("\n%s %s;%d", r.function()->name.str().c_str(),
                       r.position() && r.position()->file() ? r.position()->file()->name.c_str() : "",
                       r.position() ? r.position()->line() : 0);
    };
    lprint("\nCalls:");
    refs(calls());
    lprint("\nCallers:");
    refs(callers());
    return bit(flags, FN_STATIC);
}

void Classes::print() const
{
    // Classes flagged CL_GLOBAL are left out, and with them the members and functions that their
    // own print would have walked.
    walk([](Class *c) {
        if (!(c->flags & CL_GLOBAL))
            c->print();
    });
}

// Lists the names of the classes for which no first constructor is found, leaving out the
// CL_GLOBAL ones.
void Classes::check_constructors() const
{
    walk([](Class *c) {
        if (!(c->flags & CL_GLOBAL) && !c->first_constructor())
            lprint("\n\t%s", c->name.c_str());
    });
}

void Classes::check_destructors() const
{
    walk([](Class *c) {
        if (!(c->flags & CL_GLOBAL) && !c->destructor())
            lprint("\n\t%s", c->name.c_str());
    });
}

void print_sizes()
{
    // The total is the count times the record's own size, so 100 records of 48 bytes show 4800.
    // Heap memory that a record's strings or lists hold is not in it.
    auto line = [](const char *kind, unsigned count, size_t size) {
        lprint("\n%s %d \tsize %d \ttotalsize %d", kind, int(count), int(size), int(count * size));
    };
    line("Classes", Class::ninstances, sizeof(Class));
    line("BaseClasses", BaseClass::ninstances, sizeof(BaseClass));
    line("VirtualBaseClasses", VirtualBaseClass::ninstances, sizeof(VirtualBaseClass));
    line("MemberVariables", MemberVariable::ninstances, sizeof(MemberVariable));
}
