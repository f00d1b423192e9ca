// HTML scanner and form translation, driven through real descriptors.
#include "htmlscan.h"
#include "hutiltest.h"

#include "celvane/testsupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace hutiltest;
using celvane::test::TempDir;

namespace {

// The callbacks are plain functions without a context argument of the test's own, so they gather
// what they see in globals. A piece is stored as a copy behind a two-character prefix for its
// kind. scanPieces empties the list before each run and relies on that prefix length when it joins
// pieces.
std::vector<std::string> pieces;
std::string output;

void capture(HtmlParser*, const char* s) { output += s; }
void onText(HtmlParser*, const char* s) { pieces.push_back(std::string("T:") + s); }
void onStart(HtmlParser*, const char* s) { pieces.push_back(std::string("S:") + s); }
void onEnd(HtmlParser*, const char* s) { pieces.push_back(std::string("E:") + s); }
void onComment(HtmlParser*, const char* s) { pieces.push_back(std::string("C:") + s); }
void onDecl(HtmlParser*, const char* s) { pieces.push_back(std::string("D:") + s); }

// Feeds the input in blocks of the given size and returns the pieces.
std::vector<std::string> scanPieces(const std::string& in, size_t block, bool raw = false)
{
    pieces.clear();
    // Both descriptors are -1, since the input goes in through htmlParserScan and the callbacks
    // keep the results in memory.
    HtmlParser* p = htmlParserNew(onDecl, onStart, onEnd, onText, onComment, capture, -1, -1, 1, 1);
    for (size_t at = 0; at < in.size(); at += block)
        htmlParserScan(p, in.substr(at, block).c_str());
    // A null pointer marks the end of the input. Text still pending comes out then, such as the
    // lone opening bracket at the end of a page.
    htmlParserScan(p, nullptr);
    htmlParserDelete(p);
    if (raw)
        return pieces;
    // Text runs and comment bodies may be cut differently at block borders:
    // join neighbouring pieces of the same kind before comparing.
    auto body = [](const std::string& s) {
        // The delimiters of a comment are not body, so they stay separate and still show where it
        // begins and ends. A single dash is body: the pieces " x ", "-" and " y " join to " x - y
        // ".
        return s.rfind("T:", 0) == 0 || (s.rfind("C:", 0) == 0 && s != "C:<!--" && s != "C:--" && s != "C:>");
    };
    std::vector<std::string> merged;
    for (const auto& s : pieces) {
        // A piece of size 2 is a prefix with nothing behind it. Whether one appears can depend on
        // where the blocks end, so it is left out of the comparison.
        if (body(s) && s.size() == 2)
            continue;
        if (!merged.empty() && body(s) && body(merged.back()) && merged.back()[0] == s[0])
            merged.back() += s.substr(2);
        else
            merged.push_back(s);
    }
    return merged;
}

// Runs the page through the form translation, file to file.
// Translates in `d` (a folder the caller owns: a fatal error ends the
// process that translates, before any destructor of its own could run).
std::string translateIn(TempDir& d, const std::string& html, bool keepComments = true, bool keepTags = true)
{
    writeFile(d.file("in.html"), html);
    int in = open(d.file("in.html").c_str(), O_RDONLY);
    int out = open(d.file("out.html").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The five translate functions take the place of the default copying. With real descriptors
    // htmlParserParse reads the page and writes the result by itself.
    HtmlParser* p = htmlParserNew(translateDeclarationFunc, translateStartTagFunc, translateEndTagFunc,
                                  translateTextFunc, translateCommentFunc, nullptr, in, out, keepComments, keepTags);
    htmlParserParse(p);
    htmlParserDelete(p);
    close(in);
    close(out);
    return readFile(d.file("out.html"));
}

// For pages expected to translate without a fatal error: the folder is removed by its destructor
// on return, which an exit would skip.
std::string translate(const std::string& html, bool keepComments = true, bool keepTags = true)
{
    TempDir d;
    return translateIn(d, html, keepComments, keepTags);
}

// Form tags are in upper case and the page's own tags in lower case. The options have no closing
// tags, so the text of one has to end at the next OPTION or at the end of the SELECT.
const char* kPage =
    "<!DOCTYPE html>\n<html><head><title>Settings</title><!-- page head --></head>\n<body>\n"
    "<FORM ACTION=x>\n<INPUT TYPE=text NAME=user SIZE=20>\n"
    "<SELECT NAME=color><OPTION>red<OPTION>blue</SELECT>\n</FORM>\n</body></html>\n";

}  // namespace

TEST(HtmlScanner, DefaultCallbacksCopyInputAtAnyBlockSize)
{
    std::string page = std::string(kPage) + pattern(0, 0);
    // Each round adds more than 60 bytes, over 12000 in total, so even blocks of 2047 cut the page
    // several times. The entity, the dash inside the comment and the declaration are there to be
    // cut through.
    for (int i = 0; i < 200; i++)
        page += "<p class=\"c" + std::to_string(i) + "\">text &amp; more</p><!-- note - " + std::to_string(i) +
                " --><!ENTITY x>\n";
    TempDir d;
    writeFile(d.file("in.html"), page);
    int in = open(d.file("in.html").c_str(), O_RDONLY);
    int out = open(d.file("out.html").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Null callbacks select the parser's defaults, which copy the input, so the output must equal
    // the page byte for byte.
    HtmlParser* p = htmlParserNew(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, in, out, 1, 1);
    htmlParserParse(p);
    EXPECT_FALSE(p->outputFailed);
    htmlParserDelete(p);
    close(in);
    close(out);
    EXPECT_TRUE(readFile(d.file("out.html")) == page);

    // The page given as one block is the reference. Block size 1 is the hardest case, as no tag or
    // comment then arrives in one piece.
    std::vector<std::string> whole = scanPieces(page, page.size());
    for (size_t block : {1, 2, 3, 7, 64, 2047})
        EXPECT_EQ(scanPieces(page, block), whole) << block;
}

TEST(HtmlScanner, Pieces)
{
    using V = std::vector<std::string>;
    // Raw pieces in callback order. A comment comes as its opening, the body, the double dash and
    // the closing bracket, with an empty body piece if nothing is inside and a single dash as its
    // own piece. A tag cut off by the end of the input loses its opening characters and comes as
    // text. Quotes do not protect a closing bracket: the href tag ends at the first one.
    struct Case {
        std::string in;
        V want;
    } cases[] = {
        {"<!>", {"D:"}},
        {"<>", {"S:"}},
        {"a<!---->b", {"T:a", "C:<!--", "C:", "C:--", "C:>", "T:b"}},
        {"<!-- x - y -->", {"C:<!--", "C: x ", "C:-", "C: y ", "C:--", "C:>"}},
        {"<b>bold</b>", {"S:b", "T:bold", "E:b"}},
        {"x<", {"T:x", "T:<"}},
        {"x<b", {"T:x", "T:b"}},
        {"x</b", {"T:x", "T:b"}},
        {"<a href='>'>", {"S:a href='", "T:'>"}},
        {"<!DOCTYPE html>", {"D:DOCTYPE html"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanPieces(c.in, c.in.size(), true), c.want) << c.in;
}

TEST(HtmlScanner, MalformedComments)
{
    // The scanner ends the process on these inputs, so EXPECT_EXIT runs each in a child. The first
    // has one dash where the opening of a comment needs two. In the second, a double dash inside
    // the comment is followed by a letter instead of the closing bracket.
    EXPECT_EXIT(scanPieces("<!-x>", 100), testing::ExitedWithCode(1), "internal htmlComp scanner/parser error");
    EXPECT_EXIT(scanPieces("<!-- a --x>", 100), testing::ExitedWithCode(1),
                "'--' occures in a comment without closing '>'");
}

TEST(HtmlScanner, ArgumentDecoding)
{
    // This parser reads no input; it serves to hold the arguments array that the decoder fills.
    HtmlParser* p = htmlParserNew(nullptr, nullptr, nullptr, nullptr, nullptr, capture, -1, -1, 1, 1);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Blanks after the equals sign are skipped, but a blank before it ends the name: "NAME =x"
    // gives NAME without a value, then a nameless argument x. A closing quote ends the value even
    // when no blank follows. Text made of blanks gives -1, not 0.
    struct Case {
        std::string text;
        int count;
        Pairs args;
    } cases[] = {
        {" TYPE=text NAME='a b' SIZE", 3, {{"TYPE", "text"}, {"NAME", "a b"}, {"SIZE", ""}}},
        {"NAME= x", 1, {{"NAME", "x"}}},
        {"NAME =x", 2, {{"NAME", ""}, {"", "x"}}},
        {"VALUE=\"quoted \"x", 2, {{"VALUE", "quoted "}, {"x", ""}}},
        {"   ", -1, {}},
        {"LONG=" + std::string(2000, 'v'), 1, {{"LONG", std::string(2000, 'v')}}},
    };
    for (const Case& c : cases) {
        // Fatal on a wrong count, so that the loop does not read entries the decoder did not fill.
        ASSERT_EQ(htmlParserTagArgDecode(p, c.text.c_str()), c.count) << c.text;
        for (size_t i = 0; i < c.args.size(); i++) {
            EXPECT_EQ(p->arguments[i].name, c.args[i].first);
            EXPECT_EQ(p->arguments[i].value, c.args[i].second);
        }
    }
    // A lookup ignores case, needs the full name and returns the first match. Invalidating NAME
    // takes out entry 0 without moving the others, so the duplicate is then found at its old index
    // 1.
    htmlParserTagArgDecode(p, "name=1 NAME=2 size=3");
    EXPECT_EQ(htmlSearchArgument(p, "Name"), 0);
    EXPECT_EQ(htmlSearchArgument(p, "SIZE"), 2);
    EXPECT_EQ(htmlSearchArgument(p, "SIZ"), -1);
    htmlInvalidateArgument(p, "NAME");
    EXPECT_EQ(htmlSearchArgument(p, "name"), 1);
    htmlParserDelete(p);
}

TEST(FormTranslation, WorkedExample)
{
    std::string head = "<!DOCTYPE html>\n<html><head><title>Settings</title><!-- page head --></head>\n<body>\n";
    std::string tail = "</body></html>\n";
    // Each control gets a DOZERO_AUTO block around its original tags. The option texts already
    // stand in the block's opening tag, so the SELECT has to be held back until its end has been
    // read.
    std::string kept = head +
                       "<FORM ACTION=x><DOZERO_URL>\n"
                       "<DOZERO_AUTO FUNC=TextField TYPE=text SYMBOL=user SIZE=20 ><INPUT TYPE=text NAME=user "
                       "SIZE=20></DOZERO_AUTO>\n"
                       "<DOZERO_AUTO FUNC=SingleSelectList SYMBOL=color VALUES_STATIC=\"red\",\"blue\"><SELECT "
                       "NAME=color><OPTION>red<OPTION>blue</SELECT></DOZERO_AUTO>\n</FORM>\n" +
                       tail;
    EXPECT_EQ(translate(kPage), kept);
    // Translating the translation changes nothing.
    EXPECT_EQ(translate(kept), kept);

    // Without tags and comments the blocks remain but are empty, option texts included. The FORM
    // tags are kept, as they stand outside the blocks.
    std::string compact = "<!DOCTYPE html>\n<html><head><title>Settings</title></head>\n<body>\n"
                          "<FORM ACTION=x><DOZERO_URL>\n"
                          "<DOZERO_AUTO FUNC=TextField TYPE=text SYMBOL=user SIZE=20 ></DOZERO_AUTO>\n"
                          "<DOZERO_AUTO FUNC=SingleSelectList SYMBOL=color "
                          "VALUES_STATIC=\"red\",\"blue\"></DOZERO_AUTO>\n</FORM>\n" +
                          tail;
    EXPECT_EQ(translate(kPage, false, false), compact);
}

TEST(FormTranslation, Controls)
{
    // TYPE values are matched in any case, an INPUT without TYPE becomes a text field, and a
    // submit button passes unchanged. FORMCOMP_SELECT hands its FUNC to the SELECT inside it as
    // VALUES_ITERATOR, and not to the one that follows. With keepComments false a comment inside a
    // SELECT still survives, while one inside FORMCOMP_IGNORE is dropped.
    struct Case {
        const char* in;
        const char* out;
        bool keepComments = true;
    } cases[] = {
        {"<INPUT type=submit value=Go>", "<INPUT type=submit value=Go>"},
        {"<INPUT TYPE=Text NAME=a>", "<DOZERO_AUTO FUNC=TextField TYPE=Text SYMBOL=a ><INPUT TYPE=Text NAME=a></DOZERO_AUTO>"},
        {"<INPUT TYPE=password NAME=pw SIZE=8 MAXLENGTH=8>",
         "<DOZERO_AUTO FUNC=TextField TYPE=password SYMBOL=pw SIZE=8 MAXLENGTH=\"8\" ><INPUT TYPE=password NAME=pw "
         "SIZE=8 MAXLENGTH=8></DOZERO_AUTO>"},
        {"<INPUT TYPE=hidden NAME=h VALUE=v ID='x y'>",
         "<DOZERO_AUTO FUNC=HIDDEN SYMBOL=h VALUE=v ID=\"x y\" ><INPUT TYPE=hidden NAME=h VALUE=v ID='x "
         "y'></DOZERO_AUTO>"},
        {"<INPUT TYPE=checkbox NAME=c CHECKED>",
         "<DOZERO_AUTO FUNC=CheckBox SYMBOL=c CHECKED ><INPUT TYPE=checkbox NAME=c CHECKED></DOZERO_AUTO>"},
        {"<INPUT TYPE=RADIO NAME=r VALUE=1>",
         "<DOZERO_AUTO FUNC=RadioButton SYMBOL=r VALUE=\"1\" ><INPUT TYPE=RADIO NAME=r VALUE=1></DOZERO_AUTO>"},
        {"<INPUT NAME=n SIZE=5>", "<DOZERO_AUTO FUNC=TextField SYMBOL=n SIZE=5 ><INPUT NAME=n SIZE=5></DOZERO_AUTO>"},
        {"<INPUT>", ""},
        {"<FORM><OPTION></FORM></FORM>", "</FORM></FORM>"},
        {"<TEXTAREA NAME=t COLS=10 ROWS=2 WRAP>hello <b>x</b></TEXTAREA>",
         "<DOZERO_AUTO FUNC=TextArea SYMBOL=t COLS=10 ROWS=2 WRAP ><TEXTAREA NAME=t COLS=10 ROWS=2 WRAP>hello "
         "<b>x</b></TEXTAREA></DOZERO_AUTO>"},
        {"<FORMCOMP_SELECT FUNC=f><SELECT NAME=s></SELECT></FORMCOMP_SELECT><SELECT NAME=t></SELECT>",
         "<FORMCOMP_SELECT FUNC=f><DOZERO_AUTO FUNC=SingleSelectList SYMBOL=s VALUES_ITERATOR=f ><SELECT "
         "NAME=s></SELECT></DOZERO_AUTO></FORMCOMP_SELECT><DOZERO_AUTO FUNC=SingleSelectList SYMBOL=t ><SELECT "
         "NAME=t></SELECT></DOZERO_AUTO>"},
        {"<SELECT NAME=s SIZE=3><!-- c --><OPTION>a</OPTION><!X><OPTION>b\n c</OPTION></SELECT>",
         "<DOZERO_AUTO FUNC=SingleSelectList SYMBOL=s VISIBLE=3 VALUES_STATIC=\"a\",\"b\n c\"><SELECT NAME=s "
         "SIZE=3><!-- c --><OPTION>a</OPTION><!X><OPTION>b\n c</OPTION></SELECT></DOZERO_AUTO>",
         false},
        {"<DOZERO x><INPUT NAME=a></DOZERO>", "<DOZERO x><INPUT NAME=a></DOZERO>"},
        {"<FORMCOMP_IGNORE><INPUT NAME=a><!-- k --></FORMCOMP_IGNORE>", "<FORMCOMP_IGNORE><INPUT NAME=a></FORMCOMP_IGNORE>", false},
    };
    for (const Case& c : cases) {
        // Controls outside a form are a fatal error, so each case is wrapped in one. The expected
        // text shows the DOZERO_URL that the translation adds behind the opening tag.
        std::string in = std::string("<FORM>") + c.in + "</FORM>";
        std::string want = std::string("<FORM><DOZERO_URL>") + c.out + "</FORM>";
        EXPECT_EQ(translate(in, c.keepComments), want) << c.in;
    }
    // Outside forms only the marker blocks and unlisted tags pass.
    std::string plain = "<!DOCTYPE x><p>a</p><!-- c --><FORMCOMP_IGNORE><FORM><INPUT NAME=q></FORM></FORMCOMP_IGNORE>";
    // Inside FORMCOMP_IGNORE the FORM gets no DOZERO_URL and the INPUT no block.
    EXPECT_EQ(translate(plain), plain);
    // A closing DOZERO_AUTO without an opening one is dropped, not reported.
    EXPECT_EQ(translate(plain + "</DOZERO_AUTO>", false),
              "<!DOCTYPE x><p>a</p><FORMCOMP_IGNORE><FORM><INPUT NAME=q></FORM></FORMCOMP_IGNORE>");
}

TEST(FormTranslation, FatalErrors)
{
    struct Case {
        const char* in;
        // Used as a regular expression, so the dots in a message match any character, themselves
        // included.
        const char* msg;
    } cases[] = {
        {"<INPUT NAME=x>", "FATAL-ERROR: Tag INPUT doesn't occure in a <FORM ...> .. </FORM> context!"},
        {"<OPTION>", "FATAL-ERROR: Tag OPTION doesn't occure"},
        {"<DOZERO_AUTO>", "FATAL-ERROR: Tag 'DOZERO_AUTO' doesn't occure"},
        {"<DOZERO_URL>", "FATAL-ERROR: Tag 'DOZERO_URL' doesn't occure"},
        {"<FORM><FORMCOMP_SELECT X=1>", "FATAL-ERROR: Tag 'FORMCOMP_SELECT' needs 'FUNC' argument!"},
        {"<FORM><INPUT SIZE=3>", "FATAL-ERROR:  Tag INPUT must have NAME parameter"},
    };
    // The folder belongs to this process: the translating child ends in
    // exit(1) and leaves nothing behind.
    TempDir d;
    for (const Case& c : cases)
        EXPECT_EXIT(translateIn(d, c.in), testing::ExitedWithCode(1), c.msg) << c.in;
    // The text of a SELECT is remembered up to its closing tag, because its values are written in
    // front of it. 17000 characters pass the limit of that buffer, and the translation must then
    // stop with a message, not write a shortened list.
    std::string huge = "<FORM><SELECT NAME=s>" + std::string(17000, 'o') + "</SELECT></FORM>";
    EXPECT_EXIT(translateIn(d, huge), testing::ExitedWithCode(1), "Remembered input buffer overflow");
}
