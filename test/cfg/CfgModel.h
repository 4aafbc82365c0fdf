// A loaded configuration as plain strings, so that tests compare whole models.
#ifndef CFGMODEL_H
#define CFGMODEL_H

#include <map>
#include <string>
#include <vector>

#include "CfgFile.h"

namespace cfgtest {

// Section name -> property name -> values.
typedef std::map<std::string, std::map<std::string, std::vector<std::string> > > Model;

// The sections that hold properties; a lookup of an absent one gives an empty map.
inline Model modelOf(const CfgFile& cfg) {
#define VX_CFG_SECTION_ID(id, name) SectionName::id,
    const CfgFile::Id<CfgFile::SectionNameTag> sections[] = {VX_CFG_SECTIONS(VX_CFG_SECTION_ID)};
#undef VX_CFG_SECTION_ID
    Model model;
    for (const auto& section : sections) {
        for (const auto& property : cfg.getProperties(section)) {
            model[section.name()][property.first.name()] = property.second;
        }
    }
    return model;
}

}  // namespace cfgtest

#endif  // CFGMODEL_H
