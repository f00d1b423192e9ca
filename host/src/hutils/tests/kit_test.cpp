// The converters and extractors on inputs they cannot use: text, an empty
// file, their own format cut short, and every other object format of this
// family. Each run either converts a file of its own format (status 0) or
// fails with a message and writes nothing to its output: no run makes an
// image out of a file of another format, and no failed run leaves a
// partial image behind that a build would take for a good one. The same
// holds where the input is missing or the output cannot be written.
#include "hutiltest.h"

#include "celvane/ptyDriver.h"
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sys/wait.h>

using namespace hutiltest;
using celvane::test::TempDir;

namespace {

// An ELF executable of one loadable segment of n patterned bytes at 0x1000.
ElfSpec oneSegment(size_t n)
{
    ElfSpec e;
    e.entry = 0x1000;
    ElfSeg s;
    s.vaddr = 0x1000;
    s.bytes = pattern(n, 1);
    e.segs = {s};
    return e;
}


// One good input of each format the family reads, by name: "elf",
// "coff960", "coff29k", "aoutle", "aoutbe", "ecoff".
std::map<std::string, std::string> ownFormats(const TempDir& d)
{
    std::map<std::string, std::string> input;
    {
        ElfSpec e = oneSegment(0x3000);
        e.secs.push_back({".text", 1, 6, 0x1000, pattern(0x3000, 1)});
        e.secs.push_back({".symtab", 2, 0, 0, std::string(32, '\0'), 0, 3, 16});
        input["elf"] = buildElf(e);
    }
    {
        CoffSpec c;
        c.tsize = 0x2000;
        c.secs = {{".text", 0x20, pattern(0x2000, 2)}, {".data", 0x40, ""}};
        c.nsyms = 300;
        input["coff960"] = buildCoff(c);
    }
    input["coff29k"] = buildCoff29k(0x17A, 28, pattern(0x2000, 3), pattern(0x100, 4), 0x40000);
    input["aoutle"] = buildAout(false, 0x107, pattern(0x3000, 3), "", 0, 0, "", "", pattern(0x2000, 4), "");
    input["aoutbe"] = buildAout(true, 0x107, pattern(0x3000, 3), pattern(0x400, 5), 0, 0, "", "", "", "");
    std::string exe = crossCompile(d.path(), "mips-linux-gnu-gcc", "-mno-abicalls -G0", kScript);
    EXPECT_FALSE(exe.empty());
    EXPECT_EQ(sh("objcopy --impure -O ecoff-bigmips " + exe + " " + d.file("be.ecoff")).status, 0);
    input["ecoff"] = readFile(d.file("be.ecoff"));
    return input;
}

TEST(ConverterKit, OtherFormatsTextEmptyAndCutInputsNeverBecomeOutput)
{
    TempDir d;
    std::map<std::string, std::string> input = ownFormats(d);
    ASSERT_FALSE(input["ecoff"].empty());
    writeFile(d.file("elf"), input["elf"]);
    Result srec = run("elf2srec", {d.file("elf")});
    ASSERT_EQ(srec.status, 0) << srec.err;
    input["srec"] = srec.out;
    input["text"] = "This is no object file, only a note about one.\n"
                    "Its lines are long enough to fill any header that a converter reads first.\n";
    input["empty"] = "";

    // What each program reads. i960 COFF and MIPS ECOFF share their magic
    // number, so each of those programs takes the other's file for its own
    // format: that pair is no file of another format as far as the
    // programs can tell, and is left out.
    struct Prog {
        const char* name;
        std::string own;
        std::set<std::string> sameMagic;
    } progs[] = {
        {"elf2srec", "elf", {}},       {"elf2bin", "elf", {}},         {"elf2binx", "elf", {}},
        {"elf2aout", "elf", {}},       {"elfsymtab", "elf", {}},       {"coff2srec", "coff29k", {}},
        {"coff2bin", "coff960", {"ecoff"}}, {"coffsymtab", "coff960", {"ecoff"}},
        {"ecoff2bin", "ecoff", {"coff960"}}, {"aout2srec", "aoutle", {}}, {"aout2binle", "aoutle", {}},
        {"lesymtab", "aoutle", {}},    {"aout2bin", "aoutbe", {}},
    };
    for (const auto& [name, bytes] : input)
        writeFile(d.file(name), bytes);
    int runs = 0;
    for (const Prog& p : progs) {
        // Its own format first: the fixture is good, so the cut one below
        // fails for being cut.
        Result good = run(p.name, {}, d.file(p.own));
        ASSERT_EQ(good.status, 0) << p.name << ": " << good.err;
        ASSERT_FALSE(good.out.empty()) << p.name;

        const std::string& own = input[p.own];
        // cut inside the headers or the first bytes of the image
        writeFile(d.file("cut"), own.substr(0, 200));
        std::vector<std::string> bad = {"cut"};
        for (const auto& [name, bytes] : input)
            if (name != p.own && !p.sameMagic.count(name))
                bad.push_back(name);
        for (const std::string& b : bad) {
            Result r = run(p.name, {}, d.file(b));
            runs++;
            EXPECT_NE(r.status, 0) << p.name << " < " << b << " was taken for its own format";
            EXPECT_EQ(r.out.size(), 0u) << p.name << " < " << b << " failed but wrote output";
            EXPECT_FALSE(r.err.empty()) << p.name << " < " << b;
            // A file of another format is named for what it is.
            static const std::map<std::string, std::string> named = {
                {"elf", "ELF file"},       {"coff960", "COFF file"}, {"coff29k", "COFF file"},
                {"ecoff", "COFF file"},    {"aoutle", "a.out file"}, {"aoutbe", "a.out file"},
                {"srec", "S-records"},     {"text", "is text"},      {"empty", "empty"},
            };
            auto n = named.find(b);
            if (n != named.end()) {
                EXPECT_NE(r.err.find(n->second), std::string::npos) << p.name << " < " << b << ": " << r.err;
            }
        }
    }
    EXPECT_GT(runs, 100);
}

// A file long enough for an ELF header whose identification the ELF
// programs refuse is refused for that byte: before, every such file (an
// OS/ABI byte set, an unknown data encoding, a file of zeros) was said to
// end after its full length, as if it were cut short.
TEST(ConverterKit, AnElfIdentificationRefusedNamesTheByte)
{
    TempDir d;
    const std::string good = buildElf(oneSegment(0x100));
    auto with = [&](size_t at, char v) {
        std::string f = good;
        f[at] = v;
        return f;
    };
    struct Case {
        std::string file, reason;
    } cases[] = {
        {with(7, 3), "the input's ELF identification byte 7 (OS/ABI) is 3, not 0; only files whose bytes 7 to 15 "
                     "are 0 are read"},
        {with(8, 1), "the input's ELF identification byte 8 (ABI version) is 1, not 0; only files whose bytes 7 to "
                     "15 are 0 are read"},
        {with(15, 9), "the input's ELF identification byte 15 is 9, not 0; only files whose bytes 7 to 15 are 0 "
                      "are read"},
        {with(5, 3), "the input's ELF data encoding (byte 5) is 3, neither 1 (little-endian) nor 2 (big-endian)"},
        {with(5, 0), "the input's ELF data encoding (byte 5) is 0, neither 1 (little-endian) nor 2 (big-endian)"},
        {with(4, 3), "the input's ELF class (byte 4) is 3, not 1 (32-bit)"},
        {with(4, 2), "the input is a 64-bit ELF file, not a 32-bit ELF file"},
        {with(3, 'G'), "the input is of no format known here (it does not begin with 0x7f \"ELF\"), not a 32-bit "
                       "ELF file"},
        {std::string(1000, '\0'), "the input is of no format known here (it does not begin with 0x7f \"ELF\"), "
                                  "not a 32-bit ELF file"},
        // too short for a header: the length stays the reason
        {with(7, 3).substr(0, 40), "the input ends after 40 bytes"},
    };
    for (const Case& c : cases) {
        writeFile(d.file("x.elf"), c.file);
        for (const char* prog : {"elf2srec", "elf2bin", "elf2binx", "elf2aout", "elfsymtab"}) {
            Result r = run(prog, {}, d.file("x.elf"));
            EXPECT_NE(r.status, 0) << prog << ": " << c.reason;
            EXPECT_EQ(r.out.size(), 0u) << prog << ": " << c.reason;
            const std::string want = "reading ELF header: " + c.reason + "\n";
            EXPECT_TRUE(r.err.size() >= want.size() && r.err.compare(r.err.size() - want.size(), want.size(), want) == 0)
                << prog << ": " << r.err;
        }
    }
}

// How each program of the family fails where its input or its output
// lets it down: a named input that is missing, a folder for the input,
// output to a full device or to a closed standard output, and its own
// format cut off inside its image.
// Each run ends with the program's error status, writes nothing to its
// output, and says why on standard error: a message of the program's own
// names it ("%s" below stands for the system's reason).
TEST(ConverterKit, FailuresSayWhyWithTheProgramsStatusAndWriteNothing)
{
    TempDir d;
    std::map<std::string, std::string> input = ownFormats(d);
    ASSERT_FALSE(input["ecoff"].empty());
    for (const auto& [name, bytes] : input) {
        writeFile(d.file(name), bytes);
        writeFile(d.file(name + ".cut"), bytes.substr(0, bytes.size() / 4));   // inside the image
    }
    const std::string missing = d.file("nothere.o");
    struct Case {
        const char* prog;
        const char* own;
        int status;
        bool named;             // reads a file named on the command line
        const char* writeErr;   // the last line on a full output device
        const char* cutErr;     // the message on its own input cut short
    } cases[] = {
        {"elf2srec", "elf", 255, true, "elf2srec: error writing output: %s", "reading ELF section header"},
        {"coff2srec", "coff29k", 255, true, "coff2srec: error writing output: %s", "coff2srec: premature end of file"},
        {"aout2srec", "aoutle", 255, true, "hex: error writing output: %s", "hex: premature end of file"},
        {"elf2bin", "elf", 1, false, "elf2bin: error: writing output failed: %s", "elf2bin: error: segment read failed"},
        {"elf2binx", "elf", 1, false, "elf2bin: error: writing output failed: %s", "elf2bin: error: segment read failed"},
        {"elf2aout", "elf", 1, false, "elf2aout: writing a.out: %s",
         "elf2aout: error: segment extends past the end of the input"},
        {"elfsymtab", "elf", 1, false, "elfsymtab: error: failed to write symbol table or string table or sh strtab: %s",
         "elfsymtab: error: reading ELF section headers"},
        {"coff2bin", "coff960", 255, false, "coff2bin: error writing output: %s", "error reading text section.\n"},
        {"coffsymtab", "coff960", 255, false, "Error writing string table of output file: %s", "Error reading symbol table"},
        {"ecoff2bin", "ecoff", 255, false, "ecoff2bin: error writing output: %s", "ecoff2bin: error reading text/data"},
        {"aout2bin", "aoutbe", 1, false, "aout2bin: error writing output: %s", "error reading text segment."},
        {"aout2binle", "aoutle", 1, false, "aout2binle: error writing output: %s", "error reading text segment."},
        {"lesymtab", "aoutle", 1, false, "Error writing data to output: %s", "Error reading symbol table"},
    };
    auto withReason = [](const char* form, const char* reason) {
        char b[256];
        snprintf(b, sizeof b, form, reason);
        return std::string(b) + "\n";
    };
    // The message is the last thing on standard error (elf2binx tells
    // of the segments first).
    auto endsWith = [](const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prog);
        const std::string prog = celvane::test::program(c.prog);
        const std::string own = d.file(c.own);
        // The input: a file named on the command line, or standard input.
        auto from = [&](const std::string& file) { return c.named ? " " + file : " < " + file; };

        if (c.named) {
            Result r = run(c.prog, {missing});
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out.size(), 0u);
            const std::string who = std::string(c.prog) == "aout2srec" ? "hex" : c.prog;
            EXPECT_EQ(r.err, who + ": can't open file " + missing + ": No such file or directory\n");
        }

        Result full = sh(prog + from(own) + " > /dev/full");
        EXPECT_EQ(full.status, c.status) << full.err;
        EXPECT_TRUE(endsWith(full.err, withReason(c.writeErr, "No space left on device"))) << full.err;

        // A closed standard output is no output: the run fails on writing
        // (and not on an input it took for its output).
        Result closed = sh(prog + from(own) + " >&-");
        EXPECT_EQ(closed.status, c.status) << closed.err;
        EXPECT_NE(closed.err.find("writ"), std::string::npos) << closed.err;
        EXPECT_EQ(closed.err.find("input"), std::string::npos) << closed.err;

        // A folder given for the input is named as one, not as empty.
        Result folder = sh(prog + from(d.path()));
        EXPECT_EQ(folder.status, c.status) << folder.err;
        EXPECT_EQ(folder.out.size(), 0u);
        EXPECT_NE(folder.err.find("the input is a directory, not a"), std::string::npos) << folder.err;

        Result cut = sh(prog + from(own + ".cut") + " > " + d.file("out"));
        EXPECT_EQ(cut.status, c.status) << cut.err;
        EXPECT_EQ(readFile(d.file("out")).size(), 0u);
        EXPECT_TRUE(endsWith(cut.err, withReason(c.cutErr, ""))) << cut.err;
    }
}

// The converters hold their output, and a pipe they read, in a temporary
// file in TMPDIR (/tmp when unset). When that file cannot take the bytes (a full
// or size-limited TMPDIR) while the real output could, the message names
// the temporary and its folder: "No space left on device" alone sent the
// user to the output's disk, and a pipe that could not be spooled was
// reported as "seek failed" with no reason at all. A file-size limit
// stands in for the full folder here; it binds files, not the pipes the
// output goes to and the input comes from.
TEST(ConverterKit, ATemporaryThatCannotBeWrittenIsNamed)
{
    TempDir d, tmp;
    std::map<std::string, std::string> input = ownFormats(d);
    ASSERT_FALSE(input["ecoff"].empty());
    for (const auto& [name, bytes] : input)
        writeFile(d.file(name), bytes);
    struct Case {
        const char* prog;
        const char* own;
        int status;
        bool bigOutput;   // its output passes the limit (a symbol table of the ELF fixture does not)
    } cases[] = {
        {"elf2srec", "elf", 255, true},  {"coff2srec", "coff29k", 255, true}, {"aout2srec", "aoutle", 255, true},
        {"elf2bin", "elf", 1, true},     {"elf2binx", "elf", 1, true},       {"elf2aout", "elf", 1, true},
        {"elfsymtab", "elf", 1, false},  {"coff2bin", "coff960", 255, true}, {"coffsymtab", "coff960", 255, true},
        {"ecoff2bin", "ecoff", 255, false}, {"aout2bin", "aoutbe", 1, true}, {"aout2binle", "aoutle", 1, true},
        {"lesymtab", "aoutle", 1, true},
    };
    // 4 KiB for every file the run writes; SIGXFSZ ignored, so a write past
    // it fails with EFBIG instead of killing the run.
    const std::string limit = "trap '' XFSZ; ulimit -f 8; export TMPDIR=" + tmp.path() + "; ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prog);
        const std::string prog = celvane::test::program(c.prog), own = d.file(c.own);
        if (c.bigOutput) {
            Result r = sh(limit + prog + " < " + own + " | wc -c");
            EXPECT_EQ(r.out, "0\n");   // nothing of the failed run
            EXPECT_NE(r.err.find("File too large (writing the temporary file in " + tmp.path() +
                                 " that holds the output until the run has succeeded; TMPDIR names the folder it "
                                 "goes to)\n"),
                      std::string::npos)
                << r.err;
            Result st = sh(limit + prog + " < " + own + " > /dev/null 2>&1; echo $?");
            EXPECT_EQ(st.out, std::to_string(c.status) + "\n");
        }
        // its own input with bytes after it that no converter reads, so
        // that the pipe passes the limit
        Result r = sh(limit + "{ cat " + own + "; head -c 8192 /dev/zero; } | " + prog + " > /dev/null; echo $?");
        EXPECT_EQ(r.out, std::to_string(c.status) + "\n");
        EXPECT_NE(r.err.find(std::string(c.prog) + ": the input from the pipe could not be kept in a temporary file in " + tmp.path() +
                             ": File too large; TMPDIR names the folder it goes to\n"),
                  std::string::npos)
            << r.err;
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path(), ec)) << "left in TMPDIR";
    }
}

// With no temporary file to hold the output (TMPDIR not a folder, or one
// that is gone), a converter used to write straight to its output, so a
// run that failed half-way left a partial image that looked like a good
// one. It now refuses before reading anything, naming TMPDIR, also on a
// good input: a run either writes its whole output or none of it.
TEST(ConverterKit, NoTemporaryForTheOutputRefusesTheRun)
{
    TempDir d;
    std::map<std::string, std::string> input = ownFormats(d);
    ASSERT_FALSE(input["ecoff"].empty());
    for (const auto& [name, bytes] : input) {
        writeFile(d.file(name), bytes);
        writeFile(d.file(name + ".cut"), bytes.substr(0, bytes.size() / 2));   // inside the image
    }
    writeFile(d.file("plain"), "not a folder\n");
    const struct {
        const char* prog;
        const char* own;
        int status;
    } cases[] = {
        {"elf2srec", "elf", 255},      {"coff2srec", "coff29k", 255}, {"aout2srec", "aoutle", 255},
        {"elf2bin", "elf", 1},         {"elf2binx", "elf", 1},        {"elf2aout", "elf", 1},
        {"elfsymtab", "elf", 1},       {"coff2bin", "coff960", 255},  {"coffsymtab", "coff960", 255},
        {"ecoff2bin", "ecoff", 255},   {"aout2bin", "aoutbe", 1},     {"aout2binle", "aoutle", 1},
        {"lesymtab", "aoutle", 1},
    };
    const struct {
        std::string tmpdir, reason;
    } folders[] = {
        {d.file("plain"), "Not a directory"},
        {d.file("gone"), "No such file or directory"},
    };
    for (const auto& [prog, own, status] : cases) {
        for (const auto& f : folders) {
            for (const char* which : {"", ".cut"}) {
                SCOPED_TRACE(std::string(prog) + " TMPDIR=" + f.tmpdir + " input " + own + which);
                const std::string out = d.file("out");
                writeFile(out, "");
                Result r = sh("TMPDIR=" + f.tmpdir + " " + celvane::test::program(prog) + " < " +
                              d.file(own + std::string(which)) + " > " + out);
                EXPECT_EQ(r.status, status) << r.err;
                EXPECT_EQ(readFile(out).size(), 0u);
                EXPECT_EQ(r.err, std::string(prog) + ": no temporary file can be made in " + f.tmpdir +
                                     " (TMPDIR) to hold the output until the run has succeeded: " + f.reason +
                                     "; point TMPDIR to a folder where files can be made; nothing was written\n");
            }
        }
    }
}

// A file name given to a converter that reads standard input is refused at
// once with the form that works, instead of the converter waiting on the
// terminal and then calling a good file a bad header.
TEST(ConverterKit, StandardInputConvertersRefuseAFileName)
{
    TempDir d;
    writeFile(d.file("demo.elf"), buildElf(oneSegment(0x100)));
    for (const char* prog : {"elf2bin", "elf2binx", "elfsymtab", "coff2bin", "ecoff2bin", "aout2bin", "aout2binle"}) {
        Result r = run(prog, {d.file("demo.elf")});
        EXPECT_NE(r.status, 0) << prog;
        EXPECT_TRUE(r.out.empty()) << prog;
        EXPECT_NE(r.err.find(std::string(prog) + ": reads standard input"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(prog) + " < "), std::string::npos) << r.err;
    }
    Result r = run("elf2bin", {}, d.file("demo.elf"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == pattern(0x100, 1));
}

// Standard input left on the terminal (the "<" forgotten) is refused at
// once with the command line that works, the converter's status and an
// empty output, rather than a converter waiting without a word for bytes
// no one will type. The S-record converters read it when no file is named.
TEST(ConverterKit, AnInputThatIsTheTerminalOrClosedIsToldAtOnce)
{
    TempDir d;
    struct Case {
        const char* prog;
        int status;
        const char* form;
    } cases[] = {
        {"elf2bin", 1, "elf2bin < in.elf > out.bin"},       {"elf2binx", 1, "elf2binx < in.elf > out.bin"},
        {"elf2aout", 1, "elf2aout < in.elf > out.aout"},    {"elfsymtab", 1, "elfsymtab < in.elf > out.sym"},
        {"aout2bin", 1, "aout2bin < in.out > out.bin"},     {"aout2binle", 1, "aout2binle < in.out > out.bin"},
        {"lesymtab", 1, "lesymtab < in.o > out.sym"},       {"coff2bin", 255, "coff2bin < in.coff > out.bin"},
        {"ecoff2bin", 255, "ecoff2bin < in.ecoff > out.bin"}, {"coffsymtab", 255, "coffsymtab < in.o > out.sym"},
        {"elf2srec", 255, "elf2srec in.elf > out.srec"},    {"coff2srec", 255, "coff2srec in.coff > out.srec"},
        {"aout2srec", 255, "aout2srec in.out > out.srec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prog);
        std::string out = d.file(std::string(c.prog) + ".out");
        celvane::test::PtySession t({"/bin/sh", "-c", "exec " + celvane::test::program(c.prog) + " > " + out});
        ASSERT_TRUE(t.started());
        std::string want = std::string(c.prog) + ": standard input is a terminal, not an object file: " + c.form;
        EXPECT_TRUE(t.waitFor(want)) << t.all();
        int st = t.wait();
        ASSERT_NE(st, -1) << "still waiting on the terminal";
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == c.status) << "wait status " << st;
        EXPECT_EQ(readFile(out), "");
    }
    // A closed standard input is named as such, not left at "seek failed".
    for (const Case& c : cases) {
        Result r = sh(celvane::test::program(c.prog) + " <&-");
        EXPECT_EQ(r.status, c.status) << c.prog;
        EXPECT_EQ(r.out, "") << c.prog;
        EXPECT_NE(r.err.find(std::string(c.prog) + ": the input cannot be read: Bad file descriptor\n"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
