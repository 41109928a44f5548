// The run's port on Windows: the COM port link and the infrared adapter's
// DLL, which gets the open port's HANDLE.
#include "run_port.h"

#include "result.h"
#include "win_link.h"

#include <windows.h>

namespace zumo::port {

int openRunPort(const core::TransferSettings &settings, RunPort &out)
{
    std::unique_ptr<WinLink> link;
    unsigned long error = 0;
    const int code = openWinLink(settings, link, &error);
    out.device = comPortName(settings.portNumber);
    out.openError = static_cast<int>(error);
    out.link = std::move(link);
    return code;
}

std::string describeOpenFailure(const core::TransferSettings &settings, const RunPort &port)
{
    if (settings.portNumber == 0)
        return "port 0 cannot be opened";
    if (port.openError == ERROR_ACCESS_DENIED)
        return port.device + ": in use by another program";
    if (port.openError == ERROR_FILE_NOT_FOUND)
        return port.device + ": no such port";
    return port.device + ": cannot be opened (Windows error " + std::to_string(port.openError) + ")";
}

int initRunInfrared(const std::string &library, RunPort &port)
{
    if (library.empty() || !port.link)
        return core::Er_IRDLL;
    // A missing dependency of the adapter's DLL is a result code, not a
    // system message box.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    const HMODULE module = LoadLibraryA(library.c_str());
    SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr)
        return core::Er_IRDLL;
    // A 32-bit adapter may export the __stdcall name decorated.
    FARPROC entry = GetProcAddress(module, "InitIrDevice");
    if (entry == nullptr)
        entry = GetProcAddress(module, "InitIrDevice@4");
    if (entry == nullptr) {
        FreeLibrary(module);
        return core::Er_IRDLL;
    }
    using InitIrDevice = int(WINAPI *)(HANDLE);
    const int answer =
        reinterpret_cast<InitIrDevice>(reinterpret_cast<void *>(entry))(static_cast<WinLink &>(*port.link).handle());
    FreeLibrary(module);
    if (answer == 0)
        return core::Er_NOERROR;
    return answer == -2 ? core::Er_IRSPEED : core::Er_IRINIT;
}

} // namespace zumo::port
