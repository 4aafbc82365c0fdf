// Folding locales on macOS: the system's own, where a UTF-8 locale folds bytes as the Latin-1
// letters they number.
#include "FoldingLocales.h"

FoldingLocales::FoldingLocales() : list{"tr_TR.ISO8859-9", "en_US.UTF-8"} {}
