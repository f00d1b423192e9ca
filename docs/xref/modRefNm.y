/* Symbol listings in the style of nm: blocks of symbol lines, each block
 * under a "module:" header line. A bad line is skipped with a message where
 * a listing may go on (before the first block, after an empty line, inside a
 * block's symbol lines); elsewhere the reading ends at it. */
%define api.prefix {yymodref}
%define lr.type canonical-lr
%define lr.default-reduction consistent

%{
#include "modRefDoc.h"
#include "docmodel/docParserStack.h"

int yymodreflex();

static DocParserStack g_nmStack;
#define YYINITDEPTH DOC_PARSER_INITDEPTH
#define YYMAXDEPTH DOC_PARSER_MAXDEPTH
#define yyoverflow(msg, ss, ssb, vs, vsb, size) \
    DOC_YYOVERFLOW(g_nmStack, yymodreferror, msg, ss, ssb, vs, vsb, size)

static void badLine()
{
    modRefNmMessage("Bad line, skipping.");
}

static void line(char* value, int letter, char* name)
{
    if (ModRefParser)
        ModRefParser->symbolLine(value, letter, name);
    delete[] value;
    delete[] name;
}
%}

%union {
    char* text;
    int letter;
}

%token <text> VALUE HEADER NAME
%token <letter> TYPE
%token COLON NOSYM QFILE NEWLINE

%destructor { delete[] $$; } <text>

%%

listing
    : leadlines
    | leadlines blocks
    | leadlines blocks gaplines
    ;

/* Lines before the first block: empty or bad. */
leadlines : lead ;
lead
    : %empty
    | lead NEWLINE
    | lead error NEWLINE            { badLine(); }
    ;

blocks
    : block
    | blocks block
    | blocks gaplines block
    ;

/* Empty lines between blocks; after them only a header or another empty
 * line may come. */
gaplines : gap ;
gap
    : NEWLINE
    | gap NEWLINE
    | gap error NEWLINE             { badLine(); }
    ;

block
    : header
    | header NOSYM QFILE NEWLINE
    | header symlines
    ;

header : HEADER COLON NEWLINE       { if (ModRefParser) ModRefParser->module($1); delete[] $1; } ;

symlines
    : symline
    | symlines symline
    | symlines error NEWLINE        { badLine(); }
    ;

symline
    : VALUE TYPE NAME NEWLINE       { line($1, $2, $3); }
    | TYPE NAME NEWLINE             { line(nullptr, $1, $2); }
    | VALUE error NEWLINE           { delete[] $1; badLine(); }
    | TYPE error NEWLINE            { badLine(); }
    | VALUE TYPE error NEWLINE      { delete[] $1; badLine(); }
    ;

%%
