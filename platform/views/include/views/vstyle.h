// Style groups: the window style bits that belong together. Once a group is
// made exclusive, putting one of its members into a window's style takes
// the group's other members out (a window has one kind of border, say),
// where otherwise styles only add up. Start-up makes every group exclusive.
#pragma once

#include <initializer_list>
#include <vector>

class VExclusiveStyle {
public:
    VExclusiveStyle(const char *name, std::initializer_list<long> members);
    VExclusiveStyle(const VExclusiveStyle &) = delete;
    VExclusiveStyle &operator=(const VExclusiveStyle &) = delete;
    void setExclusive(bool on = true) { exclusive_ = on; }
    bool isExclusive() const { return exclusive_; }
    const char *name() const { return name_; }
    // Every member's bits together (0 for a group this kit has no bits for).
    long members() const { return mask_; }
    // `style` with `add` put in: when the group is exclusive and `add` holds
    // one of its members, the members that `add` does not hold leave.
    long apply(long style, long add) const;
    // `add` put into `style` through every group.
    static long combine(long style, long add);
    // The groups in their fixed order.
    static const std::vector<VExclusiveStyle *> &groups();

private:
    const char *name_;
    long mask_ = 0;
    bool exclusive_ = false;
};

extern VExclusiveStyle vStyleCloseBoxSet, vStyle3DSet, vStyleSizeableSet, vStyleHorizontalSet,
    vStyleVerticalSet, vStyleMaximizeSet, vStyleMinimizeSet, vStyleMaximizedSet, vStyleComboSet,
    vStyleBorderSet, vStyleAutoToggleSet, vStyleDefaultButtonSet, vStyleAutoDefaultSet,
    vStyleJustificationSet, vStyleVisiblitySet, vStyleWordWrapSet, vStyleSortedSet, vStyleCaptionSet,
    vStyleDialogSet, vStyleAutoScrollSet, vStyleEditSet, vStyleShadowSet, vStyleSizeRedrawSet,
    vStyleSelectionSet, vStyleButtonShiftSet;
