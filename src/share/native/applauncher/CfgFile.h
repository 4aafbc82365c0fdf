// The launcher configuration file: its vocabulary, its loader, lookups and macro expansion.
#ifndef CFGFILE_H
#define CFGFILE_H

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CfgNames.h"

class CfgFile {
public:
    template <class Tag>
    class Id {
    public:
        // REQUIRES: `name` outlives the Id; every name in use is a string literal.
        constexpr explicit Id(const char* name) : str(name) {}

        const char* name() const { return str; }

        bool operator<(const Id& other) const { return std::strcmp(str, other.str) < 0; }
        bool operator==(const Id& other) const { return std::strcmp(str, other.str) == 0; }
        bool operator!=(const Id& other) const { return !(*this == other); }

    private:
        const char* str;
    };

    class PropertyNameTag {};
    class SectionNameTag {};

    typedef std::map<Id<PropertyNameTag>, std::vector<std::string> > SectionProperties;

    CfgFile() {}

    const SectionProperties& getProperties(const Id<SectionNameTag>& sectionName) const;

    CfgFile& setPropertyValue(const Id<SectionNameTag>& sectionName,
                              const Id<PropertyNameTag>& name,
                              const std::vector<std::string>& value);

    // A copy with every macro name replaced until the values settle; throws a
    // VxError for a value that never settles (it repeats or keeps growing).
    CfgFile expandMacros(const std::map<std::string, std::string>& macros) const;

    // Reads the whole file at `path`, then parses its bytes.
    static CfgFile load(const std::string& path);

    // Parses configuration bytes; `path` only names the file in messages.
    static CfgFile parse(const std::string& bytes, const std::string& path);

    // The property's last value; "" when it has none.
    static std::string asString(const SectionProperties::value_type& property);
    static std::string asPathList(const SectionProperties::value_type& property);

private:
    // The loader's steps; nested to reach `sections`.
    class PurgeSection;
    class AddProperty;

    typedef std::map<Id<SectionNameTag>, SectionProperties> PropertyMap;
    PropertyMap sections;
    SectionProperties emptyProperties;
};

// The names of the configuration (CfgNames.h): SectionName::Application, PropertyName::mainjar, ...
#define VX_CFG_DECLARE_SECTION(id, name) extern const CfgFile::Id<CfgFile::SectionNameTag> id;
#define VX_CFG_DECLARE_PROPERTY(id, name) extern const CfgFile::Id<CfgFile::PropertyNameTag> id;
namespace SectionName {
VX_CFG_SECTIONS(VX_CFG_DECLARE_SECTION)
}  // namespace SectionName

namespace PropertyName {
VX_CFG_PROPERTIES(VX_CFG_DECLARE_PROPERTY)
}  // namespace PropertyName
#undef VX_CFG_DECLARE_SECTION
#undef VX_CFG_DECLARE_PROPERTY

std::string join(const std::vector<std::string>& values, char separator);

#endif  // CFGFILE_H
