// The undo ring: a fixed number of records of the newest changes of the
// text, with one-character typing (and backspacing over it) merged into one
// record so that one Undo takes back a whole typed run.
#pragma once

#include "edittext.h"

#include <string>
#include <vector>

namespace rivuv {

// The ring must be able to hold one record besides its empty slot.
inline constexpr int kMinUndoEntries = 2;

struct UndoRecord {
    int start = 0;     // first position of the changed range
    int end = 0;       // position after the text the change put there
    int cursor = 0;    // cursor to restore when the record is applied
    std::string text;  // the text the change replaced
};

class UndoRing {
public:
    explicit UndoRing(int entries);

    // Empties every record and the counters.
    void clear();
    int entries() const { return int(recs_.size()); }

    // Files a change that is about to replace [start, end) of `t` by
    // `inserted`, the cursor standing at `cursor`. Answers true when the
    // change was merged into the newest record.
    bool store(const EditText &t, int start, int end, const std::string &inserted, int cursor);

    bool empty() const { return head_ == tail_; }
    int redoCount() const { return redo_; }
    bool redoing() const { return allowRedo_; }

    // Takes back the newest record. The caller keeps such replacements out
    // of the ring (they must not be stored). Answers false when empty.
    bool undo(EditText &t, unsigned long time);
    // Re-applies the newest undone record through the normal editing path,
    // which files its inverse through store(). Answers false when nothing
    // can be redone.
    bool redo(EditText &t, unsigned long time);

    // Bytes that the next undo and the next redo move: both replace the
    // record's range by its text.
    size_t undoSize() const { return empty() ? 0 : sizeOf(recs_[size_t(head_)]); }
    size_t redoSize() const { return redo_ == 0 ? 0 : sizeOf(recs_[size_t(next(head_))]); }

    // For tests: the record in the newest slot.
    const UndoRecord &newest() const { return recs_[size_t(head_)]; }

private:
    static size_t sizeOf(const UndoRecord &r) { return r.text.size() + size_t(r.end - r.start); }
    int next(int i) const { return (i + 1) % entries(); }
    int prev(int i) const { return (i + entries() - 1) % entries(); }

    std::vector<UndoRecord> recs_;
    int head_ = 0, tail_ = 0;
    int chars_ = 0;
    int redo_ = 0;
    bool allowRedo_ = false;
};

// The number of the line holding `pos`: 1 plus the line ends before it.
int lineOf(const std::string &text, int pos);

}  // namespace rivuv
