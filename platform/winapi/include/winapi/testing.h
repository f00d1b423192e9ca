// What tests of the window layer and of programs on it look at and do
// besides what a program does: the windows' inner state, the back buffers,
// input injected at window level, a clock moved forward, and records of
// what reached the user (message boxes, help requests, drag outlines,
// sounds). Programs include winapi.h only.
#pragma once

#include "winapi/winapi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace winapi {
unsigned long xWindowOf(HWND top);
HWND topLevelOf(HWND);
// Whether a top-level window asked to be shown is not yet where the layer
// has it on the screen: X has not shown it, its window manager has not
// framed it, or an answer of the manager's still has it elsewhere.
bool placementPending(HWND top);
// Back buffer of a top-level window as 0x00RRGGBB pixels (top row first).
bool canvas(HWND top, int &w, int &h, std::vector<uint32_t> &pixels);
std::vector<HWND> topLevelWindows();
std::vector<HWND> childrenOf(HWND);
// The tool tip window while it shows, else null.
HWND toolTipWindow();
struct WindowInfo { std::string cls, text; DWORD style, exStyle; RECT rect; int id; bool visible, enabled; HMENU menu; HICON icon; };
WindowInfo info(HWND);
std::string iconFile(HICON);
void advanceClock(int ms);  // moves the timer clock forward (tests)
void stopClock();           // from now on only advanceClock moves the timer clock
struct HelpRequest { std::string file; UINT cmd; uintptr_t data; std::string key; };
const std::vector<HelpRequest> &helpRequests();
// Input injection at window level, as the X backend delivers it.
void injectClick(HWND w, int x, int y, bool right = false);
void injectKey(HWND focus, UINT vk, UINT mods);  // mods: FSHIFT|FCONTROL|FALT
void injectText(HWND focus, const std::string &text);
void injectClose(HWND top);
std::string fontFileFor(HFONT);
std::string lastMessageBoxText();
UINT lastMessageBoxType();  // the type and icon flags of the last box
// Every frame DrawDragRect inverted, in order: the rectangle,
// its thickness and brush.
struct OutlineDraw { RECT rect; SIZE size; int brush; };
const std::vector<OutlineDraw> &outlineDraws();
void clearOutlineDraws();
int soundsDiscarded();  // sounds checked but not played (no device)
int beeps();            // MessageBeep calls that reached the display
// Answers queued for the next modal prompts: kind is "msgbox", "file", "folder"
// or "popup"; a prompt with no queued answer and no display answers its default.
void queueAnswer(const std::string &kind, const std::string &answer);
bool takeAnswer(const std::string &kind, std::string &answer);
}  // namespace winapi
