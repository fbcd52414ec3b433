#pragma once
// Input as the show's exit rules reason about it: Windows message identifiers and virtual-key
// codes, so the rules read the same on every platform. The window layer translates its own
// events into these before they are dispatched.

#include <cstdint>

namespace platform::ui {

constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;

constexpr uintptr_t SC_SCREENSAVE = 0xF140;

constexpr uintptr_t VK_BACK = 0x08;
constexpr uintptr_t VK_TAB = 0x09;
constexpr uintptr_t VK_RETURN = 0x0D;
constexpr uintptr_t VK_SHIFT = 0x10;
constexpr uintptr_t VK_CONTROL = 0x11;
constexpr uintptr_t VK_MENU = 0x12; // Alt
constexpr uintptr_t VK_PAUSE = 0x13;
constexpr uintptr_t VK_CAPITAL = 0x14;
constexpr uintptr_t VK_ESCAPE = 0x1B;
constexpr uintptr_t VK_SPACE = 0x20;
constexpr uintptr_t VK_PRIOR = 0x21;
constexpr uintptr_t VK_NEXT = 0x22;
constexpr uintptr_t VK_END = 0x23;
constexpr uintptr_t VK_HOME = 0x24;
constexpr uintptr_t VK_LEFT = 0x25;
constexpr uintptr_t VK_UP = 0x26;
constexpr uintptr_t VK_RIGHT = 0x27;
constexpr uintptr_t VK_DOWN = 0x28;
constexpr uintptr_t VK_PRINT = 0x2C;
constexpr uintptr_t VK_INSERT = 0x2D;
constexpr uintptr_t VK_DELETE = 0x2E;
constexpr uintptr_t VK_LWIN = 0x5B;
constexpr uintptr_t VK_RWIN = 0x5C;
constexpr uintptr_t VK_APPS = 0x5D;
constexpr uintptr_t VK_NUMPAD0 = 0x60;
constexpr uintptr_t VK_MULTIPLY = 0x6A;
constexpr uintptr_t VK_ADD = 0x6B;
constexpr uintptr_t VK_SUBTRACT = 0x6D;
constexpr uintptr_t VK_DECIMAL = 0x6E;
constexpr uintptr_t VK_DIVIDE = 0x6F;
constexpr uintptr_t VK_F1 = 0x70;
constexpr uintptr_t VK_NUMLOCK = 0x90;
constexpr uintptr_t VK_SCROLL = 0x91;
constexpr uintptr_t VK_OEM_1 = 0xBA; // ;:
constexpr uintptr_t VK_OEM_PLUS = 0xBB;
constexpr uintptr_t VK_OEM_COMMA = 0xBC;
constexpr uintptr_t VK_OEM_MINUS = 0xBD;
constexpr uintptr_t VK_OEM_PERIOD = 0xBE;
constexpr uintptr_t VK_OEM_2 = 0xBF; // /?
constexpr uintptr_t VK_OEM_3 = 0xC0; // `~
constexpr uintptr_t VK_OEM_4 = 0xDB; // [{
constexpr uintptr_t VK_OEM_5 = 0xDC; // backslash
constexpr uintptr_t VK_OEM_6 = 0xDD; // ]}
constexpr uintptr_t VK_OEM_7 = 0xDE; // '"

// One queued input message.
struct TMsg {
    uint32_t Message = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
};

// The virtual-key code of a window-layer key (an X keysym as the toolkit reports it); 0 for
// keys without one.
uintptr_t VirtualKeyFromKeySym(unsigned keySym);

// Translates one toolkit event (the toolkit's event number and the state it reports for it)
// into a message. False when the event is no keyboard or mouse input the filter sees.
struct TInputEvent {
    int Event = 0;      // toolkit event number
    unsigned Key = 0;   // keysym of a key event
    int Button = 0;     // 1 left, 2 middle, 3 right
    bool Alt = false;   // Alt held
    int X = 0, Y = 0;   // pointer position in the window
    int WheelDelta = 0; // wheel steps, down positive
};
bool TranslateInput(const TInputEvent& event, TMsg& msg);

} // namespace platform::ui
