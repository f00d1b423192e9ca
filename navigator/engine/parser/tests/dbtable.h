// The whole program database a load wrote, as sorted text rows: modules
// with their files in order, every file's and class's symbols, classes with
// definitions, bases and data members, functions with their flags,
// positions, calls and callers. Two loads that wrote the same database give
// the same text. Paths are written relative to `root`.
#pragma once

#include <string>

class SymBuilder;

namespace parsertest {

std::string database_table(SymBuilder &builder, const std::string &root);

}  // namespace parsertest
