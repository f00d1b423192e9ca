// The code view and its three code sources.
#include "codeview.h"

#include <Xm/Form.h>
#include <Xm/Label.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Draws the debugger's code from one current source at a time: a cached file, target memory or the
// empty source. display picks the source and line, contextSet makes them current, and the drawing
// callbacks then ask that source for text, labels and marks. File sources share the view's one
// TargetRamCodeSource, which turns addresses into instructions by running Tcl scripts and keeps
// the blocks it gets. Marks come from the global list codeMarks, searched anew for each line asked
// about. Since the view holds a plain pointer to its source, it must switch to the empty source
// before a cached file is dropped.
std::list<CodeMark> codeMarks;
// The CodeView constructor installs each of these kinds by name. The header declares the array
// with the same size, so a new kind needs both places changed.
const char *const codeMarkKinds[7] = {"here", "ancestor", "break", "tbreak", "dbreak", "tdbreak",
                                      "srcline"};

namespace {

// Shared by all TargetRamCodeSource objects. Stamps are compared only within one object, so it is
// enough that the counter rises; the slot with the lowest stamp is the one replaced first.
unsigned long ramUseCounter = 0;

// Tabs to blanks, stops every 8 columns.
std::string expandTabs(const std::string &s)
{
    std::string out;
    for (char c : s) {
        // The blank is added before the column is tested, so a tab gives at least one: "ab" and a
        // tab grows to 8 columns, and a tab already at column 8 goes on to 16.
        if (c == '\t') {
            do
                out += ' ';
            while (out.size() % 8);
        } else {
            out += c;
        }
    }
    return out;
}

std::string hexAddress(uint64_t a)
{
    char b[32];
    snprintf(b, sizeof b, "%#" PRIx64, a);
    return b;
}

Tcl_Interp *interp() { return motifUserInterface.interp(); }

}  // namespace

// ---- target memory ------------------------------------------------------------

TargetRamCodeSource::TargetRamCodeSource() = default;
TargetRamCodeSource::~TargetRamCodeSource() { forgetAll(); }

// The slots own their blocks through plain pointers, so each is deleted before its slot is
// cleared. current_ goes back to -1, for which block() gives null and the other methods answer as
// for an empty source.
void TargetRamCodeSource::forgetAll()
{
    for (auto &s : slots_) {
        delete s.block;
        s = Slot{};
    }
    current_ = -1;
}

int TargetRamCodeSource::lineCount()
{
    // Without a current block the count is -1, which CodeView::physLineCount raises to 0.
    MemBlock *b = block(current_);
    return b ? int(b->instrs.size()) : -1;
}

// The address takes at least 8 columns; the label is padded to 14 and cut at 20. So even a
// 16-digit address fits the buffer, and the instruction text, which may be of any length, is
// appended outside it.
std::string TargetRamCodeSource::instrText(const MemInstr &i)
{
    char b[64];
    snprintf(b, sizeof b, "%8" PRIx64 " %-14.20s ", i.address, i.label.c_str());
    return b + i.text;
}

const char *TargetRamCodeSource::lineText(int line, int *fc)
{
    *fc = 1;
    MemBlock *b = block(current_);
    if (!b || line < 0 || line >= int(b->instrs.size()))
        return "";
    // The text lives in buf_, so the returned pointer holds only until the next call.
    buf_ = instrText(b->instrs[size_t(line)]);
    return buf_.c_str();
}

std::string TargetRamCodeSource::description(int line)
{
    MemBlock *b = block(current_);
    if (!b || b->instrs.empty())
        return "";
    // A line outside the block is moved to the nearest end: -1 describes the first instruction,
    // and a line past the end the last one.
    size_t i = std::min(size_t(std::max(line, 0)), b->instrs.size() - 1);
    return "address " + hexAddress(b->instrs[i].address);
}

// Searches only the current block. An address inside an instruction gives the next one: with
// instructions at 0x10 and 0x14, 0x12 gives index 1. The result is -1 when the block does not
// cover the address.
int TargetRamCodeSource::displayLine(int, int64_t address)
{
    MemBlock *b = block(current_);
    if (!b || address < 0 || !b->contains(uint64_t(address)))
        return -1;
    for (size_t i = 0; i < b->instrs.size(); i++)
        if (b->instrs[i].address >= uint64_t(address))
            return int(i);
    return -1;
}

int TargetRamCodeSource::marksOnLine(int line, int max, const char **names, const char **types)
{
    int n = 0;
    // The list has the newest mark first, so when more than max marks share a line the oldest are
    // left out. The pointers handed back point into the list's own strings and last only as long
    // as those marks stay unchanged.
    for (auto &m : codeMarks) {
        if (n >= max)
            break;
        if (m.address >= 0 && displayLine(0, m.address) == line) {
            names[n] = m.name.c_str();
            types[n++] = m.type.c_str();
        }
    }
    return n;
}

// The answer must be a list of three: start, end and a list of instruction lines. On failure out
// may already hold some instructions, so the caller has to discard it, as fetch's callers do.
bool TargetRamCodeSource::parseAnswer(Tcl_Interp *ip, const char *answer, MemBlock *out)
{
    int n = 0;
    const char **parts = nullptr;
    if (Tcl_SplitList(ip, answer, &n, &parts) != TCL_OK)
        return false;
    bool ok = false;
    char *e1 = nullptr, *e2 = nullptr;
    uint64_t s = n == 3 ? strtoull(parts[0], &e1, 0) : 0, e = n == 3 ? strtoull(parts[1], &e2, 0) : 0;
    int nl = 0;
    const char **lines = nullptr;
    // Both numbers must be non-empty and used up to their last character; base 0 lets them be
    // written in decimal or with 0x.
    if (n == 3 && *parts[0] && !*e1 && *parts[1] && !*e2 &&
        Tcl_SplitList(ip, parts[2], &nl, &lines) == TCL_OK) {
        out->start = uint64_t(s);
        out->end = uint64_t(e);
        ok = true;
        for (int i = 0; i < nl && ok; i++) {
            const char *l = lines[i];
            char *after = nullptr;
            MemInstr in;
            in.address = strtoull(l, &after, 16);
            // strtoull in base 16 would also take digits without a prefix, so "0x" is asked for
            // separately. One bad line rejects the whole answer.
            if (after == l || strncmp(l, "0x", 2) != 0) {
                ok = false;
                break;
            }
            const char *colon = strstr(l, ">:");
            const char *lt = colon ? static_cast<const char *>(memchr(l, '<', size_t(colon - l))) : nullptr;
            // Only the first instruction of a function gets a label: "0x10 <main>: nop" gives
            // label "main" and text "nop", while "<main+4>:" leaves the label empty. A line
            // without ">:" is kept whole as the text.
            if (lt && !memchr(lt, '+', size_t(colon - lt)))
                in.label.assign(lt + 1, size_t(colon - lt - 1));
            std::string text = colon ? colon + 2 : l;
            size_t k = text.find_first_not_of(" \t");
            in.text = expandTabs(k == std::string::npos ? "" : text.substr(k));
            out->instrs.push_back(std::move(in));
        }
        // Tcl_SplitList puts the pointers and the strings in one allocation, so a single free
        // releases both. Labels and texts were copied out before this.
        Tcl_Free(reinterpret_cast<char *>(lines));
    }
    Tcl_Free(reinterpret_cast<char *>(parts));
    Tcl_ResetResult(ip);
    return ok;
}

bool TargetRamCodeSource::fetch(uint64_t from, uint64_t to, MemBlock *out)
{
    char script[96];
    snprintf(script, sizeof script, "disassembleRange %#" PRIx64 " %#" PRIx64, from, to);
    if (Tcl_Eval(interp(), script) != TCL_OK) {
        Tcl_ResetResult(interp());
        return false;
    }
    // Copied first, because parseAnswer uses and resets the result of the same interpreter. An
    // answer that parses but has no instructions counts as a failure too, so a stored block has at
    // least one.
    std::string answer = Tcl_GetStringResult(interp());
    return parseAnswer(interp(), answer.c_str(), out) && !out->instrs.empty();
}

// Tries the current block, then any block holding the address, then extending a block that ends
// just before it, and last a new fetch. Success also makes the slot current, even when a file
// source is asking; that is why contextSet sets the block again for a memory view. A later call
// can extend or replace blocks, so keep addresses rather than MemBlock or instruction pointers
// across calls.
bool TargetRamCodeSource::context(uint64_t a, int *slot, int *index)
{
    auto indexIn = [&](int s) {
        MemBlock *b = slots_[s].block;
        for (size_t i = 0; i < b->instrs.size(); i++)
            if (b->instrs[i].address >= a) {
                *slot = s;
                *index = int(i);
                current_ = s;
                return true;
            }
        return false;
    };
    if (current_ >= 0 && slots_[current_].block && slots_[current_].block->contains(a))
        return indexIn(current_);
    int empty = -1, oldest = -1, close = -1;
    for (int s = 0; s < kSlots; s++) {
        MemBlock *b = slots_[s].block;
        if (!b) {
            empty = s;
            continue;
        }
        if (b->contains(a)) {
            slots_[s].stamp = ++ramUseCounter;
            return indexIn(s);
        }
        if (oldest < 0 || slots_[s].stamp < slots_[oldest].stamp)
            oldest = s;
        // Remembers a block ending less than 128 bytes before the address, but goes on looking,
        // since a later slot may hold the address itself. With a block 0x1000 to 0x1100, address
        // 0x1120 is 32 bytes past the end and counts as close.
        if (b->start < a && a >= b->end && a - b->end < 128)
            close = s;
    }
    if (close >= 0) {
        MemBlock *b = slots_[close].block;
        MemBlock more;
        // Fetching from the old end, not from the address, keeps the block free of gaps and its
        // instructions in order.
        if (!fetch(b->end, b->end + 256, &more))
            return false;
        for (auto &i : more.instrs)
            b->instrs.push_back(std::move(i));
        b->end = more.end;
        slots_[close].stamp = ++ramUseCounter;
        return b->contains(a) && indexIn(close);
    }
    // A block is replaced only when all slots are in use, and the old one is deleted only after
    // the fetch has succeeded, so a failure leaves the slots as they were.
    int s = empty >= 0 ? empty : oldest;
    auto *b = new MemBlock;
    if (!fetch(a, a + 256, b)) {
        delete b;
        return false;
    }
    delete slots_[s].block;
    slots_[s].block = b;
    slots_[s].stamp = ++ramUseCounter;
    *slot = s;
    *index = 0;
    current_ = s;
    return true;
}

// ---- source files ---------------------------------------------------------------

FileCodeSource::FileCodeSource(const char *path, TargetRamCodeSource *ram) : path_(path), ram_(ram)
{
    size_t slash = path_.rfind('/');
    dir_ = slash == std::string::npos ? "." : path_.substr(0, slash);
    base_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    struct stat st;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened or read in full, is empty or is not a regular file leaves text_
    // empty. The source then has no lines, but it is still a valid object that lookup keeps in the
    // cache.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        text_.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < text_.size()) {
            ssize_t n = read(fd, &text_[got], text_.size() - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        if (got != text_.size())
            text_.clear();
    }
    if (fd >= 0)
        close(fd);
    if (!text_.empty()) {
        starts_.reserve(256);
        starts_.push_back(0);
        // The last character is not looked at, so a final newline does not start another line:
        // "a\nb\n" gives starts 0 and 2, two lines.
        for (size_t i = 0; i + 1 < text_.size(); i++)
            if (text_[i] == '\n')
                starts_.push_back(i + 1);
    }
    lines_.resize(starts_.size());
    displayLines_ = int(starts_.size());
}

bool FileCodeSource::mixed()
{
    // build runs scripts, and a call that comes back here meanwhile gets false and shows the plain
    // source instead of starting a second build. After a failure the file stays plain for the life
    // of this object; forget followed by a new display makes a fresh one.
    if (srcDisplayModeGet() != 1 || failed_ || building_)
        return false;
    if (!built_)
        build();
    return built_;
}

void FileCodeSource::build()
{
    building_ = true;
    Tcl_Interp *ip = interp();
    std::string script = "downtcl gdbFileLineInfo";
    tclAppendWord(script, base_.c_str());
    int n = 0;
    const char **elems = nullptr;
    bool ok = Tcl_Eval(ip, script.c_str()) == TCL_OK &&
              Tcl_SplitList(ip, Tcl_GetStringResult(ip), &n, &elems) == TCL_OK && n > 0;
    // The records are collected apart and moved into lines_ only when all are complete, so a
    // failed or running build leaves the plain view's data alone.
    std::vector<LineRec> recs(lines_.size());
    for (int i = 0; ok && i < n; i++) {
        int k = 0;
        const char **f = nullptr;
        if (Tcl_SplitList(ip, elems[i], &k, &f) != TCL_OK)
            continue;
        char *e1, *e2, *e3;
        long line = k == 3 ? strtol(f[0], &e1, 0) : 0;
        uint64_t from = k == 3 ? strtoull(f[1], &e2, 0) : 0, to = k == 3 ? strtoull(f[2], &e3, 0) : 0;
        bool numbers = k == 3 && *f[0] && !*e1 && *f[1] && !*e2 && *f[2] && !*e3;
        Tcl_Free(reinterpret_cast<char *>(f));
        // Entries that are malformed or name a line outside the file are skipped without failing
        // the build. A line may occur in several entries, and each adds a block to its record.
        if (!numbers || line < 1 || line > long(lines_.size()))
            continue;
        // The notice is renewed at every tenth entry. Its script overwrites the interpreter's
        // result, which does no harm here because elems is a separate copy.
        if (i % 10 == 0) {
            char text[96];
            snprintf(text, sizeof text, "Disassembling file (line %ld)\nPlease wait.", line);
            std::string post = "noticePost delay";
            tclAppendWord(post, text);
            Tcl_Eval(ip, post.c_str());
        }
        AddrBlock blk{{}, from, to};
        uint64_t a = from;
        // Steps from instruction to instruction. For 0x10 to 0x18 with instructions at 0x10, 0x14
        // and 0x18 it stores the first two. After a block's last instruction it goes on at the
        // block's end, where the next context call extends the block or finds another.
        while (a < to) {
            int slot, idx;
            if (!ram_->context(a, &slot, &idx)) {
                // Clearing ok also ends the outer loop, so one address that cannot be had gives up
                // the mixed view of the whole file.
                ok = false;
                break;
            }
            MemBlock *mb = ram_->block(slot);
            uint64_t at = mb->instrs[size_t(idx)].address;
            if (at >= to)
                break;
            blk.addrs.push_back(at);
            a = size_t(idx) + 1 < mb->instrs.size() ? mb->instrs[size_t(idx) + 1].address : mb->end;
        }
        LineRec &r = recs[size_t(line - 1)];
        r.nInstr += int(blk.addrs.size());
        r.blocks.push_back(std::move(blk));
    }
    if (elems)
        Tcl_Free(reinterpret_cast<char *>(elems));
    Tcl_ResetResult(ip);
    building_ = false;
    if (!ok) {
        failed_ = true;
        Tcl_Eval(ip, "noticeUnpost delay");
        Tcl_ResetResult(ip);
        return;
    }
    int total = 0;
    for (auto &r : recs) {
        r.displayLine = total;
        total += 1 + r.nInstr;
    }
    lines_ = std::move(recs);
    displayLines_ = total;
    built_ = true;
    Tcl_Eval(ip, "noticeUnpost delay");
    Tcl_ResetResult(ip);
}

int FileCodeSource::lineCount() { return mixed() ? displayLines_ : int(starts_.size()); }

std::string FileCodeSource::sourceLine(int line) const
{
    if (line < 0 || line >= int(starts_.size()))
        return "";
    size_t a = starts_[size_t(line)];
    size_t e = text_.find('\n', a);
    return text_.substr(a, (e == std::string::npos ? text_.size() : e) - a);
}

// Finds the last record starting at or before dl. With records at 0, 3 and 4, dl 5 is source line
// index 2, instruction 0, and dl 3 is index 1 with instr -1, the source line itself. In the plain
// view dl is returned as it is.
int FileCodeSource::locate(int dl, int *instr) const
{
    *instr = -1;
    if (!built_ || srcDisplayModeGet() != 1)
        return dl;
    auto it = std::upper_bound(lines_.begin(), lines_.end(), dl,
                               [](int v, const LineRec &r) { return v < r.displayLine; });
    if (it == lines_.begin())
        return -1;
    --it;
    *instr = dl - it->displayLine - 1;
    return int(it - lines_.begin());
}

const char *FileCodeSource::lineText(int dl, int *fc)
{
    int instr;
    int line = mixed() ? locate(dl, &instr) : (instr = -1, dl);
    *fc = 0;
    // A display line before the first also comes here, with line -1, for which sourceLine gives an
    // empty text.
    if (instr < 0) {
        buf_ = expandTabs(sourceLine(line));
        return buf_.c_str();
    }
    *fc = 1;
    buf_.clear();
    if (line < 0)
        return "";
    int k = instr;
    for (size_t b = 0; b < lines_[size_t(line)].blocks.size(); b++) {
        // instr counts through all blocks of the line, so the size of each block passed is taken
        // off. With blocks of 2 and 3 addresses, instruction 2 is the first of the second block
        // and gets the "*" that marks where a further block begins.
        const AddrBlock &blk = lines_[size_t(line)].blocks[b];
        if (k >= int(blk.addrs.size())) {
            k -= int(blk.addrs.size());
            continue;
        }
        int slot, idx;
        std::string text = "?";
        // Only addresses are kept in the line records, so drawing may fetch from the target again
        // if the block has been replaced. "?" is shown when that fails.
        if (ram_->context(blk.addrs[size_t(k)], &slot, &idx))
            text = TargetRamCodeSource::instrText(ram_->block(slot)->instrs[size_t(idx)]);
        buf_ = expandTabs((b > 0 && k == 0 ? "*" : " ") + text);
        break;
    }
    return buf_.c_str();
}

const char *FileCodeSource::lineLabel(int dl)
{
    int instr;
    int line = mixed() ? locate(dl, &instr) : (instr = -1, dl);
    // Instruction lines get an empty label; source lines show their number counted from 1.
    if (instr >= 0)
        return "";
    char b[24];
    snprintf(b, sizeof b, "%4d", line + 1);
    label_ = b;
    return label_.c_str();
}

std::string FileCodeSource::description(int dl)
{
    int instr;
    int line = mixed() ? locate(dl, &instr) : (instr = -1, dl);
    if (instr >= 0 && line >= 0) {
        int k = instr;
        for (auto &blk : lines_[size_t(line)].blocks) {
            if (k < int(blk.addrs.size()))
                return "address " + hexAddress(blk.addrs[size_t(k)]);
            k -= int(blk.addrs.size());
        }
    }
    return path_ + " " + std::to_string(line + 1);
}

// Takes a line counted from 1 and returns a display line counted from 0. A line outside the file,
// 0 included, becomes the last line.
int FileCodeSource::displayLine(int line, int64_t address)
{
    if (starts_.empty())
        return 0;
    if (line < 1 || line > int(starts_.size()))
        line = int(starts_.size());
    if (!mixed())
        return line - 1;
    const LineRec &r = lines_[size_t(line - 1)];
    if (address >= 0) {
        uint64_t a = uint64_t(address);
        int k = 0;
        for (auto &blk : r.blocks)
            for (uint64_t x : blk.addrs) {
                if (x == a)
                    return r.displayLine + 1 + k;
                k++;
            }
        k = 0;
        for (auto &blk : r.blocks) {
            for (uint64_t x : blk.addrs) {
                // For an address inside an instruction, takes the next one in the block whose
                // range covers it; k still counts the blocks passed over, so it stays the index
                // within the whole line. If nothing fits, the source line itself is the answer.
                if (a >= blk.start && a < blk.end && x >= a)
                    return r.displayLine + 1 + k;
                k++;
            }
        }
    }
    return r.displayLine;
}

int FileCodeSource::displayLineOfMark(const CodeMark &m)
{
    // Marks are matched by the last path component alone, so CodeMark::path must hold just that.
    // -2 stands for a mark of another file and equals no display line.
    if (m.path != base_)
        return -2;
    return displayLine(m.line, m.address);
}

int FileCodeSource::marksOnLine(int dl, int max, const char **names, const char **types)
{
    int n = 0;
    for (auto &m : codeMarks) {
        if (n >= max)
            break;
        if (displayLineOfMark(m) == dl) {
            names[n] = m.name.c_str();
            types[n++] = m.type.c_str();
        }
    }
    return n;
}

// ---- the view -------------------------------------------------------------------

namespace {

Widget outerForm(const char *name, Widget parent)
{
    return XtVaCreateManagedWidget(name, xmFormWidgetClass, parent, nullptr);
}

// Names the first mark on the line under the pointer, the newest one. The cast relies on ownerView
// being a CodeView, which holds because the constructor sets this function on its own active
// object.
std::string dragMarkName(ActiveObject *o, int x, int y, bool *found)
{
    *found = false;
    auto *v = static_cast<CodeView *>(o->ownerView);
    if (!v)
        return "";
    const char *names[4], *types[4];
    int n = v->marksOfLine(v->yToLine(y), 4, names, types);
    (void)x;
    if (n > 0) {
        *found = true;
        return names[0];
    }
    return "";
}

}  // namespace

// The outer form is created while the base class's arguments are evaluated, so the Viewer is built
// inside it and the labels can be attached around it afterwards. source_ starts at the empty
// source, of which only the address is taken, as nil_ is constructed later.
CodeView::CodeView(const char *name, Widget parent, XFontStruct **fonts, Pixel *colours, int cachedFiles)
    : Viewer(name, outerForm((std::string(name) + "Form").c_str(), parent), fonts, 3, colours, 3,
             nullptr, 0),
      source_(&nil_), name_(name)
{
    outer_ = XtParent(form());
    // empty until a source is shown (a label without a text shows its name)
    XmString none = XmStringCreateLocalized(const_cast<char *>(" "));
    context_ = XtVaCreateManagedWidget("codeContext", xmLabelWidgetClass, outer_, XmNlabelString, none,
                                       XmNtopAttachment,
                                       XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                       XmNrightAttachment, XmATTACH_FORM, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(none);
    status_ = XtVaCreateManagedWidget("codeStatus", xmLabelWidgetClass, outer_, XmNbottomAttachment,
                                      XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                      XmNrightAttachment, XmATTACH_FORM, XmNalignment,
                                      XmALIGNMENT_BEGINNING, nullptr);
    XtVaSetValues(form(), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, context_,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, status_,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // The mark kinds are installed once for the program, however many views are created.
    static bool installed = false;
    if (!installed) {
        for (const char *k : codeMarkKinds)
            motifUserInterface.markInstall(k);
        installed = true;
    }
    labelWidth = 5 * cellWidth() + 16;   // "%4d" and a mark glyph
    dropEnable("sourceDrop");
    if (ActiveObject *o = activeObject()) {
        o->dragBinding("sourceDrag");
        o->dragText = dragMarkName;
    }
    // At least one slot is kept, so lookup can count on slot 0 when it must replace something.
    cache_.resize(size_t(std::clamp(cachedFiles, 1, 128)));
    status("");
    contextSet(&nil_, -1, 0);
}

int CodeView::physLineCount() { return source_ ? std::max(source_->lineCount(), 0) : 0; }

const char *CodeView::textOfLine(int line, int *font, int *colour)
{
    int fc = 0;
    const char *t = source_ ? source_->lineText(line, &fc) : "";
    *font = *colour = fc;
    return t;
}

const char *CodeView::labelOfLine(int line, int *font, int *colour)
{
    *font = *colour = 2;
    return source_ ? source_->lineLabel(line) : nullptr;
}

int CodeView::marksOfLine(int line, int max, const char **names, const char **types)
{
    return source_ ? source_->marksOnLine(line, max, names, types) : 0;
}

const char *CodeView::coordinatesToName(int, int y)
{
    // The static string keeps the text alive after the return; it is shared by all views and
    // overwritten by the next call.
    static std::string d;
    d = source_ ? source_->description(yToLine(y)) : "";
    return d.c_str();
}

void CodeView::status(const char *text)
{
    // statusText_ keeps the text as given, while the label gets a blank in place of an empty one.
    statusText_ = text;
    XmString s = XmStringCreateLocalized(const_cast<char *>(*text ? text : " "));
    XtVaSetValues(status_, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// Returns the cached source matching the full path or the last component, or makes a new one. A
// free slot is used first; otherwise the source with the lowest stamp goes. The pointer stays
// valid until that source is replaced or forgotten.
FileCodeSource *CodeView::lookup(const char *path)
{
    for (auto &s : cache_)
        if (s.source && (path == std::string(s.source->path()) || path == std::string(s.source->baseName()))) {
            s.stamp = ++useCounter_;
            return s.source.get();
        }
    int pick = -1;
    for (int i = 0; i < int(cache_.size()); i++)
        if (!cache_[size_t(i)].source)
            pick = i;
    if (pick < 0) {
        pick = 0;
        for (int i = 1; i < int(cache_.size()); i++)
            if (cache_[size_t(i)].stamp < cache_[size_t(pick)].stamp)
                pick = i;
        // The source about to be replaced may be the one on screen, so the view lets go of it
        // before the assignment below destroys it.
        if (source_ == cache_[size_t(pick)].source.get())
            contextSet(&nil_, -1, 0);
    }
    cache_[size_t(pick)].source = std::make_unique<FileCodeSource>(path, &ram_);
    cache_[size_t(pick)].stamp = ++useCounter_;
    return cache_[size_t(pick)].source.get();
}

void CodeView::display(const char *path, int line, int64_t address)
{
    // Mode 2, or the path "nil", shows memory at the address. A negative address, or one that
    // cannot be fetched, shows nothing.
    if (srcDisplayModeGet() != 2 && strcmp(path, "nil") != 0) {
        FileCodeSource *f = lookup(path);
        contextSet(f, -1, f->displayLine(line, address));
        return;
    }
    int slot, index;
    if (address >= 0 && ram_.context(uint64_t(address), &slot, &index))
        contextSet(&ram_, slot, index);
    else
        contextSet(&nil_, -1, 0);
}

void CodeView::contextSet(CodeSource *src, int block, int line)
{
    if (src == &ram_)
        ram_.current(block);
    // The block is compared too, because all memory blocks share the one source object. When both
    // are unchanged the layout is kept and only the line is brought into view.
    bool same = src == source_ && block == block_;
    source_ = src;
    block_ = block;
    line_ = std::max(line, 0);
    if (!same) {
        const char *p = src->path();
        char b[64];
        snprintf(b, sizeof b, "%.60s", p);
        if (!*p || !strcmp(p, "nil") || !strcmp(p, "Target Ram"))
            strcpy(b, " ");
        XmString s = XmStringCreateLocalized(b);
        XtVaSetValues(context_, XmNlabelString, s, nullptr);
        XmStringFree(s);
        layout();
        redraw();
    }
    showLine(line_);
}

void CodeView::showNothing() { contextSet(&nil_, -1, 0); }

int CodeView::forget(const char *file)
{
    int dropped = 0;
    // Goes through the whole cache, so all sources matching the name are dropped, not just the
    // first.
    for (auto &s : cache_)
        if (s.source && (file == std::string(s.source->path()) || file == std::string(s.source->baseName()))) {
            if (source_ == s.source.get())
                showNothing();
            s.source.reset();
            s.stamp = 0;
            dropped = 1;
        }
    return dropped;
}

void CodeView::forgetAll()
{
    // Must come first: the current source may be one of the files or the memory blocks released
    // below.
    showNothing();
    for (auto &s : cache_) {
        s.source.reset();
        s.stamp = 0;
    }
    ram_.forgetAll();
}

void CodeView::redrawMark(const std::string &path, int line, int64_t address)
{
    if (!source_ || source_ == &nil_)
        return;
    if (source_ == &ram_) {
        // The path plays no part in the memory view; a mark outside the current block gives -1 and
        // needs no redraw.
        int l = ram_.displayLine(0, address);
        if (l >= 0)
            redrawLine(l);
        return;
    }
    if (path == source_->baseName())
        redrawLine(source_->displayLine(line, address));
}
