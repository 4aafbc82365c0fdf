// Folding locales on Linux: a Turkish locale compiled here, since a machine may have no locale
// but C.UTF-8 installed, and found through glibc's LOCPATH.
#include "FoldingLocales.h"

FoldingLocales::FoldingLocales() {
    const std::string turkish = "tr_TR.ISO-8859-9";
    testsupport::runProcess(
        "/bin/sh",
        {"-c", "localedef -i tr_TR -f ISO-8859-9 \"$1\" >/dev/null 2>&1", "sh", dir / turkish});
    searchPath.reset(new testsupport::EnvGuard("LOCPATH", dir.path()));
    list = {"C.UTF-8", turkish};
}
