// The JVM launch description, its flattening into one launcher data block, and the call into the
// runtime's launcher library.
#include "JvmLauncher.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "CfgFile.h"
#include "Dll.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "Log.h"
#include "SysInfo.h"
#include "app.h"
#include "tstrings.h"

namespace {

// The block's pointer arrays start right after a string and are in general not
// aligned, so their addresses travel as byte addresses and their entries are
// copied with memcpy; no char** into the body is ever dereferenced.
char* arrayAddress(char** field) {
    return reinterpret_cast<char*>(field);
}

void setArrayAddress(char**& field, char* address) {
    std::memcpy(&field, &address, sizeof(address));
}

// Entry i starts at byte i * sizeof(char*) from the array's address, so with 8-byte pointers entry
// 2 occupies bytes 16 to 23.
void storeEntry(char* array, std::size_t index, const char* value) {
    std::memcpy(array + index * sizeof(char*), &value, sizeof(value));
}

const char* loadEntry(const char* array, std::size_t index) {
    const char* value;
    std::memcpy(&value, array + index * sizeof(char*), sizeof(value));
    return value;
}

// Counts characters only. The terminating NULs are paid for separately, in the per-entry unit that
// jvmlLauncherDataSize() uses.
std::uint64_t totalLength(const std::vector<std::string>& strings) {
    std::uint64_t total = 0;
    for (const std::string& s : strings) {
        total += s.size();
    }
    return total;
}

// Sums block parts; refuses before any sum could leave the 32-bit signed range,
// so no input, however large, wraps.
class BlockSize {
public:
    void add(std::uint64_t count, std::uint64_t unit) {
        // Dividing the remaining room avoids computing a product that could itself wrap. `total`
        // never exceeds `limit`, so the subtraction cannot underflow; `unit` must not be zero.
        // With total at 2147483640 and a unit of 9, 7 / 9 gives 0, so even one more entry is
        // refused.
        if (count > (limit - total) / unit) {
            VX_THROW_IN("jvmlLauncherDataSize", tstrings::any()
                                                    << "JvmlLauncherData buffer would exceed "
                                                    << limit << " bytes");
        }
        total += count * unit;
    }

    // The cast loses nothing, because add() keeps the total within the range of int.
    int value() const { return static_cast<int>(total); }

private:
    static constexpr std::uint64_t limit = std::numeric_limits<int>::max();
    std::uint64_t total = 0;
};

// The copy of a launch description that a handle points to.
class JliLaunchData : private JvmDescription {
public:
    explicit JliLaunchData(const JvmDescription& description) : JvmDescription(description) {}

    // Measures the block with a null `block`; otherwise fills it and returns its size.
    // REQUIRES: a non-null `block` is aligned for JvmlLauncherData and holds the size.
    int initJvmlLauncherData(JvmlLauncherData* block) const;

private:
    // Places `strings` from offset `pos` of `block` and fills the array named by `array`;
    // returns the offset after the last string.
    static std::int64_t copyStrings(const std::vector<std::string>& strings,
                                    JvmlLauncherData* block, char** JvmlLauncherData::*array,
                                    std::int64_t pos);

    // The initializers are positional and must follow the member order of JvmlLauncherDataCounts;
    // most of them are plain numbers, so a swap would still compile.
    JvmlLauncherDataCounts counts() const {
        return JvmlLauncherDataCounts{
            libraryPath.size(),    arguments.size(), totalLength(arguments), envNames.size(),
            totalLength(envNames), envValues.size(), totalLength(envValues)};
    }
};

std::int64_t JliLaunchData::copyStrings(const std::vector<std::string>& strings,
                                        JvmlLauncherData* block, char** JvmlLauncherData::*array,
                                        std::int64_t pos) {
    // The array address is read back from the block, so the caller must have stored it with
    // setArrayAddress() first. `pos` must already lie past the array, or the strings would
    // overwrite their own entries.
    char* const entries = arrayAddress(block->*array);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        // The extra byte is the NUL that c_str() supplies. An empty string therefore still takes
        // one byte and gets an address of its own.
        const std::int64_t size = static_cast<std::int64_t>(strings[i].size()) + 1;
        char* const dst = reinterpret_cast<char*>(block) + pos;
        std::memcpy(dst, strings[i].c_str(), static_cast<std::size_t>(size));
        storeEntry(entries, i, dst);
        pos += size;
    }
    return pos;
}

// The layout is the struct, the library path, the argument pointers with a null entry, the
// argument strings, the name pointers and strings, then the value pointers and strings. Each step
// here has a matching term in jvmlLauncherDataSize(), and both must change together, or the fill
// would run past the buffer. The stored pointers are absolute addresses into this same block, so
// its bytes cannot be copied elsewhere and used after the original is freed.
int JliLaunchData::initJvmlLauncherData(JvmlLauncherData* block) const {
    // Measured from the lengths alone, so a fill never starts on a size that wrapped.
    const int size = jvmlLauncherDataSize(counts());
    if (!block) {
        LOG_TRACE("Need " << size << " bytes for JvmlLauncherData buffer");
        return size;
    }

    char* const base = reinterpret_cast<char*>(block);
    std::int64_t pos = sizeof(JvmlLauncherData);

    char* const jliLib = base + pos;
    std::memcpy(jliLib, libraryPath.c_str(), libraryPath.size() + 1);
    pos += static_cast<std::int64_t>(libraryPath.size()) + 1;
    block->jliLib = jliLib;
    setArrayAddress(block->jliArgv, base + pos);
    // The count fits an int: each argument adds at least sizeof(char*) + 1 bytes to a size that
    // has already been checked against that range.
    block->jliArgc = static_cast<int>(arguments.size());
    // This array alone ends with a null entry, in the manner of a C argv, hence the + 1 in the
    // next step. The two environment arrays are bounded by envCount instead.
    storeEntry(base + pos, arguments.size(), nullptr);
    pos += static_cast<std::int64_t>(sizeof(char*) * (arguments.size() + 1));
    pos = copyStrings(arguments, block, &JvmlLauncherData::jliArgv, pos);

    setArrayAddress(block->envNames, base + pos);
    block->envCount = static_cast<int>(envNames.size());
    pos += static_cast<std::int64_t>(sizeof(char*) * envNames.size());
    pos = copyStrings(envNames, block, &JvmlLauncherData::envNames, pos);

    // There is no separate count for the values: readers index them with envCount, so names and
    // values must be equally many.
    setArrayAddress(block->envValues, base + pos);
    pos += static_cast<std::int64_t>(sizeof(char*) * envValues.size());
    copyStrings(envValues, block, &JvmlLauncherData::envValues, pos);

    LOG_TRACE("Initialized " << size << " bytes at " << static_cast<const void*>(block)
                             << " address");
    return size;
}

// The handle must come from exportLauncher(), since the cast has to name the exact type allocated
// there.
void closeHandle(LaunchDataHandle h) {
    delete static_cast<JliLaunchData*>(h);
}

// Exceptions are reported and turned into -1, so none crosses the function table. createBlock()
// treats every size below 1 as a failure.
int getJvmlLauncherDataSize(LaunchDataHandle h) {
    try {
        return static_cast<const JliLaunchData*>(h)->initJvmlLauncherData(nullptr);
    } catch (const std::runtime_error& e) {
        reportError(VX_SOURCE_POS, e);
    } catch (...) {
        reportUnknownError(VX_SOURCE_POS);
    }
    return -1;
}

JvmlLauncherData* initJvmlLauncherData(LaunchDataHandle h, void* ptr, int bufferSize) {
    try {
        const JliLaunchData* const data = static_cast<const JliLaunchData*>(h);
        // Measuring comes first and writes nothing, so a buffer that is too small is left
        // untouched and the answer is null.
        if (bufferSize < data->initJvmlLauncherData(nullptr)) {
            return nullptr;
        }
        JvmlLauncherData* const block = static_cast<JvmlLauncherData*>(ptr);
        data->initJvmlLauncherData(block);
        return block;
    } catch (const std::runtime_error& e) {
        reportError(VX_SOURCE_POS, e);
    } catch (...) {
        reportUnknownError(VX_SOURCE_POS);
    }
    return nullptr;
}

// The order is positional and must match the members of JvmlLauncherApiTable.
JvmlLauncherApiTable api = {closeHandle, getJvmlLauncherDataSize, initJvmlLauncherData};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Everything of jvmLauncherCreateJvmlLauncherData but closing the handle.
JvmlLauncherData* createBlock(const JvmlLauncherApiTable& table, LaunchDataHandle h, int* sizeOut) {
    const int size = table.getJvmlLauncherDataSize(h);
    if (size < 1) {
        return nullptr;
    }
    // malloc() gives the alignment the struct at the front needs, and lets the receiver release
    // the whole block, strings included, with one free(). Until release(), the unique_ptr frees it
    // on a failed fill or an exception.
    std::unique_ptr<void, FreeDeleter> buffer(std::malloc(static_cast<std::size_t>(size)));
    if (!buffer) {
        jvmLauncherLog("%s", std::strerror(errno));
        return nullptr;
    }
    if (!table.initJvmlLauncherData(h, buffer.get(), size)) {
        return nullptr;
    }
    // Written only on success, so after a failure the caller's variable keeps its old value.
    if (sizeOut) {
        *sizeOut = size;
    }
    return static_cast<JvmlLauncherData*>(buffer.release());
}

// The address arrives as a plain void*, so the compiler cannot check this type against the
// library's function. It has to agree with the C signature of JLI_Launch.
typedef int (*JliLaunchFunc)(int argc, char** argv, int jargc, const char** jargv, int appclassc,
                             const char** appclassv, const char* fullversion,
                             const char* dotversion, const char* pname, const char* lname,
                             unsigned char javaargs, unsigned char cpwildcard, unsigned char javaw,
                             int ergo);

}  // namespace

// For the path "/l.so" and the arguments "-jar" and "a.jar", with 8-byte pointers and no
// environment, the parts after the struct are 5 + 1 + 2 * 9 + 8 + 9 = 41 bytes. The fill agrees: 6
// for the path, 24 for three entries, 5 and 6 for the strings.
int jvmlLauncherDataSize(const JvmlLauncherDataCounts& counts) {
    BlockSize size;
    size.add(1, sizeof(JvmlLauncherData));
    size.add(counts.libraryPathLength, 1);
    size.add(1, 1);
    size.add(counts.argCount, sizeof(char*) + 1);  // an entry and a NUL per argument
    size.add(1, sizeof(char*));                    // the null entry
    size.add(counts.argLength, 1);
    size.add(counts.nameCount, sizeof(char*) + 1);
    size.add(counts.nameLength, 1);
    size.add(counts.valueCount, sizeof(char*) + 1);
    size.add(counts.valueLength, 1);
    return size.value();
}

Jvm::Jvm() {
    LOG_TRACE_IN("Jvm", "Jvm(" << this << ")::Jvm()");
}

Jvm::~Jvm() {
    try {
        LOG_TRACE_IN("~Jvm", "Jvm(" << this << ")::~Jvm()");
    } catch (...) {
        // A destructor must not throw; the trace line is lost.
    }
}

// Appends in command line order. The java launcher hands whatever follows the main module, class
// or jar to the application, so runtime options have to be added before these and the ArgOptions
// values after them. A missing section yields an empty map, so lookups need no check for it.
Jvm& Jvm::initFromConfigFile(const CfgFile& cfgFile) {
    const CfgFile::SectionProperties& appOptions = cfgFile.getProperties(SectionName::Application);

    CfgFile::SectionProperties::const_iterator it = appOptions.find(PropertyName::modulepath);
    if (it != appOptions.end()) {
        // Each value gets an option of its own, whereas the class path values below are joined
        // into one argument.
        for (const std::string& value : it->second) {
            addArgument("--module-path");
            addArgument(value);
        }
    }

    it = appOptions.find(PropertyName::classpath);
    if (it != appOptions.end()) {
        addArgument("-classpath");
        addArgument(CfgFile::asPathList(*it));
    }

    it = appOptions.find(PropertyName::splash);
    if (it != appOptions.end()) {
        // When the property is repeated, the last value counts. A missing image costs only a
        // warning, not the launch.
        const std::string splash = CfgFile::asString(*it);
        if (FileUtils::isFileExists(splash)) {
            addArgument("-splash:" + splash);
        } else {
            LOG_WARNING("Splash property ignored. File \"" << splash << "\" not found");
        }
    }

    const CfgFile::SectionProperties& javaOptions = cfgFile.getProperties(SectionName::JavaOptions);
    it = javaOptions.find(PropertyName::javaOptions);
    if (it != javaOptions.end()) {
        for (const std::string& value : it->second) {
            addArgument(value);
        }
    }

    // Must stay ahead of the main module, class or jar, or the application would receive it as an
    // argument.
    addArgument("-Dvornalix.app-path=" + SysInfo::getProcessModulePath());

    it = appOptions.find(PropertyName::mainmodule);
    if (it != appOptions.end()) {
        addArgument("-m");
        addArgument(CfgFile::asString(*it));
    }

    it = appOptions.find(PropertyName::mainclass);
    if (it != appOptions.end()) {
        addArgument(CfgFile::asString(*it));
    }

    it = appOptions.find(PropertyName::mainjar);
    if (it != appOptions.end()) {
        addArgument("-jar");
        addArgument(CfgFile::asString(*it));
    }

    const CfgFile::SectionProperties& argOptions = cfgFile.getProperties(SectionName::ArgOptions);
    it = argOptions.find(PropertyName::arguments);
    if (it != argOptions.end()) {
        for (const std::string& value : it->second) {
            addArgument(value);
        }
    }

    return *this;
}

Jvm& Jvm::setLibraryPath(const std::string& value) {
    libraryPath = value;
    return *this;
}

Jvm& Jvm::addArgument(const std::string& value) {
    arguments.push_back(value);
    return *this;
}

// The two vectors run in parallel: index i of one belongs to index i of the other, so they may
// only grow together.
Jvm& Jvm::addEnvVariable(const std::string& name, const std::string& value) {
    envNames.push_back(name);
    envValues.push_back(value);
    return *this;
}

bool Jvm::isWithSplash() const {
    for (const std::string& arg : arguments) {
        if (tstrings::startsWith(arg, "-splash:")) {
            return true;
        }
    }
    return false;
}

// Changes this process's own environment. launch() does not need it, as jvmLauncherStartJvm() sets
// the same variables from the block.
void Jvm::setEnvVariables() {
    for (std::size_t i = 0; i != envNames.size(); ++i) {
        SysInfo::setEnvVariable(envNames[i], envValues.at(i));
    }
}

// The handle owns a full copy, so later changes to this Jvm do not reach it. It must be given to
// closeHandle(), which jvmLauncherCreateJvmlLauncherData() does.
LaunchDataHandle Jvm::exportLauncher() const {
    return new JliLaunchData(*this);
}

void Jvm::launch() {
    // The handle is consumed whether or not this succeeds. The block has to outlive the call into
    // the runtime, because the argument pointers passed there lead into it.
    const std::unique_ptr<JvmlLauncherData, FreeDeleter> block(
        jvmLauncherCreateJvmlLauncherData(&api, exportLauncher(), nullptr));
    if (!block) {
        // The failure itself was reported where it happened.
        VX_THROW("Failed to create JVM launcher data");
    }

    LOG_TRACE("JVM library: \"" << libraryPath << "\"");

    // The function keeps a library reference of its own; the Dll is released at once.
    const DllFunction<void*> jliLaunch{Dll(libraryPath), "JLI_Launch"};
    void* const address = jliLaunch;

    if (jvmLauncherStartJvm(block.get(), address) != 0) {
        VX_THROW("Failed to launch JVM");
    }
}

extern "C" {

// The table is static: callers must not free it.
JvmlLauncherApiTable* jvmLauncherGetAPI(void) {
    return &api;
}

// Takes over `h` in every case and returns a block to be released with free(), or null. No
// exception leaves this C entry point.
JvmlLauncherData* jvmLauncherCreateJvmlLauncherData(JvmlLauncherApiTable* table, LaunchDataHandle h,
                                                    int* size) {
    if (!h) {
        return nullptr;
    }
    JvmlLauncherData* result = nullptr;
    try {
        result = createBlock(*table, h, size);
    } catch (...) {
        // A table of someone else's may throw; the answer is then null.
    }
    // Runs after a failed creation too, so the handle does not leak. Its own try block keeps a
    // throwing close from discarding a finished result.
    try {
        table->closeHandle(h);
    } catch (...) {
    }
    return result;
}

void jvmLauncherLog(const char* format, ...) {
    if (!app::isWithLogging()) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

int jvmLauncherStartJvm(JvmlLauncherData* jvmArgs, void* JLI_Launch) {
    const char* const argv = arrayAddress(jvmArgs->jliArgv);
    const char* const names = arrayAddress(jvmArgs->envNames);
    const char* const values = arrayAddress(jvmArgs->envValues);

    jvmLauncherLog("jli lib: [%s]", jvmArgs->jliLib);
    for (int i = 0; i < jvmArgs->jliArgc; ++i) {
        jvmLauncherLog("jli arg[%d]: [%s]", i, loadEntry(argv, i));
    }
    for (int i = 0; i < jvmArgs->envCount; ++i) {
        jvmLauncherLog("env var[%d]: %s=[%s]", i, loadEntry(names, i), loadEntry(values, i));
    }
    // The variables are set before the runtime starts so that it sees them. The final 1 overwrites
    // existing values, and a failure is logged without stopping the launch.
    for (int i = 0; i < jvmArgs->envCount; ++i) {
        if (::setenv(loadEntry(names, i), loadEntry(values, i), 1) != 0) {
            jvmLauncherLog("setenv(%d) failed", i);
        }
    }

    const JliLaunchFunc launch = reinterpret_cast<JliLaunchFunc>(JLI_Launch);
    // The zero counts and null arrays add no extra java arguments or class path entries:
    // everything travels in jliArgv. The runtime's status is returned unchanged, and Jvm::launch()
    // throws when it is not 0.
    return launch(jvmArgs->jliArgc, jvmArgs->jliArgv, 0, nullptr, 0, nullptr, "", "", "java",
                  "java", 0, 0, 0, 0);
}

}  // extern "C"
