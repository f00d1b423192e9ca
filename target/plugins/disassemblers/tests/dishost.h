// Test host for the disassembler plug-ins: loads them the way the target
// server does (by file name, with dlopen), hands them instruction bytes that
// end right before an unmapped page (so a read past the bytes faults), plays
// the target memory that the SPARC plug-in reads, and runs objdump as the
// independent peer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "celvane/disasm.h"

namespace distest {

using Bytes = std::vector<uint8_t>;

struct Plugin {
    DIS_INST_GET get = nullptr;
    DIS_INST_SIZE_GET size = nullptr;
};

// Loads "<base>/host/lib/disassembler/<name>.so" once and binds
// <name>InstGet and <name>InstSizeGet; fails the test when it cannot.
const Plugin &plugin(const std::string &name);

struct Result {
    std::string text;   // the whole output text
    int ret = 0;        // the print entry's result
    int size = 0;       // the size entry's result
};

// Disassembles the instruction at the start of `bytes` (padded with zeros to
// the 32 bytes a caller must hand in) at `address`.
Result run(const std::string &name, const Bytes &bytes, uint32_t address = 0,
           int byteOrderFlag = 0, int printAddr = 1, int printOpcodes = 1,
           DIS_ADDR_PRINTER prt = nullptr);

// The three brace-delimited fields of one line; empty when the text is not
// exactly one such line.
std::vector<std::string> fields(const std::string &line);
// The instruction field of a one-line result.
std::string inst(const std::string &name, const Bytes &bytes, uint32_t address = 0,
                 int byteOrderFlag = 0, DIS_ADDR_PRINTER prt = nullptr);

Bytes be32(std::initializer_list<uint32_t> words);
Bytes le32(std::initializer_list<uint32_t> words);
Bytes be16(std::initializer_list<uint16_t> words);
Bytes le16(std::initializer_list<uint16_t> words);

// Target memory seen by tgtMemRead: one region (replaced by each call).
void targetMemory(uint32_t base, const Bytes &bytes);

// An address printer that writes "<sym:%x>", to see which operands go
// through the printer.
unsigned int symPrinter(unsigned int address, char *text);

// objdump as the peer: one entry per instruction it lists.
struct PeerLine {
    uint32_t address = 0;
    std::string mnemonic;
    std::string operands;
};
std::vector<PeerLine> objdump(const Bytes &bytes, const std::string &arch, bool bigEndian,
                              const std::string &options = "", uint32_t vma = 0);

// Runs a shell command; answers its exit status and puts its output in *out.
int shell(const std::string &cmd, std::string *out = nullptr);
// True when the program is on PATH.
bool haveProgram(const std::string &name);

// Compiles a C source with a cross compiler and answers the bytes of .text.
// Empty (and a failure recorded) when it cannot.
Bytes compileText(const std::string &compiler, const std::string &flags,
                  const std::string &source, const std::string &objcopyTarget = "");

}  // namespace distest
