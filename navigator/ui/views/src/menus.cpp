/*
 * Builds a window's menus from a text description and then works them by menu and item number. The
 * constructor finds the description for the current language, readMenuDescription turns its lines
 * into records, and readInMenus carries these out in order, so a menu must be described before its
 * items, separators and cascades. An item's numbers also pick its method from the window's table;
 * an item without one is shown disabled. Later calls go from the collection to the menu to the
 * item, and pass over numbers that do not exist. VizoMenuNameCheck reads the same records to
 * compare the handler names in the descriptions with those in the table.
 */
#include "navviews/menus.h"

#include <navbase/fault.h>
#include <navbase/language.h>
#include <navkit/navkit.h>
#include <views/vdialog.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>

// Read while a collection is being constructed, so a change reaches only collections made
// afterwards.
bool VizoMenuCollection::targetServer = false;

namespace {
// A single bit of a record's flags: 8 and 12 have it, 4 does not.
constexpr int kShownFlag = 8;

// Reads `count` ints, so the count must match the ids really passed. Afterwards the caller may
// only end its list, not read on from it.
std::vector<int> idsOf(int count, va_list ap)
{
    std::vector<int> ids;
    for (int i = 0; i < count; i++)
        ids.push_back(va_arg(ap, int));
    return ids;
}

// Applies `f` to each named item the menu has (a missing menu or item is
// passed over).
template <class F>
void eachItem(VizoPopupMenu *p, const std::vector<int> &ids, F f)
{
    if (!p)
        return;
    for (int id : ids)
        if (VMenuItem *i = p->item(id))
            f(i);
}
}  // namespace

// Takes one number and the single blank after it off the front: "10 8 4 0 Clear" gives 10 and
// leaves "8 4 0 Clear". On failure both arguments are unchanged. A number that ends the line is
// refused for want of a blank, and two blanks in a row make the next call fail.
bool getNumeral(std::string &line, int &value)
{
    size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0)
        return false;
    std::string digits = line.substr(0, blank);
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a new one.
    errno = 0;
    char *end = nullptr;
    long v = strtol(digits.c_str(), &end, 10);
    // A character left at `end` rejects input such as "8x", and the range keeps the conversion to
    // int exact.
    if (errno || !end || *end || v < -1000000 || v > 1000000)
        return false;
    value = int(v);
    line = line.substr(blank + 1);
    return true;
}

// Left-out items.

VizoMenuList::VizoMenuList(int capacity) : capacity_(capacity) {}

void VizoMenuList::add(int menu, int item)
{
    // A full list reports the pair and drops it. The two vectors grow together, so one index names
    // one menu and item pair.
    if (count() >= capacity_) {
        report_fault("menus", __LINE__, "add element %d (max is %d)", count(), capacity_);
        return;
    }
    menus_.push_back(menu);
    items_.push_back(item);
}

// The index of the exact pair, or -1; callers test for >= 0, because 0 is a valid position.
int VizoMenuList::position(int menu, int item) const
{
    for (int i = 0; i < count(); i++)
        if (menus_[size_t(i)] == menu && items_[size_t(i)] == item)
            return i;
    return -1;
}

// One menu.

VizoPopupMenu::VizoPopupMenu(const char *title, int kind) : name_(title ? title : ""), kind_(kind)
{
    menu_ = new VPopupMenu(name_.c_str());
}

VizoPopupMenu::~VizoPopupMenu()
{
    // Each collection menu owns its kit menu; a cascade entry only points
    // at the sub-menu's (the collection deletes sub-menus first).
    delete menu_;
}

// The four vectors are indexed by item id and keep the same length. Id 4 in an empty menu makes
// five slots, of which 0 to 3 stay null until their items come. The id must not be negative, which
// addItem ensures.
void VizoPopupMenu::grow(int id)
{
    if (id >= int(items_.size())) {
        items_.resize(size_t(id) + 1, nullptr);
        primary_.resize(size_t(id) + 1);
        alternate_.resize(size_t(id) + 1);
        useAlternate_.resize(size_t(id) + 1, 0);
    }
}

VMenuItem *VizoPopupMenu::addItem(int id, const char *label, const char *alternate, VObject *client, method m,
                                  int shown)
{
    if (id < 0)
        return nullptr;
    grow(id);
    // Both labels are kept beside the item, because the label on display may later carry a suffix
    // or be the alternate one. A repeated id takes over the slot, and later calls by that id reach
    // the newer item.
    primary_[size_t(id)] = label ? label : "";
    alternate_[size_t(id)] = alternate ? alternate : "";
    useAlternate_[size_t(id)] = 0;
    VMenuItem *item = VMenuItem::create(menu_, primary_[size_t(id)].c_str(), client, m, shown != 0);
    items_[size_t(id)] = item;
    return item;
}

void VizoPopupMenu::addSeparator() { menu_->addSeparator(); }

void VizoPopupMenu::addCascadeMenu(VizoPopupMenu *sub)
{
    // Only the sub-menu's kit menu is entered here; the sub-menu itself stays with the collection.
    if (sub)
        menu_->addCascade(sub->menu());
}

void VizoPopupMenu::enable(int on) { menu_->enable(on != 0); }

void VizoPopupMenu::enable(int on, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    std::vector<int> ids = idsOf(count, ap);
    va_end(ap);
    eachItem(this, ids, [on](VMenuItem *i) { i->enable(on != 0); });
}

void VizoPopupMenu::check(int on, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    std::vector<int> ids = idsOf(count, ap);
    va_end(ap);
    eachItem(this, ids, [on](VMenuItem *i) { i->check(on != 0); });
}

void VizoPopupMenu::enableAll(int on)
{
    for (VMenuItem *i : items_)
        if (i)
            i->enable(on != 0);
}

// Adds the text to the stored label, not to the one on display, so repeated calls replace the
// suffix: "Clear" with "a" and then "b" shows "Clear (b)". Null text gives empty brackets.
void VizoPopupMenu::modifyName(int id, const char *text)
{
    VMenuItem *i = item(id);
    if (!i)
        return;
    const std::string &current = useAlternate_[size_t(id)] ? alternate_[size_t(id)] : primary_[size_t(id)];
    i->setLabel((current + " (" + (text ? text : "") + ")").c_str());
}

void VizoPopupMenu::restoreName(int id)
{
    if (VMenuItem *i = item(id))
        i->setLabel((useAlternate_[size_t(id)] ? alternate_[size_t(id)] : primary_[size_t(id)]).c_str());
}

void VizoPopupMenu::useAlternateName(int id, int on)
{
    if (!item(id))
        return;
    // Remembered for later label changes as well. Restoring the name puts the chosen label on
    // display at once and removes any suffix modifyName had added.
    useAlternate_[size_t(id)] = on ? 1 : 0;
    restoreName(id);
}

void VizoPopupMenu::addMenuToView(VAppView *view)
{
    if (view)
        view->addPopup(menu_);
}

void VizoPopupMenu::popupAt(int x, int y)
{
    // The widget is made at the first pop-up, and only if an owner window is known; later pop-ups
    // reuse it.
    if (!menu_->widget() && owner_)
        menu_->create(owner_);
    menu_->popupAt(x, y);
}

int VizoPopupMenu::checked(int id) const
{
    VMenuItem *i = item(id);
    return i && i->checked() ? 1 : 0;
}

int VizoPopupMenu::enabled(int id) const
{
    VMenuItem *i = item(id);
    return i && i->enabled() ? 1 : 0;
}

// The collection.

VizoMenuCollection::VizoMenuCollection(const char *name, VWindow *window, const VizoMenuMethods &methods)
    : name_(name ? name : ""), window_(window), methods_(methods)
{
    // The left-out list has to exist before the menus are read, because it is consulted as each
    // item is added. It holds one pair: menu 0, item 4.
    if (name_ == "mainvwj" && getenv("ZORVAN_BASE")) {
        left_out_ = new VizoMenuList(1);
        left_out_->add(0, 4);
    }
    readInMenus();
}

VizoMenuCollection::~VizoMenuCollection()
{
    // Cascade menus last: the menus holding their entries go first.
    for (int pass = 0; pass < 2; pass++)
        for (VizoPopupMenu *&m : menus_)
            if (m && (m->kind() == VizoPopupMenu::Cascade) == (pass == 1)) {
                delete m;
                m = nullptr;
            }
    delete left_out_;
}

VizoPopupMenu *VizoMenuCollection::addMenu(const char *title, int number, int flags, int kind)
{
    // The upper bound keeps a bad number in the description from growing the vector without limit.
    // Number 5 in an empty collection makes six slots, with 0 to 4 null.
    if (number < 0 || number > 1000)
        return nullptr;
    if (number >= int(menus_.size()))
        menus_.resize(size_t(number) + 1, nullptr);
    // A number described twice keeps the later menu; deleting a null slot does nothing.
    delete menus_[size_t(number)];
    auto *m = new VizoPopupMenu(title, kind);
    menus_[size_t(number)] = m;
    m->setOwner(window_);
    // Only a menu-bar menu with the shown flag is added to the view, and only when the window is
    // an application view. Other menus wait for popupAt or a cascade entry.
    if (kind == VizoPopupMenu::MenuBar && (flags & kShownFlag))
        if (auto *view = dynamic_cast<VAppView *>(window_))
            m->addMenuToView(view);
    return m;
}

// A name with a slash is taken as a path already; any other is looked up in the language's
// directory, if a language is set. The ending is ".euc" for a wide language that does not use the
// English files, otherwise ".en".
std::string menuDescriptionPath(const std::string &name)
{
    bool wide = CurrentLanguage && CurrentLanguage->is_wide() && !CurrentLanguage->english_files();
    std::string base = name.find('/') != std::string::npos || !CurrentLanguage
                           ? name
                           : std::string(CurrentLanguage->fullpath_for_filename(name.c_str()));
    return base + (wide ? ".euc" : ".en");
}

bool readMenuDescription(const std::string &path, std::vector<MenuRecord> &records)
{
    std::ifstream in(path);
    if (!in)
        return false;
    // All lines are read before any is parsed, since an item with an alternate label needs the
    // line after it. Keeping empty lines too lets the index give the true line number.
    std::vector<std::string> lines, handlers;
    for (std::string l; std::getline(in, l);) {
        size_t start = l.find_first_not_of(" \t");
        l = start == std::string::npos ? "" : l.substr(start);
        l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
        // "##" starts a remark, as in every text file of the language
        // directory: the record ends before it, without the blanks in
        // between. On an item's line the remark names the handler.
        std::string handler;
        if (size_t mark = l.find("##"); mark != std::string::npos) {
            handler = l.substr(mark + 2);
            size_t from = handler.find_first_not_of(" \t"), to = handler.find_last_not_of(" \t");
            handler = from == std::string::npos ? "" : handler.substr(from, to - from + 1);
            // Cuts the blanks before the remark: "10 8 4 0 Clear  ## clearAll" becomes "10 8 4 0
            // Clear" with the handler "clearAll". A line that starts with the mark becomes empty.
            size_t end = l.find_last_not_of(" \t", mark == 0 ? 0 : mark - 1);
            l = mark == 0 || end == std::string::npos ? "" : l.substr(0, end + 1);
        }
        lines.push_back(l);
        handlers.push_back(handler);
    }
    for (size_t n = 0; n < lines.size(); n++) {
        std::string line = lines[n];
        // Empty lines, remarks and lines without a blank are passed over and leave no record. Any
        // other line gives one, with `ok` false if its numbers cannot be read, so that the caller
        // can report it.
        if (line.empty() || line[0] == '#' || line.find(' ') == std::string::npos)
            continue;
        MenuRecord r;
        r.line = int(n) + 1;
        r.handler = handlers[n];
        r.ok = getNumeral(line, r.kind) && getNumeral(line, r.flags);
        // After the kind and flags, menus and separators have one more number, items and cascades
        // two. A failed read goes to the default branch through -1. For "10 8 4 0 Clear" the item
        // is a = 4, the menu b = 0 and the text "Clear".
        switch (r.ok ? r.kind : -1) {
        case 0:
        case 1:
        case 2:
        case 13:
            r.ok = getNumeral(line, r.a);
            break;
        case 10:
        case 11:
        case 14:
            r.ok = getNumeral(line, r.a) && getNumeral(line, r.b);
            if (r.kind == 11 && r.ok) {
                // The alternate label's line is taken all the same.
                int ignored = 0;
                std::string next = n + 1 < lines.size() ? lines[n + 1] : "";
                // The second line starts with a number that is read and discarded, and the rest is
                // the alternate label. A missing line or one without that number spoils the whole
                // item.
                r.ok = r.ok && n + 1 < lines.size() && getNumeral(next, ignored);
                r.alternate = next;
                n++;
            }
            break;
        default:
            break;
        }
        r.text = line;
        records.push_back(r);
    }
    return true;
}

void VizoMenuCollection::readInMenus()
{
    path_ = menuDescriptionPath(name_);
    std::vector<MenuRecord> records;
    if (!readMenuDescription(path_, records)) {
        // One warning; the window works without menus.
        report_fault("menus", __LINE__, "cannot read the menu description %s", path_.c_str());
        const char *t = kit_translation("CANNOT_ACCESS_MENU_MSG");
        std::string text = std::string(t ? t : "Cannot access menu file") + " " + path_;
        console_message_callback(text.c_str());
        return;
    }
    for (const MenuRecord &r : records) {
        // A damaged record is counted and reported, and the rest of the description is still
        // carried out.
        if (!r.ok) {
            faults_++;
            report_fault("menus", __LINE__, "something wrong in menu construction: %s line %d", path_.c_str(),
                         r.line);
            continue;
        }
        int a = r.a, b = r.b, flags = r.flags;
        switch (r.kind) {
        case 0:
        case 1:
        case 2:
            // The record kinds 0 to 2 are passed on as the menu's own kind.
            addMenu(r.text.c_str(), a, flags, r.kind);
            break;
        case 10:
        case 11: {
            VizoPopupMenu *menu = this->menu(b);
            if (!menu)
                break;   // a menu not described: skipped
            // A plain item is hidden if it is on the left-out list. Otherwise flags of 0 leave the
            // choice to targetServer, and other flags go by the shown bit. An item with an
            // alternate label looks at the bit alone, so with flags of 0 it is hidden.
            bool shown = r.kind == 11 ? (flags & kShownFlag) != 0
                                      : !(left_out_ && left_out_->position(b, a) >= 0) &&
                                            (flags == 0 ? targetServer : (flags & kShownFlag) != 0);
            // The table is indexed by menu first and then by item. Both bounds are tested because
            // the numbers come from the text and may lie outside the window's table.
            method m = b < int(methods_.size()) && a >= 0 && a < int(methods_[size_t(b)].size())
                           ? methods_[size_t(b)][size_t(a)].call
                           : nullptr;
            VMenuItem *item = menu->addItem(a, r.text.c_str(), r.alternate.c_str(), window_, m, shown);
            if (!m && item) {
                // An item the window has no method for: shown disabled.
                faults_++;
                report_fault("menus", __LINE__, "%s line %d: menu %d item %d has no method", path_.c_str(), r.line,
                             b, a);
                item->enable(false);
            }
            break;
        }
        case 13:
            if (VizoPopupMenu *menu = this->menu(a))
                menu->addSeparator();
            break;
        case 14:
            // Here `a` is the sub-menu and `b` the menu that gets the entry. Both must have been
            // described by now, and a menu cannot be its own sub-menu.
            if ((flags & kShownFlag) && this->menu(a) && this->menu(b) && a != b)
                this->menu(b)->addCascadeMenu(this->menu(a));
            break;
        default:
            break;
        }
    }
}

// False means only that the description could not be read; disagreements are appended to
// `problems`. May be called for several descriptions, whose results add up for unreached().
bool VizoMenuNameCheck::check(const std::string &path, std::vector<std::string> &problems)
{
    std::vector<MenuRecord> records;
    if (!readMenuDescription(path, records))
        return false;
    files_.push_back(path);
    for (const MenuRecord &r : records) {
        if (!r.ok || (r.kind != 10 && r.kind != 11))
            continue;
        int item = r.a, menu = r.b;
        // Null when the numbers lie outside the table or the slot there has no method.
        const VizoMenuMethod *entry =
            menu >= 0 && menu < int(table_.size()) && item >= 0 && item < int(table_[size_t(menu)].size()) &&
                    table_[size_t(menu)][size_t(item)].call
                ? &table_[size_t(menu)][size_t(item)]
                : nullptr;
        std::string expected = entry ? (entry->name ? entry->name : "") : "";
        // Counts as reached even if the names disagree, because the numbers alone decide which
        // method an item calls.
        if (entry)
            reached_.push_back({menu, item});
        // An unnamed table entry cannot be confirmed, so it is listed as a problem even when the
        // description names no handler either.
        if (entry && !expected.empty() && r.handler == expected)
            continue;
        std::string at = path + " line " + std::to_string(r.line) + ": menu " + std::to_string(menu) + " item " +
                         std::to_string(item) + " \"" + r.text + "\" ";
        at += r.handler.empty() ? "names no handler" : "names handler \"" + r.handler + "\"";
        at += "; " + window_ + "'s table has ";
        at += !entry ? "no handler there" : expected.empty() ? "an unnamed handler there" : "\"" + expected + "\" there";
        problems.push_back(at);
    }
    return true;
}

// Lists the table's methods that no item led to. It goes by the descriptions checked so far, so
// call it after the last check().
std::vector<std::string> VizoMenuNameCheck::unreached() const
{
    std::string files;
    for (const std::string &f : files_)
        files += (files.empty() ? "" : ", ") + f;
    std::vector<std::string> out;
    for (size_t m = 0; m < table_.size(); m++)
        for (size_t i = 0; i < table_[m].size(); i++) {
            const VizoMenuMethod &e = table_[m][i];
            if (e.call && std::find(reached_.begin(), reached_.end(), std::make_pair(int(m), int(i))) == reached_.end())
                out.push_back(window_ + "'s table: menu " + std::to_string(m) + " item " + std::to_string(i) + " \"" +
                              (e.name ? e.name : "") + "\" is reached by no item of " + files);
        }
    return out;
}

void VizoMenuCollection::enable(int m, int on)
{
    if (VizoPopupMenu *p = menu(m))
        p->enable(on);
}

void VizoMenuCollection::enable(int m, int on, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    // The ids are collected here because a variable argument list cannot be handed on to the
    // menu's own variadic method.
    std::vector<int> ids = idsOf(count, ap);
    va_end(ap);
    eachItem(menu(m), ids, [on](VMenuItem *i) { i->enable(on != 0); });
}

void VizoMenuCollection::check(int m, int on, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    std::vector<int> ids = idsOf(count, ap);
    va_end(ap);
    eachItem(menu(m), ids, [on](VMenuItem *i) { i->check(on != 0); });
}

void VizoMenuCollection::modifyName(int m, int item, const char *text)
{
    if (VizoPopupMenu *p = menu(m))
        p->modifyName(item, text);
}

void VizoMenuCollection::restoreName(int m, int item)
{
    if (VizoPopupMenu *p = menu(m))
        p->restoreName(item);
}

void VizoMenuCollection::useAlternateName(int m, int item, int on)
{
    if (VizoPopupMenu *p = menu(m))
        p->useAlternateName(item, on);
}

void VizoMenuCollection::enableAll(int m, int on)
{
    if (VizoPopupMenu *p = menu(m))
        p->enableAll(on);
}

// Reaches every item in every menu, whatever state it was in before.
void VizoMenuCollection::enableAll(int on)
{
    for (VizoPopupMenu *p : menus_)
        if (p)
            p->enableAll(on);
}

void VizoMenuCollection::popupAt(int m, int x, int y)
{
    if (VizoPopupMenu *p = menu(m))
        p->popupAt(x, y);
}

// A missing menu or item also gives 0, so 0 alone does not prove that an unticked item exists.
int VizoMenuCollection::checked(int m, int item) const
{
    VizoPopupMenu *p = menu(m);
    return p ? p->checked(item) : 0;
}

int VizoMenuCollection::enabled(int m, int item) const
{
    VizoPopupMenu *p = menu(m);
    return p ? p->enabled(item) : 0;
}
