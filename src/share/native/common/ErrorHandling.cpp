// Error messages with their throw site, error reports through the default logger.
#include "ErrorHandling.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sstream>

#include "FileUtils.h"
#include "Log.h"

namespace {

// Builds the text of thrown errors, hands caught ones to the default logger and joins two messages
// into one. makeException wraps the text in a VxError, whose constructor calls makeMessage, so
// what() carries the throw site while rawMessage() keeps the bare text. The trim flags are
// separate bits, so they combine with |.
enum TrimMode { TrimLeading = 16, TrimTrailing = 32 };

// The logger takes the base name of the file.
void reportError(const SourceCodePos& pos, const std::string& msg) {
    Logger::defaultLogger().log(Logger::ERROR, pos.file, pos.line, pos.function, msg);
}

bool isWhitespace(char c) {
    // isspace is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Returns the index in `s` of the last character written, or the largest index
// value when nothing was written.
std::string::size_type printWithoutWhitespaces(std::ostream& out, const std::string& s, int mode) {
    std::string::size_type begin = 0;
    std::string::size_type end = s.size();
    if (mode & TrimLeading) {
        while (begin < end && isWhitespace(s[begin])) {
            ++begin;
        }
    }
    if (mode & TrimTrailing) {
        while (end > begin && isWhitespace(s[end - 1])) {
            --end;
        }
    }
    if (begin == end) {
        return std::numeric_limits<std::string::size_type>::max();
    }
    out.write(s.data() + begin, static_cast<std::streamsize>(end - begin));
    return end - 1;
}

}  // namespace

std::string makeMessage(const std::runtime_error& e, const SourceCodePos& pos) {
    return (tstrings::any() << FileUtils::basename(pos.file) << "(" << pos.line << ") at "
                            << pos.function << "(): " << e.what())
        .str();
}

VxError<std::runtime_error> makeException(const tstrings::any& msg, const SourceCodePos& pos) {
    return VxError<std::runtime_error>(std::runtime_error(msg.str()), pos);
}

VxError<std::runtime_error> makeException(const char* msg, const SourceCodePos& pos) {
    return VxError<std::runtime_error>(std::runtime_error(msg), pos);
}

void reportError(const SourceCodePos& pos, const std::runtime_error& e) {
    reportError(pos,
                (tstrings::any() << "Exception with message '" << e.what() << "' caught").str());
}

void reportUnknownError(const SourceCodePos& pos) {
    reportError(pos, "Unknown exception caught");
}

std::string lastCRTError() {
    // Call this before anything else that may change errno.
    return std::strerror(errno);
}

// "Failed" and " reason " give "Failed. reason"; "Failed: " and "reason" give "Failed: reason",
// since closing punctuation needs only a space.
std::string joinErrorMessages(const std::string& a, const std::string& b) {
    std::ostringstream printer;
    // A failed write throws instead of yielding a cut-off message.
    printer.exceptions(std::ios::badbit | std::ios::failbit);

    const std::string::size_type lastWritten = printWithoutWhitespaces(printer, a, TrimTrailing);
    std::string joiner;
    if (lastWritten != std::numeric_limits<std::string::size_type>::max()) {
        // std::strchr would also match a NUL byte in `a` against the terminator.
        const std::string punctuation(";.,:!?");
        joiner = punctuation.find(a[lastWritten]) != std::string::npos ? " " : ". ";
        printer << joiner;
    }

    if (printWithoutWhitespaces(printer, b, TrimLeading | TrimTrailing) ==
        std::numeric_limits<std::string::size_type>::max()) {
        std::string reply = printer.str();
        // `b` was blank, so the joiner already written is cut off again: "Failed. " shrinks by two
        // to "Failed". With `a` blank too, the joiner is empty and the result is "".
        reply.resize(reply.size() - joiner.size());
        return reply;
    }
    return printer.str();
}
