#include "xmtext/xmtext.h"

#include <gtest/gtest.h>

// The font set's base names for a font's full name: the face and size in
// Unicode first, then in whatever charset the server has it in; a name
// that is no full font name is taken as it is.
TEST(XmText, FontSetNamesTheFaceInUnicodeThenInEveryCharset)
{
    struct Case {
        const char *xlfd;
        char separator;
        const char *expected;
    } cases[] = {
        {"-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1", ',',
         "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1,"
         "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-*-*"},
        {"-adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-15", ';',
         "-adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso10646-1;"
         "-adobe-helvetica-bold-r-normal--12-120-75-75-p-70-*-*"},
        {"fixed", ',', "fixed"},                                      // an alias
        {"-misc-fixed-medium-r", ',', "-misc-fixed-medium-r"},          // cut short
        {"misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1", ',',
         "misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1"},   // no leading dash
        {"-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859", ',',
         "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859"},    // no encoding field
        {"", ',', ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xmtext::fontSetName(c.xlfd, c.separator), c.expected) << c.xlfd;
    // the navigator's fields: the face in Unicode and the font itself
    EXPECT_EQ(xmtext::fontSetName("-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1", ',',
                                  xmtext::Faces::UnicodeAndFont),
              "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1,"
              "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1");
}
