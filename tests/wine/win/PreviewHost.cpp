// Stands in for the desktop's screen-saver settings page: a window of its own whose handle it
// hands to the saver as "/p <handle>", as the system does for its little preview monitor.
// Checks what can be seen across processes under Wine, which does not show another process's
// drawing in a child window: the saver's window appears inside ours, covers our client area
// and follows its size, the saver keeps running while our window lives, and ends (exit code 0)
// once it is destroyed.
//
//   preview_host.exe <saver program>      exit code 0 when all of that held, else 1
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

DWORD SaverProcessId = 0;

int Fail(const char* what) {
    std::printf("preview host: %s\n", what);
    std::fflush(stdout);
    return 1;
}

// Serves our window's messages for a while: a child window of another process is made and
// resized through messages that our thread has to answer.
void Pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    while (int(end - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

BOOL CALLBACK FindSaverChild(HWND child, LPARAM found) {
    DWORD pid = 0;
    GetWindowThreadProcessId(child, &pid);
    if (pid == SaverProcessId && IsWindowVisible(child)) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

HWND SaverChild(HWND parent) {
    HWND found = nullptr;
    EnumChildWindows(parent, FindSaverChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Waits (serving messages) until the condition holds; false after the cap.
template <class F> bool WaitFor(F done, DWORD capMs) {
    DWORD end = GetTickCount() + capMs;
    while (!done()) {
        if (int(end - GetTickCount()) <= 0)
            return false;
        Pump(20);
    }
    return true;
}

bool CoversClient(HWND parent, HWND child) {
    RECT p{}, c{};
    GetClientRect(parent, &p);
    GetClientRect(child, &c);
    return c.right == p.right && c.bottom == p.bottom;
}

void SetClientSize(HWND window, int width, int height) {
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return Fail("usage: preview_host.exe <saver program>");

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"PreviewHost";
    RegisterClassW(&wc);
    HWND parent = CreateWindowW(L"PreviewHost", L"Preview host", WS_OVERLAPPEDWINDOW, 40, 40, 200,
                                200, nullptr, nullptr, wc.hInstance, nullptr);
    if (!parent)
        return Fail("cannot make the parent window");
    SetClientSize(parent, 152, 112);
    ShowWindow(parent, SW_SHOW);
    Pump(100);

    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" /p " +
                           std::to_wstring(reinterpret_cast<uintptr_t>(parent));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return Fail("cannot start the saver");
    SaverProcessId = pi.dwProcessId;
    auto running = [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; };

    int result = 0;
    HWND child = nullptr;
    if (!WaitFor([&] { return (child = SaverChild(parent)) != nullptr || !running(); }, 60000) ||
        !child)
        result = Fail("no window of the saver inside the parent");
    else if (!WaitFor([&] { return CoversClient(parent, child); }, 10000))
        result = Fail("the saver's window does not cover the parent's client area");
    else {
        SetClientSize(parent, 200, 150);
        if (!WaitFor([&] { return CoversClient(parent, child); }, 10000))
            result = Fail("the saver's window did not follow the parent's new size");
        Pump(1000);
        if (!running())
            result = Fail("the saver ended while its parent still lived");
    }

    DestroyWindow(parent);
    if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        return Fail("the saver kept running after its parent was destroyed");
    }
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    if (code != 0)
        return Fail("the saver ended with a nonzero exit code");
    if (result == 0) {
        std::printf("preview host: the saver lived inside its parent and ended with it\n");
        std::fflush(stdout);
    }
    return result;
}
