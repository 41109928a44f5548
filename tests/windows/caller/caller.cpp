// zumo_caller: drives Zumow32d.dll from a window of its own, as a Windows
// program does, and prints what happened as "key=value" lines.
//
//   zumo_caller version
//   zumo_caller run OPTIONS
//   zumo_caller abort-timer MS OPTIONS     AbortZumo from a timer MS into the run
//   zumo_caller reenter MS OPTIONS         a second ExecZumo from a timer
//   zumo_caller quit MS OPTIONS            PostQuitMessage from a timer
//   zumo_caller click-abort MS SHOT OPTIONS
//                                          finds the progress dialog MS into
//                                          the run, describes it, saves a
//                                          screenshot of it as SHOT (.bmp),
//                                          then clicks its Abort button
//
// Every run has a hidden window of the caller as its owner; its timers fire
// only through the engine's message pump, which is what several modes test.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ExecZumoEntry = int(WINAPI *)(void *, const char *, char *);
using AbortZumoEntry = int(WINAPI *)();
using VersionEntry = char *(WINAPI *)(char *);

ExecZumoEntry g_exec = nullptr;
AbortZumoEntry g_abort = nullptr;
VersionEntry g_version = nullptr;

constexpr UINT_PTR kActionTimer = 7;
std::string g_mode;
std::string g_innerOptions;
std::string g_shotPath;
HWND g_owner = nullptr;

void say(const char *key, const std::string &value)
{
    std::printf("%s=%s\n", key, value.c_str());
    std::fflush(stdout);
}

void say(const char *key, long long value) { say(key, std::to_string(value)); }

template <typename T>
T bind(HMODULE module, const char *name)
{
    return reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// The progress dialog of this thread: a dialog-class window whose caption
// the engine set for the direction.
HWND findProgressDialog()
{
    for (const char *caption : {"Pr. na  TERMIN.", "Pr. na  PC       "}) {
        HWND dialog = FindWindowA("#32770", caption);
        if (dialog != nullptr)
            return dialog;
    }
    return nullptr;
}

std::string textOf(HWND window)
{
    char text[300] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Writes a 24-bit bottom-up BMP of what the screen shows in `r`, and counts
// the bar control's pixels by colour.
bool saveScreenshot(const RECT &r, HWND bar, const std::string &path)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const int stride = (w * 3 + 3) & ~3;

    RECT barRect{};
    GetWindowRect(bar, &barRect);
    long white = 0, blue = 0, yellow = 0, other = 0;
    for (int y = barRect.top; y < barRect.bottom; ++y)
        for (int x = barRect.left; x < barRect.right; ++x) {
            const int px = x - r.left, py = h - 1 - (y - r.top);
            if (px < 0 || px >= w || py < 0 || py >= h)
                continue;
            const auto *p = static_cast<const unsigned char *>(bits) + py * stride + px * 3; // B G R
            if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                ++white;
            else if (p[0] == 128 && p[1] == 0 && p[2] == 0)
                ++blue;
            else if (p[0] == 127 && p[1] == 255 && p[2] == 255)
                ++yellow;
            else
                ++other;
        }
    say("bar-white", white);
    say("bar-blue", blue);
    say("bar-yellow", yellow);
    say("bar-other", other);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * h);
    bool saved = false;
    if (FILE *out = std::fopen(path.c_str(), "wb")) {
        saved = std::fwrite(&file, sizeof file, 1, out) == 1 &&
            std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
            std::fwrite(bits, static_cast<size_t>(stride * h), 1, out) == 1;
        saved = std::fclose(out) == 0 && saved;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

void describeAndClick()
{
    HWND dialog = findProgressDialog();
    say("dialog", dialog != nullptr ? "found" : "missing");
    if (dialog == nullptr)
        return;
    say("dialog-visible", IsWindowVisible(dialog) ? 1 : 0);
    RECT place{};
    GetWindowRect(dialog, &place);
    say("dialog-left", place.left);
    say("dialog-top", place.top);
    say("dialog-owner", GetWindow(dialog, GW_OWNER) == g_owner ? "caller" : "other");
    // Where its template puts it: 24, 24 dialog units from the owner's
    // client area, in the dialog's own font.
    RECT units{24, 24, 0, 0};
    MapDialogRect(dialog, &units);
    POINT templatePlace{units.left, units.top};
    ClientToScreen(g_owner, &templatePlace);
    say("template-left", templatePlace.x);
    say("template-top", templatePlace.y);
    say("caption", textOf(dialog));
    say("file-name", textOf(GetDlgItem(dialog, 1030)));
    HWND counter = GetDlgItem(dialog, 1029);
    if (counter != nullptr)
        say("counter", textOf(counter));
    HWND bar = GetDlgItem(dialog, 1003);
    HWND button = GetDlgItem(dialog, 2);
    say("abort-button", textOf(button));
    if (bar != nullptr) {
        RECT r{};
        GetWindowRect(dialog, &r);
        RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        say("screenshot", saveScreenshot(r, bar, g_shotPath) ? "saved" : "failed");
    }
    SendMessageA(button, BM_CLICK, 0, 0);
}

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kActionTimer) {
        KillTimer(window, kActionTimer);
        if (g_mode == "abort-timer") {
            say("abort-answer", g_abort());
        } else if (g_mode == "reenter") {
            char inner[64] = "UNTOUCHED";
            say("inner-code", g_exec(window, g_innerOptions.c_str(), inner));
            say("inner-result", inner);
        } else if (g_mode == "quit") {
            PostQuitMessage(5);
        } else if (g_mode == "click-abort") {
            describeAndClick();
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND makeOwner()
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = &ownerProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "ZumoCallerOwner";
    RegisterClassA(&cls);
    return CreateWindowA("ZumoCallerOwner", "zumo caller", WS_OVERLAPPEDWINDOW, 40, 40, 400, 300, nullptr, nullptr,
        cls.hInstance, nullptr);
}

std::string joined(char **from, char **to)
{
    std::string text;
    for (char **a = from; a < to; ++a)
        text += (text.empty() ? "" : " ") + std::string(*a);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: zumo_caller MODE [MS] [SHOT] OPTIONS...\n", stderr);
        return 2;
    }
    HMODULE engine = LoadLibraryA("Zumow32d.dll");
    if (engine == nullptr) {
        say("load", static_cast<long long>(GetLastError()));
        return 3;
    }
    g_exec = bind<ExecZumoEntry>(engine, "ExecZumo");
    g_abort = bind<AbortZumoEntry>(engine, "AbortZumo");
    g_version = bind<VersionEntry>(engine, "GetZumoDllVersion");
    say("bound", (g_exec != nullptr) + (g_abort != nullptr) + (g_version != nullptr));
    if (g_exec == nullptr || g_abort == nullptr || g_version == nullptr)
        return 3;

    g_mode = argv[1];
    if (g_mode == "version") {
        char buffer[8] = "XXXXXXX";
        char *answer = g_version(buffer);
        say("version", buffer);
        say("same-buffer", answer == buffer ? 1 : 0);
        say("idle-abort", g_abort());
        return 0;
    }

    int next = 2;
    UINT delay = 0;
    if (g_mode != "run") {
        if (argc < 4)
            return 2;
        delay = static_cast<UINT>(std::atoi(argv[next++]));
        if (g_mode == "click-abort")
            g_shotPath = argv[next++];
        if (g_mode == "reenter")
            g_innerOptions = argv[next++];
    }
    const std::string options = joined(argv + next, argv + argc);
    HWND owner = makeOwner();
    g_owner = owner;
    if (delay > 0)
        SetTimer(owner, kActionTimer, delay, nullptr);
    char result[64] = "UNTOUCHED";
    const int code = g_exec(owner, options.c_str(), result);
    say("code", code);
    say("result", result);
    say("dialog-after", findProgressDialog() != nullptr ? "left" : "gone");
    if (g_mode == "quit") {
        MSG message;
        // The quit the run met is posted again for this loop to end on.
        const BOOL got = PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        say("quit-after", got ? static_cast<long long>(message.wParam) : -1);
    }
    DestroyWindow(owner);
    return 0;
}
