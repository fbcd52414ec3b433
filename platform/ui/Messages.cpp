/*
 * Turns the window toolkit's input events into Windows-style messages, so the exit rules see one
 * vocabulary on every platform. VirtualKeyFromKeySym maps a key to a virtual-key code.
 * TranslateInput builds a TMsg from a TInputEvent with that key code, and packs pointer positions
 * through PointParam. Nothing here keeps state between calls.
 */
#include "platform/ui/Messages.h"

#include <FL/Enumerations.H>

namespace platform::ui {

// Lower-case letters become their capitals ('q' gives 0x51), while capitals and digits pass
// unchanged. Next come the function keys, then the keypad digits, then the fixed table. Any key
// left over gives 0.
uintptr_t VirtualKeyFromKeySym(unsigned k) {
    if (k >= 'a' && k <= 'z')
        return k - 'a' + 'A';
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9'))
        return k;
    // FL_F + n stands for Fn, so FL_F + 3 gives VK_F1 + 2, the code for F3; keys past F24 fall
    // through to the table.
    if (k > unsigned(FL_F) && k <= unsigned(FL_F_Last) && k - FL_F <= 24)
        return VK_F1 + (k - FL_F - 1);
    // FL_KP + '7' gives VK_NUMPAD0 + 7 = 0x67.
    if (k >= unsigned(FL_KP) + '0' && k <= unsigned(FL_KP) + '9')
        return VK_NUMPAD0 + (k - FL_KP - '0');
    // Only the unshifted characters are listed; a shifted one such as ':' reaches the default and
    // gives 0.
    switch (k) {
    case ' ':
        return VK_SPACE;
    case ';':
        return VK_OEM_1;
    case '=':
        return VK_OEM_PLUS;
    case ',':
        return VK_OEM_COMMA;
    case '-':
        return VK_OEM_MINUS;
    case '.':
        return VK_OEM_PERIOD;
    case '/':
        return VK_OEM_2;
    case '`':
        return VK_OEM_3;
    case '[':
        return VK_OEM_4;
    case '\\':
        return VK_OEM_5;
    case ']':
        return VK_OEM_6;
    case '\'':
        return VK_OEM_7;
    case FL_Escape:
        return VK_ESCAPE;
    case FL_BackSpace:
        return VK_BACK;
    case FL_Tab:
        return VK_TAB;
    case FL_Enter:
    // Both Enter keys give the same code, so a rule cannot tell them apart.
    case FL_KP_Enter:
        return VK_RETURN;
    case FL_Pause:
        return VK_PAUSE;
    case FL_Scroll_Lock:
        return VK_SCROLL;
    case FL_Home:
        return VK_HOME;
    case FL_Left:
        return VK_LEFT;
    case FL_Up:
        return VK_UP;
    case FL_Right:
        return VK_RIGHT;
    case FL_Down:
        return VK_DOWN;
    case FL_Page_Up:
        return VK_PRIOR;
    case FL_Page_Down:
        return VK_NEXT;
    case FL_End:
        return VK_END;
    case FL_Print:
        return VK_PRINT;
    case FL_Insert:
        return VK_INSERT;
    case FL_Menu:
        return VK_APPS;
    case FL_Num_Lock:
        return VK_NUMLOCK;
    case FL_Shift_L:
    case FL_Shift_R:
        return VK_SHIFT;
    case FL_Control_L:
    case FL_Control_R:
        return VK_CONTROL;
    case FL_Caps_Lock:
        return VK_CAPITAL;
    case FL_Alt_L:
    case FL_Alt_R:
        return VK_MENU;
    case FL_Meta_L:
        return VK_LWIN;
    case FL_Meta_R:
        return VK_RWIN;
    case FL_Delete:
        return VK_DELETE;
    case FL_KP + '*':
        return VK_MULTIPLY;
    case FL_KP + '+':
        return VK_ADD;
    case FL_KP + '-':
        return VK_SUBTRACT;
    case FL_KP + '.':
        return VK_DECIMAL;
    case FL_KP + '/':
        return VK_DIVIDE;
    default:
        return 0;
    }
}

namespace {

// x fills the low 16 bits and y the high 16, each cut to 16 bits; (-1, 2) gives 0x0002FFFF.
intptr_t PointParam(int x, int y) {
    return intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

bool IsAltKey(unsigned k) {
    return k == unsigned(FL_Alt_L) || k == unsigned(FL_Alt_R);
}

} // namespace

bool TranslateInput(const TInputEvent& e, TMsg& msg) {
    // Cleared first, so unused fields are 0 and a false return leaves an empty message.
    msg = {};
    switch (e.Event) {
    case FL_KEYDOWN:
    case FL_KEYUP: {
        // Windows reports keys pressed with Alt, and Alt itself, as system keys.
        bool system = e.Alt || IsAltKey(e.Key);
        if (e.Event == FL_KEYDOWN)
            msg.Message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
        else
            msg.Message = system ? WM_SYSKEYUP : WM_KEYUP;
        // A key without a code still makes a message, with WParam 0.
        msg.WParam = VirtualKeyFromKeySym(e.Key);
        return true;
    }
    case FL_MOVE:
    case FL_DRAG:
        msg.Message = WM_MOUSEMOVE;
        msg.LParam = PointParam(e.X, e.Y);
        return true;
    case FL_PUSH:
    case FL_RELEASE: {
        bool down = e.Event == FL_PUSH;
        switch (e.Button) {
        case FL_LEFT_MOUSE:
            msg.Message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case FL_MIDDLE_MOUSE:
            msg.Message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        case FL_RIGHT_MOUSE:
            msg.Message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        // Buttons beyond the three make no message.
        default:
            return false;
        }
        msg.LParam = PointParam(e.X, e.Y);
        return true;
    }
    case FL_MOUSEWHEEL:
        // One step down (WheelDelta 1) gives -120 = 0xFF88 in the high word of WParam: 0xFF880000.
        msg.Message = WM_MOUSEWHEEL;
        // Windows counts 120 per notch, up positive.
        msg.WParam = uintptr_t(uint32_t(int16_t(-120 * e.WheelDelta)) << 16);
        msg.LParam = PointParam(e.X, e.Y);
        return true;
    default:
        return false;
    }
}

} // namespace platform::ui
