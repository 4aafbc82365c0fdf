// The launcher configuration file: its vocabulary, the byte-exact loader, lookups and macros.
#include "CfgFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ErrorHandling.h"
#include "FileUtils.h"
#include "tstrings.h"

#define VX_CFG_DEFINE_SECTION(id, name) constexpr CfgFile::Id<CfgFile::SectionNameTag> id(name);
#define VX_CFG_DEFINE_PROPERTY(id, name) constexpr CfgFile::Id<CfgFile::PropertyNameTag> id(name);
namespace SectionName {
VX_CFG_SECTIONS(VX_CFG_DEFINE_SECTION)
}  // namespace SectionName

namespace PropertyName {
VX_CFG_PROPERTIES(VX_CFG_DEFINE_PROPERTY)
}  // namespace PropertyName
#undef VX_CFG_DEFINE_SECTION
#undef VX_CFG_DEFINE_PROPERTY

namespace {

typedef CfgFile::Id<CfgFile::SectionNameTag> SectionId;
typedef CfgFile::Id<CfgFile::PropertyNameTag> PropertyId;

constexpr SectionId UnknownSection("");

#define VX_CFG_SECTION_ID(id, name) SectionName::id,
#define VX_CFG_PROPERTY_ID(id, name) PropertyName::id,
constexpr SectionId knownSections[] = {VX_CFG_SECTIONS(VX_CFG_SECTION_ID)};
constexpr PropertyId knownProperties[] = {VX_CFG_PROPERTIES(VX_CFG_PROPERTY_ID)};
#undef VX_CFG_SECTION_ID
#undef VX_CFG_PROPERTY_ID

// Compares with the length: a name read from the file may hold NUL bytes, and
// "app.mainjar\0x" must not match "app.mainjar".
template <class IdType, std::size_t N>
const IdType* findName(const IdType (&names)[N], const char* text, std::size_t size) {
    for (const IdType& id : names) {
        const char* name = id.name();
        if (std::strlen(name) == size && std::memcmp(name, text, size) == 0) {
            return &id;
        }
    }
    return nullptr;
}

// A value that never settles (an installation directory named like a macro)
// either comes back to a text it had before or keeps changing into new texts.
// - A repeat is found exactly: after each pass the value is compared with a
//   checkpoint, renewed after the first, second, fourth, eighth, ... pass, so a
//   value that comes back to an earlier text is caught within about twice the
//   passes it takes to reach its cycle and go round it once. A bound on the
//   number of passes would not do: a replacement that names an earlier macro
//   takes a pass per link of the chain, and one that ends in the start of a
//   macro name completes a name with the text behind it, one piece of the value
//   per pass, so neither the macros nor the value's length bound the passes
//   that a value which settles takes.
// - New texts without end are ended by resource limits that the values a
//   launcher meets stay far within. No value grows past 1 GiB, in any pass: a
//   launch copies each value several times on its way to the runtime, so a
//   longer one would only exhaust memory. The first pass has no other limit:
//   it always ends, and a long value of macro names may grow many times over in
//   it and settle there (a megabyte of "$APPDIR" names becomes tens of
//   megabytes). Later passes may grow the value to twice the first pass's
//   result (at least 16 MiB), which ends values that multiply on every pass,
//   and scan at most 4 times the first pass's result in all (at least 256 MiB),
//   which ends values that grow by a few bytes on every pass, long or short.
const std::size_t maxValueLength = std::size_t(1) << 30;
const std::size_t minLengthCap = std::size_t(16) << 20;
const std::size_t lengthCapFactor = 2;
const std::size_t minScanCap = std::size_t(256) << 20;
const std::size_t scanCapFactor = 4;

// Same scan as tstrings::replace: left to right, non-overlapping.
std::size_t countOccurrences(const std::string& s, const std::string& search) {
    std::size_t count = 0;
    for (std::string::size_type pos = s.find(search); pos != std::string::npos;
         pos = s.find(search, pos + search.size())) {
        ++count;
    }
    return count;
}

// True when replacing every `name` in `value` by `replacement` gives more than `cap` bytes.
bool exceedsCap(const std::string& value, const std::string& name, const std::string& replacement,
                std::size_t cap) {
    if (name.empty() || replacement.size() <= name.size()) {
        return false;
    }
    const std::size_t growth = replacement.size() - name.size();
    const std::size_t allowed = value.size() < cap ? (cap - value.size()) / growth : 0;
    // Cheap test first: the value cannot hold more names than this.
    if (value.size() / name.size() <= allowed) {
        return false;
    }
    return countOccurrences(value, name) > allowed;
}

enum class PassResult { Unchanged, Changed, TooLong };

// Applies every macro once, in name order. When the value changes, `before`
// receives the value the pass started from.
PassResult applyPass(std::string& value, std::string& before,
                     const std::map<std::string, std::string>& macros, std::size_t lengthCap) {
    // Most values hold no name: a pass then only scans them, it copies nothing.
    bool replaced = false;
    for (const auto& macro : macros) {
        if (macro.first.empty() || value.find(macro.first) == std::string::npos) {
            continue;
        }
        if (exceedsCap(value, macro.first, macro.second, lengthCap)) {
            return PassResult::TooLong;
        }
        std::string next = tstrings::replace(value, macro.first, macro.second);
        if (!replaced) {
            before.swap(value);
            replaced = true;
        }
        value.swap(next);
    }
    // A replacement may bring back the very text the pass started from.
    return replaced && value != before ? PassResult::Changed : PassResult::Unchanged;
}

// Expands `original` into `value` pass by pass; returns false when it repeats or does not settle
// within the limits.
bool expandValue(const std::string& original, const std::map<std::string, std::string>& macros,
                 std::string& value) {
    value = original;
    std::string before;
    PassResult result = applyPass(value, before, macros, maxValueLength);
    if (result != PassResult::Changed) {
        return result == PassResult::Unchanged;
    }
    const std::size_t first = value.size();
    const std::size_t lengthCap =
        std::min(maxValueLength, std::max(minLengthCap, lengthCapFactor * first));
    const std::size_t scanCap = std::max(minScanCap, scanCapFactor * first);
    std::size_t scanned = 0;
    std::string checkpoint;
    for (std::size_t pass = 1;; ++pass) {
        if ((pass & (pass - 1)) == 0) {
            checkpoint = value;
        }
        scanned += value.size();
        if (scanned > scanCap) {
            return false;
        }
        result = applyPass(value, before, macros, lengthCap);
        if (result != PassResult::Changed) {
            return result == PassResult::Unchanged;
        }
        if (value == checkpoint) {
            return false;
        }
    }
}

}  // namespace

// Commits the pending section: it replaces what an earlier occurrence of the
// current section stored, but only when it holds something.
class CfgFile::PurgeSection {
public:
    PurgeSection(SectionId& currentSection, SectionProperties& pending, PropertyMap& sections)
        : currentSection(currentSection), pending(pending), sections(sections) {}

    void operator()() const {
        if (currentSection == UnknownSection || pending.empty()) {
            return;
        }
        sections[currentSection].swap(pending);
        currentSection = UnknownSection;
        pending.clear();
    }

private:
    SectionId& currentSection;
    SectionProperties& pending;
    PropertyMap& sections;
};

// Adds one property line to the pending section.
class CfgFile::AddProperty {
public:
    AddProperty(const SectionId& currentSection, SectionProperties& pending)
        : currentSection(currentSection), pending(pending) {}

    void operator()(const std::string& line) const {
        if (currentSection == UnknownSection) {
            return;
        }
        // The first '=' that no backslash precedes splits the name from the value (one in the
        // first column too, leaving an empty name).
        std::string::size_type split = line.find('=');
        while (split != std::string::npos && split > 0 && line[split - 1] == '\\') {
            split = line.find('=', split + 1);
        }
        const std::size_t nameSize = split == std::string::npos ? line.size() : split;
        const PropertyId* name = findName(knownProperties, line.data(), nameSize);
        if (!name) {
            return;
        }
        std::vector<std::string>& values = pending[*name];
        if (split == std::string::npos) {
            values.emplace_back();
        } else {
            values.emplace_back(line, split + 1);
        }
    }

private:
    const SectionId& currentSection;
    SectionProperties& pending;
};

namespace {

// Reads the rest of `file` into `bytes`; false on a read error, with errno as the read left it.
// FileUtils::InputFile: a C++ file stream would set up the locale, which costs more than the
// rest of a launch.
bool readAll(FileUtils::InputFile& file, std::string& bytes) {
    char chunk[8192];
    for (;;) {
        const long n = file.read(chunk, sizeof(chunk));
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

CfgFile CfgFile::load(const std::string& path) {
    FileUtils::InputFile file(path);
    if (!file.isOpen()) {
        const std::string error = lastCRTError();
        VX_THROW(tstrings::any() << "Error opening \"" << path << "\" file: " << error);
    }
    if (!file.isRegularFile()) {
        VX_THROW(tstrings::any() << "Launcher config file \"" << path
                                 << "\" is not a regular file");
    }
    std::string bytes;
    if (!readAll(file, bytes)) {
        const std::string error = lastCRTError();
        // Parsing stops at the first bad header and reads nothing after it, so a bad header
        // among the whole lines read before the failure is the error to report.
        bytes.resize(bytes.rfind('\n') + 1);
        parse(bytes, path);
        VX_THROW(tstrings::any() << "Failed to read \"" << path
                                 << "\" file up to the end: " << error);
    }
    return parse(bytes, path);
}

CfgFile CfgFile::parse(const std::string& bytes, const std::string& path) {
    CfgFile result;
    SectionId currentSection = UnknownSection;
    SectionProperties pending;
    const PurgeSection purgeSection(currentSection, pending, result.sections);
    const AddProperty addProperty(currentSection, pending);

    // 64 bits: a file may hold more lines than an int counts.
    std::uint64_t lineCounter = 0;
    std::string line;
    // The last line needs no line feed.
    for (std::string::size_type start = 0; start < bytes.size();) {
        std::string::size_type feed = bytes.find('\n', start);
        if (feed == std::string::npos) {
            feed = bytes.size();
        }
        line.assign(bytes, start, feed - start);
        start = feed + 1;
        ++lineCounter;
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            const std::string::size_type closing = line.rfind(']');
            if (closing == std::string::npos) {
                VX_THROW_IN("load", tstrings::any() << "Error parsing [" << path << "] file at "
                                                    << lineCounter << ": Missing ']' character");
            }
            purgeSection();
            const SectionId* name = findName(knownSections, line.data() + 1, closing - 1);
            currentSection = name ? *name : UnknownSection;
        } else {
            addProperty(line);
        }
    }
    purgeSection();
    return result;
}

const CfgFile::SectionProperties& CfgFile::getProperties(
    const Id<SectionNameTag>& sectionName) const {
    const PropertyMap::const_iterator it = sections.find(sectionName);
    if (it == sections.end()) {
        return emptyProperties;
    }
    return it->second;
}

CfgFile& CfgFile::setPropertyValue(const Id<SectionNameTag>& sectionName,
                                   const Id<PropertyNameTag>& name,
                                   const std::vector<std::string>& value) {
    sections[sectionName][name] = value;
    return *this;
}

CfgFile CfgFile::expandMacros(const std::map<std::string, std::string>& macros) const {
    CfgFile copy(*this);
    for (auto& section : copy.sections) {
        for (auto& property : section.second) {
            for (std::string& value : property.second) {
                std::string expanded;
                if (!expandValue(value, macros, expanded)) {
                    // Quotes what the user wrote: the grown value may be huge.
                    VX_THROW_IN("expandMacros", tstrings::any()
                                                    << "Macro expansion of \"" << value
                                                    << "\" value of \"" << property.first.name()
                                                    << "\" property in [" << section.first.name()
                                                    << "] section does not settle");
                }
                value.swap(expanded);
            }
        }
    }
    return copy;
}

std::string CfgFile::asString(const SectionProperties::value_type& property) {
    if (property.second.empty()) {
        return std::string();
    }
    return property.second.back();
}

std::string CfgFile::asPathList(const SectionProperties::value_type& property) {
    return join(property.second, FileUtils::pathSeparator);
}

std::string join(const std::vector<std::string>& values, char separator) {
    const std::string delimiter(1, separator);
    return tstrings::join(values.begin(), values.end(), delimiter);
}
