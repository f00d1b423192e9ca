// Hierarchies: a tree of named entries described once by a nested Tcl
// list (the structure) and filled by value lists of the same shape, shown
// in a line viewer whose inner entries expand and collapse with a click.
#include "ui.h"
#include "uiparts.h"

#include <X11/Shell.h>
#include <Xm/Form.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Keeps a tree of Hierarchy nodes whose entries own their strings and subtrees, and maps it to the
// numbered lines of a HierarchyView. Each node stores in visible how many lines it takes up when
// shown, not counting those under its collapsed entries; drawing, clicking and sizing all rely on
// that count. A structure must be set before values, since setValues fills the existing tree and
// only generated nodes change their entry count to fit. A click travels from hierarchyAction
// through yToLine and action to nth, which finds the entry that is then toggled or handed to the
// callback script.
static int splitList(const char *text, int *n, const char ***elems)
{
    return Tcl_SplitList(nullptr, text ? text : "", n, elems);
}

Hierarchy::Hierarchy(const char *structure, Hierarchy *par, int index)
    : parent(par), indexInParent(index)
{
    int n;
    const char **el;
    if (splitList(structure, &n, &el) != TCL_OK)
        return;
    // A node written as "+" or "+ template" starts without entries; setTerminalValues creates them
    // to match the values. The n >= 1 test must come first, because an empty list has no el[0] to
    // compare.
    if (n >= 1 && n <= 2 && strcmp(el[0], "+") == 0) {
        generated = 1;
        if (n == 2)
            templ = xstrdup(el[1]);
        Tcl_Free(reinterpret_cast<char *>(el));
        return;
    }
    resizeEntries(n);
    for (int i = 0; i < n; i++) {
        Entry &e = entries[i];
        int k;
        const char **parts;
        if (splitList(el[i], &k, &parts) != TCL_OK) {
            e.name = xstrdup("*error*");
            continue;
        }
        // Only a two-element item has a subtree: "b {c d}" gives entry b with children c and d,
        // while any other length makes the whole item the name of a leaf. The name points into
        // parts or el, so it is copied before either is freed.
        const char *name = k == 2 ? parts[0] : el[i];
        if (strncmp(name, "*:", 2) == 0) {
            e.special = 1;
            name += 2;
        }
        e.name = xstrdup(name);
        if (k == 2)
            e.sub = new Hierarchy(parts[1], this, i);
        Tcl_Free(reinterpret_cast<char *>(parts));
    }
    count = n;
    visible = n;
    // Subtrees start expanded, so their lines count at once: {a {b {c d}} *:e} has three entries
    // and visible becomes 5.
    for (int i = 0; i < n; i++)
        if (entries[i].sub)
            visible += entries[i].sub->visible;
    Tcl_Free(reinterpret_cast<char *>(el));
}

Hierarchy::~Hierarchy()
{
    for (int i = 0; i < count; i++) {
        free(entries[i].name);
        free(entries[i].value);
        delete entries[i].sub;
    }
    delete[] entries;
    free(templ);
}

// Moves the entries by plain copy, so the new array takes over their strings and subtrees and the
// old one is deleted without freeing them. It reads the old count, so callers update count
// afterwards.
void Hierarchy::resizeEntries(int n)
{
    auto *e = new Entry[n > 0 ? n : 1];
    for (int i = 0; i < count && i < n; i++)
        e[i] = entries[i];
    delete[] entries;
    entries = e;
}

// Adds delta lines here and in every ancestor until a collapsed entry hides them.
void Hierarchy::addVisible(int delta)
{
    Hierarchy *h = this;
    for (;;) {
        h->visible += delta;
        Hierarchy *p = h->parent;
        // The parent's count leaves out a collapsed subtree, so the change stops here. This node
        // has still been updated, so a later expansion adds the right number of lines.
        if (!p || p->entries[h->indexInParent].collapsed)
            break;
        h = p;
    }
}

Hierarchy *Hierarchy::nth(int line, int *index, int *depth)
{
    if (line < 0)
        return nullptr;
    int d = 0;
    Hierarchy *h = this;
    for (;;) {
        int i = 0;
        for (; i < h->count; i++) {
            if (line == 0) {
                *index = i;
                *depth = d;
                return h;
            }
            line--;
            Entry &e = h->entries[i];
            if (e.sub && !e.collapsed) {
                if (line < e.sub->visible)
                    break;
                line -= e.sub->visible;
            }
        }
        if (i >= h->count)
            return nullptr;
        h = h->entries[i].sub;
        d++;
    }
}

int Hierarchy::setTerminalValues(const char *values)
{
    int n;
    const char **el;
    if (splitList(values, &n, &el) != TCL_OK)
        return -1;
    // Only generated nodes follow the length of the value list; a fixed node keeps its entries and
    // ignores surplus values.
    if (generated && n != count) {
        int oldVisible = visible;
        if (n < count) {
            for (int i = n; i < count; i++) {
                free(entries[i].name);
                free(entries[i].value);
                delete entries[i].sub;
                entries[i] = Entry();
            }
        } else {
            resizeEntries(n);
            // Generated entries are named by their position, "0", "1" and so on, and each gets its
            // own subtree built from the template, if there is one.
            for (int i = count; i < n; i++) {
                entries[i].name = xstrdup(std::to_string(i).c_str());
                if (templ)
                    entries[i].sub = new Hierarchy(templ, this, i);
            }
        }
        count = n;
        int v = n;
        for (int i = 0; i < n; i++)
            if (entries[i].sub && !entries[i].collapsed)
                v += entries[i].sub->visible;
        // The old count is put back so that addVisible can apply the difference here and in the
        // ancestors alike. Going from two entries with two children each to one changes 6 to 3, a
        // delta of -3. This must precede the recursion below, where generated children add their
        // own differences.
        visible = oldVisible;
        addVisible(v - oldVisible);
    }
    for (int i = 0; i < count && i < n; i++) {
        Entry &e = entries[i];
        if (e.sub) {
            e.sub->setTerminalValues(el[i]);
        } else if (e.value) {
            // changed compares with the previous set only: 2 followed by 5 sets it, another 5
            // clears it, and a first value does not count as a change.
            if (strcmp(e.value, el[i]) != 0) {
                free(e.value);
                e.value = xstrdup(el[i]);
                e.changed = 1;
            } else {
                e.changed = 0;
            }
        } else {
            e.value = xstrdup(el[i]);
            e.changed = 0;
        }
    }
    // Leaves beyond the end of a shorter list lose their value, so no stale one stays on show.
    for (int i = n; i < count; i++) {
        if (!entries[i].sub) {
            free(entries[i].value);
            entries[i].value = nullptr;
            entries[i].changed = 0;
        }
    }
    Tcl_Free(reinterpret_cast<char *>(el));
    return 0;
}

void Hierarchy::toggleExpansion(int index)
{
    if (index < 0 || index >= count || !entries[index].sub)
        return;
    Entry &e = entries[index];
    // The subtree's count is kept up to date even while it is collapsed, so the same figure serves
    // for hiding and showing.
    int lines = e.sub->visible;
    e.collapsed = !e.collapsed;
    addVisible(e.collapsed ? -lines : lines);
}

// Appends one word per level, from the clicked entry up to the root. Clicking d with value 3 under
// b adds "d = 3" as a single word, then "b".
std::string Hierarchy::callbackScript(int index, const char *script)
{
    std::string s = script;
    const Hierarchy *h = this;
    int i = index;
    while (h) {
        const Entry &e = h->entries[i];
        if (e.value && *e.value) {
            std::string triple;
            tclAppendWord(triple, e.name);
            tclAppendWord(triple, "=");
            tclAppendWord(triple, e.value);
            tclAppendWord(s, triple.c_str());
        } else {
            tclAppendWord(s, e.name);
        }
        i = h->indexInParent;
        h = h->parent;
    }
    return s;
}

int Hierarchy::invokeCallback(int index, const char *script)
{
    return userInterface->tclEval(callbackScript(index, script).c_str());
}

// The path holds one name per level and only its last entry is marked: "0 y" marks y under entry
// 0. If a name is not found or a leaf is reached too early, nothing changes; among equal names the
// first one counts.
void Hierarchy::highlight(const char *path, int on)
{
    int n;
    const char **el;
    if (splitList(path, &n, &el) != TCL_OK)
        return;
    Hierarchy *h = this;
    for (int k = 0; k < n && h; k++) {
        int found = -1;
        for (int i = 0; i < h->count; i++)
            if (strcmp(h->entries[i].name, el[k]) == 0) {
                found = i;
                break;
            }
        if (found < 0)
            break;
        if (k == n - 1)
            h->entries[found].highlight = on;
        h = h->entries[found].sub;
    }
    Tcl_Free(reinterpret_cast<char *>(el));
}

void Hierarchy::print(FILE *out, int depth) const
{
    fprintf(out, "%*s%c(%d)\n", 4 * depth + 3, "", generated ? '#' : ' ', visible);
    for (int i = 0; i < count; i++) {
        const Entry &e = entries[i];
        fprintf(out, "%*s%c%c%c%s", 4 * depth, "", e.special ? '*' : ' ',
                e.sub ? (e.collapsed ? '+' : '-') : ' ', e.highlight ? '!' : ' ', e.name);
        if (e.value)
            fprintf(out, " = %s", e.value);
        fputc('\n', out);
        // Children are printed even when collapsed, although the count in the parent's heading
        // leaves them out.
        if (e.sub)
            e.sub->print(out, depth + 1);
    }
}

// ---- the view ----------------------------------------------------------------------
static void hierarchyAction(Widget w, XEvent *e, String *, Cardinal *)
{
    ActiveObject *o = activeObjectOf(w);
    auto *v = o ? dynamic_cast<HierarchyView *>(o->ownerView) : nullptr;
    if (!v || !e || (e->type != ButtonPress && e->type != ButtonRelease))
        return;
    v->action(v->yToLine(e->xbutton.y));
}

static XtActionsRec hierActions[] = {{(char *)"HierarchyAction", hierarchyAction}};

HierarchyView::HierarchyView(const char *name, const char *cb, Widget parent, XFontStruct **fonts,
                             int nFonts, Pixel *colours, int nColours)
    : Viewer(name, parent, fonts, nFonts, colours, nColours, hierActions, 1)
{
    callback_ = cb ? xstrdup(cb) : nullptr;
    static bool marks = false;
    if (!marks) {
        marks = true;
        for (const char *m : {"expand", "collapse", "traverse"})
            motifUserInterface.markInstall(m);
    }
    width_ = pDornResource->hierMaxWidth;
    maxHeight_ = pDornResource->hierMaxHeight;
    // The Shift binding has to come first: the toolkit takes the first match, and a plain
    // <Btn1Down> also matches with Shift held.
    XtOverrideTranslations(textArea(),
                           XtParseTranslationTable("Shift<Btn1Down>: SelectWord()\n"
                                                   "<Btn1Down>: HierarchyAction()"));
}

HierarchyView::~HierarchyView()
{
    delete model_;
    free(callback_);
}

// The result may point into lineText_, so it holds only until the next call. Font and colour share
// one index, and a highlighted change overrides the style chosen by kind of entry.
const char *HierarchyView::textOfLine(int line, int *font, int *colour)
{
    *font = *colour = 0;
    int idx, depth;
    Hierarchy *h = model_ ? model_->nth(line, &idx, &depth) : nullptr;
    if (!h)
        return "";
    const Hierarchy::Entry &e = h->entries[idx];
    int style = e.special ? 3 : e.sub ? 1 : e.highlight ? 4 : 0;
    if (changeHighlight_ && e.changed)
        style = 2;
    *font = *colour = style;
    size_t total = strlen(e.name) + (e.value ? strlen(e.value) : 0);
    if (total > 245)
        return "*value too big*";
    if (valuesOnly_ && !e.sub)
        lineText_ = e.value ? e.value : "";
    else if (e.value && *e.value)
        lineText_ = std::string(e.name) + " = " + e.value;
    else
        lineText_ = e.name;
    return lineText_.c_str();
}

int HierarchyView::marksOfLine(int line, int max, const char **names, const char **types)
{
    int idx, depth;
    Hierarchy *h = model_ ? model_->nth(line, &idx, &depth) : nullptr;
    if (!h || max < 1)
        return 0;
    const Hierarchy::Entry &e = h->entries[idx];
    const char *m = e.special ? "traverse" : e.sub ? (e.collapsed ? "expand" : "collapse") : nullptr;
    if (!m)
        return 0;
    names[0] = types[0] = m;
    return 1;
}

int HierarchyView::levelOfLine(int line)
{
    int idx, depth = 0;
    if (!model_ || !model_->nth(line, &idx, &depth))
        return 0;
    return depth;
}

int HierarchyView::physLineCount() { return model_ ? model_->visible : 0; }

void HierarchyView::refigureSize()
{
    Widget f = form();
    Widget shell = XtParent(f);
    // A view embedded in another window is left at the size its surroundings give it.
    if (!XtIsShell(shell))
        return;
    // One spare line and 20 pixels are added: 5 lines of height 13 give 6 * 13 + 20 = 98, before
    // the upper limit applies.
    int h = (physLineCount() + 1) * lineHeight() + 20;
    if (h > maxHeight_)
        h = maxHeight_;
    Widget target = XtIsSubclass(shell, topLevelShellWidgetClass) ? shell : f;
    XtVaSetValues(target, XmNwidth, width_, XmNheight, h, nullptr);
    layout();
    redraw();
}

int HierarchyView::setStructure(const char *text)
{
    delete model_;
    model_ = new Hierarchy(text, nullptr, 0);
    // Lets the next setValues fit the window once more, since generated nodes have no lines until
    // values arrive.
    sized_ = 0;
    scrollTo(0, true);
    refigureSize();
    return 0;
}

int HierarchyView::setValues(const char *text)
{
    if (!model_)
        return -1;
    if (model_->setTerminalValues(text) != 0)
        return -1;
    // Only the first values after a new structure resize the window; later updates keep its size
    // and just lay out and redraw.
    if (!sized_) {
        sized_ = 1;
        refigureSize();
    }
    layout();
    redraw();
    return 0;
}

void HierarchyView::highlightSet(const char *path)
{
    if (model_)
        model_->highlightSet(path);
}

void HierarchyView::highlightUnset(const char *path)
{
    if (model_)
        model_->highlightUnset(path);
}

void HierarchyView::print()
{
    if (model_)
        model_->print(stdout, 0);
    fflush(stdout);
}

void HierarchyView::action(int line)
{
    int idx, depth;
    Hierarchy *h = model_ ? model_->nth(line, &idx, &depth) : nullptr;
    if (!h)
        return;
    const Hierarchy::Entry &e = h->entries[idx];
    if (e.sub) {
        h->toggleExpansion(idx);
        layout();
        redraw();
    } else if (callback_ && (traverse_ || e.special)) {
        // h and e must not be used after this call: the script may set a new structure, and
        // setStructure deletes the tree they belong to.
        h->invokeCallback(idx, callback_);
    }
}
