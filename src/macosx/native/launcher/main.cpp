// Process entry point: derives the bundle layout from the executable's path and starts the JVM.
#include <new>
#include <string>

#include "AppLauncher.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "RuntimeLayout.h"
#include "SysInfo.h"
#include "app.h"

namespace {

// Never deleted: the JVM runs inside this process and may enter main again to relaunch.
Jvm* jvmLauncher = nullptr;

void initJvmLauncher() {
    const std::string executablePath = SysInfo::getProcessModulePath();
    // Name.app/Contents/MacOS/Name: three levels up is the bundle. An executable fewer
    // levels below "/" has "/" as its root, never a path relative to the current directory.
    const std::string rootDir = FileUtils::absoluteDirname(
        FileUtils::absoluteDirname(FileUtils::absoluteDirname(executablePath)));

    // The AppLauncher is gone before the JVM starts.
    {
        AppLauncher launcher;
        launcher.setRootDir(rootDir)
            .setApplicationDir(FileUtils::mkpath() << rootDir << "Contents/app")
            .setLibSearchVarName("DYLD_LIBRARY_PATH")
            .setFallbackRuntimeDir(FileUtils::mkpath() << rootDir << "Contents/runtime");
        // Tried in this order: every place the runtime layout lists.
        for (const char* library : kRuntimeLauncherLibraries) {
            launcher.addJvmLibName(library);
        }
        jvmLauncher = launcher.createJvmLauncher();
    }

    // Stored before the launch, so an entry into main from inside it takes the short path.
    jvmLauncher->launch();
}

void launchJvm() {
    jvmLauncher->launch();
}

}  // namespace

int main(int argc, char** argv) {
    if (jvmLauncher) {
        // A later entry relaunches the kept description; its own arguments are not used.
        return app::launch(std::nothrow, launchJvm, nullptr);
    }

    SysInfo::argc = argc;
    SysInfo::argv = argv;
    return app::launch(std::nothrow, initJvmLauncher, nullptr);
}
