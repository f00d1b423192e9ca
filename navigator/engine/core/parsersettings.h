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
