// The data browser: one data item of the program under test, one line per
// element ("type name = value", indented by nesting depth). This holds the
// list filled from the engine's elements and refreshed in place, the blank
// view of a browser out of scope, the modification in place (the value
// typed, the replace mode by kind, the engine's reply written back into the
// line) and the rule that nothing is sent without the engine's id of the
// data.
#pragma once

#include <navdisplay/browsermgr.h>
#include <navwidgets/listbox.h>
#include <views/vdialog.h>
#include <views/vwindow.h>
#include <navviews/menus.h>

#include <functional>
#include <string>
#include <vector>

class ApdData;
class ApdDatas;
class VizoMenuCollection;
class ApplicationDatabase;
class VOrdCollect;

class DataView;

// The window that opened a data browser: it asks the engine for the
// expansion of an element, opens the child browser and files it with its
// browser manager, and disposes of the browsers the user closes.
class DataOpener {
public:
    virtual ~DataOpener() = default;
    virtual void expanddata(DataView *from, long long objectId, long long dataId, int mode, const char *name,
                            const char *cast, int x, int y) = 0;
    virtual void expandauto(DataView *from, Sp<ApdCallMessage> call, long long dataId, int mode, const char *name,
                            const char *cast, int x, int y) = 0;
    virtual void closeBrowser(DataView *browser) = 0;
};

// Its browser manager refreshes it on the calls of its function: a top-level
// automatics browser fetches the new call's automatics, an expanded one
// expands again, by name, the element of its parent it showed, and either
// goes blank when that is not there.
class DataView : public VAppView, public ManagedBrowser, public ListBoxOwner {
    V_DECLARE_CLASS(DataView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    enum Kind { DV_OBJECT = 0, DV_AUTO = 1, DV_PARAMETERS = 2, DV_EXPRESSION = 3 };
    struct Element {
        std::string name;   // what the engine knows the element by
        std::string line;   // what the list shows
        int expandable = 0; // 2: can be expanded as an array
    };
    // The line a list shows for no element at all.
    static constexpr const char *BlankLine = "     ";
    // Finds the engine's id of the automatics of the browser's call (0 when
    // the call is on no stack any more).
    using AutosId = std::function<int()>;

    // Hands the bounds of an array expansion to the display manager before
    // an expansion is asked again (so its question is answered with them),
    // and (set false) takes them back afterwards.
    using PrevExpand = std::function<void(bool set, int lower, int upper)>;

    DataView() : VAppView(false) {}
    DataView(ApplicationDatabase *db, int kind, int toplevel, int dataid, const char *header, const VFrame &frame,
             AutosId autosId = nullptr);
    ~DataView() override;

    // The data record shown: its id, its name in the header and title, a
    // copy of its elements, and the list rebuilt.
    void setData(ApdData *data);
    // The call whose automatics, arguments or expression this shows.
    void setCall(Sp<ApdCallMessage> call);
    // How an opener made this browser from another one: the parent's data
    // id, the mode, the element's name and the cast (none: empty), and the
    // array bounds chosen then.
    void setExpansion(long long parentDataId, int mode, const char *name, const char *cast, int lower = 0,
                      int upper = 0, PrevExpand prev = nullptr);
    const std::string &autoExpandName() const { return autoexpandname_; }
    void setOpener(DataOpener *opener) { opener_ = opener; }
    // The object whose data this shows.
    void setObject(long long objectId) { ownerid_ = objectId; }

    // --- the pop-up menu's commands on list line `line`
    // Has the opener open the element in a browser of its own, cast to
    // `cast` for this one expansion ("[]": as an array).
    void expand(int line, const char *cast = nullptr);
    void expand_as_array(int line) { expand(line, "[]"); }
    // The class list dialog asks for the class to cast to.
    void castto(int line);
    // The object the element points to, shown cross-referenced in the
    // object views (through `setXref`'s hook); answers its id, 0 for none.
    long long visual_xref(int line);
    void setXref(std::function<void(long long objectId)> show) { xref_ = std::move(show); }
    // Closing: the opener's browser manager disposes of the browser.
    void dismiss();
    // The menus' handlers (description "dataview"): on the selected line.
    enum { MenuDismiss = 0, MenuFind = 1, MenuPopup = 2 };
    enum { ItemExpand = 0, ItemExpandAsArray = 1, ItemCastTo = 2, ItemModify = 3, ItemVisualXref = 4 };
    long m_exit(VObject &);
    long m_expand(VObject &);
    long m_expand_as_array(VObject &);
    long m_castto(VObject &);
    long m_visual_xref(VObject &);
    long m_modify(VObject &);
    long m_find(VObject &);
    long m_repeat_find(VObject &);
    long m_enter(VObject &);
    VizoMenuCollection *menus() const { return menus_; }

    // --- the element menu on the list's right button
    // The element of list line `line` is the one the menu acts on; the
    // items name it, and expanding as an array is offered for arrays only.
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;
    void altermenu(int line);
    void popupAt(int x, int y);
    int popupLine() const { return popup_line_; }

    // --- modification in place: an editor over the line (Enter sends it);
    // meanwhile the menus, the pop-up and the close box are off
    void modify(int line);
    int enterHit() override;
    VEditLine *editor() const { return editline_; }

    // The title: the kind's title and the data's name (the kind's alone
    // without a name), formats from the string tables.
    void set_title(const char *name);
    const char *titleKey() const;
    // The mode an expansion of this browser's elements asks for.
    int expandMode() const;

    // --- the browser manager's side
    int browserKind() const override { return kind_; }
    long long dataId() const override { return dataid_; }
    long long objectId() const override { return ownerid_; }
    int topLevel() const override { return toplevel_; }
    int inScope() const override { return inscope_; }
    long long parentDataId() const override { return parentdataid_; }
    bool onView() const override { return !isHidden(); }
    void hideBrowser() override { hide(); }
    // The parent expanded from, and its data id as it now is.
    void setParentBrowser(ManagedBrowser *parent) override;
    void setInScope(int on, Sp<ApdCallMessage> call) override;
    Sp<ApdCallMessage> browserCall() override { return call_; }
    long long browserFunctionId() override;
    void setElements(VOrdCollect *elements) override;
    void updateObjectData() override { fill(data_, false); }
    void updateAutoData() override { fill(data_, true); }
    void run() override { busy_ = true; }
    void halt() override { busy_ = false; }
    VWindow *browserWindow() override { return this; }
    // The window manager's close waits while the program runs.
    bool close() override;
    bool busy() const { return busy_; }

    void setElements(const std::vector<Element> &elements);
    // The lines of the engine's elements (`DataElement`s): a first element
    // whose value begins with "@" is the item's own header and gets no line
    // (`headerSkipped` tells); a later aggregate's line ends in " = "; four
    // blanks per level above 1. No element at all gives the blank line.
    static std::vector<Element> linesOf(VOrdCollect *elements, bool *headerSkipped = nullptr);
    // The one record of `got` (taken over) in a new browser of `kind` for
    // `opener` at (x, y), made with the Motif resource set `resource`;
    // none when the engine gave not exactly one record.
    static DataView *openOn(ApplicationDatabase *db, DataOpener *opener, ApdDatas *got, int kind, int toplevel, int resource,
                            int x, int y);
    // An object's element expanded from the browser `from` into a browser
    // of its own at (x, y), kept by `browsers` under the object.
    static DataView *expandObject(ApplicationDatabase *db, DataOpener *opener, BrowserMgr *browsers, DataView *from,
                                  long long objectId, long long dataId, int mode, const char *name, const char *cast,
                                  int x, int y);
    // An expression evaluated for `call` and shown for `opener`, whose
    // browser manager keeps the browser: a new browser at (x, y) when
    // `fresh`, else `shown` refilled; `shown` (none when a new one was
    // asked for) when the engine gave no result.
    static ManagedBrowser *showExpression(ApplicationDatabase *db, DataOpener *opener, BrowserMgr *browsers,
                                          Sp<ApdCallMessage> call, const char *expression, int x, int y, int fresh,
                                          ManagedBrowser *shown);
    // Shows the engine's elements. In place (a refresh), only the lines
    // whose text changed are replaced (and selected), new ones appended,
    // and lines beyond a shorter list stay; a rebuild clears first.
    void fill(VOrdCollect *elements, bool rebuild);
    // Out of scope: the list shows the blank line alone.
    void blank_view();
    // No line, or the blank line alone: nothing to act on.
    bool effectivelyEmpty() const;
    bool headerSkipped() const { return headerskipped_; }
    const std::vector<Element> &elements() const { return elements_; }
    // Changes the value of the element of list line `line` to what `text`
    // holds after its first "="; the line then shows the engine's value.
    // Answers whether the engine was asked.
    bool modifyitem(int line, const char *text);
    // The id of the automatics when it is not known yet; 0 (with the
    // warning) when they cannot be found.
    int get_autos_id();

    static int replaceMode(int kind, int toplevel);
    static std::string newValue(const char *text);
    static std::string rebuiltLine(const std::string &line, const char *value);

    int kind() const { return kind_; }
    long long dataid() const { return dataid_; }
    VListBox *listbox() const { return listbox_; }

private:
    ApplicationDatabase *db_ = nullptr;
    int kind_ = DV_OBJECT;
    int toplevel_ = 0;
    long long dataid_ = 0;
    long long ownerid_ = 0;
    bool headerskipped_ = false;
    int inscope_ = 1;
    bool busy_ = false;
    Sp<ApdCallMessage> call_;
    VOrdCollect *data_ = nullptr;   // copies of the shown data's elements
    long long parentdataid_ = 0;
    int expandmode_ = 0;
    std::string autoexpandname_, autoexpandcast_;
    int prevlower_ = 0, prevupper_ = 0;
    PrevExpand prevExpand_;
    DataView *parent_ = nullptr;
    DataOpener *opener_ = nullptr;
    std::function<void(long long)> xref_;
    VizoMenuCollection *menus_ = nullptr;
    AutosId autosId_;
    VTextBox *header_ = nullptr;
    VListBox *listbox_ = nullptr;
    QRKListBox *list_ = nullptr;   // the same list
    int popup_line_ = -1;
    int edit_y_ = 0;
    VEditLine *editline_ = nullptr;
    VEditLine *oldEditor_ = nullptr;   // hidden after Enter, deleted later
    int modifyline_ = -1;
    void blockForEdit(bool on);
    std::vector<Element> elements_;
};

extern VClass DataViewCls;
