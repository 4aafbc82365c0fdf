// Turns the bundle layout, the command line and the configuration file into a JVM launch
// description.
#ifndef APPLAUNCHER_H
#define APPLAUNCHER_H

#include <string>
#include <vector>

class Jvm;

class AppLauncher {
public:
    // Reads the executable path and the command line of this process.
    AppLauncher();

    AppLauncher(const AppLauncher&) = delete;
    AppLauncher& operator=(const AppLauncher&) = delete;

    AppLauncher& setFallbackRuntimeDir(const std::string& v) {
        fallbackRuntimeDir = v;
        return *this;
    }
    AppLauncher& setApplicationDir(const std::string& v) {
        applicationDir = v;
        return *this;
    }
    AppLauncher& setLibSearchVarName(const std::string& v) {
        libSearchVarName = v;
        return *this;
    }
    AppLauncher& setRootDir(const std::string& v) {
        rootDir = v;
        return *this;
    }
    AppLauncher& addJvmLibName(const std::string& v);

    // A new Jvm the caller owns; nothing is left allocated when it throws.
    Jvm* createJvmLauncher() const;

    bool libEnvVariableContainsAppDir() const;

    // createJvmLauncher(), then Jvm::launch(); the Jvm is deleted afterwards.
    void launch() const;

private:
    std::vector<std::string> cmdLineArgs;
    std::string executablePath;
    std::string fallbackRuntimeDir;
    std::string applicationDir;
    std::string libSearchVarName;
    std::string rootDir;
    std::vector<std::string> jvmLibNames;
};

#endif  // APPLAUNCHER_H
