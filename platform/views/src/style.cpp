/*
 * Joins style bits while keeping groups of alternatives apart. Each group enters a shared list as
 * it is constructed, and combine asks each listed group which of its own bits survive when new
 * ones are added. Bits that belong to no group are simply joined.
 */
#include "views/vstyle.h"
#include "views/vwindow.h"

namespace {
std::vector<VExclusiveStyle *> &registry()
{
    // Built on first use, so a group defined in another translation unit can register before this
    // one's globals are set up.
    static std::vector<VExclusiveStyle *> all;
    return all;
}
}  // namespace

VExclusiveStyle::VExclusiveStyle(const char *name, std::initializer_list<long> members) : name_(name)
{
    for (long m : members)
        mask_ |= m;
    registry().push_back(this);
}

long VExclusiveStyle::apply(long style, long add) const
{
    // With an exclusive mask of 6, style 2 and add 4, bit 2 is cleared and the result is 4. Adding
    // no bit of the mask leaves the earlier choice alone.
    if (exclusive_ && (add & mask_))
        style &= ~(mask_ & ~add);
    return style | add;
}

long VExclusiveStyle::combine(long style, long add)
{
    long out = style | add;
    // Only the bits under a group's mask are replaced by its answer, so one group cannot undo what
    // another decided.
    for (const VExclusiveStyle *g : registry())
        out = (out & ~g->mask_) | (g->apply(style, add) & g->mask_);
    return out;
}

const std::vector<VExclusiveStyle *> &VExclusiveStyle::groups() { return registry(); }

// Defined in one translation unit so that their order is the order here.
// Groups whose choices this kit does not draw have no bits yet.
VExclusiveStyle vStyleCloseBoxSet("CloseBox", {StyleCloseBox});
// An empty list leaves the mask at 0, so combine passes over the group without changing a bit.
VExclusiveStyle vStyle3DSet("3D", {});
VExclusiveStyle vStyleSizeableSet("Sizeable", {StyleSizable});
VExclusiveStyle vStyleHorizontalSet("Horizontal", {StyleHorizontal});
VExclusiveStyle vStyleVerticalSet("Vertical", {StyleVertical});
VExclusiveStyle vStyleMaximizeSet("Maximize", {StyleMaximize});
VExclusiveStyle vStyleMinimizeSet("Minimize", {StyleMinimize});
VExclusiveStyle vStyleMaximizedSet("Maximized", {StyleMinimized});
VExclusiveStyle vStyleComboSet("Combo", {});
VExclusiveStyle vStyleBorderSet("Border", {StyleBorder, StyleModalBorder});
VExclusiveStyle vStyleAutoToggleSet("AutoToggle", {StyleAutoToggle});
VExclusiveStyle vStyleDefaultButtonSet("DefaultButton", {StyleDefaultButton});
VExclusiveStyle vStyleAutoDefaultSet("AutoDefault", {StyleNoAutoDefault});
VExclusiveStyle vStyleJustificationSet("Justification", {StyleCenter});
VExclusiveStyle vStyleVisiblitySet("Visiblity", {StyleHidden});
VExclusiveStyle vStyleWordWrapSet("WordWrap", {});
VExclusiveStyle vStyleSortedSet("Sorted", {});
VExclusiveStyle vStyleCaptionSet("Caption", {StyleCaption});
VExclusiveStyle vStyleDialogSet("Dialog", {});
VExclusiveStyle vStyleAutoScrollSet("AutoScroll", {StyleAutoScroll});
VExclusiveStyle vStyleEditSet("Edit", {});
VExclusiveStyle vStyleShadowSet("Shadow", {});
VExclusiveStyle vStyleSizeRedrawSet("SizeRedraw", {});
VExclusiveStyle vStyleSelectionSet("Selection", {});
VExclusiveStyle vStyleButtonShiftSet("ButtonShift", {});
