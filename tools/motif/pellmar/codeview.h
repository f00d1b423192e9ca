// The debugger's code view and the sources it draws from: a source file
// (optionally interleaved with each line's instructions), disassembled
// target memory fetched in blocks through the script "disassembleRange",
// and the empty source.
#pragma once

#include "uiparts.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The marks the scripts set (newest first): "here", break points...
struct CodeMark {
    std::string name, type, path;
    int line;
    int64_t address;   // -1 for none
};
extern std::list<CodeMark> codeMarks;
extern const char *const codeMarkKinds[7];

// srcDisplayMode: 0 source, 1 source with instructions, 2 target memory.
int srcDisplayModeGet();

class CodeSource {
public:
    virtual ~CodeSource() = default;
    virtual int lineCount() = 0;
    virtual const char *lineText(int line, int *fontColour) = 0;
    virtual int marksOnLine(int line, int max, const char **names, const char **types) = 0;
    virtual const char *path() = 0;
    virtual const char *baseName() = 0;
    virtual std::string description(int line) = 0;
    virtual const char *lineLabel(int line) = 0;
    virtual int isFile() = 0;
    virtual int displayLine(int line, int64_t address) = 0;
};

class NilCodeSource : public CodeSource {
public:
    int lineCount() override { return 0; }
    const char *lineText(int, int *fc) override { *fc = 0; return ""; }
    int marksOnLine(int, int, const char **, const char **) override { return 0; }
    const char *path() override { return "nil"; }
    const char *baseName() override { return "nil"; }
    std::string description(int) override { return ""; }
    const char *lineLabel(int) override { return nullptr; }
    int isFile() override { return 0; }
    int displayLine(int, int64_t) override { return 0; }
};

struct MemInstr {
    uint64_t address;
    std::string label, text;
};
struct MemBlock {
    std::vector<MemInstr> instrs;
    uint64_t start = 0, end = 0;
    bool contains(uint64_t a) const { return a >= start && a < end; }
};

class TargetRamCodeSource : public CodeSource {
public:
    static constexpr int kSlots = 128;
    TargetRamCodeSource();
    ~TargetRamCodeSource() override;

    int lineCount() override;
    const char *lineText(int line, int *fc) override;
    int marksOnLine(int line, int max, const char **names, const char **types) override;
    const char *path() override { return "Target Ram"; }
    const char *baseName() override { return ""; }
    std::string description(int line) override;
    const char *lineLabel(int) override { return nullptr; }
    int isFile() override { return 0; }
    int displayLine(int line, int64_t address) override;

    // The block holding the address (fetched or extended when needed) and
    // the instruction's index in it; false when none can be had.
    bool context(uint64_t address, int *slot, int *index);
    int current() const { return current_; }
    void current(int slot) { current_ = slot; }
    MemBlock *block(int slot) const { return slot >= 0 && slot < kSlots ? slots_[slot].block : nullptr; }
    // The text an instruction shows in any view.
    static std::string instrText(const MemInstr &i);
    void forgetAll();
    // Parses an answer of disassembleRange into a block; false when it does not parse.
    static bool parseAnswer(Tcl_Interp *interp, const char *answer, MemBlock *out);

private:
    struct Slot {
        MemBlock *block = nullptr;
        unsigned long stamp = 0;
    } slots_[kSlots];
    int current_ = -1;
    std::string buf_;
    bool fetch(uint64_t from, uint64_t to, MemBlock *out);
};

class FileCodeSource : public CodeSource {
public:
    FileCodeSource(const char *path, TargetRamCodeSource *ram);

    int lineCount() override;
    const char *lineText(int line, int *fc) override;
    int marksOnLine(int line, int max, const char **names, const char **types) override;
    const char *path() override { return path_.c_str(); }
    const char *baseName() override { return base_.c_str(); }
    std::string description(int line) override;
    const char *lineLabel(int line) override;
    int isFile() override { return 1; }
    int displayLine(int line, int64_t address) override;

private:
    struct AddrBlock {
        std::vector<uint64_t> addrs;
        uint64_t start, end;
    };
    struct LineRec {
        int nInstr = 0, displayLine = 0;
        std::vector<AddrBlock> blocks;
    };
    std::string path_, dir_, base_, text_, buf_, label_;
    std::vector<size_t> starts_;
    std::vector<LineRec> lines_;
    int displayLines_ = 0;
    TargetRamCodeSource *ram_;
    bool built_ = false, building_ = false, failed_ = false;

    bool mixed();   // mode 1 with the mixed view built (building it on first use)
    void build();
    std::string sourceLine(int line) const;
    // The source line of a display line, and the instruction index within it (-1: the line itself).
    int locate(int dl, int *instr) const;
    int displayLineOfMark(const CodeMark &m);
};

class CodeView : public Viewer {
public:
    CodeView(const char *name, Widget parent, XFontStruct **fonts, Pixel *colours, int cachedFiles);

    int physLineCount() override;
    const char *textOfLine(int line, int *font, int *colour) override;
    const char *labelOfLine(int line, int *font, int *colour) override;
    int marksOfLine(int line, int max, const char **names, const char **types) override;
    const char *coordinatesToName(int x, int y) override;

    void display(const char *path, int line, int64_t address);
    void status(const char *text);
    const std::string &statusText() const { return statusText_; }
    void showNothing();
    // Drops the cached source of that path or last path component; 1 when one was dropped.
    int forget(const char *file);
    void forgetAll();
    void redrawMark(const std::string &path, int line, int64_t address);
    CodeSource *source() const { return source_; }
    int currentLine() const { return line_; }
    Widget outer() const { return outer_; }
    TargetRamCodeSource *ram() { return &ram_; }
    int cacheSize() const { return int(cache_.size()); }

private:
    struct CacheSlot {
        unsigned long stamp = 0;
        std::unique_ptr<FileCodeSource> source;
    };
    void contextSet(CodeSource *src, int block, int line);
    FileCodeSource *lookup(const char *path);

    Widget outer_, context_, status_;
    std::string statusText_;
    CodeSource *source_;
    int block_ = -1, line_ = 0;
    NilCodeSource nil_;
    TargetRamCodeSource ram_;
    std::vector<CacheSlot> cache_;
    unsigned long useCounter_ = 0;
    std::string name_;
};
