// The launcher's one error type, the positions of throw and report sites, and error reports.
#ifndef ERRORHANDLING_H
#define ERRORHANDLING_H

#include <stdexcept>
#include <string>

#include "tstrings.h"

struct SourceCodePos {
    SourceCodePos(const char* file, const char* function, int line)
        : file(file), function(function), line(line) {}

    const char* file;
    const char* function;
    int line;
};

// Position of the site that names it. A site may name its function itself: the name its
// messages and trace lines have always given, where that differs from the C++ function (a
// lambda, a destructor, a helper) that holds the site.
#define VX_SOURCE_POS_IN(funcName) SourceCodePos(__FILE__, (funcName), __LINE__)
#define VX_SOURCE_POS VX_SOURCE_POS_IN(__func__)

// Throw sites are one line: VX_THROW(tstrings::any() << "..." << value);
#define VX_THROW_IN(funcName, msg) throw makeException((msg), VX_SOURCE_POS_IN(funcName))
#define VX_THROW(msg) VX_THROW_IN(__func__, msg)

// Catches every launcher error by reference; never deleted through this type.
class VxErrorBase {
public:
    virtual const char* rawMessage() const = 0;

protected:
    ~VxErrorBase() {}
};

std::string makeMessage(const std::runtime_error& e, const SourceCodePos& pos);

// what() gives the message with the throw site's position; rawMessage() the site's text.
template <class Base>
class VxError : public VxErrorBase, public Base {
public:
    VxError(const Base& e, const SourceCodePos& pos) : Base(e), message(makeMessage(e, pos)) {}

    const char* rawMessage() const override { return Base::what(); }
    ~VxError() override {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

VxError<std::runtime_error> makeException(const tstrings::any& msg, const SourceCodePos& pos);
VxError<std::runtime_error> makeException(const char* msg, const SourceCodePos& pos);

// Report a caught error as one ERROR event at `pos`, the report site.
void reportError(const SourceCodePos& pos, const std::runtime_error& e);
void reportUnknownError(const SourceCodePos& pos);

// The system's text for the current errno.
std::string lastCRTError();

std::string joinErrorMessages(const std::string& a, const std::string& b);

#endif  // ERRORHANDLING_H
