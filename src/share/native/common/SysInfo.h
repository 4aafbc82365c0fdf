// The launcher's own process: its command line, its executable path and its environment.
#ifndef SYSINFO_H
#define SYSINFO_H

#include <new>
#include <string>
#include <vector>

namespace SysInfo {

// main()'s arguments, stored by the entry point on its first entry only.
extern int argc;
extern char** argv;

// A fixed underlying type keeps other values well defined; they act as WithProgramName.
enum CommandArgProgramNameMode : int { WithProgramName = 0, WithoutProgramName = 1 };

// Physical path of the running executable: absolute, every link resolved, no "." or "..".
std::string getProcessModulePath();

// The physical path of `path` (realpath(3)); a relative path is taken from the current directory.
// REQUIRES: `path` ends with its NUL byte.
std::string getRealPath(const std::vector<char>& path);

// The command line without the "-psn_" arguments macOS may add.
std::vector<std::string> getCommandArgs(
    CommandArgProgramNameMode progNameMode = WithoutProgramName);

std::string getEnvVariable(const std::string& name);
std::string getEnvVariable(const std::nothrow_t&, const std::string& name,
                           const std::string& defValue);
bool isEnvVariableSet(const std::string& name);
void setEnvVariable(const std::string& name, const std::string& value);

}  // namespace SysInfo

#endif  // SYSINFO_H
