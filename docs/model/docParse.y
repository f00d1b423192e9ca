/* Block import format: a list of object definitions
 *     TypeName objectName {
 *       PROPERTY value up to the end of the line
 *     }
 * Each definition is handed to the import record (pCursor) as soon as it has
 * been read, also when it ends at an error. */
%define api.prefix {yydoc}

%code requires {
#include "docmodel/docModel.h"
}

%{
#include "docInternal.h"
#include "docmodel/docParserStack.h"

#include <string>

static DocParserStack g_docStack;
#define YYINITDEPTH DOC_PARSER_INITDEPTH
#define YYMAXDEPTH DOC_PARSER_MAXDEPTH
#define yyoverflow(msg, ss, ssb, vs, vsb, size) \
    DOC_YYOVERFLOW(g_docStack, yydocerror, msg, ss, ssb, vs, vsb, size)

// The definition in hand goes into the import record.
static void docRecord(char* type, char* name, CPropertyMap* props)
{
    pCursor->m_type = type ? type : "";
    pCursor->m_name = name ? name : "";
    delete pCursor->m_properties;
    pCursor->m_properties = props;
    delete[] type;
    delete[] name;
}

// A property enters the map; a value the scanner refused (null) leaves
// the map as it was, the refusal already reported.
static void docPut(CPropertyMap& map, char* name, char* value)
{
    if (value)
        map[name] = value;
    delete[] name;
    delete[] value;
}
%}

%union {
    char* text;
    CPropertyMap* props;
    struct { char* type; char* name; } header;
    struct { char* name; char* value; } prop;
}

%token LBRACE RBRACE BADCHAR
%token <text> IDENT VALUE
%type <text> typename objname propname value
%type <header> header
%type <props> properties
%type <prop> property

%destructor { delete[] $$; } <text>
%destructor { delete $$; } <props>
%destructor { delete[] $$.type; delete[] $$.name; } <header>
%destructor { delete[] $$.name; delete[] $$.value; } <prop>

%%

/* A source without definitions (empty, or comments only) reads as
 * nothing, not as a fault: there was nothing wrong in it to report. */
source
    : %empty
    | source object             { pCursor->commit(); }
    ;

object
    : header LBRACE properties RBRACE   { docRecord($1.type, $1.name, $3); }
    | header LBRACE RBRACE              { docRecord($1.type, $1.name, nullptr); }
    | header LBRACE error               { pCursor->error(0, "Expected '}'");
                                          docRecord($1.type, $1.name, nullptr); }
    | header LBRACE properties error    { pCursor->error(0, "Expected '}'");
                                          delete $3;
                                          docRecord($1.type, $1.name, nullptr); }
    | header error                      { std::string t = std::string("Expected '{' after ") +
                                              $1.type + " " + $1.name;
                                          pCursor->error(0, t.c_str());
                                          delete[] $1.type; delete[] $1.name;
                                          docRecord(nullptr, nullptr, nullptr); }
    ;

header
    : typename objname          { $$.type = $1; $$.name = $2; }
    | typename error            { std::string t = std::string("Expected object name after ") + $1;
                                  pCursor->error(0, t.c_str());
                                  $$.type = $1; $$.name = StrDup(""); }
    ;

typename : IDENT ;
objname : IDENT ;

properties
    : property                  { $$ = new CPropertyMap; docPut(*$$, $1.name, $1.value); }
    | properties property       { $$ = $1; docPut(*$$, $2.name, $2.value); }
    ;

property
    : propname value            { $$.name = $1; $$.value = $2; }
    | error illegal value propname value
                                { yyerrok; delete[] $3; $$.name = $4; $$.value = $5; }
    ;

illegal : %empty                { pCursor->error(667, "Illegal property name"); valueProperty(nullptr); } ;

propname : IDENT                { $$ = $1; valueProperty($1); } ;

valuebegin : %empty             { valueBegin(); } ;

value : valuebegin VALUE        { $$ = $2; } ;

%%
