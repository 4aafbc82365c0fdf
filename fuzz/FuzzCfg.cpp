// Fuzz target: configuration bytes through the loader, macro expansion, the JVM description and the
// launcher data block.
//
// The bytes are parsed as they are, NUL bytes included. A model that loads is
// expanded with the launcher's three macros, turned into a Jvm, flattened
// through the exported functions, and the block is read back byte by byte
// (with memcpy: its pointer arrays are not aligned) against the description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BundleMacros.h"
#include "CfgFile.h"
#include "ErrorHandling.h"
#include "FuzzCheck.h"
#include "JvmLauncher.h"
#include "Log.h"
#include "tstrings.h"

namespace {

typedef CfgFile::Id<CfgFile::SectionNameTag> SectionId;
typedef CfgFile::Id<CfgFile::PropertyNameTag> PropertyId;

const char* const cfgPath = "/b/A.app/Contents/app/A.cfg";
const char* const libraryPath = "/b/A.app/Contents/runtime/Contents/Home/lib/libjli.dylib";

#define VX_CFG_SECTION_ADDRESS(id, name) &SectionName::id,
#define VX_CFG_PROPERTY_ADDRESS(id, name) &PropertyName::id,
const SectionId* const sections[] = {VX_CFG_SECTIONS(VX_CFG_SECTION_ADDRESS)};
const PropertyId* const properties[] = {VX_CFG_PROPERTIES(VX_CFG_PROPERTY_ADDRESS)};
#undef VX_CFG_SECTION_ADDRESS
#undef VX_CFG_PROPERTY_ADDRESS

bool isKnownProperty(const PropertyId& id) {
    for (const PropertyId* known : properties) {
        if (*known == id) {
            return true;
        }
    }
    return false;
}

std::map<std::string, std::string> bundleMacros(const std::string& root) {
    std::map<std::string, std::string> macros;
    macros[kRootDirMacro] = root;
    macros[kAppDirMacro] = root + "/Contents/app";
    macros[kBinDirMacro] = root + "/Contents/MacOS";
    return macros;
}

bool holdsMacroName(const std::string& value) {
    return value.find(kAppDirMacro) != std::string::npos ||
           value.find(kBinDirMacro) != std::string::npos ||
           value.find(kRootDirMacro) != std::string::npos;
}

// The loader's invariants, as far as the model shows them: known properties
// only, no property without values, and no more values than lines.
void checkModel(const CfgFile& cfg, std::size_t lineCount) {
    std::size_t valueCount = 0;
    for (const SectionId* section : sections) {
        for (const auto& property : cfg.getProperties(*section)) {
            FUZZ_CHECK(isKnownProperty(property.first));
            FUZZ_CHECK(!property.second.empty());
            valueCount += property.second.size();
        }
    }
    FUZZ_CHECK(valueCount <= lineCount);
}

// Same sections, properties and value counts; only value texts may change.
void checkExpanded(const CfgFile& before, const CfgFile& after, bool plainMacros) {
    for (const SectionId* section : sections) {
        const CfgFile::SectionProperties& a = before.getProperties(*section);
        const CfgFile::SectionProperties& b = after.getProperties(*section);
        FUZZ_CHECK(a.size() == b.size());
        for (const auto& property : a) {
            const auto it = b.find(property.first);
            FUZZ_CHECK(it != b.end());
            FUZZ_CHECK(it->second.size() == property.second.size());
            for (std::size_t i = 0; i < property.second.size(); ++i) {
                if (property.second[i].find('$') == std::string::npos) {
                    FUZZ_CHECK(it->second[i] == property.second[i]);
                }
                if (plainMacros) {
                    // Replacements without '$' cannot form a macro name anew.
                    FUZZ_CHECK(!holdsMacroName(it->second[i]));
                }
            }
        }
    }
}

struct Header {
    const char* jliLib;
    std::int32_t jliArgc;
    std::int32_t envCount;
    const char* jliArgv;
    const char* envNames;
    const char* envValues;
};

Header readHeader(const char* block) {
    Header h;
    std::memcpy(&h.jliLib, block + 0, 8);
    std::memcpy(&h.jliArgc, block + 8, 4);
    std::memcpy(&h.envCount, block + 12, 4);
    std::memcpy(&h.jliArgv, block + 16, 8);
    std::memcpy(&h.envNames, block + 24, 8);
    std::memcpy(&h.envValues, block + 32, 8);
    return h;
}

const char* entryAt(const char* array, std::size_t i) {
    const char* p;
    std::memcpy(&p, array + i * sizeof(char*), sizeof(p));
    return p;
}

// Checks one pointer array and the strings right behind it; returns the position after them.
const char* checkStrings(const char* array, const std::vector<std::string>& strings,
                         bool nullEntry) {
    const char* pos = array + sizeof(char*) * (strings.size() + (nullEntry ? 1 : 0));
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const char* s = entryAt(array, i);
        FUZZ_CHECK(s == pos);
        FUZZ_CHECK(std::memcmp(s, strings[i].data(), strings[i].size()) == 0);
        FUZZ_CHECK(s[strings[i].size()] == '\0');
        pos += strings[i].size() + 1;
    }
    if (nullEntry) {
        FUZZ_CHECK(entryAt(array, strings.size()) == nullptr);
    }
    return pos;
}

std::size_t expectedSize(const Jvm& jvm) {
    std::size_t size = 40 + jvm.getLibraryPath().size() + 1 + 8;
    for (const std::string& s : jvm.getArguments()) {
        size += 8 + s.size() + 1;
    }
    for (const std::string& s : jvm.getEnvNames()) {
        size += 8 + s.size() + 1;
    }
    for (const std::string& s : jvm.getEnvValues()) {
        size += 8 + s.size() + 1;
    }
    return size;
}

void checkBlock(const Jvm& jvm) {
    JvmlLauncherApiTable* const api = jvmLauncherGetAPI();
    const std::size_t size = expectedSize(jvm);

    LaunchDataHandle h = jvm.exportLauncher();
    FUZZ_CHECK(api->getJvmlLauncherDataSize(h) == static_cast<int>(size));
    // One byte short: refused, and nothing is written.
    std::vector<char> tooSmall(size - 1, '\x5a');
    FUZZ_CHECK(api->initJvmlLauncherData(h, tooSmall.data(), static_cast<int>(size - 1)) ==
               nullptr);
    FUZZ_CHECK(tooSmall == std::vector<char>(size - 1, '\x5a'));
    api->closeHandle(h);

    int reported = -1;
    char* const block = reinterpret_cast<char*>(
        jvmLauncherCreateJvmlLauncherData(api, jvm.exportLauncher(), &reported));
    FUZZ_CHECK(block != nullptr);
    FUZZ_CHECK(reported == static_cast<int>(size));

    const Header header = readHeader(block);
    FUZZ_CHECK(header.jliLib == block + 40);
    FUZZ_CHECK(std::strcmp(header.jliLib, jvm.getLibraryPath().c_str()) == 0);
    FUZZ_CHECK(header.jliArgc == static_cast<std::int32_t>(jvm.getArguments().size()));
    FUZZ_CHECK(header.envCount == static_cast<std::int32_t>(jvm.getEnvNames().size()));
    FUZZ_CHECK(header.jliArgv == header.jliLib + jvm.getLibraryPath().size() + 1);
    const char* pos = checkStrings(header.jliArgv, jvm.getArguments(), true);
    FUZZ_CHECK(header.envNames == pos);
    pos = checkStrings(header.envNames, jvm.getEnvNames(), false);
    FUZZ_CHECK(header.envValues == pos);
    pos = checkStrings(header.envValues, jvm.getEnvValues(), false);
    FUZZ_CHECK(pos == block + size);
    std::free(block);
}

std::uint32_t fnv1a(const std::string& bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Traces are still built (the level stays TRACE); only their output is dropped.
    static NopLogAppender nop;
    Logger::defaultLogger().setAppender(nop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    CfgFile cfg;
    try {
        cfg = CfgFile::parse(bytes, cfgPath);
    } catch (const VxErrorBase& e) {
        // The only error parsing bytes can give.
        FUZZ_CHECK(tstrings::startsWith(e.rawMessage(),
                                        std::string("Error parsing [") + cfgPath + "] file at "));
        FUZZ_CHECK(tstrings::endsWith(e.rawMessage(), ": Missing ']' character"));
        return 0;
    }
    std::size_t lineCount = 1;
    for (char c : bytes) {
        lineCount += c == '\n' ? 1 : 0;
    }
    checkModel(cfg, lineCount);

    const CfgFile expanded = cfg.expandMacros(bundleMacros("/b/A.app"));
    checkExpanded(cfg, expanded, true);

    // A bundle installed under a directory whose name holds a macro name: the
    // values grow on every pass, and the expansion must end all the same. A value
    // that grows by a few bytes per pass ends only at the scan limit, which takes
    // a good part of a second, so one input in 128, chosen by a hash of its bytes
    // whatever its size, takes this way.
    if (fnv1a(bytes) % 128 == 0) {
        try {
            const CfgFile odd = cfg.expandMacros(bundleMacros("/b/$BINDIR/A.app"));
            checkExpanded(cfg, odd, false);
        } catch (const VxErrorBase& e) {
            FUZZ_CHECK(tstrings::startsWith(e.rawMessage(), "Macro expansion of \""));
        }
    }

    Jvm jvm;
    jvm.setLibraryPath(libraryPath);
    jvm.addEnvVariable("DYLD_LIBRARY_PATH", ":/b/A.app/Contents/app");
    const CfgFile::SectionProperties& app = expanded.getProperties(SectionName::Application);
    const auto version = app.find(PropertyName::version);
    if (version != app.end()) {
        // A value from the file, so the environment part varies too.
        jvm.addEnvVariable(CfgFile::asString(*version), CfgFile::asPathList(*version));
    }
    jvm.addArgument("/b/A.app/Contents/MacOS/A");
    jvm.initFromConfigFile(expanded);
    checkBlock(jvm);
    return 0;
}
