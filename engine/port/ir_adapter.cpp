#include "ir_adapter.h"

#include "result.h"

#include <dlfcn.h>

namespace zumo::port {

int initInfraredAdapter(const std::string &library, int fd)
{
    // dlopen("") would hand back the program itself, not a library.
    if (library.empty())
        return core::Er_IRDLL;
    // A name with "/" is taken as a path, any other goes through the
    // system search: dlopen's own rule.
    void *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return core::Er_IRDLL;

    using InitIrDevice = int (*)(int);
    void *entry = ::dlsym(handle, "InitIrDevice");
    if (entry == nullptr) {
        ::dlclose(handle);
        return core::Er_IRDLL;
    }
    const int answer = reinterpret_cast<InitIrDevice>(entry)(fd);
    ::dlclose(handle);

    if (answer == 0)
        return core::Er_NOERROR;
    return answer == -2 ? core::Er_IRSPEED : core::Er_IRINIT;
}

} // namespace zumo::port
