// The progress view of a run on Windows: the counter dialog (template 101)
// or the bar dialog (template 102) from the DLL's own resources, owned by
// the caller's window, and the message pump every wait of the run calls.
//
// The dialog is modeless and shown at once, captioned for the direction,
// placed where its template puts it (24, 24 dialog units from the owner)
// unless X / Y give its left / top edge on the screen. Abort (control 2,
// also what Alt+F4 turns into) sets the abort code to 90 and leaves the
// dialog up; the run notices at its next wait. The dialog gets no keyboard
// handling of its own: Tab, Enter and Escape do nothing.
//
// Bar control 1003 draws itself on every paint from the kept values: white,
// the done part pale yellow, the percentage in dark blue at 4/10 of its
// width, then the done part inverted, so it turns dark blue and the text on
// it pale yellow. Drawing in the control's own paint keeps the bar right
// when the system repaints it (uncovered, moved).
//
// The pump dispatches what the thread's queue holds and returns when it is
// empty, never waiting. A quit message met there is not lost: the run is
// aborted (the caller is ending) and the quit posted again when the view
// goes, so the caller's own loop still sees it after ExecZumo returns.
#include "progress_window.h"

#include "progress_text.h"
#include "win_dialog_ids.h"
#include "zumo/result_codes.h"

#include <windows.h>

#include <string>

namespace zumo::progress {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kPaleYellow = 0x7FFFFF;
constexpr COLORREF kTextBlue = 0x800000;
// Enough for any burst of the caller's own messages; a handler that posts
// without end cannot keep the run from its next look at the line.
constexpr int kMostMessagesPerPump = 1000;

class WinProgressView final : public core::ProgressView {
public:
    WinProgressView(const core::TransferSettings &settings, std::atomic<std::uint8_t> &abortCode)
        : m_settings(settings)
        , m_abortCode(abortCode)
    { }
    ~WinProgressView() override;
    WinProgressView(const WinProgressView &) = delete;
    WinProgressView &operator=(const WinProgressView &) = delete;

    bool create(HWND owner);
    void updateProgress(unsigned current, long total) override;
    void showFileName(std::string_view name) override;
    void pump() override;
    std::chrono::milliseconds idleSlice() const override { return std::chrono::milliseconds{10}; }

private:
    static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK barProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam);
    void place(HWND dialog) const;
    void paintBar(HDC dc) const;

    const core::TransferSettings &m_settings;
    std::atomic<std::uint8_t> &m_abortCode;
    HWND m_dialog = nullptr;
    HWND m_bar = nullptr;
    WNDPROC m_barDefault = nullptr;
    HBRUSH m_white = nullptr;
    HBRUSH m_paleYellow = nullptr;
    ProgressValues m_values;
    bool m_destroying = false;
    bool m_quitSeen = false;
    WPARAM m_quitCode = 0;
};

HMODULE ownModule()
{
    HMODULE module = nullptr;
    // Found by an address inside it, so a renamed DLL still finds its dialogs.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&ownModule), &module);
    return module;
}

WinProgressView *viewOf(HWND window, int slot)
{
    return reinterpret_cast<WinProgressView *>(GetWindowLongPtrA(window, slot));
}

bool WinProgressView::create(HWND owner)
{
    if (m_settings.windowKind == 0)
        return true;
    // An owner that is not a window would fail the dialog; it then has none.
    if (owner != nullptr && !IsWindow(owner))
        owner = nullptr;
    const int templateId = m_settings.windowKind == 2 ? ZUMO_DIALOG_BAR : ZUMO_DIALOG_COUNTER;
    m_dialog = CreateDialogParamA(
        ownModule(), MAKEINTRESOURCEA(templateId), owner, &dialogProc, reinterpret_cast<LPARAM>(this));
    if (m_dialog == nullptr)
        return false;
    if (m_settings.windowKind == 2) {
        m_bar = GetDlgItem(m_dialog, ZUMO_CONTROL_BAR);
        m_white = CreateSolidBrush(kWhite);
        m_paleYellow = CreateSolidBrush(kPaleYellow);
        if (m_bar != nullptr) {
            SetWindowLongPtrA(m_bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            m_barDefault =
                reinterpret_cast<WNDPROC>(SetWindowLongPtrA(m_bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&barProc)));
        }
    }
    SetWindowTextA(m_dialog, captionText(m_settings.receive).c_str());
    return true;
}

WinProgressView::~WinProgressView()
{
    m_destroying = true;
    if (m_dialog != nullptr && IsWindow(m_dialog))
        DestroyWindow(m_dialog);
    if (m_white != nullptr)
        DeleteObject(m_white);
    if (m_paleYellow != nullptr)
        DeleteObject(m_paleYellow);
    if (m_quitSeen)
        PostQuitMessage(static_cast<int>(m_quitCode));
}

void WinProgressView::place(HWND dialog) const
{
    RECT r{};
    GetWindowRect(dialog, &r);
    const int left = m_settings.windowXGiven ? m_settings.windowX : r.left;
    const int top = m_settings.windowYGiven ? m_settings.windowY : r.top;
    MoveWindow(dialog, left, top, r.right - r.left, r.bottom - r.top, FALSE);
}

INT_PTR CALLBACK WinProgressView::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto *view = reinterpret_cast<WinProgressView *>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        view->place(dialog);
        return TRUE;
    }
    WinProgressView *view = viewOf(dialog, DWLP_USER);
    if (view == nullptr)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        if (wParam == ZUMO_CONTROL_ABORT) {
            view->m_abortCode.store(Er_ABORT);
            return TRUE;
        }
        return FALSE;
    case WM_NCDESTROY:
        // Taken down with its owner: the caller is closing, so the run ends.
        if (!view->m_destroying)
            view->m_abortCode.store(Er_ABORT);
        view->m_dialog = nullptr;
        view->m_bar = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

LRESULT CALLBACK WinProgressView::barProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinProgressView *view = viewOf(bar, GWLP_USERDATA);
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(bar, &ps);
        view->paintBar(dc);
        EndPaint(bar, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1; // the paint covers every pixel
    return CallWindowProcA(view->m_barDefault, bar, message, wParam, lParam);
}

void WinProgressView::paintBar(HDC dc) const
{
    RECT all{};
    GetClientRect(m_bar, &all);
    const int width = all.right;
    const RECT done{0, 0, filledWidth(width, m_values), all.bottom};
    FillRect(dc, &all, m_white);
    FillRect(dc, &done, m_paleYellow);
    const auto font = reinterpret_cast<HFONT>(SendMessageA(m_dialog, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextBlue);
    const std::string text = percentText(m_values);
    TextOutA(dc, width * 4 / 10, 1, text.c_str(), static_cast<int>(text.size()));
    InvertRect(dc, &done);
    if (previous != nullptr)
        SelectObject(dc, previous);
}

void WinProgressView::updateProgress(unsigned current, long total)
{
    m_values = applyUpdate(m_values, current, total);
    if (m_dialog == nullptr)
        return;
    if (m_settings.windowKind == 1) {
        SetDlgItemTextA(m_dialog, ZUMO_CONTROL_COUNTER, counterText(m_values).c_str());
    } else if (m_bar != nullptr) {
        InvalidateRect(m_bar, nullptr, FALSE);
        UpdateWindow(m_bar);
    }
}

void WinProgressView::showFileName(std::string_view name)
{
    if (m_dialog != nullptr)
        SetDlgItemTextA(m_dialog, ZUMO_CONTROL_FILE_NAME, std::string(name).c_str());
}

void WinProgressView::pump()
{
    MSG message;
    for (int n = 0; n < kMostMessagesPerPump && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (message.message == WM_QUIT) {
            m_quitSeen = true;
            m_quitCode = message.wParam;
            m_abortCode.store(Er_ABORT);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

std::unique_ptr<core::ProgressView> createProgressView(
    const core::TransferSettings &settings, std::atomic<std::uint8_t> &abortCode, void *owner, int &result)
{
    auto view = std::make_unique<WinProgressView>(settings, abortCode);
    if (!view->create(static_cast<HWND>(owner))) {
        result = Er_GENERAL;
        return nullptr;
    }
    result = 0;
    view->updateProgress(0, 0);
    return view;
}

} // namespace zumo::progress
