// What the views read of their preferences: the profile's text, and the
// defaults for what is missing, not a number or outside its limits.
#include <gtest/gtest.h>

#include "celvane/testsupport.h"

#include <navkit/navkit.h>
#include <navviewbase/viewprefs.h>

#include <functional>
#include <string>

namespace {

// Feeds one profile line at a time to the static getters of ViewPreferences and compares the
// number returned, then asks the limit checks directly. Each GetterCase holds the section, key and
// text to write, the getter to call and the result expected. No dialog or display is involved, as
// the getters need only a section name and the current profile.
struct GetterCase {
    const char *name;
    const char *section;
    const char *key;
    const char *value;   // null: not in the profile
    // A plain function pointer is enough because the getters are static members.
    int (*getter)(const char *);
    int expected;
};

TEST(ViewPreferenceGetters, TheProfilesNumbersOrTheDefaults)
{
    // A number outside its limits gives the default, not the nearest limit: deltax 201 in TreeView
    // reads as 80, not 200. The scroll word differs, since a missing key gives 1 but an unknown
    // word gives 0. Edges are tested in pairs, such as 79 and 80, or 50 and 51.
    const GetterCase cases[] = {
        {"fresh scroll", "ObjView", "scroll", nullptr, ViewPreferences::get_scroll_method, 1},
        {"smooth", "ObjView", "scroll", "smooth", ViewPreferences::get_scroll_method, 2},
        {"none", "ObjView", "scroll", "none", ViewPreferences::get_scroll_method, 0},
        {"another word reads as none", "ObjView", "scroll", "fast", ViewPreferences::get_scroll_method, 0},
        {"fresh step", "ObjView", "scrollamount", nullptr, ViewPreferences::get_scroll_amount, 30},
        {"a step", "ObjView", "scrollamount", "45", ViewPreferences::get_scroll_amount, 45},
        {"a step of nothing", "ObjView", "scrollamount", "0", ViewPreferences::get_scroll_amount, 30},
        {"a negative step", "ObjView", "scrollamount", "-5", ViewPreferences::get_scroll_amount, 30},
        {"a step with text after it", "ObjView", "scrollamount", "12x", ViewPreferences::get_scroll_amount, 30},
        {"a step past int", "ObjView", "scrollamount", "99999999999", ViewPreferences::get_scroll_amount, 30},
        {"tree spacing default", "TreeView", "deltay", nullptr, ViewPreferences::get_deltay, 80},
        {"tree spacing low edge", "TreeView", "deltay", "80", ViewPreferences::get_deltay, 80},
        {"tree spacing below", "TreeView", "deltay", "79", ViewPreferences::get_deltay, 80},
        {"tree spacing high edge", "TreeView", "deltax", "200", ViewPreferences::get_deltax, 200},
        {"tree spacing above", "TreeView", "deltax", "201", ViewPreferences::get_deltax, 80},
        {"class spacing defaults", "ClassView", "deltay", nullptr, ViewPreferences::get_deltay, 5},
        {"class x default", "LimitedClassView", "deltax", nullptr, ViewPreferences::get_deltax, 10},
        {"class spacing low edge", "ClassView", "deltax", "2", ViewPreferences::get_deltax, 2},
        {"class spacing below", "ClassView", "deltax", "1", ViewPreferences::get_deltax, 10},
        {"class spacing above", "ClassView", "deltay", "101", ViewPreferences::get_deltay, 5},
        {"box height", "ClassView", "cobjheight", "100", ViewPreferences::get_cobjheight, 100},
        {"box height default", "ClassView", "cobjheight", nullptr, ViewPreferences::get_cobjheight, 15},
        {"box height below", "ClassView", "cobjheight", "4", ViewPreferences::get_cobjheight, 15},
        {"stack depth", "ObjView", "maxstack", "50", ViewPreferences::get_maxstack, 50},
        {"stack depth above", "ObjView", "maxstack", "51", ViewPreferences::get_maxstack, 5},
        {"stack depth empty", "ObjView", "maxstack", "", ViewPreferences::get_maxstack, 5},
    };
    celvane::test::TempDir dir;
    for (const GetterCase &c : cases) {
        // A null value leaves the file empty, while an empty string still writes the key with
        // nothing after the equals sign. Both end in the default, as maxstack shows with 5.
        std::string text;
        if (c.value)
            text = std::string(c.section) + ":" + c.key + " = " + c.value + "\n";
        // Set again for every case, after the file has been written with at most one key, so no
        // case depends on the one before it.
        kit_set_profile(dir.write("ruduvoz.ini", text).c_str());
        // EXPECT lets the remaining cases run after a failure, and the name tells which one
        // failed.
        EXPECT_EQ(c.getter(c.section), c.expected) << c.name;
    }
}

TEST(ViewPreferenceGetters, LimitsByKindOfSection)
{
    // The same number passes or fails by section: spacing in a class view may go down to 2, while
    // a tree needs at least 80.
    EXPECT_TRUE(ViewPreferences::check_deltay(2, "ClassView"));
    EXPECT_FALSE(ViewPreferences::check_deltay(2, "TreeView"));
    // One check serves the third layout field in both its meanings, so the section picks the
    // range: 1 to 50 for stack depth, 5 to 100 for box height.
    EXPECT_TRUE(ViewPreferences::check_thinggy(1, "ObjView")) << "stack depth from 1";
    EXPECT_FALSE(ViewPreferences::check_thinggy(1, "ClassView")) << "box height from 5";
    EXPECT_TRUE(ViewPreferences::check_deltax(200, "FRefView"));
    // LimitedClassView follows the class limits, which end well below the 200 that FRefView still
    // accepts.
    EXPECT_FALSE(ViewPreferences::check_deltax(200, "LimitedClassView"));
}

}  // namespace
