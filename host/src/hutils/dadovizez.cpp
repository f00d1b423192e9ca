// dadovizez: asks for a password without echo and prints its encrypted
// form for a target's login configuration.
//
// The scheme's constants must match the target's login check. They are a
// setting (DADOVIZEZ_SCHEME: multiplier, then three threshold/offset
// pairs, e.g. "2654435761 0x34 0x11 0x38 0x30 0x3a 0x13"), so a target with
// other values needs no rebuild; the defaults below are this project's.
#include "hutil.h"

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

struct Scheme {
    uint32_t multiplier;
    unsigned threshold[3];
    unsigned offset[3];
};

const Scheme kDefaultScheme = {2654435761u, {0x34, 0x38, 0x3A}, {0x11, 0x30, 0x13}};

bool loadScheme(Scheme* s)
{
    *s = kDefaultScheme;
    const char* text = getenv("DADOVIZEZ_SCHEME");
    if (!text)
        return true;
    unsigned long v[7];
    const char* p = text;
    for (int i = 0; i < 7; i++) {
        while (isspace((unsigned char)*p) || *p == ',')
            p++;
        char* end;
        v[i] = strtoul(p, &end, 0);
        if (end == p || *p == '-' || v[i] > (i == 0 ? 0xFFFFFFFFul : 0xFFul))
            return false;
        p = end;
    }
    while (isspace((unsigned char)*p) || *p == ',')
        p++;
    if (*p)
        return false;
    s->multiplier = (uint32_t)v[0];
    for (int i = 0; i < 3; i++) {
        s->threshold[i] = (unsigned)v[1 + 2 * i];
        s->offset[i] = (unsigned)v[2 + 2 * i];
    }
    return true;
}

// Terminal echo is switched off while the password is typed; an interrupt
// must not leave the user's terminal without echo.
struct termios savedTerm;
volatile sig_atomic_t echoOff = 0;

void restoreEcho()
{
    if (echoOff) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerm);
        echoOff = 0;
    }
}

void onSignal(int sig)
{
    restoreEcho();
    signal(sig, SIG_DFL);
    raise(sig);
}

void setEcho(bool on)
{
    if (!isatty(STDIN_FILENO))
        return;
    if (!on) {
        if (tcgetattr(STDIN_FILENO, &savedTerm) != 0)
            return;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
            signal(sig, onSignal);
        struct termios t = savedTerm;
        t.c_lflag &= ~(tcflag_t)(ECHO | ECHOE | ECHOK | ECHONL);
        echoOff = 1;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &t);
    } else {
        restoreEcho();
    }
}

// Reads one blank-delimited word, keeping at most max characters; returns
// the word's whole length.
size_t readWord(char* word, size_t max)
{
    int c;
    while ((c = getchar()) != EOF && isspace(c))
        ;
    size_t len = 0;
    for (; c != EOF && !isspace(c); c = getchar()) {
        if (len < max)
            word[len] = (char)c;
        len++;
    }
    word[len < max ? len : max] = '\0';
    return len;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-help"))) {
        printf("usage: dadovizez\n"
               "  asks for a password without echo on the terminal and prints its encrypted\n"
               "  form for the target's login; DADOVIZEZ_SCHEME sets the target's scheme\n"
               "  (\"multiplier t1 o1 t2 o2 t3 o3\")\n");
        return hutilPrintedStatus(argv[0]);
    }
    if (argc > 1) {
        printf("usage:dadovizez\n");
        return 1;
    }
    Scheme scheme;
    if (!loadScheme(&scheme)) {
        fprintf(stderr, "dadovizez: DADOVIZEZ_SCHEME must hold a multiplier and three threshold/offset pairs\n");
        return 1;
    }
    printf("please enter password: ");
    fflush(stdout);
    setEcho(false);
    char password[41];
    size_t len = readWord(password, 40);
    setEcho(true);
    printf("\n");
    if (len < 8 || len > 40) {
        printf("password must be more than 7 and less than 41 characters long\n");
        return 1;
    }
    uint32_t acc = 0;
    for (size_t i = 0; i < len; i++) {
        uint32_t pos = (uint32_t)(i + 1);
        acc += ((uint32_t)(int32_t)(signed char)password[i] * pos) ^ pos;
    }
    acc *= scheme.multiplier;
    char text[16];
    snprintf(text, sizeof text, "%u", acc);
    for (char* c = text; *c; c++)
        for (int s = 0; s < 3; s++)
            if ((unsigned char)*c < scheme.threshold[s])
                *c = (char)((unsigned char)*c + scheme.offset[s]);
    printf("encrypted password is %s\n", text);
    return hutilPrintedStatus(argv[0]);
}
