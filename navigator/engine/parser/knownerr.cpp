// Places in common class-library headers where the grammar is known to
// fail: a parse that stops at its first error goes on past these.
#include "parser.h"

#include <cstring>

namespace {

// Matches the line and path of an error against a fixed table; one entry must fit both, and no
// state is kept between calls.
struct KnownError {
    int line;
    const char *fragment;
};

// A file with several such places has one entry for each line. Separators are compared as written,
// so "ntkit/ratio.h" is listed with a backslash too.
const KnownError known_errors[] = {
    {149, "unixkit/ratio.h"},    {162, "unixkit/ratio.h"},     {117, "unixkit/about.cc"},
    {499, "unixkit/popupmen.h"}, {507, "unixkit/popupmen.h"},  {155, "unixkit/pathstr.h"},
    {158, "unixkit/pathstr.h"},  {100, "unixkit/file.h"},      {103, "unixkit/file.h"},
    {54, "unixkit/accel.cc"},    {65, "apd/apd.h"},            {149, "apd/apdclust.h"},
    {109, "apd/apclust.cc"},     {112, "apd/apclust.cc"},      {223, "apd/apclust.cc"},
    {225, "apd/apclust.cc"},     {118, "apd/apdclass.cc"},     {149, "apd/apdclust.cc"},
    {159, "apd/apdclust.cc"},    {185, "apd/apdclust.cc"},     {149, "test/apdclust.cc"},
    {159, "test/apdclust.cc"},   {185, "test/apdclust.cc"},    {348, "rw/cstring.h"},
    {167, "rw/locale.h"},        {149, "ntkit\\ratio.h"},      {149, "ntkit/ratio.h"},
    {296, "ntkit/scrollbr.h"},   {181, "stl/rawaloc.h"},       {613, "stl/iterator.h"},
    {177, "stl/function.h"},     {253, "stl/function.h"},      {56, "stl/deque.h"},
    {315, "stl/deque.h"},        {595, "stl/deque.h"},         {41, "source1/error.cc"},
    {105, "source1/error.cc"},   {189, "source1/regexpr.h"},   {140, "source1/regexpr.cc"},
    {3101, "source/function.cc"}, {174, "regexpr.h"},          {158, "pathstr.h"},
    {103, "file.h"},
};

}  // namespace

int known_errors_find(int line, const char *file)
{
    // strstr must not be handed a null pointer.
    if (!file)
        return 0;
    for (const KnownError &k : known_errors)
        if (k.line == line && strstr(file, k.fragment))
            return 1;
    return 0;
}
