/*
 * Turns reveal strings into items for the views and the database, checks a path before an activity
 * set is saved, answers the database's array limit queries, and passes expression and
 * automatic-variable updates to browser managers. A reveal is parsed once, shown to the view
 * callback and then, if complete, recorded in the database. Limit queries go through one
 * ExpandQuery that the display manager creates on demand; it remembers the last limits and can be
 * primed to answer one query without asking. The update calls first gather the managers of the
 * open views, then visit them in that order.
 */
#include "navdisplay/hiding.h"

#include "navdisplay/browsermgr.h"
#include "navdisplay/displaymgr.h"

#include <appdb/appdb.h>
#include <navbase/errhand.h>
#include <link/vizo.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/limitsbox.h>
#include <views/vstring.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

const char kSource[] = "dispmgr2";

// A cursor over the string: words end at a blank or the end.
struct Words {
    // Only a view: the string behind it must outlive the cursor and each word taken from it.
    // parse_reveal_string() keeps its copy alive and stores the results as strings of their own.
    std::string_view s;
    size_t pos = 0;
    std::string_view word()
    {
        // The cursor stops on the blank, not past it, so blank() must be called between words. Two
        // blanks in a row yield an empty word.
        size_t end = s.find(' ', pos);
        std::string_view w = s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos += w.size();
        return w;
    }
    // Steps over the blank that must follow; false when there is none.
    bool blank()
    {
        if (pos < s.size() && s[pos] == ' ')
            return ++pos, true;
        return false;
    }
    bool at(char c) const { return pos < s.size() && s[pos] == c; }
};

}  // namespace

// Reads "Class Bar" or "Object foo (Class Bar Instance 3)", with "Branch" before the name for a
// branch. The second form gives object foo, class Bar and instance 3. Input that breaks off early
// returns what was read so far, so callers must check hasObject and hasClass.
RevealItem parse_reveal_string(const char *text)
{
    RevealItem r;
    std::string copy = text ? text : "";
    Words w{copy};
    bool instanceFound = false;
    std::string_view first = w.word();
    bool classPart = false;
    std::string_view classWord;
    if (first == "Object" && w.blank()) {
        std::string_view second = w.word();
        // The kind is set only if something follows the second word; "Object foo" alone leaves it
        // untouched.
        if (w.blank()) {
            std::string_view name = second;
            bool named = true;
            if (second == "Branch") {
                r.kind = kRevealBranch;
                name = w.word();
                named = w.blank();
            } else {
                r.kind = kRevealObject;
            }
            if (named) {
                r.object = std::string(name);
                r.hasObject = true;
                if (w.at('(')) {
                    w.pos++;
                    classWord = w.word();
                    classPart = true;
                }
            }
        }
    } else {
        classWord = first;
        classPart = true;
    }
    if (classPart && classWord == "Class" && w.blank()) {
        // An object or branch reaches this point too, with its kind already set; only a bare class
        // string becomes a class reveal.
        if (r.kind == kRevealNothing)
            r.kind = kRevealClass;
        std::string_view name = w.word();
        // A class name ends at a blank, or (in an object's part) before the
        // closing parenthesis of a malformed string.
        if (!name.empty()) {
            r.cls = std::string(name);
            r.hasClass = true;
        }
        // Each test moves the cursor on, so their order is the grammar. A plain "Class Bar" stops
        // at the first one.
        if (w.blank() && w.word() == "Instance" && w.blank()) {
            // The cursor runs over the whole copy, so its position is also valid as an index into
            // copy. Without a closing parenthesis the number is not taken.
            size_t close = copy.find(')', w.pos);
            if (close != std::string::npos) {
                r.instance = atoi(copy.substr(w.pos, close - w.pos).c_str());
                instanceFound = true;
            }
        }
    } else if (classPart && classWord == "Class") {
        if (r.kind == kRevealNothing)
            r.kind = kRevealClass;
    }
    // A class reveal needs no instance. For the other kinds the lack is reported, but the item is
    // still returned.
    if (!instanceFound && r.kind != kRevealNothing && r.kind != kRevealClass)
        report_fault(kSource, __LINE__, "didn't get an instance number in parse_reveal_string");
    return r;
}

int reveal_update(ApplicationDatabase &db, int view, const RevealItem &item)
{
    if (view < 0 || view > 2) {
        report_fault(kSource, __LINE__, "unknown view for reveal (%d)", view);
        // An unknown view is reported and then treated as view 0, so the database is still
        // updated.
        view = 0;
    }
    const char *o = item.object.c_str(), *c = item.cls.c_str();
    switch (item.kind) {
    case kRevealObject:
        return db.ApplRevealObject(view, o, c, item.instance);
    case kRevealBranch:
        return db.ApplRevealBranch(view, o, c, item.instance);
    case kRevealClass:
        return db.ApplRevealClass(view, c);
    default:
        report_fault(kSource, __LINE__, "unknown reveal type (%d)", item.kind);
        return 0;
    }
}

int reveal(ApplicationDatabase &db, int view, const char *text,
           const std::function<void(int view, const RevealItem &item)> &inView)
{
    RevealItem item = parse_reveal_string(text);
    // The views hear of the item before the database does, and even when it is incomplete; the
    // callback has to check the parts itself.
    if (inView)
        inView(view, item);
    // Only a complete item reaches the database. Otherwise the result is 0, and
    // DisplayMgr::reveal() then skips hide_update().
    bool whole = (item.kind == kRevealClass && item.hasClass) ||
                 ((item.kind == kRevealObject || item.kind == kRevealBranch) && item.hasObject && item.hasClass);
    return whole ? reveal_update(db, view, item) : 0;
}

bool writable_without_truncating(const char *path)
{
    if (!path || !*path)
        return false;
    // Asks about permission without opening the file, so its contents stay untouched. An existing
    // file is judged by itself, a new one by its directory.
    if (access(path, F_OK) == 0)
        return access(path, W_OK) == 0;
    std::string dir(path);
    size_t slash = dir.rfind('/');
    // "runs/a.fdb" gives "runs", "a.fdb" gives "." and "/a.fdb" gives "/", where cutting at the
    // slash would leave an empty name.
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    return access(dir.c_str(), W_OK) == 0;
}

int save_activity_set(ApplicationDatabase &db, const char *path)
{
    // A null or empty path is refused here as well, which is why the messages below substitute an
    // empty string.
    if (!writable_without_truncating(path)) {
        if (error_handler)
            error_handler->cannot_access_file(path ? path : "", 3, 1);
        else
            report_fault(kSource, __LINE__, "cannot write the activity set to %s", path ? path : "");
        return 0;
    }
    return db.FdbSaveAs(path) ? 1 : 0;
}

void exprupdate(const std::vector<BrowserMgr *> &managers, Sp<ApdCallMessage> call)
{
    EggTimerPeriod busy;
    for (BrowserMgr *m : managers)
        if (m)
            m->updateallexprcoll(call);
}

ExpandQuery::ExpandQuery(ApplicationDatabase &db, VWindow *parent, Ask ask) : db_(db), parent_(parent), ask_(std::move(ask)) {}

// Primes the next expand_query() to answer with these limits instead of asking; that query uses
// the priming up.
void ExpandQuery::setprevexpandvalues(int lower, int upper)
{
    prevSet_ = true;
    prevLower_ = lower, prevUpper_ = upper;
}

// Returns false on cancel and leaves the limits unwritten.
bool ExpandQuery::askDialog(int *lower, int *upper)
{
    set_motif_resource(105);
    const GString *format = GStringTables::GetGString(0, "TITLE_FORMAT");
    const GString *name = GStringTables::GetGString(0, "ARRAY_LIMITS_BOX_TITLE");
    GString title;
    if (format && name)
        title.gsprintf(format, name->text());
    // The title stays empty if either table string is missing; the fixed text then takes its
    // place.
    VString t(title.text() && *title.text() ? title.text() : "Array Limits");
    std::unique_ptr<LimitsBox> box(new LimitsBox(parent_, &t));
    if (box->cancelled)
        return false;
    box->get_limits(lower, upper);
    return true;
}

void ExpandQuery::expand_query(char *text)
{
    long long id = text ? db_.vizo()->GivenId(text) : 0;
    if (prevSet_) {
        db_.ExpandQueryResponse(id, prevLower_, prevUpper_);
        // Cleared after one answer, so the following query asks the user again.
        prevSet_ = false;
        return;
    }
    // The request that led here keeps its busy period: the dialog's modal
    // cursor covers the other windows while it is up.
    int lower = 0, upper = 0;
    bool ok = ask_ ? ask_(&lower, &upper) : askDialog(&lower, &upper);
    if (!ok) {
        // A cancelled query gives its data back instead of a response, and the remembered limits
        // stay as they were.
        db_.FreeData(id);
        return;
    }
    EggTimerPeriod busy;
    db_.ExpandQueryResponse(id, lower, upper);
    // Remembered for prevexpandvalues() only: prevSet_ stays false, so these do not answer the
    // next query.
    prevLower_ = lower, prevUpper_ = upper;
}

// ---------------------------------------------------------------- the display manager's side

ExpandQuery *DisplayMgr::expandQuery()
{
    auto *db = ApplicationDatabase::ApplBase();
    // Created on first use and then kept, holding a reference to the database found at that
    // moment. With no database the result is null, which the callers below check for.
    if (!expandQueryD && db)
        expandQueryD = std::make_unique<ExpandQuery>(*db, hostD ? hostD->main_window() : nullptr);
    return expandQueryD.get();
}

void DisplayMgr::expand_query(char *text)
{
    if (ExpandQuery *q = expandQuery())
        q->expand_query(text);
}

void DisplayMgr::setprevexpandvalues(int lower, int upper)
{
    if (ExpandQuery *q = expandQuery())
        q->setprevexpandvalues(lower, upper);
}

void DisplayMgr::clearprevexpandvalues()
{
    if (ExpandQuery *q = expandQuery())
        q->clearprevexpandvalues();
}

void DisplayMgr::prevexpandvalues(int *lower, int *upper)
{
    ExpandQuery *q = expandQuery();
    *lower = q ? q->prevLower() : 0;
    *upper = q ? q->prevUpper() : 0;
}

namespace {

// The browser managers of the views of these kinds that are open, in order.
std::vector<BrowserMgr *> managersOf(const DisplayMgr &mgr, std::initializer_list<DisplayViewKind> kinds)
{
    // Keeps the order of the kinds, then of the views within a kind; views without a browser
    // manager are left out.
    std::vector<BrowserMgr *> out;
    for (DisplayViewKind k : kinds)
        for (int i = 0; i < mgr.count(k); i++)
            if (DisplayView *v = mgr.view(k, i))
                if (BrowserMgr *b = v->browser_manager())
                    out.push_back(b);
    return out;
}

// Views whose expressions and automatics follow the Source View.
const std::initializer_list<DisplayViewKind> kFollowers = {
    kViewOrdered, kViewCreationTree, kViewFirstReference, kViewSource,
    kViewStack, kViewFullStack, kViewMessages, kViewObjectMessages};
// Views whose browsers go when a run ends.
const std::initializer_list<DisplayViewKind> kRunEnd = {
    kViewCreationTree, kViewFirstReference, kViewOrdered, kViewMessages, kViewStack, kViewSource};

}  // namespace

void DisplayMgr::exprupdate(Sp<ApdCallMessage> call)
{
    // The views that draw the run and the Source View, the Class View's
    // information windows, then the stack and message views.
    std::vector<BrowserMgr *> all = managersOf(*this, {kViewOrdered, kViewCreationTree, kViewFirstReference, kViewSource});
    if (DisplayView *classes = view(kViewClass))
        classes->information_browser_managers(all);
    for (BrowserMgr *b : managersOf(*this, {kViewStack, kViewFullStack, kViewMessages, kViewObjectMessages}))
        all.push_back(b);
    ::exprupdate(all, call);
}

void DisplayMgr::delallexprcoll()
{
    // The run-end kinds leave out the full stack and object message views, which updateautos()
    // does reach.
    for (BrowserMgr *b : managersOf(*this, kRunEnd))
        b->delallexprcoll();
}

void DisplayMgr::delallautocoll(int keepTop)
{
    for (BrowserMgr *b : managersOf(*this, kRunEnd))
        b->delallautocoll(keepTop);
}

void DisplayMgr::updateautos(Sp<ApdCallMessage> call, int newCall)
{
    for (BrowserMgr *b : managersOf(*this, kFollowers))
        b->updateautos(call, newCall);
}
