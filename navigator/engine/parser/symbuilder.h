// The symbol builder: turns what the parser recognises into records of the
// program database (modules, source files, classes with bases and members,
// functions with their positions and call references, enumerators,
// constants and macros). A header that several modules include is recorded
// once: a source met before is passed through without recording its
// declarations again.
#pragma once

#include "parser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Classes;
class Class;
class FlookUp;
class Function;
class MlookUp;
class Module;
class SFlookUp;
class SourceFile;
class SourcePosition;
class Symbol;

// The database tables the builder writes. A table left null is made by the
// builder (with the given size) and owned by it; tables handed in stay the
// caller's and are shared with it.
struct ProgramTables {
    Classes *classes = nullptr;
    FlookUp *functions = nullptr;
    MlookUp *modules = nullptr;
    SFlookUp *sources = nullptr;
    unsigned class_buckets = 1024;
    unsigned function_buckets = 4096;
    unsigned module_buckets = 256;
};

// A set of records by their addresses, asked for every header a replay
// walks (whether it was seen before, whether its parse failed): open
// addressing over a power of two of slots, a removed member's slot marked
// until the slots are laid out again. No node per member to reach, no
// division per look.
class AddressSet {
public:
    bool count(const void *p) const
    {
        if (size_ == 0)
            return false;
        for (size_t i = first(p);; i = (i + 1) & mask_) {
            if (slots_[i] == key(p))
                return true;
            if (slots_[i] == kFree)
                return false;
        }
    }
    // True when it was not a member.
    bool insert(const void *p);
    // True when it was a member.
    bool erase(const void *p);
    void clear();
    size_t size() const { return size_; }

private:
    static constexpr uintptr_t kFree = 0, kGone = 1;
    static uintptr_t key(const void *p) { return reinterpret_cast<uintptr_t>(p); }
    size_t first(const void *p) const { return size_t((key(p) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask_; }
    void lay_out(size_t slots);
    std::vector<uintptr_t> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;   // members
    size_t taken_ = 0;  // members and removed members' marks
};

// Flag of a function whose body was seen.
constexpr unsigned kFunctionDefined = 0x800000;

// A parameter list as a call's arguments meet it: how many parameters
// (SIZE_MAX: "...", a pack, or a text not read) and the shape of each of
// the first ones as a literal's kind sees it (symbuilder.cpp's ParamShape).
struct ParamsRead {
    size_t count = 0;
    std::string shapes;
};

class SymBuilder : public ParseBuilder {
public:
    explicit SymBuilder(int call_references = 1, const ProgramTables &tables = {});
    ~SymBuilder() override;
    SymBuilder(const SymBuilder &) = delete;
    SymBuilder &operator=(const SymBuilder &) = delete;

    void *addModule(const char *path, const char *directory) override;
    void *setSource(const char *path, int, int, const char *directory) override;
    void resumeSource(void *source) override;
    bool recorded(const char *path, const char *directory) override;
    void parseFailed(void *source) override;
    void *addClassDecl(const char *name, int line, int anonymous, int nested) override;
    void addClassBase(void *cls, const char *base_name, int protection) override;
    void addDataMemberDecl(void *cls, const char *type, const char *name, int protection, int line) override;
    void addFunctionMemberDecl(void *cls, const char *name, int protection, int is_virtual, int line, int number,
                               const char *return_type) override;
    void *addInlineFunctionMember(void *cls, const char *name, int protection, int is_virtual, int line, int number,
                                  const char *return_type) override;
    void *addFunctionMemberImpl(const char *class_name, const char *name, int line, int number) override;
    void *addFunctionImpl(const char *name, int line, int number) override;
    void addFunctionDecl(const char *name, int line, int number, const char *return_type) override;
    void *addFunctionCallRef(const char *name, const char *class_name, int line, const char *arguments) override;
    void callArguments(const char *kinds) override;
    void pointerResultArgument(const char *type) override;
    const char *memberReturnType(const char *cls, const char *member) override;
    void defaultArguments(int required) override
    {
        told_required_ = required;
        told_deduced_.clear();
    }
    void deducedParameters(const char *letters) override { told_deduced_ = letters ? letters : ""; }
    void addConstSym(const char *name, const char *value, int line, void *cls) override;
    void addEnumSym(const char *name, const char *value, int line, void *cls) override;
    void addMacroSym(const char *name, const char *value, int line, void *cls) override;
    void changeClassName(void *cls, const char *new_name) override;
    void moveClass(void *cls, int line) override;
    void *seekClass(const char *name) override;
    int seekCurrentDataMember(const char *name, const char **type) override;
    const char *FunctionRetClass(void *function) override;
    const char *resultClass(void *function) override;
    const char *memberType(const char *cls, const char *member) override;
    bool callRefs() const override { return call_references != 0; }
    void set_verbose(int on) override { verbose = on; }
    void set_call_references(int on) override { call_references = on; }
    // Calls outside a body (a constructor's member initialisers, file-scope
    // initialisers) are not given to the function defined before them.
    void memberObject(void *cls, const char *name, const char *type_class, int defaulted) override;
    const char *initialiserRead(const char *name, const char *kinds, const char *object, int line) override;
    void bodyEndsAt(int line) override;
    void classEnded(void *cls) override;
    bool constructorTakes(const char *cls, const char *kinds, const char *object) override;
    void endFunction() override;
    void *currentFunction() override;
    void resumeFunction(void *f) override;

    // Enters the anonymous classes that no typedef renamed; called at the
    // end of every top file and of the parse.
    void flush() override;

    // A header of a directory the load reads later is a top file of its
    // own then, after its first recording as an include: reading it again
    // only records what a reading finds already there once more (its
    // module, its functions defined again by that module, its symbols),
    // yet it cost a load of a library's headers a quarter of its time. The
    // calls its first recording made are kept in a log, and its turn as a
    // top file makes them again instead (topReplayReady, replayTop) where
    // the reading there would make the same calls: the symbol cache finds
    // its names of the same kinds, the answers the builder gave hold, no
    // namespace it relied on being none is one now.
    void namespaceUnknown(std::string_view name) override;
    void globalObjectUsed() override;
    bool topReplayReady() override;
    void replayTop() override;
    // A top file recorded from its log whose text has a syntax error is to
    // be recorded again by its next includer: the log it was recorded from
    // is kept for that, and makes the calls again where that reading would
    // make the same ones, so the includer and the headers around it need
    // no reading for it.
    bool rerecordReady(const char *path, const char *directory) override;
    void rerecordFromLog(void *source) override;
    // So is a header read as a top file first that fails, where the cache
    // keeps that reading: its calls are logged while it is read, and the
    // log kept at its end if it failed.
    void logTopFile() override;
    void loadEnded() override;
    // The logs kept, for tests.
    size_t top_logs() const { return top_logs_.size(); }

    // The tables written (made here when none were handed in).
    Classes *classes();
    FlookUp *functions();
    MlookUp *modules();
    SFlookUp *sources();
    // The seen-again mark of a source file: 1 once a second module met it.
    int seen_again(SourceFile *source) const;
    // Symbols of one kind (0 enumerators, 1 constants, 2 macros) by name.
    std::vector<Symbol *> symbols_named(int kind, const std::string &name) const;

    int call_references;
    int known = 0;
    int verbose = 0;
    Module *current_module = nullptr;
    SourceFile *current_source = nullptr;
    Class *current_class = nullptr;
    Function *current_function = nullptr;

    // Internal operations, reachable for tests.
    // "class::name" written into one buffer of the builder's that only grows
    // (a member is declared or defined at nearly every function): valid
    // until the next call, which writes the same buffer.
    const std::string &cat_class_and_func(const char *class_name, const char *name);
    Class *find_class_by_name(const char *name);
    Function *find_func_by_name(const char *full_name);
    // A function that is not yet entered anywhere (owned by the builder
    // until it is entered).
    Function *createFunction(const char *full_name, const char *return_type);

private:
    // The operations themselves, logged by their ParseBuilder entries.
    void *class_decl(const char *name, int line, int anonymous, int nested);
    void note_namespace(const Class *c);
    void note_namespace(const Function *f);
    void *inline_member(void *cls, const char *name, int protection, int line, const char *return_type);
    void *member_impl(const char *class_name, const char *name, int line);
    bool defined_here(Function *f, int line);
    void *function_impl(const char *name, int line);
    void *call_ref(const char *name, const char *class_name, int line, std::string_view kinds = {});
    // The class a member defined outside it belongs to, and the name its
    // full name takes it by (a specialisation's template, a nested class).
    Class *member_impl_class(const char *class_name, std::string *named) ;
    // The return type a call's callee gives its caller to read on, or null.
    static const char *returned(const Function *f);
    struct TopLog;
    struct TopEvent;
    TopEvent *log_event(int kind);
    int log_handle(const void *handle);
    void log_text(uint32_t &to, const char *text);
    // Asked before every look in the tables (a replayed header's source,
    // each call's callee: hundreds of thousands a load), which are made
    // once: the test inline, the making not.
    void ensure_tables()
    {
        if (!tables_.classes || !tables_.functions || !tables_.modules || !tables_.sources)
            make_tables();
    }
    void make_tables();
    std::string absolute(const char *path, const char *directory) const;
    // The record of a source by its path as the parser names it, or null.
    SourceFile *source_of(const char *path, const char *directory);
    SourcePosition *here(int line);
    Function *enter(Function *f);
    void symbol(const char *name, const char *value, int line, void *cls, int kind);
    Class *record(void *cls);
    // `kinds`: the call's arguments as `callArguments` tells them (empty:
    // not told), which pick the callee among the overloads of its name.
    Class *template_of(const std::string &instance);
    Function *resolve_call(const std::string &name, const std::string &class_name, Class *own,
                           std::string_view kinds = {});
    // The one overload of `first`'s name that the call's arguments can
    // reach, or `first` when they leave more than one (or none); `strict`:
    // null then, where no guess is to be recorded.
    Function *overload_for(Function *first, std::string_view kinds, bool strict = false);
    // An operator outside any class for a call of it on an object of class
    // `left` ("" where the operand's class is not known and the other one's
    // decides): the overload that takes the operand of the known class as
    // it is, or null where none does or several might.
    Function *free_operator(const std::string &name, const std::string &left, std::string_view kinds);
    // The kinds of the call being handed in with the classes of its named
    // arguments, where their declarations tell them (the grammar asked
    // while the body's locals are there): after the letters, a "|" and an
    // entry for each argument, 'o' (an object) or 'p' (a pointer) and the
    // class, empty where not told. `kinds` itself where none is told, the
    // classes are in it already, or no call is being handed in.
    std::string_view with_classes(std::string_view kinds);
    // The functions of an operator's name that take a class as it is (the
    // first `found`; more than those are not ranked), by a hash of the
    // name, the operand's place and the class: direct-mapped, 40 bytes a
    // slot.
    struct OperatorMemo {
        uint64_t key = 0;
        uint32_t changes = 0;
        uint16_t count = 0;
        bool filled = false;
        Function *found[3];
    };
    static constexpr size_t kOperatorMemos = 256;
    std::unique_ptr<OperatorMemo[]> operator_memo_;
    std::string left_told_;  // free_operator's buffer
    const char *live_arguments_ = "";  // the call being handed in: its arguments' text
    bool live_ = false;
    std::string told_kinds_;  // what with_classes made for that call ("" none)
    std::string member_name_;  // with_classes's buffer
    // The next call's, from callArguments (the grammar's text, valid until
    // that call is handed in).
    const char *call_kinds_ = nullptr;
    // Small numbers by a 32-bit key (a record's id, a text's tag): open
    // slots of key and value, 8 bytes each, filled up to three quarters.
    // A load keeps thousands of each (Qt's widgets examples: some 3,000
    // functions with defaults, 2,400 parameter lists), where a hash map's
    // node per entry, its head and its bucket took 40 bytes and more.
    class NumberTable {
    public:
        // The value kept for the key, 0 for none.
        uint32_t find(uint32_t key) const;
        // The value kept for the key, made 0 (none) when the key is new.
        uint32_t &operator[](uint32_t key);

    private:
        struct Slot {
            uint32_t key;
            uint32_t value;  // 0: free
        };
        static size_t slot_of(uint32_t key, size_t mask) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }
        std::vector<Slot> slots_;
        size_t used_ = 0;
    };
    // The fewest arguments a call of a function may pass (plus one, by the
    // function's id: ids are never given twice), for the functions that take
    // fewer than all their parameters (default arguments) or whose
    // declaration did not tell (0): a record keeps no defaults. Functions
    // of neither kind take every parameter.
    NumberTable fewest_args_;
    int told_required_ = -1;  // the next function's, from defaultArguments
    // The function templates' parameters a call deduces (deducedParameters'
    // letters, by the function's id), and the lists read with them (the
    // place plus one in `params_text_`, by the id): their shapes are the
    // template's, where the text's are another function's of that text.
    std::string told_deduced_;
    std::unordered_map<uint32_t, std::string> deduced_;
    NumberTable deduced_params_;
    void note_deduced(Function *f);
    // Whether with_classes tells a variable of no class too: a parameter
    // declared through "*" ('*' and the type it points to), one of builtin
    // words, "true" or "false" ('#' and the words), a data member of builtin
    // words ("#?", maybe a pointer): only where a function template among
    // the overloads may take it.
    bool plain_told_ = false;
    // The return type of the call's one argument where it is a call's
    // result that is a pointer (pointerResultArgument), for this call alone.
    const char *pointer_result_ = nullptr;
    // The calls a constructor makes of its bases' constructors that its
    // initialisers do not name, and a destructor of its bases' destructors.
    void implicit_base_calls(Function *f);
    // The callees of the calls the function whose body is read has made.
    void note_made(const Function *callee);
    std::vector<const Function *> made_;
    const Function *made_by_ = nullptr;
    bool made_kept_ = false;
    std::unordered_set<uint32_t> implicit_done_;  // the functions implicit_base_calls decided, by id
    // The constructor of no arguments of a class that a call of none
    // reaches, or null (none declared, or several).
    Function *default_constructor(Class *c);
    // The data members that are objects of a class, by their class's
    // record, in declaration order: what its constructors build and its
    // destructor destroys besides its bases. Kept for the load, as the
    // class records are (a header read again declares nothing again).
    struct MemberObject {
        std::string name, cls;
        bool defaulted;  // its declaration initialises it
    };
    std::unordered_map<const Class *, std::vector<MemberObject>> member_objects_;
    // What the body being read (`implicit_of_`) told of its initialisers
    // and its end: the member objects its initialisers name (their places
    // in member_objects_), the line of its last initialiser and of its "}"
    // (0 none).
    const Function *implicit_of_ = nullptr;
    std::vector<uint32_t> initialised_;
    int initialisers_line_ = 0, body_end_line_ = 0;
    void implicit_for(const Function *f);
    // The initialisers of that body naming no member object known then (a
    // member declared further on in the class, a base): the name, the
    // arguments' kinds, constructorTakes's object and the line.
    struct LaterInitialiser {
        std::string name, kinds, object;
        int line;
    };
    std::vector<LaterInitialiser> later_initialisers_;
    // A constructor or destructor written in its class, decided before the
    // class's body ended: the member objects declared after it (from
    // `known` on) are added at the class's end (`classEnded`).
    struct OpenBody {
        Function *function;
        size_t known;
        bool destructor;
        int line;  // where the compiler's calls stand
        std::vector<LaterInitialiser> initialisers;
    };
    std::vector<OpenBody> open_bodies_;
    Function *inline_made_ = nullptr;  // the function inline_member made last, its class open
    std::string plain_entry_;
    // The parameter lists overload_for has read, by their texts' tags: the
    // place (plus one) of each in `params_text_`, where a list is its count
    // of parameters (4 bytes, kAnyCount for any), the number of shapes read
    // and a byte for each of them (ParamShape).
    NumberTable params_read_;
    std::string params_text_;
    static constexpr uint32_t kAnyCount = UINT32_MAX;
    // The overloads of a callee's name as overload_for found them (none:
    // the name has one), kept while `changes` is the count of changes to
    // the functions of the name's last part (entered, or given fewer
    // arguments), counted in `name_changes_` by a hash of that text's tag
    // (names sharing a count only look their overloads up again). A small
    // direct-mapped memo by callee: a body calls the same functions again
    // and again. A slot is 16 bytes, its overloads a run of one list of
    // them all (`overloads_`), packed again when the runs that slots
    // dropped outweigh those still kept: a vector of its own in each slot
    // took 40 bytes a slot and a block for most of them, kept after a
    // name of one overload cleared it.
    struct OverloadMemo {
        uint32_t callee = 0;  // its id + 1, 0: empty
        uint32_t changes = 0;
        uint32_t at = 0;      // its run in `overloads_`
        uint32_t count = 0;
    };
    struct Overload {
        Function *function;
        uint32_t params;  // its list's place in `params_text_`
        uint32_t fewest;  // kAnyCount: every parameter
    };
    // The overloads reached that take the call's object (an ObjectKind)
    // by their qualifiers, the best of each parameter list: their count,
    // moved to the front.
    size_t by_qualifiers(char object, const Overload **reach, size_t reached) const;
    // The shape (ParamShape) of the parameter at `i` of the list at `params`; whether a
    // function template's deduced parameter stands at a variable's place in
    // one of the overloads reached; the ranks of the variables told (by
    // their classes or as pointers) that a template's parameters take; and
    // the compiler's choice between two lists that take every argument as
    // well: the one of no template, or the more special template.
    char shape_at(uint32_t params, size_t i) const;
    bool deduced_at_named(const Overload *const *reach, size_t reached, std::string_view kinds) const;
    void deduced_ranks(uint32_t params, const std::string_view *classes, int8_t *ranks) const;
    bool template_tie(uint32_t params, uint32_t other_params, size_t n, const Function *f,
                      const Function *other) const;
    // Whether a call of those arguments can reach the parameter list at
    // `params`, and whether the list at `params` (of f) takes them better
    // than the one at `other_params` (of other), as the compiler ranks
    // what the literals among them are passed as.
    bool takes(uint32_t params, std::string_view kinds, uint32_t fewest) const;
    // `ranks`, `other_ranks`: how each argument whose class its
    // declaration tells is passed to the list's parameter (-1 not told).
    bool better(uint32_t params, uint32_t other_params, std::string_view kinds, const int8_t *ranks,
                const int8_t *other_ranks, const Function *f, const Function *other) const;
    // 1,024 slots (16 KB): four times as many missed a few more calls on
    // Qt's widgets examples for 48 KB more.
    static constexpr size_t kOverloadMemos = 1024, kNameChanges = 4096;
    std::unique_ptr<OverloadMemo[]> overload_memo_;
    std::vector<Overload> overloads_;
    size_t overloads_dropped_ = 0;  // the runs of `overloads_` no slot keeps
    void pack_overloads();
    std::unique_ptr<uint32_t[]> name_changes_;
    uint32_t &name_changes(const Function *f);
    // The place of a function's parameter list read, kept by its text's tag.
    uint32_t params_of(const Function *f);
    // The function a declaration or definition handed in: what it told.
    void note_required(Function *f, int told);
    std::string overload_name_;  // overload_for's buffer
    // A class's member function of a name, its bases searched in turn, as
    // Class::find_member_function finds it. A body calls the same names of
    // its class again and again (and a search that fails walks every base
    // first, a key made and hashed for each): the answers are kept by class
    // and name while no class gains a member or a base (`members_epoch_`,
    // moved on by every such change the builder makes and by each module),
    // in a small direct-mapped memo of the names that fit its entries.
    Function *member_of(Class *c, const std::string &name);
    void add_member(Class *c, Function *f);
    struct MemberMemo {
        const Class *cls;
        Function *found;
        uint32_t epoch;  // 0: empty
        uint8_t size;
        char name[43];
    };
    static constexpr size_t kMemberMemos = 256;  // 16 KB, made with the first search
    std::unique_ptr<MemberMemo[]> member_memo_;
    uint32_t members_epoch_ = 1;
    // Calls whose callee was not known when they were read.
    // A call whose callee is looked up again when the top file ends: 32
    // bytes, its names in `pending_text_` ("name\0class\0" at `text_at`).
    // A file may wait on thousands (a Qt example's calls into classes it
    // declares later), and two strings each took 88 bytes and heap blocks.
    struct PendingCall {
        Function *caller;
        Class *own;
        SourcePosition *position;
        uint32_t text_at, class_size;  // then the arguments' kinds, NUL-ended
    };
    std::vector<PendingCall> pending_calls_;
    std::string pending_text_;
    // The base's member a body written in its class found (by the index of
    // its pending call), which the call keeps unless the class itself
    // declares one of the name by the top file's end: it was picked with
    // the arguments' classes, which the later look-up no longer has.
    std::vector<std::pair<size_t, Function *>> base_answers_;
    std::string full_name_;  // cat_class_and_func's buffer

    ProgramTables tables_;
    std::unique_ptr<Classes> own_classes_;
    std::unique_ptr<FlookUp> own_functions_;
    std::unique_ptr<MlookUp> own_modules_;
    std::unique_ptr<SFlookUp> own_sources_;
    std::string top_directory_;
    // Every position recorded, kept in place in blocks rather than one
    // allocation each.
    struct Positions;
    std::unique_ptr<Positions> positions_;
    std::vector<std::unique_ptr<Symbol>> symbols_;
    // The hash of an argument text's types (by the text's tag), once worked
    // out: asked for every record of a name a search walks (hundreds for
    // an operator of a library's header), so open slots of tag and hash,
    // with no node per text to reach.
    class TypesKeys {
    public:
        // The hash kept for the tag, 0 until one is set.
        uint64_t &operator[](uint32_t tag);

    private:
        // A text's tag is its place in the shared store: its high bits pick the slot.
        static size_t slot_of(uint32_t tag, size_t mask) { return size_t((tag * 0x9E3779B97F4A7C15ull) >> 32) & mask; }
        // The tags (0: free) and their hashes side by side, 12 bytes a slot
        // where a slot of both took 16, filled up to three quarters.
        std::vector<uint32_t> tags_;
        std::vector<uint64_t> keys_;
        size_t used_ = 0;
        uint64_t untagged_ = 0;  // the empty text's
    };
    TypesKeys types_keys_;
    std::vector<Function *> same_name_;   // find_func_by_name's records of the name, room kept
    // The text of the last search that found no function of its name, and
    // the record made next of it: entered without a search for an equal one.
    const char *searched_new_ = nullptr;
    size_t searched_size_ = 0;   // the length of the name it searched for
    Function *fresh_ = nullptr;
    std::vector<std::unique_ptr<Function>> unentered_;   // copies and functions not yet entered
    std::vector<std::unique_ptr<Class>> anonymous_;       // not yet in the class table
    std::vector<std::unique_ptr<Class>> discarded_;       // renamed onto a class already there
    AddressSet seen_again_;
    // Sources whose recorded parse met an error: a later parse records them
    // again instead of counting them as known.
    AddressSet failed_;
    AddressSet rerecorded_;
    SourceFile *module_source_ = nullptr;
    // Sources of the current module that an earlier reading recorded and
    // this one records again (a top file another top file included, a
    // source whose first parse failed): the macros, enumerators and
    // constants that reading gave each, counted by kind, line and name,
    // gathered at the first symbol this reading meets there.
    struct EarlierSymbols {
        bool gathered = false;
        std::unordered_map<std::string, uint32_t> left;
    };
    std::unordered_map<const SourceFile *, EarlierSymbols> earlier_symbols_;
    bool read_before(const char *name, int line, int kind);
    // A replay names each header it walks by its cached path, twice (the
    // check asks whether it is recorded, the replay sets it as the source)
    // for every top file that includes it: a rooted path's record found
    // by the address of the text it was asked by, checked against the
    // record's name, spares the path's copy, its hash over some 70 bytes and
    // the walk of its bucket (122,000 looks on Qt's examples, 3% of the
    // load's instructions). Records of sources are never removed while the
    // builder lives.
    struct SourceSlot {
        const char *path = nullptr;
        SourceFile *file = nullptr;
    };
    static constexpr size_t kSourceSlots = 2048;
    std::unique_ptr<SourceSlot[]> source_slots_;
    std::string path_text_;  // source_of's absolute path, when it had to look
    // Classes whose recorded definition is one written inside another class.
    std::unordered_set<Class *> nested_;
    // Classes whose name another body defined again: that body adds the
    // members the record lacks, and leaves its bases and symbols as they are.
    std::unordered_set<Class *> merged_;
    // The logs of headers being recorded or recorded, kept till their turn
    // as a top file (only of files a directory still to be read holds).
    std::unordered_map<SourceFile *, std::unique_ptr<TopLog>> top_logs_;
    // The headers being recorded with a log, innermost last, by the depth
    // of their input; `log_` is the current source's (null: none).
    struct OpenLog {
        SourceFile *source;
        int depth;
        TopLog *log;
    };
    std::vector<OpenLog> open_logs_;
    TopLog *log_ = nullptr;
    std::unique_ptr<TopLog> module_log_;  // the current module's, from its reading as an include
    // The logs of headers that failed as top files, each of the reading
    // the cache keeps of it, till their next includer records them again
    // (rerecordReady).
    std::unordered_map<SourceFile *, std::unique_ptr<TopLog>> rerecord_logs_;
    std::unique_ptr<TopLog> own_log_;  // the current module's own reading's (logTopFile)
    void close_log(TopLog &log);
    bool log_fits(const TopLog &log);
    void replay_log(const TopLog &log, SourceFile *failing);
};
