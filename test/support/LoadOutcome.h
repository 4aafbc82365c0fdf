// What one way of loading a configuration gives: the model, or the raw message of its error.
#ifndef LOADOUTCOME_H
#define LOADOUTCOME_H

#include <string>

#include "CfgFile.h"
#include "ErrorHandling.h"

namespace testsupport {

struct Loaded {
    bool failed = false;
    std::string error;
    CfgFile cfg;
};

template <class Load>
Loaded loadWith(Load load) {
    Loaded result;
    try {
        result.cfg = load();
    } catch (const VxErrorBase& e) {
        result.failed = true;
        result.error = e.rawMessage();
    }
    return result;
}

}  // namespace testsupport

#endif  // LOADOUTCOME_H
