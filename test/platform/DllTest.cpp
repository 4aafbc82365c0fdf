// Shared libraries loaded by path: references held, functions resolved, loader errors reported.
#include "Dll.h"

#include <dlfcn.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ErrorHandling.h"
#include "LoadedObjects.h"
#include "TestSupport.h"

namespace {

// Loads two small libraries, one that exports vxPlatformAnswer and one that lacks it, to check how
// long Dll and DllFunction keep a library open and what their errors say. isLoaded() shows whether
// some reference is left, and loaderOpenError() supplies the loader's own wording for comparison.
// Tests that run in one process share its loaded libraries, so each must drop its references
// before it ends, or a later isLoaded() check could find a leftover.
const std::string withFunction = VX_DLL_WITH_FUNCTION;
const std::string withoutFunction = VX_DLL_WITHOUT_FUNCTION;

// Must match the C definition in the library, as neither the lookup nor the cast checks the
// signature.
typedef int (*AnswerFn)(int);

// Asks the loader without taking a reference of our own.
bool isLoaded(const std::string& path) {
    // RTLD_NOLOAD does not load anything, but when the library is present it still adds a
    // reference, which has to be closed again.
    void* h = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!h) {
        return false;
    }
    ::dlclose(h);
    return true;
}

// The text dlopen gives for `path`, taken without keeping anything loaded.
std::string loaderOpenError(const std::string& path) {
    void* h = ::dlopen(path.c_str(), RTLD_LAZY);
    EXPECT_EQ(h, nullptr);
    // The message belongs to the latest loader failure and may be overwritten by the next loader
    // call, so it is read at once and returned as a copy.
    const char* text = ::dlerror();
    return text ? text : "";
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(DllTest, MissingPathNamesTheLoaderReasonAndLeavesNothingLoaded) {
    testsupport::TempDir tmp;
    const std::string path = tmp / "missing/libnothing.so";
    const std::string expectedText = loaderOpenError(path);
    ASSERT_NE(expectedText.find("No such file or directory"), std::string::npos) << expectedText;

    // Counted after the probe above, so a difference at the end can come only from the Dll
    // constructor.
    const int before = loadedObjectCount();
    try {
        Dll lib(path);
        FAIL() << "loaded " << path;
    } catch (const std::runtime_error& e) {
        // The cast throws std::bad_cast unless the error is a VxErrorBase as well as a
        // std::runtime_error, so it checks that handlers for either type will catch it.
        const VxErrorBase& vx = dynamic_cast<const VxErrorBase&>(e);
        EXPECT_EQ(std::string(vx.rawMessage()),
                  "dlopen(" + path + ") failed. Error: " + expectedText);
        EXPECT_TRUE(startsWith(e.what(), "UnixDll.cpp(")) << e.what();
        EXPECT_NE(std::string(e.what()).find(") at loadLibrary(): dlopen("), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(loadedObjectCount(), before);
}

TEST(DllTest, MissingFunctionFailsInTheConstructorAndReleasesItsReference) {
    {
        // The enclosing block ends lib before isLoaded() is asked. Otherwise its own reference
        // would keep the library open and hide a leak.
        const Dll lib(withoutFunction);
        try {
            // When a constructor throws, the object's destructor does not run. The reference it
            // has already taken must be released by its finished members. The name is built from
            // two pieces to try the string builder as an argument.
            DllFunction<void*> fn(lib, tstrings::any() << "vxPlatform"
                                                       << "Answer");
            FAIL() << "resolved vxPlatformAnswer";
        } catch (const std::runtime_error& e) {
            const std::string raw = dynamic_cast<const VxErrorBase&>(e).rawMessage();
            const std::string prefix =
                "dlsym(" + withoutFunction + ", vxPlatformAnswer) failed. Error: ";
            EXPECT_TRUE(startsWith(raw, prefix)) << raw;
            // The loader's own reason names the symbol.
            EXPECT_NE(raw.find("vxPlatformAnswer", prefix.size()), std::string::npos) << raw;
            EXPECT_TRUE(startsWith(e.what(), "UnixDll.cpp(")) << e.what();
            EXPECT_NE(std::string(e.what()).find(") at getFunction(): dlsym("), std::string::npos)
                << e.what();
        }
    }
    // Neither lib nor the failed DllFunction's own copy is still open.
    EXPECT_FALSE(isLoaded(withoutFunction));
}

TEST(DllTest, GetFunctionWithoutThrowGivesNullSilently) {
    const Dll lib(withoutFunction);
    testsupport::StderrCapture err;
    testsupport::StdoutCapture out;
    EXPECT_EQ(lib.getFunction("vxPlatformAnswer", false), nullptr);
    // The library does have this function, so the null above comes from the missing name and not
    // from a lookup that fails for everything.
    EXPECT_NE(lib.getFunction("vxPlatformOther", false), nullptr);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(out.text(), "");
}

TEST(DllTest, FunctionStaysCallableAfterItsDllIsGone) {
    std::unique_ptr<DllFunction<void*> > fn;
    {
        const Dll lib(tstrings::any() << withFunction);
        fn.reset(new DllFunction<void*>(lib, "vxPlatformAnswer"));
    }
    // lib is gone by now, so the reference held by fn is what keeps the library in memory and the
    // address valid.
    ASSERT_TRUE(isLoaded(withFunction));
    const AnswerFn answer = reinterpret_cast<AnswerFn>(static_cast<void*>(*fn));
    // The library adds 42 to its argument.
    EXPECT_EQ(answer(1), 43);

    fn.reset();
    EXPECT_FALSE(isLoaded(withFunction));
}

TEST(DllTest, CopyHoldsItsOwnReference) {
    std::unique_ptr<Dll> original(new Dll(withFunction));
    const Dll copy(*original);
    // Ending the original first proves that the copy has a reference of its own. With a shared
    // handle closed once, the library would be gone here.
    original.reset();
    ASSERT_TRUE(isLoaded(withFunction));
    AnswerFn answer = nullptr;
    // This overload converts the address to the type of the variable passed in, so no cast is
    // needed.
    copy.getFunction("vxPlatformAnswer", answer);
    EXPECT_EQ(answer(0), 42);
    EXPECT_EQ(copy.path(), withFunction);

    // Passing null has to be harmless; the test would crash or throw here if it were not.
    Dll::freeLibrary(nullptr);
}

// A DllFunction never holds a null address (its constructor fails first, as the Linux half
// shows with a name that resolves to null), so the error its conversion would throw is
// checked by throwing it directly.
TEST(DllTest, FunctionNotAvailableNamesFunctionAndLibrary) {
    try {
        throwFunctionNotAvailable("JLI_Launch", "/r/lib/libjli.dylib");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(dynamic_cast<const VxErrorBase&>(e).rawMessage()),
                  "JLI_Launch() function is not available in /r/lib/libjli.dylib");
        EXPECT_TRUE(startsWith(e.what(), "Dll.cpp(")) << e.what();
        // The error names the conversion operator as its place, not the helper function called
        // here.
        EXPECT_NE(std::string(e.what()).find(") at operator void *(): JLI_Launch()"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
