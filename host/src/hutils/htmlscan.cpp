/*
 * Splits an HTML stream into text, comments, declarations, start tags and end tags, and hands each
 * piece to a callback. htmlParserParse reads blocks and feeds them to htmlParserScan, which joins
 * each one to the unread rest in the buffer and lets the state machine run until it needs more
 * input. The cursor and scannerState carry an unfinished piece from one block to the next. The
 * callbacks write through outputFunc and may call the argument functions, which share one argument
 * list in the parser, so each decoded tag replaces the arguments of the one before.
 */
#include "htmlscan.h"

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <unistd.h>

namespace {

// One byte more than kReadSize, for the NUL that ends a full block.
const uint32_t kChunk = 2049;
const long kReadSize = 2048;

[[noreturn]] void fatal(const char* msg)
{
    fputs(msg, stderr);
    exit(1);
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Hands a piece that ends at stop to a callback: the delimiter is replaced
// by a NUL for the call and restored afterwards.
void deliver(HtmlParser* p, HtmlPieceFunc f, char* from, char* stop)
{
    // The piece lies in the parser's own buffer, which later scans move and overwrite. A callback
    // that needs the text after it returns has to copy it, as rememberInput does.
    char save = *stop;
    *stop = '\0';
    f(p, from);
    *stop = save;
}

void emptyBuffer(HtmlParser* p)
{
    p->buffer[0] = '\0';
    p->cursor = p->buffer;
}

// Runs the state machine over the buffer until it has to wait for more input.
void run(HtmlParser* p)
{
    // States 0 and 1 are plain text, 5 a start tag, 6 an end tag and 8 a declaration. State 7 has
    // seen the opening bracket and exclamation mark, 2 also the first dash; 3 is a comment's body
    // and 4 follows its double dash. A return leaves the cursor on what still has to be read.
    for (;;) {
        char* c = p->cursor;
        switch (p->scannerState) {
        case 0:
        case 1: {
            // Text need not be complete to be delivered, so one run of text can reach the callback
            // in several parts.
            char* lt = strchr(c, '<');
            if (!lt) {
                p->scannerState = 1;
                if (*c)
                    p->textFunc(p, c);
                emptyBuffer(p);
                return;
            }
            if (lt > c)
                deliver(p, p->textFunc, c, lt);
            p->cursor = lt;
            // The next character decides the kind of tag. The bracket stays unread in the buffer
            // until the next block brings it.
            if (lt[1] == '\0')
                return;
            if (lt[1] == '!') {
                p->scannerState = 7;
                p->cursor = lt + 2;
            } else if (lt[1] == '/') {
                p->scannerState = 6;
                p->cursor = lt + 2;
            } else {
                p->scannerState = 5;
                p->cursor = lt + 1;
            }
            break;
        }
        case 5:
        case 6:
        case 8: {
            // Tags and declarations are delivered whole, so a callback can decode all arguments at
            // once. Until the closing bracket arrives the piece stays in the buffer, which may
            // have to grow.
            char* gt = strchr(c, '>');
            if (!gt)
                return;
            HtmlPieceFunc f = p->scannerState == 5 ? p->startTagFunc
                              : p->scannerState == 6 ? p->endTagFunc
                                                     : p->declarationFunc;
            deliver(p, f, c, gt);
            p->cursor = gt + 1;
            p->scannerState = 1;
            break;
        }
        case 7:
            if (*c == '\0')
                return;
            if (*c == '-') {
                p->scannerState = 2;
                p->cursor = c + 1;
            } else {
                p->scannerState = 8;
            }
            break;
        case 2:
            if (*c == '\0')
                return;
            if (*c != '-')
                fatal("FATAL-ERROR:  internal htmlComp scanner/parser error \n\t Aborting...\n");
            p->scannerState = 3;
            // Sent only now that both dashes are certain; until then nothing of the opening mark
            // has been delivered.
            p->commentFunc(p, "<!--");
            p->cursor = c + 1;
            break;
        case 3: {
            char* dash = strchr(c, '-');
            if (!dash) {
                if (*c)
                    p->commentFunc(p, c);
                emptyBuffer(p);
                return;
            }
            // The piece is empty when the dash is the first unread character, so comment callbacks
            // must accept an empty string.
            deliver(p, p->commentFunc, c, dash);
            p->cursor = dash;
            if (dash[1] == '\0')
                return;
            if (dash[1] == '-') {
                p->scannerState = 4;
                p->cursor = dash + 2;
                p->commentFunc(p, "--");
            } else {
                if (dash[1] == '>')
                    fputs("WARNING: Closing '>' in comment without '--'\n", stderr);
                // A single dash belongs to the comment's text. It is delivered by itself, and the
                // search goes on behind it.
                p->commentFunc(p, "-");
                p->cursor = dash + 1;
            }
            break;
        }
        case 4:
            if (*c == '\0')
                return;
            // A double dash must be followed directly by the closing bracket; anything else ends
            // the run.
            if (*c != '>')
                fatal("FATAL-ERROR:  '--' occures in a comment without closing '>' \t Aborting...\n");
            p->commentFunc(p, ">");
            p->scannerState = 1;
            p->cursor = c + 1;
            break;
        default:
            fatal("FATAL-ERROR:  internal htmlComp scanner/parser error \n\t Aborting...\n");
        }
    }
}

} // namespace

// A failed or short write does not stop the parse. It is noted in outputFailed, which the caller
// has to check once parsing is done, as processPage does before it replaces the page.
void defaultOutputFunc(HtmlParser* p, const char* szOutput)
{
    if (!szOutput) {
        fputs("FATAL-ERROR: NULL output string\n", stderr);
        abort();
    }
    long n = (long)strlen(szOutput);
    if (n > 0 && fileWriteBlock(p->outputFd, szOutput, n) != n)
        p->outputFailed = true;
}

void defaultTextFunc(HtmlParser* p, const char* text) { p->outputFunc(p, text); }
void defaultCommentFunc(HtmlParser* p, const char* text) { p->outputFunc(p, text); }

// The scanner delivers declarations and tags without their delimiters, so these defaults put them
// back.
void defaultDeclarationFunc(HtmlParser* p, const char* text)
{
    p->outputFunc(p, "<!");
    p->outputFunc(p, text);
    p->outputFunc(p, ">");
}

void defaultStartTagFunc(HtmlParser* p, const char* text)
{
    p->outputFunc(p, "<");
    p->outputFunc(p, text);
    p->outputFunc(p, ">");
}

void defaultEndTagFunc(HtmlParser* p, const char* text)
{
    p->outputFunc(p, "</");
    p->outputFunc(p, text);
    p->outputFunc(p, ">");
}

// A null callback selects the default that copies its piece through. The descriptors stay the
// caller's: htmlParserDelete does not close them. The result is null when memory runs out.
HtmlParser* htmlParserNew(HtmlPieceFunc declarationFunc, HtmlPieceFunc startTagFunc, HtmlPieceFunc endTagFunc,
                          HtmlPieceFunc textFunc, HtmlPieceFunc commentFunc, HtmlOutputFunc outputFunc, int inputFd,
                          int outputFd, int keepComments, int keepTags)
{
    HtmlParser* p = new (std::nothrow) HtmlParser();
    if (!p)
        return nullptr;
    p->buffer = (char*)malloc(kChunk);
    if (!p->buffer) {
        delete p;
        return nullptr;
    }
    p->buffer[0] = '\0';
    p->bufferSize = kChunk;
    p->cursor = p->buffer;
    p->pendingLength = 0;
    p->declarationFunc = declarationFunc ? declarationFunc : defaultDeclarationFunc;
    p->startTagFunc = startTagFunc ? startTagFunc : defaultStartTagFunc;
    p->endTagFunc = endTagFunc ? endTagFunc : defaultEndTagFunc;
    p->textFunc = textFunc ? textFunc : defaultTextFunc;
    p->commentFunc = commentFunc ? commentFunc : defaultCommentFunc;
    p->outputFunc = outputFunc ? outputFunc : defaultOutputFunc;
    p->translationState = 0;
    p->scannerState = 0;
    p->argumentCount = 0;
    p->inputFd = inputFd;
    p->outputFd = outputFd;
    p->rememberedInput[0] = '\0';
    p->rememberedInputSize = 0;
    p->remembering = 0;
    p->keepComments = (uint8_t)keepComments;
    p->keepTags = (uint8_t)keepTags;
    p->outputFailed = false;
    return p;
}

void htmlParserDelete(HtmlParser* p)
{
    if (!p)
        return;
    free(p->buffer);
    delete p;
}

// A null or empty block means end of input: what is still unread, such as a lone opening bracket,
// goes out as text. Otherwise the result is the number of characters that fit beside the unread
// rest without growing the buffer.
uint32_t htmlParserScan(HtmlParser* p, const char* block)
{
    if (!block || !*block) {
        if (*p->cursor)
            p->textFunc(p, p->cursor);
        emptyBuffer(p);
        p->pendingLength = 0;
        return 0;
    }
    uint32_t pending = (uint32_t)strlen(p->cursor);
    if (p->cursor > p->buffer)
        memmove(p->buffer, p->cursor, pending + 1);
    p->cursor = p->buffer;
    uint32_t blockLen = (uint32_t)strlen(block);
    if (pending + blockLen + 1 > p->bufferSize) {
        // Rounds up to whole chunks. With 2048 characters pending and a block of 2048, 4097 bytes
        // are needed and the new size is 4098.
        uint32_t newSize = ((pending + blockLen + 1) / kChunk + 1) * kChunk;
        fprintf(stderr, "WARNING: {Realloc take place!  newSize = %d}\n\n", (int)newSize);
        char* grown = (char*)realloc(p->buffer, newSize);
        if (!grown)
            fatal("FATAL-ERROR: Memory exhausted!\n\t Aborting...\n");
        p->buffer = grown;
        p->bufferSize = newSize;
        // realloc may have moved the buffer, so the old cursor cannot be kept.
        p->cursor = p->buffer;
    }
    memcpy(p->buffer + pending, block, blockLen + 1);
    run(p);
    p->pendingLength = (uint32_t)strlen(p->cursor);
    return p->bufferSize - p->pendingLength - 1;
}

// Repeats short reads, so fewer bytes than asked for means the end of the input and 0 means
// nothing was left. An error gives -1, even after some bytes were read.
long fileReadBlock(int fd, void* buffer, long count)
{
    long done = 0;
    while (done < count) {
        ssize_t n = read(fd, (char*)buffer + done, (size_t)(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

long fileWriteBlock(int fd, const void* buffer, long count)
{
    long done = 0;
    while (done < count) {
        ssize_t n = write(fd, (const char*)buffer + done, (size_t)(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void htmlParserParse(HtmlParser* p)
{
    char block[kChunk];
    long want = kReadSize;
    for (;;) {
        long n = fileReadBlock(p->inputFd, block, want);
        if (n < 0) {
            perror("I/O problems in htmlParserParse()");
            exit(1);
        }
        if (n == 0)
            break;
        // The scan measures the block with strlen, so it relies on this NUL and on the page
        // holding none, which refuseNulBytes checks beforehand.
        block[n] = '\0';
        uint32_t room = htmlParserScan(p, block);
        // Asking only for what fits avoids growing the buffer. With no room left a full block is
        // read and the scan grows it; after growth the cap keeps the read within block.
        want = (room == 0 || room > (uint32_t)kReadSize) ? kReadSize : (long)room;
    }
    htmlParserScan(p, nullptr);
}

// Splits what follows a tag name into names and values. Returns their number, or -1 when there are
// none. Arguments beyond HTML_MAX_ARGUMENTS are ignored.
int htmlParserTagArgDecode(HtmlParser* p, const char* s)
{
    p->argumentCount = 0;
    while (isWhite(*s))
        s++;
    if (!*s)
        return -1;
    uint32_t n = 0;
    bool last = false;
    while (n < HTML_MAX_ARGUMENTS && !last) {
        while (isWhite(*s))
            s++;
        if (!*s)
            break;
        const char* name = s;
        while (*s && *s != '=' && !isWhite(*s))
            s++;
        HtmlArgument& a = p->arguments[n];
        a.name.assign(name, (size_t)(s - name));
        // The slot may still hold the value of an earlier tag's argument.
        a.value.clear();
        if (!*s) {
            last = true;
        } else if (*s == '=') {
            s++;
            while (isWhite(*s))
                s++;
            if (*s == '\'' || *s == '"') {
                char quote = *s++;
                const char* v = s;
                while (*s && *s != quote)
                    s++;
                a.value.assign(v, (size_t)(s - v));
                if (!*s) {
                    fprintf(stderr, "WARNING:  The value of argument %s should end with the %c.\n", a.name.c_str(),
                            quote);
                    // Without the closing quote, the rest of the tag has become the value.
                    last = true;
                } else {
                    s++;
                }
            } else {
                const char* v = s;
                while (*s && !isWhite(*s))
                    s++;
                a.value.assign(v, (size_t)(s - v));
                if (!*s)
                    last = true;
                else
                    s++;
            }
        }
        n++;
    }
    p->argumentCount = n;
    return (int)n;
}

// Ignores case, returns the first match and passes over blanked names.
int htmlSearchArgument(HtmlParser* p, const char* name)
{
    for (uint32_t i = 0; i < p->argumentCount; i++)
        if (!p->arguments[i].name.empty() && strcasecmp(p->arguments[i].name.c_str(), name) == 0)
            return (int)i;
    return -1;
}

// Only the name is cleared, so the other arguments keep their indexes.
void htmlInvalidateArgument(HtmlParser* p, const char* name)
{
    int i = htmlSearchArgument(p, name);
    if (i >= 0)
        p->arguments[i].name.clear();
}
