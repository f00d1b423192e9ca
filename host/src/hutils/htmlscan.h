// Streaming HTML scanner and the form translation that the form packer
// runs through it. The scanner cuts its input into text runs, start tags,
// end tags, comment pieces and declarations and hands each to a callback;
// everything written goes through one output callback.
#ifndef HTMLSCAN_H
#define HTMLSCAN_H

#include <cstdint>
#include <string>

#define REMEMBERD_INPUT_BUFFER_SIZE 16384

struct HtmlParser;
typedef void (*HtmlPieceFunc)(HtmlParser* parser, const char* text);
typedef void (*HtmlOutputFunc)(HtmlParser* parser, const char* szOutput);

enum { HTML_MAX_ARGUMENTS = 40 };

struct HtmlArgument {
    // Held at any length: a long value is written back as it was read.
    std::string name, value;
};

struct HtmlParser {
    char* buffer;
    uint32_t bufferSize;
    char* cursor;
    uint32_t pendingLength;
    HtmlPieceFunc declarationFunc, startTagFunc, endTagFunc, textFunc, commentFunc;
    HtmlOutputFunc outputFunc;
    int translationState;
    int scannerState;
    HtmlArgument arguments[HTML_MAX_ARGUMENTS];
    uint32_t argumentCount;
    int inputFd, outputFd;
    char rememberedInput[REMEMBERD_INPUT_BUFFER_SIZE];
    uint32_t rememberedInputSize;
    uint8_t remembering, keepComments, keepTags;
    std::string selectFunction;
    // Set when the default output callback could not write everything.
    bool outputFailed;
};

HtmlParser* htmlParserNew(HtmlPieceFunc declarationFunc, HtmlPieceFunc startTagFunc, HtmlPieceFunc endTagFunc,
                          HtmlPieceFunc textFunc, HtmlPieceFunc commentFunc, HtmlOutputFunc outputFunc, int inputFd,
                          int outputFd, int keepComments, int keepTags);
void htmlParserDelete(HtmlParser* parser);
void htmlParserParse(HtmlParser* parser);
uint32_t htmlParserScan(HtmlParser* parser, const char* block);
long fileReadBlock(int fd, void* buffer, long count);
long fileWriteBlock(int fd, const void* buffer, long count);
int htmlParserTagArgDecode(HtmlParser* parser, const char* arguments);
int htmlSearchArgument(HtmlParser* parser, const char* name);
void htmlInvalidateArgument(HtmlParser* parser, const char* name);

void defaultTextFunc(HtmlParser* parser, const char* text);
void defaultDeclarationFunc(HtmlParser* parser, const char* text);
void defaultStartTagFunc(HtmlParser* parser, const char* text);
void defaultEndTagFunc(HtmlParser* parser, const char* text);
void defaultCommentFunc(HtmlParser* parser, const char* text);
void defaultOutputFunc(HtmlParser* parser, const char* szOutput);

// Form translation callbacks.
struct HtmlTagRow {
    const char* name;
    int code;
};
extern const HtmlTagRow htmlParserTagTable[];

void translateStartTagFunc(HtmlParser* parser, const char* tag);
void translateEndTagFunc(HtmlParser* parser, const char* tag);
void translateTextFunc(HtmlParser* parser, const char* text);
void translateCommentFunc(HtmlParser* parser, const char* piece);
void translateDeclarationFunc(HtmlParser* parser, const char* text);
int htmlParserTagDecode(HtmlParser* parser, const char* tag);
void rememberInput(HtmlParser* parser, const char* text);
int translateInput(HtmlParser* parser, const char* arguments);
void translateSelect(HtmlParser* parser, const char* arguments);
void translateTextarea(HtmlParser* parser, const char* arguments);
void htmlTranslateArg(HtmlParser* parser, const char* name, const char* newName);
void htmlArgumentsPost(HtmlParser* parser, int close);

#endif
