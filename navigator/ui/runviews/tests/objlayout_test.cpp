// The ordered object canvas's layouts and searches apart from the window:
// where the temporal and the by-class layouts put each object (cells of
// 32, gaps of 80, start at (107, 82)), hidden objects kept out of the way,
// the tie rules of the searches, the hit test and the neighbours.
#include <gtest/gtest.h>

#include <navrunviews/objlayout.h>

#include <memory>
#include <vector>

namespace {

struct Placed {
    int x, y, row;
};

class Layout : public ::testing::Test {
protected:
    // An object of a class, picture 16 x 16, placed as the canvas places a
    // newly created object.
    ObjObject *create(long long id, long long cls = 0xc1, bool hidden = false)
    {
        auto d = std::make_unique<ObjObject>(id, "o" + std::to_string(id), cls, cls == 0xc1 ? "Shape" : "Node",
                                             int(id));
        d->initialise(DisplaySettings{}, 16, 16);
        d->object_hidden = hidden ? 1 : 0;
        l.position(d.get());
        ObjObject *p = l.add(std::move(d));
        l.first_object = 0;
        return p;
    }
    static Placed at(const ObjObject *d) { return {d->x, d->y, d->row_index}; }
    ObjLayout l;
};

bool operator==(const Placed &a, const Placed &b) { return a.x == b.x && a.y == b.y && a.row == b.row; }
std::ostream &operator<<(std::ostream &o, const Placed &p) { return o << p.x << "," << p.y << " #" << p.row; }

TEST_F(Layout, TemporalRowsOfFiveWithHiddenObjectsAside)
{
    std::vector<ObjObject *> o;
    for (long long id = 1; id <= 3; ++id)
        o.push_back(create(id));
    // A hidden object sits at (0, 0) and does not advance the row.
    ObjObject *hidden = create(4, 0xc1, true);
    for (long long id = 5; id <= 8; ++id)
        o.push_back(create(id));
    EXPECT_EQ(at(hidden), (Placed{0, 0, 0}));
    const Placed expected[] = {{107, 82, 0}, {219, 82, 1}, {331, 82, 2}, {443, 82, 3},
                               {555, 82, 4}, {107, 194, 0}, {219, 194, 1}};
    for (size_t i = 0; i < o.size(); ++i)
        EXPECT_EQ(at(o[i]), expected[i]) << "object " << i + 1;

    // With no object and the first-object flag clear, the start position.
    ObjLayout empty;
    empty.first_object = 0;
    ObjObject lone(9, "lone", 0xc1, "Shape", 1);
    empty.position_temporal(&lone);
    EXPECT_EQ(at(&lone), (Placed{107, 82, 0}));
}

TEST_F(Layout, ByClassEachClassOpensAColumn)
{
    l.by_class = 1;
    ObjObject *a = create(1, 0xc1), *b = create(2, 0xc2), *c = create(3, 0xc1), *d = create(4, 0xc3);
    EXPECT_EQ(at(a), (Placed{107, 82, 0}));
    EXPECT_EQ(at(b), (Placed{219, 82, 0})) << "right of the rightmost visible object";
    EXPECT_EQ(at(c), (Placed{107, 194, 0})) << "below its class's lowest";
    EXPECT_EQ(at(d), (Placed{331, 82, 0}));

    // A relayout starts from the global object and keeps set order.
    a->x = b->x = c->x = d->x = 999;
    ASSERT_TRUE(l.relayout(false, 3));
    EXPECT_EQ(l.by_class, 0);
    EXPECT_EQ(at(c), (Placed{107, 82, 0})) << "the global object first";
    EXPECT_EQ(at(a), (Placed{219, 82, 1}));
    EXPECT_EQ(at(b), (Placed{331, 82, 2}));
    EXPECT_EQ(at(d), (Placed{443, 82, 3}));
    // By class the row index stays as the temporal layout left it.
    ASSERT_TRUE(l.relayout(true, 3));
    EXPECT_EQ(l.by_class, 1);
    EXPECT_EQ(at(c), (Placed{107, 82, 0}));
    EXPECT_EQ(at(a), (Placed{107, 194, 1}));
    EXPECT_EQ(at(b), (Placed{219, 82, 2}));
    // Without the global object the first object placed takes the start
    // and the others follow it.
    ASSERT_TRUE(l.relayout(false, 0x999));
    EXPECT_EQ(at(a), (Placed{107, 82, 0}));
    EXPECT_EQ(at(b), (Placed{219, 82, 1}));

    // A relayout of nothing only sets the flags.
    ObjLayout none;
    none.first_object = 0;
    EXPECT_FALSE(none.relayout(true, 1));
    EXPECT_EQ(none.by_class, 1);
    EXPECT_EQ(none.first_object, 1);
    EXPECT_FALSE(none.relayout(false, 1));
    EXPECT_EQ(none.by_class, 0);
}

TEST_F(Layout, SearchesBreakTiesAsTheLayoutsExpect)
{
    EXPECT_EQ(l.bottom_right_object(), nullptr);
    EXPECT_EQ(l.rightmost_object(1), nullptr);
    EXPECT_EQ(l.maximum_extent(), 0);
    ObjObject *a = create(1), *b = create(2), *c = create(3);
    // Same y and x: the later in set order; same y: the greater x.
    a->x = b->x = c->x = 50;
    a->y = b->y = c->y = 10;
    EXPECT_EQ(l.bottom_right_object(), c);
    c->x = 40;
    EXPECT_EQ(l.bottom_right_object(), b);
    // The rightmost keeps the earlier on ties, and counts text when asked.
    EXPECT_EQ(l.rightmost_object(0), a);
    c->text_extent = 100;
    EXPECT_EQ(l.rightmost_object(1), c);
    EXPECT_EQ(l.maximum_extent(), 140);
    // Hidden objects count in the extent but never win a search.
    c->class_hidden = 1;
    EXPECT_EQ(l.rightmost_object(1), a);
    EXPECT_EQ(l.maximum_extent(), 140);
    // Unplaced objects never are a class's lowest.
    b->y = -1;
    a->y = -1;
    EXPECT_EQ(l.bottommost_object_of_class(0xc1), nullptr);
    a->y = 0;
    EXPECT_EQ(l.bottommost_object_of_class(0xc1), a);
    EXPECT_EQ(l.bottommost_object_of_class(0xc9), nullptr);
    EXPECT_EQ(l.find(2), b);
    EXPECT_EQ(l.find(7), nullptr);
    EXPECT_EQ(l.add(std::make_unique<ObjObject>(2, "again", 0xc1, "Shape", 2)), nullptr) << "one object per id";
}

TEST_F(Layout, HitTestAndNeighbours)
{
    ObjObject *a = create(1), *b = create(2), *c = create(3);
    a->x = 100, a->y = 100;   // picture 16 x 16: 92..108 both ways
    b->x = 105, b->y = 100;   // overlaps a
    c->x = 300, c->y = 101;
    struct Case {
        int x, y;
        ObjObject *hit;
    } cases[] = {{92, 92, a}, {108, 108, a}, {91, 100, nullptr}, {113, 100, b}, {106, 100, a}, {300, 101, c}};
    for (const Case &k : cases)
        EXPECT_EQ(l.getObjAt(k.x, k.y, 0, 0), k.hit) << k.x << "," << k.y;
    // The canvas origin moves the pictures on the window.
    EXPECT_EQ(l.getObjAt(92 - 40, 92 - 30, -40, -30), a);
    // A hidden object hit first hides what lies under it.
    a->object_hidden = 1;
    EXPECT_EQ(l.getObjAt(106, 100, 0, 0), nullptr);
    a->object_hidden = 0;

    // Neighbours: same y exactly; none past the ends of the row.
    EXPECT_EQ(l.righthand_neighbour(a), b);
    EXPECT_EQ(l.lefthand_neighbour(b), a);
    EXPECT_EQ(l.righthand_neighbour(b), nullptr) << "c is one pixel lower";
    EXPECT_EQ(l.lefthand_neighbour(a), nullptr);
    EXPECT_EQ(l.lefthand_neighbour(nullptr), nullptr);
    c->y = 100;
    EXPECT_EQ(l.righthand_neighbour(b), c);
    b->class_hidden = 1;
    EXPECT_EQ(l.righthand_neighbour(a), c) << "hidden objects are passed over";
}

}  // namespace
