// The launcher data block byte for byte, its size limit, and the exported functions that make,
// log and launch it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dll.h"
#include "ErrorHandling.h"
#include "JvmLauncher.h"
#include "TestSupport.h"

using testsupport::EnvGuard;
using testsupport::StderrCapture;

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
typedef std::unique_ptr<unsigned char, FreeDeleter> Buffer;

Buffer allocate(std::size_t size) {
    // Memory must come from malloc because the Buffer's deleter calls free.
    return Buffer(static_cast<unsigned char*>(std::malloc(size)));
}

struct Description {
    std::string lib;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string> > env;
};

// Arguments and variables are added in the order listed, which is also the order of their pointers
// in the block.
void describe(Jvm& jvm, const Description& d) {
    jvm.setLibraryPath(d.lib);
    for (const std::string& arg : d.args) {
        jvm.addArgument(arg);
    }
    for (const auto& var : d.env) {
        jvm.addEnvVariable(var.first, var.second);
    }
}

// The block as jvmLauncherCreateJvmlLauncherData makes it through the module's own table.
Buffer makeBlock(const Description& d, int& size) {
    // This Jvm ends when the function returns while the block lives on, so the text the tests read
    // has to be the block's own copy.
    Jvm jvm;
    describe(jvm, d);
    // A value that no size can have, so a size that was not written shows up in the caller's
    // check.
    size = -2;
    // The callee closes the exported handle itself, on success and on failure, so it must not be
    // closed again here.
    return Buffer(reinterpret_cast<unsigned char*>(
        jvmLauncherCreateJvmlLauncherData(jvmLauncherGetAPI(), jvm.exportLauncher(), &size)));
}

// Reads an 8-byte pointer at `offset` and gives it as an offset into the block (-1 for null).
long long pointerAt(const unsigned char* block, std::size_t offset) {
    // Pointer arrays may start at odd offsets such as 43, where reading through a pointer type
    // would be undefined. Copying the bytes works at any offset.
    const unsigned char* p;
    std::memcpy(&p, block + offset, sizeof(p));
    return p ? static_cast<long long>(p - block) : -1;
}

int intAt(const unsigned char* block, std::size_t offset) {
    int v;
    std::memcpy(&v, block + offset, sizeof(v));
    return v;
}

std::string bytes(const unsigned char* block, std::size_t offset, std::size_t count) {
    // The explicit count keeps NULs inside the range, which a plain C string conversion would stop
    // at.
    return std::string(reinterpret_cast<const char*>(block) + offset, count);
}

TEST(JvmlLauncherData, ExampleBlockByteForByte) {
    int size;
    const Buffer block = makeBlock({"/opt/jdk/libjli", {"java", "-Dab", "Hello"}, {}}, size);
    ASSERT_TRUE(block);
    // 40 for the header, 16 for the path with its NUL, 32 for three argument pointers and the null
    // one, and 5 + 5 + 6 for the arguments with their NULs.
    ASSERT_EQ(size, 104);
    const unsigned char* b = block.get();

    // Header: 40 bytes with natural alignment.
    EXPECT_EQ(pointerAt(b, 0), 40);    // jliLib
    EXPECT_EQ(intAt(b, 8), 3);         // jliArgc
    EXPECT_EQ(intAt(b, 12), 0);        // envCount
    EXPECT_EQ(pointerAt(b, 16), 56);   // jliArgv
    EXPECT_EQ(pointerAt(b, 24), 104);  // envNames: empty, at the block's end
    EXPECT_EQ(pointerAt(b, 32), 104);  // envValues: likewise

    EXPECT_EQ(bytes(b, 40, 16), std::string("/opt/jdk/libjli\0", 16));
    // The text begins after the four pointers, at 56 + 32 = 88. Each next string starts one byte
    // past the previous NUL: 88 + 5 = 93, then 93 + 5 = 98.
    EXPECT_EQ(pointerAt(b, 56), 88);
    EXPECT_EQ(pointerAt(b, 64), 93);
    EXPECT_EQ(pointerAt(b, 72), 98);
    // The null entry ends the argument array and is not counted in jliArgc.
    EXPECT_EQ(pointerAt(b, 80), -1);
    EXPECT_EQ(bytes(b, 88, 16), std::string("java\0-Dab\0Hello\0", 16));
}

// Odd string lengths put every pointer array at an unaligned offset.
TEST(JvmlLauncherData, EnvironmentBlockIsPackedAtExactOffsets) {
    const Description d{"/l", {"a", "bc"}, {{"N1", "v"}, {"NAME2", ""}}};
    // The terms follow the block's order: header, path, argument pointers, argument text, name
    // pointers, names, value pointers, values. They add up to 116.
    const int expectedSize = 40 + 3 + 8 * 3 + (2 + 3) + 8 * 2 + (3 + 6) + 8 * 2 + (2 + 1);
    int size;
    const Buffer block = makeBlock(d, size);
    ASSERT_TRUE(block);
    ASSERT_EQ(size, expectedSize);
    // The counts leave out NULs and the null entry. Two arguments with 3 characters cost 8 * 3 for
    // pointers and 3 + 2 for text, and the function adds those extras itself.
    EXPECT_EQ(jvmlLauncherDataSize({2, 2, 3, 2, 7, 2, 1}), expectedSize);
    const unsigned char* b = block.get();

    EXPECT_EQ(pointerAt(b, 0), 40);
    EXPECT_EQ(intAt(b, 8), 2);
    EXPECT_EQ(intAt(b, 12), 2);
    // No padding follows the path, so the array starts right at 40 + 3.
    EXPECT_EQ(pointerAt(b, 16), 43);
    EXPECT_EQ(pointerAt(b, 24), 72);
    EXPECT_EQ(pointerAt(b, 32), 97);

    EXPECT_EQ(bytes(b, 40, 3), std::string("/l\0", 3));
    EXPECT_EQ(pointerAt(b, 43), 67);
    EXPECT_EQ(pointerAt(b, 51), 69);
    EXPECT_EQ(pointerAt(b, 59), -1);
    EXPECT_EQ(bytes(b, 67, 5), std::string("a\0bc\0", 5));
    // Two pointers fill 72 to 87 and the names follow at once. Unlike the argument array, this one
    // has no closing null, so a reader must rely on envCount.
    EXPECT_EQ(pointerAt(b, 72), 88);
    EXPECT_EQ(pointerAt(b, 80), 91);
    EXPECT_EQ(bytes(b, 88, 9), std::string("N1\0NAME2\0", 9));
    EXPECT_EQ(pointerAt(b, 97), 113);
    // The empty value still has a pointer, to the single NUL at 115. That is why the last three
    // bytes are v and two NULs.
    EXPECT_EQ(pointerAt(b, 105), 115);
    EXPECT_EQ(bytes(b, 113, 3), std::string("v\0\0", 3));
}

TEST(JvmlLauncherData, EmptyArgumentListAndEmptyArgumentString) {
    {
        SCOPED_TRACE("no arguments: one null pointer");
        int size;
        const Buffer block = makeBlock({"x", {}, {}}, size);
        ASSERT_TRUE(block);
        ASSERT_EQ(size, 40 + 2 + 8);
        EXPECT_EQ(intAt(block.get(), 8), 0);
        EXPECT_EQ(pointerAt(block.get(), 16), 42);
        EXPECT_EQ(pointerAt(block.get(), 42), -1);
        // With no variables both arrays are empty and their pointers equal the block's size, 50.
        // They point one past the last byte and must not be read through.
        EXPECT_EQ(pointerAt(block.get(), 24), 50);
        EXPECT_EQ(pointerAt(block.get(), 32), 50);
    }
    {
        SCOPED_TRACE("an empty argument is its NUL with a pointer of its own");
        int size;
        const Buffer block = makeBlock({"", {"", "b"}, {}}, size);
        ASSERT_TRUE(block);
        ASSERT_EQ(size, 40 + 1 + 8 * 3 + 1 + 2);
        EXPECT_EQ(pointerAt(block.get(), 0), 40);
        EXPECT_EQ(block.get()[40], 0);
        EXPECT_EQ(pointerAt(block.get(), 41), 65);
        // The empty argument takes one byte at 65, so the next one starts at 66.
        EXPECT_EQ(pointerAt(block.get(), 49), 66);
        EXPECT_EQ(pointerAt(block.get(), 57), -1);
        EXPECT_EQ(bytes(block.get(), 65, 3), std::string("\0b\0", 3));
    }
}

TEST(JvmlLauncherData, InitFillsOnlyABufferOfTheRequiredSize) {
    Jvm jvm;
    describe(jvm, {"/lib/libjli.so", {"launcher", "Main"}, {{"K", "V"}}});
    const JvmlLauncherApiTable* api = jvmLauncherGetAPI();
    const LaunchDataHandle h = jvm.exportLauncher();
    // Measuring leaves the handle open for the fills below. Code that uses the table directly
    // closes the handle itself, as the end of this test does.
    const int size = api->getJvmlLauncherDataSize(h);
    // The path has 14 characters and a NUL, and the arguments take 9 + 5 bytes. The total is 113.
    ASSERT_EQ(size, 40 + 15 + 8 * 3 + 14 + 8 + 2 + 8 + 2);

    // Extra bytes behind the block, filled with a known pattern, reveal a write past its end.
    const int slack = 16;
    const Buffer buffer = allocate(size + slack);
    std::memset(buffer.get(), 0xAB, size + slack);
    const std::string untouched(size + slack, '\xAB');

    // A buffer one byte short is refused as a whole: the result is null and not a single byte has
    // changed.
    EXPECT_EQ(api->initJvmlLauncherData(h, buffer.get(), size - 1), nullptr);
    EXPECT_EQ(bytes(buffer.get(), 0, size + slack), untouched);

    for (int bufferSize : {size, size + slack}) {
        SCOPED_TRACE(bufferSize);
        // The pattern is laid down again because the previous round left a finished block in the
        // buffer.
        std::memset(buffer.get(), 0xAB, size + slack);
        EXPECT_EQ(static_cast<void*>(api->initJvmlLauncherData(h, buffer.get(), bufferSize)),
                  buffer.get());
        EXPECT_EQ(buffer.get()[size - 1], 0);  // the last value's NUL ends the block
        EXPECT_EQ(bytes(buffer.get(), size - 2, 1), "V");
        EXPECT_EQ(bytes(buffer.get(), size, slack), untouched.substr(0, slack));
    }
    api->closeHandle(h);
}

TEST(JvmlLauncherDataSize, RefusesTotalsBeyondThe32BitRange) {
    const std::uint64_t fixed = 40 + 1 + 8;  // header, the path's NUL, the null entry
    const std::uint64_t max = INT_MAX;
    struct Case {
        const char* name;
        JvmlLauncherDataCounts counts;
        bool fits;
    };
    // A variable adds two pointers and two NULs, 18 bytes, hence the 18 in the value cases. In 32
    // bits, 2^29 pointers of 8 bytes would wrap to 0. In 64 bits, two lengths of UINT64_MAX would
    // bring the sum to 47, and UINT64_MAX / 9 + 1 names at 9 bytes each would come to 2. Checking
    // just the final sum would therefore let these through.
    const Case cases[] = {
        {"exactly the largest size", {max - fixed, 0, 0, 0, 0, 0, 0}, true},
        {"one byte more", {max - fixed + 1, 0, 0, 0, 0, 0, 0}, false},
        {"the last byte from a value", {0, 0, 0, 1, 0, 1, max - fixed - 18}, true},
        {"one byte more from a value", {0, 0, 0, 1, 0, 1, max - fixed - 17}, false},
        // Sums that wrap to small sizes in 32 bits.
        {"arguments summing to 2^32", {0, 2, std::uint64_t(1) << 31, 0, 0, 0, 0}, false},
        {"a count whose pointers wrap", {0, std::uint64_t(1) << 29, 0, 0, 0, 0, 0}, false},
        {"lengths that wrap 64 bits", {UINT64_MAX, 0, 0, 0, 0, 0, UINT64_MAX}, false},
        {"a count that wraps 64 bits", {0, 0, 0, UINT64_MAX / 9 + 1, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fits) {
            // The cases that fit are all built to land exactly on the limit.
            EXPECT_EQ(jvmlLauncherDataSize(c.counts), INT_MAX);
            continue;
        }
        try {
            jvmlLauncherDataSize(c.counts);
            ADD_FAILURE() << "no error";
        } catch (const VxError<std::runtime_error>& e) {
            EXPECT_STREQ(e.rawMessage(), "JvmlLauncherData buffer would exceed 2147483647 bytes");
        }
    }
}

// A table of our own, to see what jvmLauncherCreateJvmlLauncherData does with each answer.
enum class Fill { Accept, Refuse, Throw };
// The state is global because the table holds plain function pointers, which have no way to carry
// an object of the test. Each case assigns a fresh FakeTable before its call, so nothing carries
// over from the case before.
struct FakeTable {
    int size = 0;
    Fill fill = Fill::Accept;
    std::vector<std::string> calls;
    std::vector<LaunchDataHandle> handles;
    void* buffer = nullptr;
    int bufferSize = 0;
} fake;

void fakeClose(LaunchDataHandle h) {
    fake.calls.push_back("close");
    fake.handles.push_back(h);
}

int fakeSize(LaunchDataHandle h) {
    fake.calls.push_back("size");
    fake.handles.push_back(h);
    return fake.size;
}

JvmlLauncherData* fakeInit(LaunchDataHandle h, void* buffer, int bufferSize) {
    fake.calls.push_back("init");
    fake.handles.push_back(h);
    // Noted before the fill can throw or refuse, so the arguments are on record whatever the
    // outcome.
    fake.buffer = buffer;
    fake.bufferSize = bufferSize;
    if (fake.fill == Fill::Throw) {
        throw std::runtime_error("fill failed");
    }
    // A null result is how a table reports that it refused to fill. On acceptance the buffer comes
    // back with its bytes unset, so the test compares its address and does not read it.
    return fake.fill == Fill::Accept ? static_cast<JvmlLauncherData*>(buffer) : nullptr;
}

TEST(JvmLauncherCreateJvmlLauncherData, ClosesTheHandleExactlyOnce) {
    JvmlLauncherApiTable table = {fakeClose, fakeSize, fakeInit};
    // The address of a local serves as a handle that is not null and can be recognised. The fake
    // functions store it and never look behind it.
    int handleObject = 0;
    LaunchDataHandle handle = &handleObject;

    struct Case {
        const char* name;
        bool nullHandle;
        int size;
        Fill fill;
        bool withSizeOut;
        std::vector<std::string> calls;
        bool block;
    };
    // A null handle leads to no table call, not even close. A size of 0 or less stops before init.
    // In every case with a real handle, close comes once and last, also when the fill throws.
    const Case cases[] = {
        {"null handle", true, 64, Fill::Accept, true, {}, false},
        {"size 0", false, 0, Fill::Accept, true, {"size", "close"}, false},
        {"size -1", false, -1, Fill::Accept, true, {"size", "close"}, false},
        {"refused fill", false, 64, Fill::Refuse, true, {"size", "init", "close"}, false},
        {"fill throws", false, 64, Fill::Throw, true, {"size", "init", "close"}, false},
        {"accepted", false, 64, Fill::Accept, true, {"size", "init", "close"}, true},
        {"accepted, no size pointer",
         false,
         64,
         Fill::Accept,
         false,
         {"size", "init", "close"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeTable();
        fake.size = c.size;
        fake.fill = c.fill;
        // An arbitrary mark that must survive each failure, since the size is reported together
        // with a block or not at all.
        int sizeOut = 12345;

        // The case that throws relies on the exception staying inside this call and turning into a
        // null block. An exception that got out would end the test early.
        const Buffer block(reinterpret_cast<unsigned char*>(jvmLauncherCreateJvmlLauncherData(
            &table, c.nullHandle ? nullptr : handle, c.withSizeOut ? &sizeOut : nullptr)));

        EXPECT_EQ(fake.calls, c.calls);
        for (LaunchDataHandle h : fake.handles) {
            EXPECT_EQ(h, handle);
        }
        // Reading the second entry is within bounds, because the expected lists are either empty
        // or at least two long.
        if (!c.calls.empty() && c.calls[1] == "init") {
            EXPECT_EQ(fake.bufferSize, c.size);
        }
        if (c.block) {
            // The returned block is the very buffer given to init, not a copy, and the caller now
            // has to free it.
            EXPECT_EQ(static_cast<void*>(block.get()), fake.buffer);
        } else {
            EXPECT_EQ(block, nullptr);
        }
        EXPECT_EQ(sizeOut, c.block && c.withSizeOut ? c.size : 12345);
    }
}

TEST(JvmLauncherLog, PrintsOnlyWhenDebugIsExactlyTrue) {
    struct Case {
        const char* value;  // null: unset
        std::string expected;
    };
    // The value must match to the letter: other case, a trailing space or 1 print nothing. When it
    // matches, the text is formatted as printf does, so %% gives a single percent sign, and a
    // newline is added.
    const Case cases[] = {
        {nullptr, ""}, {"", ""}, {"TRUE", ""}, {"1", ""}, {"true ", ""}, {"true", "n=7 [s] 50%\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        std::unique_ptr<EnvGuard> debug(c.value ? new EnvGuard("VORNALIX_DEBUG", c.value)
                                                : new EnvGuard("VORNALIX_DEBUG"));
        StderrCapture err;
        jvmLauncherLog("n=%d [%s] 50%%", 7, "s");
        EXPECT_EQ(err.text(), c.expected);
    }
}

TEST(JvmLauncherStartJvm, LogsSetsTheEnvironmentAndPassesTheFourteenArguments) {
    testsupport::TempDir dir;
    const std::string record = dir / "record";
    EnvGuard recordVar("VX_STANDIN_RECORD", record);
    EnvGuard result("VX_STANDIN_RESULT", "7");
    EnvGuard debug("VORNALIX_DEBUG", "true");
    EnvGuard one("VX_START_ONE");
    // Starting from an old value shows that the launch overwrites a variable that is already set.
    EnvGuard two("VX_START_TWO", "old");

    // Setting VORNALIX_DEBUG to false silences everything logged after it is set, so the
    // lines that do appear were logged before any variable was set. A name with '=' makes
    // setenv fail.
    int size;
    // The variable that cannot be set comes first, so the checks at the end also show that a
    // failed setenv does not keep the later ones from being set or the launch from going ahead.
    const Buffer block = makeBlock({"/some/lib",
                                    {"prog", "-Dx=a b", "", "Main"},
                                    {{"BAD=NAME", "x"},
                                     {"VX_START_ONE", "1"},
                                     {"VORNALIX_DEBUG", "false"},
                                     {"VX_START_TWO", "two words"}}},
                                   size);
    ASSERT_TRUE(block);

    // The path in the block is merely logged; the function comes from this library instead. The
    // object must outlive the call below, or the code at jliLaunch could be unloaded.
    const Dll standin(testsupport::standinJliPath());
    void* const jliLaunch = standin.getFunction("JLI_Launch", true);

    StderrCapture err;
    const int launched =
        jvmLauncherStartJvm(reinterpret_cast<JvmlLauncherData*>(block.get()), jliLaunch);
    // The entry's own result comes back unchanged.
    EXPECT_EQ(launched, 7);
    EXPECT_EQ(testsupport::splitLines(err.text()),
              (std::vector<std::string>{
                  "jli lib: [/some/lib]", "jli arg[0]: [prog]", "jli arg[1]: [-Dx=a b]",
                  "jli arg[2]: []", "jli arg[3]: [Main]", "env var[0]: BAD=NAME=[x]",
                  "env var[1]: VX_START_ONE=[1]", "env var[2]: VORNALIX_DEBUG=[false]",
                  "env var[3]: VX_START_TWO=[two words]", "setenv(0) failed"}));

    const std::vector<testsupport::JliCall> calls = testsupport::readJliCalls(record);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"prog", "-Dx=a b", "", "Main"}));
    EXPECT_TRUE(calls[0].argvNullTerminated);
    // These twelve values follow argc and argv, which makes fourteen arguments in all.
    EXPECT_EQ(calls[0].fixed, (std::vector<std::string>{"0", "null", "0", "null", "", "", "java",
                                                        "java", "0", "0", "0", "0"}));
    EXPECT_EQ(calls[0].env.at("VX_START_ONE"), "1");
    EXPECT_EQ(calls[0].env.at("VX_START_TWO"), "two words");
    EXPECT_EQ(calls[0].env.at("VORNALIX_DEBUG"), "false");
}

}  // namespace
