// The class member view: one class between its direct base classes (a
// column of boxes on the left) and its direct derived classes (a column on
// the right), lines from every box to the middle column, which holds the
// owning window's member list. The view scrolls itself with its own bars
// and keeps the list in step; a press selects a box, the right button
// opens a pop-up whose commands go to the Class View.
#pragma once

#include "navclasses/memberlayout.h"

#include <views/vwindow.h>
#include <navviews/menus.h>

#include <memory>
#include <string>

class AppClassView;
class CDisplayObject;
class ClassDisplay;
class VFont;
class VizoMenuCollection;
class VPort;

class ClassMemberFunctionView : public VView {
    V_DECLARE_CLASS(ClassMemberFunctionView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    // The older edition's table (edition flag 0).
    static const VizoMenuMethods &vizoMenuMethods();
    ClassMemberFunctionView();
    ClassMemberFunctionView(const VFrame &frame, VWindow *parent, AppClassView *owner, ClassDisplay *canvas,
                            CDisplayObject *node);
    ~ClassMemberFunctionView() override;

    // The owning window's member list (not owned), placed in the middle.
    void set_list_box(VWindow *list) { list_box = list; }
    void initialisePositions() { layout.initialise_positions(); }
    void setDerivedX() { layout.set_derived_x(); }
    void set_listboxwidth(int width) { layout.set_listboxwidth(width); }
    // Box widths from the label font, the columns laid out again and the
    // window redrawn.
    void set_sizes();

    // A base copy, else a derived copy, of that name; never the class.
    MemberBox *object_from_class(const std::string &name);
    // The canvas's notices about a class shown here.
    void include_this_class(CDisplayObject *node) { set_excluded(node, false); }
    void exclude_this_class(CDisplayObject *node) { set_excluded(node, true); }
    void mark_member_functions_filtered(CDisplayObject *node, int on);
    void clear_bases_filtering() { clear_filtering(layout.bases); }
    void clear_children_filtering() { clear_filtering(layout.derived); }

    MemberBox *getobjectat(int x, int y) { return const_cast<MemberBox *>(layout.getobjectat(x, y)); }
    void manageselected(MemberBox *box);
    // The pop-up for a box at the screen's (x, y): item names take the
    // class's name.
    void popupat(MemberBox *box, int x, int y);

    int paint() override;
    int resized(int w, int h) override;
    int mouseDn(int x, int y) override;
    int mouseDbl(int x, int y) override;
    int rmouseDn(int x, int y) override;
    // Over a box the pointer takes the pop-up shape (while the pop-up
    // works); tracking runs only while the pointer is in the view.
    int mouseMv(int x, int y, int buttons) override;
    int mouseEnter(int) override;
    int mouseExit(int) override;

    // Pop-up commands, on the current box, passed to the Class View.
    long m_editdefinition(VObject &);
    long m_member_functions(VObject &);
    long m_data_members(VObject &);
    long m_limited_view(VObject &);
    long m_include_this_class(VObject &);
    long m_enum_symbol(VObject &);
    long m_const_symbol(VObject &);
    long m_not_yet(VObject &);

    MemberViewLayout layout;
    MemberBox *current = nullptr, *selected = nullptr;
    VWindow *list_box = nullptr;
    AppClassView *owner = nullptr;
    ClassDisplay *canvas = nullptr;
    CDisplayObject *class_node = nullptr;
    std::unique_ptr<VizoMenuCollection> menus;
    // Called with the screen position before the pop-up is posted (a
    // test reads where it would open).
    std::function<void(MemberBox *, int, int)> on_popup;

private:
    void copy_classes();
    void set_excluded(CDisplayObject *node, bool excluded);
    void clear_filtering(std::vector<MemberBox> &column);
    MemberBox *find_local_copy(CDisplayObject *node);
    void draw_box(VPort *p, const MemberBox &b);
    void redraw(const MemberBox *b);
    void moved(bool vertical, int position);
    void place_list(int x, int w, int h);
    // Whether the right button opens the pop-up now: not while the traced
    // program runs.
    bool popup_allowed() const;
    // Runs a Class View command on the canvas's node of the current box.
    long forward(long (AppClassView::*command)(VObject &), VObject &o);
    std::unique_ptr<VFont> font;
    // The labels' line height in that font, its tallest letter included:
    // the port writes a text with that letter's top at the point given.
    int text_height = 0;
    bool constructing_ = false;
};

extern VClass ClassMemberFunctionViewCls;
