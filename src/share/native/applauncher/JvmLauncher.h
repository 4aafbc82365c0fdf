// The JVM launch description, the flat launcher data block and the exported launcher interface.
#ifndef JVMLAUNCHER_H
#define JVMLAUNCHER_H

#include <cstdint>
#include <string>
#include <vector>

class CfgFile;

extern "C" {

// One self-contained block: this header, then the library path, the argument
// pointers and strings, the names and the values, packed with no padding. The
// pointer arrays after the header are in general not aligned.
typedef struct {
    char* jliLib;
    int jliArgc;
    int envCount;
    char** jliArgv;
    char** envNames;
    char** envValues;
} JvmlLauncherData;

// Opaque copy of a launch description; released once, through closeHandle.
typedef void* LaunchDataHandle;

typedef void (*JvmlLauncherAPI_CloseHandleFunc)(LaunchDataHandle);
typedef int (*JvmlLauncherAPI_GetJvmlLauncherDataSizeFunc)(LaunchDataHandle);
typedef JvmlLauncherData* (*JvmlLauncherAPI_InitJvmlLauncherDataFunc)(LaunchDataHandle, void*, int);

typedef struct {
    JvmlLauncherAPI_CloseHandleFunc closeHandle;
    JvmlLauncherAPI_GetJvmlLauncherDataSizeFunc getJvmlLauncherDataSize;
    JvmlLauncherAPI_InitJvmlLauncherDataFunc initJvmlLauncherData;
} JvmlLauncherApiTable;

// Exported by the launcher executable under these plain names. None throws.
JvmlLauncherApiTable* jvmLauncherGetAPI(void);
// Consumes `h` in every case; the block is released with free().
// REQUIRES: `api` is not null.
JvmlLauncherData* jvmLauncherCreateJvmlLauncherData(JvmlLauncherApiTable* api, LaunchDataHandle h,
                                                    int* size);
void jvmLauncherLog(const char* format, ...);
// REQUIRES: `jvmArgs` is a block made by jvmLauncherCreateJvmlLauncherData.
int jvmLauncherStartJvm(JvmlLauncherData* jvmArgs, void* JLI_Launch);

}  // extern "C"

// What the size of a launcher data block follows from; lengths exclude the NULs.
struct JvmlLauncherDataCounts {
    std::uint64_t libraryPathLength;
    std::uint64_t argCount;
    std::uint64_t argLength;  // all arguments together
    std::uint64_t nameCount;
    std::uint64_t nameLength;
    std::uint64_t valueCount;
    std::uint64_t valueLength;
};

// The block size in bytes, counted in 64 bits. Throws a VxError when it does not
// fit a 32-bit signed size, the type every user of the block measures it in.
int jvmlLauncherDataSize(const JvmlLauncherDataCounts& counts);

// The four fields of a launch description: what a Jvm holds and a handle gets a copy of.
struct JvmDescription {
    std::string libraryPath;
    std::vector<std::string> arguments;
    std::vector<std::string> envNames;
    std::vector<std::string> envValues;
};

class Jvm : private JvmDescription {
public:
    Jvm();
    ~Jvm();

    Jvm(const Jvm&) = delete;
    Jvm& operator=(const Jvm&) = delete;

    Jvm& initFromConfigFile(const CfgFile& cfgFile);
    Jvm& setLibraryPath(const std::string& value);
    Jvm& addArgument(const std::string& value);
    Jvm& addEnvVariable(const std::string& name, const std::string& value);

    bool isWithSplash() const;
    void setEnvVariables();

    // Flattens a copy of the description, loads the runtime library and calls
    // JLI_Launch. Leaves the description unchanged, so it may run again.
    void launch();

    // A new handle the caller owns.
    LaunchDataHandle exportLauncher() const;

    const std::string& getLibraryPath() const { return libraryPath; }
    const std::vector<std::string>& getArguments() const { return arguments; }
    const std::vector<std::string>& getEnvNames() const { return envNames; }
    const std::vector<std::string>& getEnvValues() const { return envValues; }

private:
    friend class AppLauncher;
};

#endif  // JVMLAUNCHER_H
