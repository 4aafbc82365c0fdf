// POSIX side of SysInfo: the process environment.
#include "SysInfo.h"

#include <cstdlib>

#include "ErrorHandling.h"

namespace SysInfo {

// Both stay at zero and null until the entry point stores main()'s arguments.
int argc = 0;
char** argv = nullptr;

std::string getEnvVariable(const std::string& name) {
    // Only an unset variable is an error; one set to an empty text is returned as such. The value
    // is copied into the result, as getenv's pointer may not outlast a later change of the
    // environment.
    const char* value = ::getenv(name.c_str());
    if (!value) {
        VX_THROW(tstrings::any() << "getenv(" << name << ") failed. Variable not set");
    }
    return value;
}

std::string getEnvVariable(const std::nothrow_t&, const std::string& name,
                           const std::string& defValue) {
    const char* value = ::getenv(name.c_str());
    // The default stands in for an unset variable only, not for an empty one.
    return value ? std::string(value) : defValue;
}

bool isEnvVariableSet(const std::string& name) {
    return ::getenv(name.c_str()) != nullptr;
}

void setEnvVariable(const std::string& name, const std::string& value) {
    // The 1 makes setenv overwrite an existing value. It fails for a name that is empty or
    // contains '='.
    if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
        VX_THROW(tstrings::any() << "setenv(" << name << ", " << value
                                 << ") failed. Error: " << lastCRTError());
    }
}

}  // namespace SysInfo
