/* Size listings in the style of size: a column header line, then one line
 * per module with its text, data and bss sizes and its name in the last
 * column. */
%define api.prefix {yymodrefsize}

%code requires {
#include <string>
#include <vector>
}

%{
#include "modRefDoc.h"
#include "docmodel/docParserStack.h"

int yymodrefsizelex();
void modRefSizeHeaderRead();

static DocParserStack g_sizeStack;
#define YYINITDEPTH DOC_PARSER_INITDEPTH
#define YYMAXDEPTH DOC_PARSER_MAXDEPTH
#define yyoverflow(msg, ss, ssb, vs, vsb, size) \
    DOC_YYOVERFLOW(g_sizeStack, yymodrefsizeerror, msg, ss, ssb, vs, vsb, size)

// One line by its number of columns.
static void sizeLine(std::vector<std::string>* w)
{
    static const char* const skipped[] = {
        "", "Line has only 1 column.  Skipping.", "Line has only 2 columns.  Skipping.",
        "Line has only 3 columns.  Skipping.",
    };
    size_t n = w->size();
    if (n <= 3) {
        modRefSizeMessage(skipped[n]);
    } else if (n > 6) {
        modRefSizeMessage("Line has more than 6 columns.  Skipping.");
    } else {
        if (n == 4)
            modRefSizeMessage("Line has only 4 columns. ");
        else if (n == 5)
            modRefSizeMessage("Line has only 5 columns. ");
        g_sizeh.ProcessLine((*w)[0].c_str(), (*w)[1].c_str(), (*w)[2].c_str(), (*w)[n - 1].c_str());
    }
    delete w;
}
%}

%union {
    char* text;
    std::vector<std::string>* words;
}

%token <text> WORD
%token NEWLINE
%type <words> words

%destructor { delete[] $$; } <text>
%destructor { delete $$; } <words>

%%

listing
    : %empty
    | headerline lines
    ;

headerline
    : words NEWLINE                 { delete $1; modRefSizeHeaderRead(); }
    | NEWLINE                       { modRefSizeHeaderRead(); }
    ;

lines
    : %empty
    | lines line
    ;

line
    : NEWLINE
    | words NEWLINE                 { sizeLine($1); }
    ;

words
    : WORD                          { $$ = new std::vector<std::string>{ $1 }; delete[] $1; }
    | words WORD                    { $$ = $1; $$->push_back($2); delete[] $2; }
    ;

%%
