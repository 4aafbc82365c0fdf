// Builds the JVM launch description from the bundle layout, the command line and the config file.
#include "AppLauncher.h"

#include <map>
#include <memory>

#include "BundleMacros.h"
#include "CfgFile.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "Log.h"
#include "SysInfo.h"
#include "tstrings.h"

namespace {

// The runtime directory comes from the config file when it names one; a configured runtime is
// the only one searched, so a broken "app.runtime" never falls back to the bundled runtime.
std::string findJvmLib(const CfgFile& cfgFile, const std::string& fallbackRuntimeDir,
                       const std::vector<std::string>& jvmLibNames) {
    std::string runtimeDir;
    const CfgFile::SectionProperties& appOptions = cfgFile.getProperties(SectionName::Application);
    const CfgFile::SectionProperties::const_iterator runtime =
        appOptions.find(PropertyName::runtime);
    if (runtime != appOptions.end()) {
        runtimeDir = CfgFile::asString(*runtime);
    } else {
        runtimeDir = fallbackRuntimeDir;
        LOG_TRACE_IN("findJvmLib",
                     "Property \""
                         << PropertyName::runtime.name() << "\" not found in \""
                         << SectionName::Application.name() << "\" section of launcher config file."
                         << " Using Java runtime from \"" << runtimeDir << "\" directory");
    }

    // A relative directory would load a library found from the current directory.
    if (runtimeDir.empty() || runtimeDir[0] != '/') {
        VX_THROW_IN("findJvmLib", tstrings::any() << "Java runtime directory \"" << runtimeDir
                                                  << "\" is not an absolute path");
    }

    for (const std::string& jvmLibName : jvmLibNames) {
        const std::string jvmLibPath = FileUtils::mkpath() << runtimeDir << jvmLibName;
        if (FileUtils::isFileExists(jvmLibPath)) {
            return jvmLibPath;
        }
    }

    VX_THROW_IN("findJvmLib", tstrings::any()
                                  << "Failed to find JVM in \"" << runtimeDir << "\" directory.");
}

}  // namespace

AppLauncher::AppLauncher() {
    executablePath = SysInfo::getProcessModulePath();
    cmdLineArgs = SysInfo::getCommandArgs(SysInfo::WithoutProgramName);
}

AppLauncher& AppLauncher::addJvmLibName(const std::string& v) {
    jvmLibNames.push_back(v);
    return *this;
}

Jvm* AppLauncher::createJvmLauncher() const {
    const std::string cfgFilePath =
        FileUtils::mkpath() << applicationDir
                            << FileUtils::stripExeSuffix(FileUtils::basename(executablePath)) +
                                   ".cfg";

    LOG_TRACE("Launcher config file path: \"" << cfgFilePath << "\"");

    std::map<std::string, std::string> macros;
    macros[kAppDirMacro] = applicationDir;
    macros[kBinDirMacro] = FileUtils::absoluteDirname(executablePath);
    macros[kRootDirMacro] = rootDir;

    CfgFile cfgFile = CfgFile::load(cfgFilePath).expandMacros(macros);

    // Overriding after the expansion keeps command-line arguments literal.
    if (!cmdLineArgs.empty()) {
        cfgFile.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments, cmdLineArgs);
    }

    std::unique_ptr<Jvm> jvm(new Jvm());

    if (!libEnvVariableContainsAppDir()) {
        // An empty element would make the runtime search the current directory first, so an
        // unset or empty variable gets the application directory alone.
        const std::string current =
            SysInfo::getEnvVariable(std::nothrow, libSearchVarName, std::string());
        std::string value = applicationDir;
        if (!current.empty()) {
            value = current + FileUtils::pathSeparator + applicationDir;
        }
        jvm->addEnvVariable(libSearchVarName, value);
    }

    jvm->libraryPath = findJvmLib(cfgFile, fallbackRuntimeDir, jvmLibNames);

    jvm->addArgument(executablePath);
    jvm->initFromConfigFile(cfgFile);

    return jvm.release();
}

bool AppLauncher::libEnvVariableContainsAppDir() const {
    std::vector<std::string> paths;
    tstrings::split(paths, SysInfo::getEnvVariable(std::nothrow, libSearchVarName, std::string()),
                    std::string(1, FileUtils::pathSeparator), tstrings::SplitKeepEmpty);
    for (const std::string& path : paths) {
        if (path == applicationDir) {
            return true;
        }
    }
    return false;
}

void AppLauncher::launch() const {
    std::unique_ptr<Jvm> jvm(createJvmLauncher());
    jvm->launch();
}
