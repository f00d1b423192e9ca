#include "symtab.h"

#include "navbase/dll.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Every name the scanner reads is looked up here, by the base library's
// word hash (its notes tell how it reads a text), which takes every
// character alike: a shifting one keeps only the last few of a long name,
// and the headers' guard and prefix macros then share buckets. The table
// is sized for the thousands of macros and types a project's headers
// define.
unsigned psym_name_hash(std::string_view name) { return WordHash(name); }

namespace {

// The stamps of the tables that exist, each table's current one: an entry
// is linked while it holds one of them. A handful at a time (the scanner's
// table, the global and the function's class variables).
// Never destroyed: tables that are globals of their own go at exit after
// any static here would.
std::vector<uint32_t> &live_stamps()
{
    static auto *stamps = new std::vector<uint32_t>;
    return *stamps;
}
uint32_t last_stamp = 0;

uint32_t next_stamp()
{
    if (++last_stamp == 0)
        ++last_stamp;
    return last_stamp;
}

}  // namespace

bool PSymbols::live(uint32_t stamp)
{
    if (!stamp)
        return false;
    const std::vector<uint32_t> &live = live_stamps();
    return std::find(live.begin(), live.end(), stamp) != live.end();
}

void PSymbols::take_stamp()
{
    std::vector<uint32_t> &live = live_stamps();
    auto it = std::find(live.begin(), live.end(), stamp_);
    stamp_ = next_stamp();
    if (it != live.end())
        *it = stamp_;
    else
        live.push_back(stamp_);
}

PSymbols::PSymbols(int buckets)
{
    // Three quarters full at most (see add).
    uint32_t n = 16;
    while (n < uint32_t(buckets) * 2)
        n *= 2;
    resize(n);
    take_stamp();
}

PSymbols::~PSymbols()
{
    for (PSymbol *s : owned_)
        delete s;
    std::vector<uint32_t> &live = live_stamps();
    live.erase(std::remove(live.begin(), live.end(), stamp_), live.end());
}

void PSymbols::resize(uint32_t n)
{
    std::unique_ptr<Slot[]> old = std::move(slots_);
    uint32_t old_size = old ? mask_ + 1 : 0;
    slots_.reset(new Slot[n]());
    mask_ = n - 1;
    shift_ = 32;
    for (uint32_t m = n; m > 1; m >>= 1)
        --shift_;
    uint16_t round = round_;
    round_ = 1;
    for (uint32_t j = 0; j < old_size; ++j) {
        const Slot &s = old[j];
        if (s.round != round)
            continue;
        uint32_t i = home(s.hash);
        while (slots_[i].round == round_)
            i = (i + 1) & mask_;
        slots_[i] = s;
        slots_[i].round = round_;
    }
}

int PSymbols::kind_of(const char *name)
{
    PSymbol *s = find(name);
    return s ? s->kind() : -1;
}

// A table grows past three quarters full: at half full the scanner's
// table of Qt's widgets examples took 1 MB of slots, and the smaller one
// misses a 512 KB second-level cache less (6.72 M misses against 6.98 M
// under cachegrind) for a few more slots read by a search for a name not
// there.
bool PSymbols::add(PSymbol *sym)
{
    if (!sym->kept && sym->kind() == PSYM_MACRO)
        psym_macro_entering(sym);
    if (uint64_t(count_ + 1) * 4 > uint64_t(mask_ + 1) * 3)
        resize(2 * (mask_ + 1));
    uint32_t i = home(sym->name.hash());
    for (;; i = (i + 1) & mask_) {
        const Slot &s = slots_[i];
        if (s.round != round_)
            break;
        if (s.hash == sym->name.hash() && s.sym()->name == sym->name) {
            if (!sym->kept)
                delete sym;
            return false;
        }
    }
    check_address(sym);
    slots_[i].set(sym, sym->name.hash(), round_);
    ++count_;
    sym->linked_in = stamp_;
    if (!sym->kept)
        owned_.push_back(sym);
    return true;
}

bool PSymbols::keep_layer()
{
    layer_.clear();
    if (!owned_.empty())
        return false;
    for (uint32_t i = 0; i <= mask_; ++i)
        if (slots_[i].round == round_)
            layer_.push_back({i, slots_[i]});
    layer_mask_ = mask_;
    ++layer_number_;
    return true;
}

bool PSymbols::put_layer_back()
{
    // Slots written since the clear (an entry in and out again) would
    // stand in the way of the layer's searches: only an empty table takes it.
    if (count_ != 0 || mask_ != layer_mask_ || layer_.empty())
        return false;
    for (const LayerSlot &l : layer_) {
        slots_[l.at] = l.slot;
        slots_[l.at].round = round_;
    }
    count_ = int(layer_.size());
    return true;
}

void PSymbols::address_too_wide() { throw std::length_error("an entry's address past 48 bits"); }

bool PSymbols::add_type(const char *name, int kind, uint32_t file)
{
    auto *s = new PTypeSymbol(name, kind);
    s->file = file;
    return add(s);
}

void PSymbols::remove(PSymbol *sym)
{
    uint32_t i = home(sym->name.hash());
    for (;; i = (i + 1) & mask_) {
        const Slot &s = slots_[i];
        if (s.round != round_)
            return;
        if (s.hash == sym->name.hash() && s.sym()->name == sym->name)
            break;
    }
    PSymbol *gone = slots_[i].sym();
    // The slots after it whose search passes its slot move back into the
    // gap, so that every search still ends at the first free slot.
    for (uint32_t j = (i + 1) & mask_; slots_[j].round == round_; j = (j + 1) & mask_) {
        uint32_t k = home(slots_[j].hash);
        bool passes = i <= j ? (k <= i || k > j) : (k <= i && k > j);
        if (passes) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i].round = 0;
    --count_;
    ++removals_;
    gone->linked_in = 0;
    if (!gone->kept) {
        // Entries taken away are mostly the last ones entered (a
        // template's parameters at its end).
        auto it = std::find(owned_.rbegin(), owned_.rend(), gone);
        if (it != owned_.rend())
            owned_.erase(std::next(it).base());
        delete gone;
    }
}

void PSymbols::clear()
{
    for (PSymbol *s : owned_)
        delete s;
    owned_.clear();
    count_ = 0;
    if (++round_ == 0) {
        for (uint32_t i = 0; i <= mask_; ++i)
            slots_[i].round = 0;
        round_ = 1;
    }
    take_stamp();
}

namespace {

// Macro bodies come from slabs of their own (`SizedSlabs`): the header
// cache keeps every macro its headers define for the whole load (16,000 on
// Poco's headers, most of them bodies of 20 to 60 bytes).
SizedSlabs &body_slabs()
{
    // Never destroyed: an entry that outlives the statics (a table torn
    // down at exit) still gives its body back.
    static auto *slabs = new SizedSlabs;
    return *slabs;
}

}  // namespace

namespace {

// The macros' arguments of their last expansion, by number less one; a
// number let go is the next one given. Never destroyed: the tables'
// entries go after every static of the load, at the process's end too.
struct ArgsStore {
    std::vector<std::vector<std::string>> args;
    std::vector<uint32_t> free;  // numbers let go
    static constexpr uint32_t kMax = (1u << PPDefine::kArgsBits) - 1;
    uint32_t take()
    {
        if (!free.empty()) {
            uint32_t n = free.back();
            free.pop_back();
            return n;
        }
        if (args.size() >= kMax)
            throw std::length_error("more macros expanded with arguments than their numbers hold");
        args.emplace_back();
        return uint32_t(args.size());
    }
    void give_back(uint32_t n)
    {
        std::vector<std::string>().swap(args[n - 1]);
        free.push_back(n);
    }
};

ArgsStore &args_store()
{
    static ArgsStore *store = new ArgsStore;
    return *store;
}

}  // namespace

PPDefine::PPDefine(const PPDefine &other) : PSymbol(other), short_(other.short_), parens_(other.parens_)
{
    if (short_) {
        body_ = other.body_;
    } else if (other.body_) {
        size_t n = block_size(*other.head());
        body_ = body_slabs().take(n);
        memcpy(body_, other.body_, n);
    }
    if (other.last_args_) {
        ArgsStore &store = args_store();
        uint32_t n = store.take();
        store.args[n - 1] = store.args[other.last_args_ - 1];
        last_args_ = n;
    }
}

void PPDefine::let_body_go()
{
    if (!short_ && body_)
        body_slabs().give_back(body_, block_size(*head()));
    body_ = nullptr;
    short_ = 0;
}

PPDefine::~PPDefine()
{
    let_body_go();
    if (last_args_)
        args_store().give_back(last_args_);
}

void PPDefine::set_body(const std::vector<PPDBuildPart> &parts, const std::vector<std::string> &params)
{
    let_body_go();
    if (parts.empty() && params.empty())
        return;
    if (parts.size() == 1 && params.empty() && !parts[0].arg && !parts[0].concat && !parts[0].text.empty() &&
        parts[0].text.size() <= kShortBody) {
        memcpy(&body_, parts[0].text.data(), parts[0].text.size());
        short_ = uint32_t(parts[0].text.size());
        return;
    }
    Head h{uint32_t(parts.size()), uint32_t(params.size()), 0};
    size_t chars = 0;
    for (const PPDBuildPart &p : parts)
        chars += p.text.size();
    for (const std::string &n : params)
        chars += n.size();
    h.chars = uint32_t(chars);
    body_ = body_slabs().take(block_size(h));
    memcpy(body_, &h, sizeof h);
    auto *place = reinterpret_cast<Place *>(body_ + sizeof(Head));
    auto *name_place = reinterpret_cast<NamePlace *>(place + h.parts);
    char *text = reinterpret_cast<char *>(name_place + h.params);
    uint32_t at = 0;
    for (const PPDBuildPart &p : parts) {
        memcpy(text + at, p.text.data(), p.text.size());
        at += uint32_t(p.text.size());
        *place++ = Place{at, uint32_t(p.arg), uint32_t(p.concat != 0)};
    }
    for (const std::string &n : params) {
        memcpy(text + at, n.data(), n.size());
        at += uint32_t(n.size());
        *name_place++ = NamePlace{at};
    }
}

bool PPDefine::same_body(const PPDefine &other) const
{
    if (parens_ != other.parens_ || short_ != other.short_ || !body_ != !other.body_)
        return false;
    // A body is kept short whenever it can be: the same body is the same
    // form in both.
    if (short_)
        return memcmp(short_text(), other.short_text(), short_) == 0;
    if (!body_)
        return true;
    size_t n = block_size(*head());
    return n == block_size(*other.head()) && memcmp(body_, other.body_, n) == 0;
}

PPDPart PPDefine::part(size_t i) const
{
    if (short_)
        return PPDPart{std::string_view(short_text(), short_), 0, 0};
    const Place &p = places()[i];
    uint32_t begin = part_begin(i);
    return PPDPart{std::string_view(chars() + begin, p.end - begin), int(p.arg), int(p.concat)};
}

std::string_view PPDefine::param(size_t i) const
{
    uint32_t begin = param_begin(i);
    return std::string_view(chars() + begin, name_places()[i].end - begin);
}

void PPDefine::remember_args(const std::vector<std::string> &args)
{
    ArgsStore &store = args_store();
    if (!last_args_)
        last_args_ = store.take();
    store.args[last_args_ - 1] = args;
}

bool PPDefine::args_find(const char *n) const
{
    // A short body has no parameter parts.
    if (!last_args_ || short_)
        return false;
    const std::vector<std::string> &last = args_store().args[last_args_ - 1];
    std::string_view name(n);
    for (size_t i = 0; i < parts(); ++i) {
        int arg = places()[i].arg;
        if (!arg || size_t(arg) > last.size())
            continue;
        std::string_view subst = last[arg - 1];
        if (subst.substr(0, subst.find('(')) == name)
            return true;
    }
    return false;
}
