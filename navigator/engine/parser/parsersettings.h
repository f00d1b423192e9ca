// What the parser-settings requests leave for the load: the bit of the
// second option word that asks for call references.
#pragma once

// Second-option-word bit: record call references while parsing.
constexpr unsigned SET_CALL_REFERENCES = 0x100;

class StrList;
// Splits a ";"-ended list of extension patterns into bare extensions:
// leading "." and "*" go, so "*.cc", ".cc" and "cc" all give "cc".
StrList *extension_list(const char *payload);

// Sends the parser's progress texts still held back (see the sink in
// parsersettings.cpp); the load calls it when the parse ends, and every
// other information sent goes after it, so texts keep their order.
void flush_parse_progress();

// The parser's rows of the request table: the parser settings and the
// program's main function, which the source set keeps.
namespace parser_requests {
void set_include_paths();
void set_macros();
void set_parsing();
void set_source_xtn();
void set_clinkage_xtn();
void set_include_xtn();
void set_ignored_files();
void set_main_func();
}  // namespace parser_requests

// Registers the parser's handlers and its part of the load (the options it
// reads, the reading of the source set) with the engine core; called once
// by the engine's main, after the program database.
void register_parser_layer();
