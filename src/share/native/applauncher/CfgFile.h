// The launcher configuration file: its vocabulary, its loader, lookups and macro expansion.
#ifndef CFGFILE_H
#define CFGFILE_H

#include <cstring>
#include <map>
#include <string>
#include <vector>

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

namespace SectionName {
extern const CfgFile::Id<CfgFile::SectionNameTag> Application;
extern const CfgFile::Id<CfgFile::SectionNameTag> JavaOptions;
extern const CfgFile::Id<CfgFile::SectionNameTag> AppCDSJavaOptions;
extern const CfgFile::Id<CfgFile::SectionNameTag> AppCDSGenerateCacheJavaOptions;
extern const CfgFile::Id<CfgFile::SectionNameTag> ArgOptions;
}  // namespace SectionName

namespace PropertyName {
extern const CfgFile::Id<CfgFile::PropertyNameTag> version;
extern const CfgFile::Id<CfgFile::PropertyNameTag> mainjar;
extern const CfgFile::Id<CfgFile::PropertyNameTag> mainmodule;
extern const CfgFile::Id<CfgFile::PropertyNameTag> mainclass;
extern const CfgFile::Id<CfgFile::PropertyNameTag> classpath;
extern const CfgFile::Id<CfgFile::PropertyNameTag> modulepath;
extern const CfgFile::Id<CfgFile::PropertyNameTag> runtime;
extern const CfgFile::Id<CfgFile::PropertyNameTag> splash;
extern const CfgFile::Id<CfgFile::PropertyNameTag> memory;
extern const CfgFile::Id<CfgFile::PropertyNameTag> arguments;
extern const CfgFile::Id<CfgFile::PropertyNameTag> javaOptions;
}  // namespace PropertyName

std::string join(const std::vector<std::string>& values, char separator);

#endif  // CFGFILE_H
