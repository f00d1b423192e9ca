// Which functions the function list shows and what their lines say: the
// virtual and non-virtual boxes, the protection boxes of a class's list,
// library functions, and the class's own qualifier cut out of its lines.
#include <gtest/gtest.h>

#include <navinfo/methodinfo.h>

namespace {

using R = MethodLineRules;

TEST(MethodLines, TheVirtualBoxesSortLinesByTheirFirstWords)
{
    struct Case {
        int v, nv;   // -1: the window has no such box
        const char *text;
        bool shown;
    } cases[] = {
        // Both boxes checked, or either missing: nothing is filtered.
        {1, 1, "virtual int area", true},
        {1, 1, "int area", true},
        {-1, 0, "int area", true},
        {0, -1, "virtual int area", true},
        // Only the virtual box: the four virtual openings, in either case.
        {1, 0, "virtual int area", true},
        {1, 0, "VIRTUAL int area", true},
        {1, 0, "static virtual int area", true},
        {1, 0, "STATIC VIRTUAL int area", true},
        {1, 0, "int area", false},
        {1, 0, "virtualise", false},          // the word, not the prefix
        {1, 0, "static int count", false},
        {1, 0, "Virtual int area", false},    // mixed case is not one of them
        // Only the non-virtual box: the opposite.
        {0, 1, "virtual int area", false},
        {0, 1, "static virtual int area", false},
        {0, 1, "static int count", true},
        {0, 1, "virtualise", true},
        // Neither: every line goes.
        {0, 0, "virtual int area", false},
        {0, 0, "int area", false},
    };
    for (const Case &c : cases) {
        R r;
        r.boxes[R::kVirtual] = c.v;
        r.boxes[R::kNonVirtual] = c.nv;
        EXPECT_EQ(r.virtual_check(c.text), c.shown) << c.v << c.nv << " " << c.text;
    }
}

TEST(MethodLines, ProtectionBoxesLibraryFunctionsAndTheClassQualifier)
{
    struct Case {
        const char *what;
        bool colour;
        int priv, prot, pub;   // box states in colour mode
        bool library_shown;
        const char *cls;
        const char *text;
        int protection, library;
        const char *line;      // null: no line
    } cases[] = {
        {"plain", false, -1, -1, -1, true, "", "int area", 0, 0, "int area"},
        {"protection ignored without colours", false, -1, -1, -1, true, "", "int area", 7, 0, "int area"},
        {"library listed", false, -1, -1, -1, true, "", "printf", 0, 1, "printf"},
        {"library hidden", false, -1, -1, -1, false, "", "printf", 0, 1, nullptr},
        {"own function with libraries hidden", false, -1, -1, -1, false, "", "main", 0, 0, "main"},
        {"public shown", true, 1, 1, 1, true, "", "int f", 0, 0, "int f"},
        {"public unchecked", true, 1, 1, 0, true, "", "int f", 0, 0, nullptr},
        {"protected unchecked", true, 1, 0, 1, true, "", "int f", 1, 0, nullptr},
        {"private unchecked", true, 0, 1, 1, true, "", "int f", 2, 0, nullptr},
        {"private unchecked leaves protected", true, 0, 1, 1, true, "", "int f", 1, 0, "int f"},
        {"unknown protection", true, 1, 1, 1, true, "", "int f", 3, 0, nullptr},
        {"negative protection", true, 1, 1, 1, true, "", "int f", -1, 0, nullptr},
        {"class qualifier cut", false, -1, -1, -1, true, "Shape", "virtual int Shape::area", 0, 0, "virtual int area"},
        {"only the first", false, -1, -1, -1, true, "Shape", "Shape::Shape::x", 0, 0, "Shape::x"},
        {"at the start", false, -1, -1, -1, true, "Shape", "Shape::Shape", 0, 0, "Shape"},
        {"another class ending in the name", false, -1, -1, -1, true, "Shape", "int BigShape::area", 0, 0,
         "int BigShape::area"},
        {"after the other class, its own", false, -1, -1, -1, true, "Shape", "BigShape::f(Shape::Kind)", 0, 0,
         "BigShape::f(Kind)"},
        {"a pointer's class", false, -1, -1, -1, true, "Shape", "Shape *Shape::clone", 0, 0, "Shape *clone"},
        {"no class mode", false, -1, -1, -1, true, "", "int Shape::area", 0, 0, "int Shape::area"},
    };
    for (const Case &c : cases) {
        R r;
        r.colour_mode = c.colour;
        r.boxes[R::kPrivate] = c.priv;
        r.boxes[R::kProtected] = c.prot;
        r.boxes[R::kPublic] = c.pub;
        r.show_library = c.library_shown;
        r.class_name = c.cls;
        std::string out;
        bool shown = r.line_text(c.text, c.protection, c.library, &out);
        EXPECT_EQ(shown, c.line != nullptr) << c.what;
        if (shown && c.line) {
            EXPECT_EQ(out, c.line) << c.what;
        }
    }
    // The virtual boxes apply after the protection boxes.
    R r;
    r.colour_mode = true;
    r.boxes[R::kPublic] = 1;
    r.boxes[R::kVirtual] = 0;
    r.boxes[R::kNonVirtual] = 1;
    std::string out;
    EXPECT_FALSE(r.line_text("virtual int area", 0, 0, &out));
    EXPECT_TRUE(r.line_text("int area", 0, 0, &out));
    EXPECT_FALSE(r.line_text(nullptr, 0, 0, &out));
}

}  // namespace
