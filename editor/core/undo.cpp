#include "undo.h"

#include <algorithm>

namespace rivuv {

namespace {
constexpr size_t kTextReserve = 40;
}

UndoRing::UndoRing(int entries) : recs_(size_t(std::max(entries, kMinUndoEntries)))
{
    clear();
}

void UndoRing::clear()
{
    for (auto &r : recs_) {
        r = UndoRecord{};
        r.text.reserve(kTextReserve);
    }
    head_ = tail_ = chars_ = redo_ = 0;
    allowRedo_ = false;
}

bool UndoRing::store(const EditText &t, int start, int end, const std::string &inserted, int cursor)
{
    if (!allowRedo_)
        redo_ = 0;
    UndoRecord &r = recs_[size_t(head_)];
    // Typing on at the end of the newest record.
    if (chars_ != 0 && inserted.size() == 1 && start == end && r.end == start) {
        chars_++;
        r.end = start + 1;
        return true;
    }
    // Backspace over what was typed.
    if (chars_ != 0 && inserted.empty() && start + 1 == end && r.end == end) {
        chars_--;
        r.end = start;
        return true;
    }
    // The inserted text may belong to the slot about to be reused (redo).
    std::string ins = inserted;
    chars_ = ins.size() == 1 ? 1 : 0;
    head_ = next(head_);
    if (head_ == tail_)
        tail_ = next(tail_);
    UndoRecord &n = recs_[size_t(head_)];
    n.text.clear();
    n.cursor = cursor;
    n.start = start;
    n.end = start + int(ins.size());
    if (start != end)
        n.text = t.range(start, end);
    return false;
}

bool UndoRing::undo(EditText &t, unsigned long time)
{
    if (empty())
        return false;
    UndoRecord &r = recs_[size_t(head_)];
    std::string now = t.range(r.start, r.end);
    int cursor = t.cursor();
    t.replace(r.start, r.end, r.text);
    t.select(r.start, r.start + int(r.text.size()), time + 1);
    moveTo(t, r.cursor);
    // The record becomes its own inverse, ready for Redo.
    r.end = r.start + int(r.text.size());
    r.cursor = cursor;
    r.text = now;
    redo_++;
    head_ = prev(head_);
    // The newest record is now an older change: typing must not merge into it.
    chars_ = 0;
    return true;
}

bool UndoRing::redo(EditText &t, unsigned long time)
{
    if (redo_ == 0)
        return false;
    int h = next(head_);
    if (h == tail_) {
        redo_ = 0;
        return false;
    }
    redo_--;
    UndoRecord r = recs_[size_t(h)];
    chars_ = 0;
    allowRedo_ = true;
    t.replace(r.start, r.end, r.text);
    allowRedo_ = false;
    t.select(r.start, r.start + int(r.text.size()), time + 1);
    moveTo(t, r.cursor);
    return true;
}

int lineOf(const std::string &text, int pos)
{
    pos = std::clamp(pos, 0, int(text.size()));
    return 1 + int(std::count(text.begin(), text.begin() + pos, '\n'));
}

}  // namespace rivuv
