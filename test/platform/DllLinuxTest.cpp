// Shared libraries on Linux: a name the loader resolves to null without giving a reason.
#include "Dll.h"

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "ErrorHandling.h"

namespace {

const std::string withoutFunction = VX_DLL_WITHOUT_FUNCTION;

TEST(DllTest, NameResolvingToNullIsNotFoundWithoutALoaderReason) {
    const Dll lib(withoutFunction);
    EXPECT_EQ(lib.getFunction("vxPlatformNull", false), nullptr);

    // The loader has no reason to give here; an unread error from before must not stand in.
    EXPECT_EQ(::dlopen("/nonexistent/libstale.so", RTLD_LAZY), nullptr);
    try {
        lib.getFunction("vxPlatformNull", true);
        FAIL() << "vxPlatformNull resolved to non-null";
    } catch (const VxErrorBase& e) {
        EXPECT_EQ(std::string(e.rawMessage()),
                  "dlsym(" + withoutFunction + ", vxPlatformNull) failed. Error: ");
    }

    // So a DllFunction of it fails when it is made, before any conversion could see null.
    try {
        const DllFunction<void*> fn(lib, "vxPlatformNull");
        FAIL() << "made a DllFunction of a null address";
    } catch (const VxErrorBase& e) {
        EXPECT_EQ(std::string(e.rawMessage()),
                  "dlsym(" + withoutFunction + ", vxPlatformNull) failed. Error: ");
    }
}

}  // namespace
