// The drawn object's state precedence, its message pile and the name
// label's size rules.
#include <gtest/gtest.h>

#include <navdisplay/dispobj.h>

namespace {

// The expected sums below rest on these sizes: width 32 and height 20 give the halves 16 and 10,
// and the arrow adds 6. The pile's y uses 10 + 6, and moved_name_width takes off the 16.
DisplayObject object(int max_messages = 5)
{
    DisplayObject o;
    DisplaySettings s;
    s.max_messages = max_messages;
    s.arrow_length = 6;
    o.initialise(s, 32, 20);
    return o;
}

TEST(DisplayObjectStates, PrecedenceOfMarkedAndExcluded)
{
    using P = StatePattern;
    // The three numbers are read from one object in turn: untouched, then with class_excluded set,
    // then with marked set as well. The selected and xreferenced rows keep 4 and 5 throughout, so
    // those patterns outrank both flags.
    struct Case {
        P pattern;
        int plain, excluded, marked_and_excluded;
    } cases[] = {
        {P::active, 0, 6, 7},         {P::notactive, 1, 6, 7},   {P::deleted_with_children, 2, 6, 7},
        {P::deleted_active, 3, 6, 7}, {P::highlightself, 0, 6, 7}, {P::selected, 4, 4, 4},
        {P::xreferenced, 5, 5, 5},    {P::excluded_class, 6, 6, 7},
    };
    for (const Case &c : cases) {
        // A new object for each row, because the flags set below stay set.
        DisplayObject o = object();
        EXPECT_EQ(o.patternState(c.pattern), c.plain) << int(c.pattern);
        o.class_excluded = true;
        EXPECT_EQ(o.patternState(c.pattern), c.excluded) << int(c.pattern);
        o.marked = 1;
        EXPECT_EQ(o.patternState(c.pattern), c.marked_and_excluded) << int(c.pattern);
    }
    DisplayObject o = object();
    // Asking for objectmarked is more than a query: it also sets marked, which is why the later
    // unhighlightState gives 7 and not the 1 of a new object.
    EXPECT_EQ(o.patternState(StatePattern::objectmarked), 7);
    EXPECT_EQ(o.marked, 1);
    EXPECT_EQ(o.unhighlightState(), 7);   // an erase leaves the marked picture
}

TEST(DisplayObjectStates, EraseAndDisplayChooseTheirOwnState)
{
    DisplayObject o = object();
    EXPECT_EQ(o.unhighlightState(), 1);
    // The flags pile up without being cleared, so each step shows the newer flag winning over the
    // earlier ones: 2, then 3, then 6.
    o.deleted_with_children = true;
    EXPECT_EQ(o.unhighlightState(), 2);
    o.deleted_while_active = true;
    EXPECT_EQ(o.unhighlightState(), 3);
    o.class_excluded = true;
    EXPECT_EQ(o.unhighlightState(), 6);

    DisplayObject d = object();
    EXPECT_EQ(d.displayState(false, true, false), 1);   // no open calls
    ASSERT_TRUE(d.addmsg(11, true, 0, 0, 0, 0));
    EXPECT_EQ(d.displayState(false, true, false), -1);  // the canvas draws it
    // With the first argument true the open call no longer matters. The second argument wins over
    // the third: both give 4, the third alone gives 5, neither gives 0.
    EXPECT_EQ(d.displayState(true, true, true), 4);
    EXPECT_EQ(d.displayState(true, false, true), 5);
    EXPECT_EQ(d.displayState(true, false, false), 0);
}

TEST(DisplayObjectPile, WindowsPileUpToTheLastPlace)
{
    DisplayObject o = object(5);
    o.x = 100, o.y = 50;
    for (long long id = 1; id <= 7; ++id)
        ASSERT_TRUE(o.addmsg(id, true, 10, 20, 1, 2));
    EXPECT_FALSE(o.addmsg(8, false, 0, 0, 0, 0));   // a call without a name
    const auto &pile = o.message_windows();
    ASSERT_EQ(pile.size(), 7u);
    // First at (x + ox + sx, y + oy + sy + half height + arrow length).
    EXPECT_EQ(pile[0].second.x, 111);
    EXPECT_EQ(pile[0].second.y, 50 + 22 + 10 + 6);
    // All seven windows are kept although the limit is 5. Index 4 is the last place, 16 right of
    // and below the first, and indexes 5 and 6 share it.
    for (size_t i = 4; i < 7; ++i) {
        EXPECT_EQ(pile[i].second.x, 111 + 16) << i;
        EXPECT_EQ(pile[i].second.y, 88 + 16) << i;
    }
    EXPECT_EQ(o.msg_size(), 6 + 34);
    o.x = 200;
    // Places are worked out from the object's x when moved. With all offsets 0 the last window
    // lands at 200 + 16 = 216.
    o.move_message_windows(0, 0, 0, 0);
    EXPECT_EQ(o.message_windows()[6].second.x, 216);
    // A return takes the newest window of that call; an unknown call
    // changes nothing.
    o.msgreturn(3);
    EXPECT_EQ(o.message_windows().size(), 6u);
    // Call 3 stood at index 2. Its removal closes the gap, so call 4 moves down into that place.
    EXPECT_EQ(o.message_windows()[2].first, 4);
    o.msgreturn(99);
    EXPECT_EQ(o.message_windows().size(), 6u);
    // A hidden object gets no message window.
    o.object_hidden = 1;
    EXPECT_FALSE(o.addmsg(20, true, 0, 0, 0, 0));
    o.clear_hiding();
    // An object with unconstructed set stays hidden even after clear_hiding.
    o.unconstructed = 1;
    o.clear_hiding();
    EXPECT_TRUE(o.hidden());
}

TEST(DisplayObjectNames, LabelSizeAndNeighbourWidths)
{
    // 200 pixels of text: limited to 100 - 8/2 with a limit, 203 without.
    EXPECT_EQ(name_window_size(200, true, 8, 20, false, 100).width, 96);
    EXPECT_EQ(name_window_size(200, true, 8, 20, true, 100).width, 203);
    // A limit of 0 means no limit, not a width of nothing.
    EXPECT_EQ(name_window_size(200, true, 8, 20, false, 0).width, 203);
    EXPECT_EQ(name_window_size(0, false, 8, 20, false, 0).width, 0);
    EXPECT_EQ(name_window_size(200, true, 8, 20, false, 0).height, 22);

    DisplayObject l = object(), m = object(), r = object();
    l.x = 10, m.x = 60, r.x = 150;
    // With false the width runs from the left neighbour to the object, 60 - 10 = 50. With true it
    // runs on to the right neighbour, 150 - 10 = 140, and is 0 when there is none.
    EXPECT_EQ(DisplayObject::erase_width(&m, &l, &r, false), 50);
    EXPECT_EQ(DisplayObject::erase_width(&m, &l, &r, true), 140);
    EXPECT_EQ(DisplayObject::erase_width(&m, &l, nullptr, true), 0);
    EXPECT_EQ(m.moved_name_width(&r), 150 - 60 - 15 - 16);
    EXPECT_EQ(m.moved_name_width(nullptr), 0);

    EXPECT_EQ(name_window_pen(CanvasKind::ordered, true), 5);
    EXPECT_EQ(name_window_pen(CanvasKind::ordered, false), 6);
    EXPECT_EQ(name_window_pen(CanvasKind::reference_tree, true), 1);
    EXPECT_EQ(name_window_pen(CanvasKind::creation_tree, false), 4);
    EXPECT_EQ(name_window_pen(CanvasKind::cluster, true), 7);
}

}  // namespace
