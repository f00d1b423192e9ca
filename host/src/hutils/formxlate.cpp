// Form translation: inside every FORM the standard controls become the
// web server's dynamic-form elements (DOZERO_AUTO), each form gets its
// DOZERO_URL tag, and everything else passes through.
#include "htmlscan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Codes start at 1 because codeOf gives 0 for a tag that is not in the table. They do not follow
// the row order of htmlParserTagTable, so a row has to go through codeOf before it is compared
// with them.
enum TagCode {
    TAG_FORM = 1, TAG_INPUT = 2, TAG_SELECT = 3, TAG_OPTION = 4, TAG_TEXTAREA = 5,
    TAG_FORMCOMP_SELECT = 6, TAG_FORMCOMP_IGNORE = 7, TAG_DOZERO_AUTO = 8, TAG_DOZERO_URL = 9, TAG_DOZERO = 10,
};

// Longer names that begin with a shorter one stand before it: lookup is a
// prefix test taken in table order.
const HtmlTagRow htmlParserTagTable[] = {
    {"FORMCOMP_SELECT", TAG_FORMCOMP_SELECT}, {"FORMCOMP_IGNORE", TAG_FORMCOMP_IGNORE},
    {"FORM", TAG_FORM}, {"INPUT", TAG_INPUT}, {"SELECT", TAG_SELECT}, {"OPTION", TAG_OPTION},
    {"TEXTAREA", TAG_TEXTAREA}, {"DOZERO_URL", TAG_DOZERO_URL}, {"DOZERO_AUTO", TAG_DOZERO_AUTO},
    {"DOZERO", TAG_DOZERO}, {nullptr, 0},
};

namespace {

// Where the translation stands between two callbacks, kept in translationState. OUTSIDE has to
// stay 0, the value htmlParserNew starts with. The DOZERO and IGNORE regions exist in two forms
// each, so that their end tag can lead back to the state in which the region began.
enum State {
    OUTSIDE = 0, IN_FORM = 1, IN_SELECT = 2, IN_TEXTAREA = 3, IN_OPTION = 4, AFTER_OPTION = 5,
    DOZERO_OUTSIDE = 6, DOZERO_IN_FORM = 7, IGNORE_OUTSIDE = 8, IGNORE_IN_FORM = 9,
};

// Leaves through exit so that the atexit handler in formcomp.cpp runs and removes the temporary
// page.
[[noreturn]] void fatal(const char* msg)
{
    fputs(msg, stderr);
    exit(1);
}

void out(HtmlParser* p, const char* s) { p->outputFunc(p, s); }

void out3(HtmlParser* p, const char* a, const char* b, const char* c)
{
    out(p, a);
    out(p, b);
    out(p, c);
}

// While nothing is being recorded, these calls store nothing and just leave the buffer empty.
void remember3(HtmlParser* p, const char* a, const char* b, const char* c)
{
    rememberInput(p, a);
    rememberInput(p, b);
    rememberInput(p, c);
}

// The text after the matched table name: the tag's arguments.
const char* argumentsOf(const char* tag, int row)
{
    // The row must come from a successful htmlParserTagDecode, not be -1. For the tag "input
    // type=text" the result is " type=text", with its leading space.
    return tag + strlen(htmlParserTagTable[row].name);
}

int codeOf(int row) { return row < 0 ? 0 : htmlParserTagTable[row].code; }

// Ends a SELECT or TEXTAREA. translateEndTagFunc has remembered the end tag before calling this,
// so the buffer holds the whole source element, from start tag to end tag. The opening DOZERO_AUTO
// tag must already have its closing bracket, or the copy would land inside that tag.
void closeElement(HtmlParser* p)
{
    if (p->keepTags)
        out(p, p->rememberedInput);
    p->remembering = 0;
    rememberInput(p, nullptr);
    out(p, "</DOZERO_AUTO>");
}

void badState()
{
    fatal("FATAL-ERROR: Unknown internal parser state.\t Aborting...\n");
}

} // namespace

// Returns the table row, not the code, because callers also need the row for the name's length and
// for messages. Only the length of the table name is compared, ignoring case: "input type=text"
// gives row 3, whose code is TAG_INPUT.
int htmlParserTagDecode(HtmlParser*, const char* tag)
{
    for (int i = 0; htmlParserTagTable[i].name; i++)
        if (strncasecmp(tag, htmlParserTagTable[i].name, strlen(htmlParserTagTable[i].name)) == 0)
            return i;
    return -1;
}

// Appends while an element is being recorded. A null text, or any text while remembering is 0,
// empties the buffer instead.
void rememberInput(HtmlParser* p, const char* text)
{
    if (p->remembering && text) {
        size_t len = strlen(text);
        // The limit leaves one byte for the terminating NUL. An element too long for the buffer
        // ends the run rather than being written back cut short.
        if (p->rememberedInputSize + len > REMEMBERD_INPUT_BUFFER_SIZE - 1)
            fatal("FATAL-ERROR: Remembered input buffer overflow!\t Aborting...\n");
        memcpy(p->rememberedInput + p->rememberedInputSize, text, len + 1);
        // The size leaves out the NUL just copied, so the next piece overwrites it and the buffer
        // stays one string.
        p->rememberedInputSize += (uint32_t)len;
    } else {
        p->rememberedInputSize = 0;
        p->rememberedInput[0] = '\0';
    }
}

// Writes one argument under its new name and leaves it in the list. The caller has to invalidate
// it afterwards, or htmlArgumentsPost writes it a second time under the old name. An absent
// argument writes nothing.
void htmlTranslateArg(HtmlParser* p, const char* name, const char* newName)
{
    int i = htmlSearchArgument(p, name);
    if (i < 0)
        return;
    const std::string& v = p->arguments[i].value;
    if (v.empty()) {
        out(p, newName);
        out(p, " ");
    } else {
        out(p, newName);
        out(p, "=");
        out(p, v.c_str());
        out(p, " ");
    }
}

// Writes the arguments no earlier step has used. Those already translated have had their names
// blanked and are passed over. With MAXLENGTH=20 and CHECKED left, the output is MAXLENGTH="20"
// CHECKED, and close decides whether the tag ends here.
void htmlArgumentsPost(HtmlParser* p, int close)
{
    for (uint32_t i = 0; i < p->argumentCount; i++) {
        const HtmlArgument& a = p->arguments[i];
        if (a.name.empty())
            continue;
        out(p, a.name.c_str());
        if (!a.value.empty())
            out3(p, "=\"", a.value.c_str(), "\" ");
        else
            out(p, " ");
    }
    if (close == 1)
        out(p, ">");
}

// Returns 1 when a DOZERO_AUTO element was opened, which the caller must then close, and 0 when
// there is nothing to close. For NAME=a SIZE=8 MAXLENGTH=20 the tag gets FUNC=TextField SYMBOL=a
// SIZE=8 MAXLENGTH="20".
int translateInput(HtmlParser* p, const char* arguments)
{
    if (htmlParserTagArgDecode(p, arguments) < 0) {
        fputs("WARNING:  Tag INPUT requires at least one argument.\n", stderr);
        return 0;
    }
    int type = htmlSearchArgument(p, "TYPE");
    bool haveName = htmlSearchArgument(p, "NAME") >= 0;
    if (type < 0) {
        out(p, "<DOZERO_AUTO FUNC=TextField");
        out(p, " ");
        if (!haveName)
            fatal("FATAL-ERROR:  Tag INPUT must have NAME parameter if it has no TYPE attribute (assume "
                  "TYPE=text).\t Aborting...\n");
        // Translating has to come before invalidating: a blanked name is no longer found by
        // htmlSearchArgument.
        htmlTranslateArg(p, "NAME", "SYMBOL");
        htmlInvalidateArgument(p, "NAME");
        htmlTranslateArg(p, "SIZE", "SIZE");
        htmlInvalidateArgument(p, "SIZE");
        htmlArgumentsPost(p, 1);
        return 1;
    }
    const std::string typeValue = p->arguments[type].value;
    const char* t = typeValue.c_str();
    if (!strcasecmp(t, "HIDDEN")) {
        out(p, "<DOZERO_AUTO FUNC=HIDDEN ");
        if (!haveName)
            fputs("WARNING:  Tag INPUT should have a argument NAME=value.\n", stderr);
        htmlTranslateArg(p, "NAME", "SYMBOL");
        // FUNC=HIDDEN already expresses the type, so TYPE must not reach htmlArgumentsPost.
        htmlInvalidateArgument(p, "TYPE");
        htmlInvalidateArgument(p, "NAME");
        htmlTranslateArg(p, "VALUE", "VALUE");
        htmlInvalidateArgument(p, "VALUE");
        htmlArgumentsPost(p, 1);
        return 1;
    }
    if (!strcasecmp(t, "TEXT") || !strcasecmp(t, "PASSWORD")) {
        out3(p, "<DOZERO_AUTO FUNC=TextField TYPE=", t, " ");
        if (!haveName)
            fputs("WARNING:  Tag INPUT should have a argument NAME=value.\n", stderr);
    } else if (!strcasecmp(t, "checkbox") || !strcasecmp(t, "radio")) {
        out(p, !strcasecmp(t, "checkbox") ? "<DOZERO_AUTO FUNC=CheckBox" : "<DOZERO_AUTO FUNC=RadioButton");
        out(p, " ");
        if (!haveName)
            fputs("WARNING:  Tag INPUT must have a argument NAME=value.\n", stderr);
    } else {
        // Other types, such as submit, keep their arguments exactly as written; only the tag name
        // comes out in upper case.
        out3(p, "<INPUT", arguments, ">");
        return 0;
    }
    htmlTranslateArg(p, "NAME", "SYMBOL");
    // The type has been written above, as FUNC or as TYPE, so it is taken out of the leftovers.
    htmlInvalidateArgument(p, "TYPE");
    htmlInvalidateArgument(p, "NAME");
    htmlTranslateArg(p, "SIZE", "SIZE");
    htmlInvalidateArgument(p, "SIZE");
    htmlArgumentsPost(p, 1);
    return 1;
}

// Writes an opening tag that is deliberately left unfinished: the OPTION tags that follow add
// VALUES_STATIC to it, and the SELECT end tag supplies the closing bracket.
void translateSelect(HtmlParser* p, const char* arguments)
{
    if (htmlParserTagArgDecode(p, arguments) < 0)
        fputs("WARNING:  Tag SELECT requires at most two arguments (NAME,SIZE).\n", stderr);
    out(p, "<DOZERO_AUTO FUNC=SingleSelectList ");
    htmlTranslateArg(p, "NAME", "SYMBOL");
    htmlInvalidateArgument(p, "NAME");
    htmlTranslateArg(p, "SIZE", "VISIBLE");
    htmlInvalidateArgument(p, "SIZE");
    // The function named by a FORMCOMP_SELECT tag applies to each SELECT translated until the
    // FORMCOMP_SELECT end tag clears it.
    if (!p->selectFunction.empty())
        out3(p, "VALUES_ITERATOR=", p->selectFunction.c_str(), " ");
    htmlArgumentsPost(p, 0);
}

// Unlike a SELECT, nothing from the element's content goes into the opening tag, so it is finished
// at once.
void translateTextarea(HtmlParser* p, const char* arguments)
{
    htmlParserTagArgDecode(p, arguments);
    out(p, "<DOZERO_AUTO FUNC=TextArea ");
    htmlTranslateArg(p, "NAME", "SYMBOL");
    htmlInvalidateArgument(p, "NAME");
    htmlTranslateArg(p, "COLS", "COLS");
    htmlInvalidateArgument(p, "COLS");
    htmlTranslateArg(p, "ROWS", "ROWS");
    htmlInvalidateArgument(p, "ROWS");
    htmlArgumentsPost(p, 1);
}

void translateStartTagFunc(HtmlParser* p, const char* tag)
{
    // Comes before the state is looked at, so that tags dropped from the output inside a SELECT or
    // TEXTAREA still enter the recorded copy.
    remember3(p, "<", tag, ">");
    int row = htmlParserTagDecode(p, tag);
    int code = codeOf(row);
    auto unchanged = [&] { out3(p, "<", tag, ">"); };
    // For two options Red and Blue the states write VALUES_STATIC="Red","Blue": the first OPTION
    // opens the quote, the second writes the separator, and the SELECT end tag closes the quote
    // and the tag.
    switch (p->translationState) {
    case OUTSIDE:
        switch (code) {
        case TAG_FORM:
            unchanged();
            out(p, "<DOZERO_URL>");
            p->translationState = IN_FORM;
            break;
        case TAG_FORMCOMP_IGNORE:
            unchanged();
            p->translationState = IGNORE_OUTSIDE;
            break;
        case TAG_DOZERO:
            unchanged();
            p->translationState = DOZERO_OUTSIDE;
            break;
        case TAG_DOZERO_AUTO:
            fatal("FATAL-ERROR: Tag 'DOZERO_AUTO' doesn't occure in a <FORM ...> .. </FORM> context! This makes "
                  "no sense!\t Aborting...\n");
        case TAG_DOZERO_URL:
            fatal("FATAL-ERROR: Tag 'DOZERO_URL' doesn't occure in a <FORM ...> .. </FORM> context! This makes "
                  "no sense!\t Aborting...\n");
        case TAG_INPUT:
        case TAG_SELECT:
        case TAG_OPTION:
        case TAG_TEXTAREA:
        case TAG_FORMCOMP_SELECT:
            fprintf(stderr,
                    "FATAL-ERROR: Tag %s doesn't occure in a <FORM ...> .. </FORM> context! This makes no "
                    "sense!\t Aborting...\n",
                    htmlParserTagTable[row].name);
            exit(1);
        default:
            unchanged();
        }
        break;
    case IN_FORM:
        switch (code) {
        case TAG_INPUT:
            if (translateInput(p, argumentsOf(tag, row)) == 1) {
                if (p->keepTags)
                    unchanged();
                out(p, "</DOZERO_AUTO>");
            }
            break;
        case TAG_SELECT:
            translateSelect(p, argumentsOf(tag, row));
            p->translationState = IN_SELECT;
            // Recording was still off when the function began, so the start tag has to be
            // remembered again once it is on.
            p->remembering = 1;
            remember3(p, "<", tag, ">");
            break;
        case TAG_TEXTAREA:
            translateTextarea(p, argumentsOf(tag, row));
            p->translationState = IN_TEXTAREA;
            p->remembering = 1;
            remember3(p, "<", tag, ">");
            break;
        case TAG_FORMCOMP_SELECT: {
            htmlParserTagArgDecode(p, argumentsOf(tag, row));
            int f = htmlSearchArgument(p, "FUNC");
            if (f < 0)
                fatal("FATAL-ERROR: Tag 'FORMCOMP_SELECT' needs 'FUNC' argument!\t Aborting...\n");
            p->selectFunction = p->arguments[f].value;
            unchanged();
            break;
        }
        case TAG_FORMCOMP_IGNORE:
            unchanged();
            p->translationState = IGNORE_IN_FORM;
            break;
        case TAG_DOZERO:
            unchanged();
            p->translationState = DOZERO_IN_FORM;
            break;
        // The translation writes its own DOZERO_URL and DOZERO_AUTO tags, so those already inside
        // a form are dropped instead of being doubled.
        case TAG_DOZERO_AUTO:
        case TAG_DOZERO_URL:
            break;
        case TAG_FORM:
        case TAG_OPTION:
            fprintf(stderr, "WARNING: Tag %s occures in a context not expected! Read over!\n",
                    htmlParserTagTable[row].name);
            break;
        default:
            unchanged();
        }
        break;
    case IN_SELECT:
        if (code == TAG_OPTION) {
            out(p, "VALUES_STATIC=\"");
            p->translationState = IN_OPTION;
        } else if (code == 0) {
            unchanged();
        }
        break;
    case IN_TEXTAREA:
        break;
    case IN_OPTION:
        // An OPTION may follow another without an end tag between them; the separator then ends
        // the previous value and starts the next.
        if (code == TAG_OPTION)
            out(p, "\",\"");
        else
            unchanged();
        break;
    case AFTER_OPTION:
        if (code == TAG_OPTION) {
            out(p, "\",\"");
            p->translationState = IN_OPTION;
        }
        break;
    // Inside these regions standard controls are left as they are, even within a form.
    case DOZERO_OUTSIDE:
    case DOZERO_IN_FORM:
    case IGNORE_OUTSIDE:
    case IGNORE_IN_FORM:
        unchanged();
        break;
    default:
        badState();
    }
}

void translateEndTagFunc(HtmlParser* p, const char* tag)
{
    remember3(p, "</", tag, ">");
    int code = codeOf(htmlParserTagDecode(p, tag));
    auto unchanged = [&] { out3(p, "</", tag, ">"); };
    switch (p->translationState) {
    case OUTSIDE:
        if (code != TAG_DOZERO_AUTO)
            unchanged();
        break;
    case IN_FORM:
        if (code == TAG_FORM) {
            unchanged();
            p->translationState = OUTSIDE;
        } else if (code == TAG_FORMCOMP_SELECT) {
            unchanged();
            p->selectFunction.clear();
        } else if (code != TAG_DOZERO_AUTO) {
            unchanged();
        }
        break;
    case IN_SELECT:
        if (code == TAG_SELECT) {
            p->translationState = IN_FORM;
            // No OPTION was seen, so no VALUES_STATIC quote is open and the bracket alone ends the
            // tag. The other two SELECT endings also close the quote.
            out(p, ">");
            closeElement(p);
        }
        break;
    case IN_TEXTAREA:
        if (code == TAG_TEXTAREA) {
            closeElement(p);
            p->translationState = IN_FORM;
        }
        break;
    case IN_OPTION:
        if (code == TAG_OPTION) {
            // From here until the next OPTION, text such as line breaks and indentation is kept
            // out of the value list.
            p->translationState = AFTER_OPTION;
        } else if (code == TAG_SELECT) {
            p->translationState = IN_FORM;
            out(p, "\">");
            closeElement(p);
        } else {
            unchanged();
        }
        break;
    case AFTER_OPTION:
        if (code == TAG_SELECT) {
            p->translationState = IN_FORM;
            out(p, "\">");
            closeElement(p);
        } else {
            unchanged();
        }
        break;
    case DOZERO_OUTSIDE:
    case DOZERO_IN_FORM:
        unchanged();
        // Only the region's own end tag leaves it, back to the state on the side of the form where
        // it was entered.
        if (code == TAG_DOZERO)
            p->translationState = p->translationState == DOZERO_OUTSIDE ? OUTSIDE : IN_FORM;
        break;
    case IGNORE_OUTSIDE:
    case IGNORE_IN_FORM:
        unchanged();
        if (code == TAG_FORMCOMP_IGNORE)
            p->translationState = p->translationState == IGNORE_OUTSIDE ? OUTSIDE : IN_FORM;
        break;
    default:
        badState();
    }
}

namespace {
// Which of the three piece kinds a state writes: text, comments, declarations.
void passPiece(HtmlParser* p, const char* text, int kind)
{
    switch (p->translationState) {
    case OUTSIDE:
    case IN_FORM:
    case DOZERO_OUTSIDE:
    case DOZERO_IN_FORM:
    case IGNORE_OUTSIDE:
    case IGNORE_IN_FORM:
        if (kind == 0)
            out(p, text);
        else if (kind == 1 && p->keepComments)
            out(p, text);
        else if (kind == 2)
            out3(p, "<!", text, ">");
        break;
    // Text here is layout or TEXTAREA content, which has no place in the generated tag; it
    // survives only in the recorded copy.
    case IN_SELECT:
    case IN_TEXTAREA:
    case AFTER_OPTION:
        break;
    // The text of an option becomes its value in VALUES_STATIC, so comments and declarations must
    // stay out.
    case IN_OPTION:
        if (kind == 0)
            out(p, text);
        break;
    default:
        badState();
    }
}
} // namespace

void translateTextFunc(HtmlParser* p, const char* text)
{
    // Recorded first, since passPiece may drop the text in the current state.
    rememberInput(p, text);
    passPiece(p, text, 0);
}

void translateCommentFunc(HtmlParser* p, const char* piece)
{
    // A comment arrives in several pieces, its opening and closing marks among them. Only tags
    // change translationState, so all pieces of one comment are treated alike.
    rememberInput(p, piece);
    passPiece(p, piece, 1);
}

void translateDeclarationFunc(HtmlParser* p, const char* text)
{
    remember3(p, "<!", text, ">");
    passPiece(p, text, 2);
}
