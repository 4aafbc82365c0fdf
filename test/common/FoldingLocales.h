// Locales whose own tolower folds other bytes than 'A' to 'Z', as the system can provide them.
#ifndef FOLDINGLOCALES_H
#define FOLDINGLOCALES_H

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

// Makes the locales available for its lifetime, building them first where the system needs it.
class FoldingLocales {
public:
    FoldingLocales();

    // Names for setlocale; one the machine lacks is refused there.
    const std::vector<std::string>& names() const { return list; }

    FoldingLocales(const FoldingLocales&) = delete;
    FoldingLocales& operator=(const FoldingLocales&) = delete;

private:
    testsupport::TempDir dir;                           // where built locales are kept
    std::unique_ptr<testsupport::EnvGuard> searchPath;  // where the C library looks for them
    std::vector<std::string> list;
};

#endif  // FOLDINGLOCALES_H
