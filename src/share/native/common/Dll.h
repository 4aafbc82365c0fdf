// A shared library loaded by path and functions resolved from it, each holding its own reference.
#ifndef DLL_H
#define DLL_H

#include <memory>
#include <string>

#include "tstrings.h"

class Dll {
public:
    struct LibraryReleaser {
        typedef void* pointer;
        void operator()(void* handle) { freeLibrary(handle); }
    };

    explicit Dll(const tstrings::any& libPath);
    // Loads the library again, so the copy holds a reference of its own.
    Dll(const Dll& other);
    ~Dll();

    Dll& operator=(const Dll&) = delete;

    // Null for a missing name when !throwIfNotFound; nothing is reported then.
    void* getFunction(const std::string& name, bool throwIfNotFound) const;

    template <class T>
    void getFunction(const tstrings::any& name, T& addr) const {
        addr = reinterpret_cast<T>(getFunction(name.str(), true));
    }

    const std::string& path() const { return libPath; }

    // A null handle is ignored.
    static void freeLibrary(void* h);

private:
    // Never returns null: a library that cannot be loaded throws.
    static void* loadLibrary(const std::string& path);

    std::string libPath;
    std::unique_ptr<void, LibraryReleaser> handle;
};

// Throws the error of converting a DllFunction whose address is null.
[[noreturn]] void throwFunctionNotAvailable(const std::string& funcName,
                                            const std::string& libPath);

template <class FuncPtr>
class DllFunction {
public:
    // Throws when the library has no such function; the copied Dll is released then.
    DllFunction(const Dll& library, const tstrings::any& name) : lib(library), funcPtr(nullptr) {
        funcName = name.str();
        lib.getFunction(tstrings::any(funcName), funcPtr);
    }

    operator FuncPtr() const {
        if (!funcPtr) {
            throwFunctionNotAvailable(funcName, lib.path());
        }
        return funcPtr;
    }

private:
    // A reference of its own keeps the function valid after `library` is gone.
    const Dll lib;
    FuncPtr funcPtr;
    std::string funcName;
};

#endif  // DLL_H
