// Loading a configuration file that fails to read part-way, through a stand-in for read(2).
//
// The stand-in replaces the C library's read for this whole executable (the loader is linked
// in statically), so it lives in an executable of its own. Armed for one file, it hands out
// the file's first bytes as they are and then fails as a broken device would.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CfgFile.h"
#include "ErrorHandling.h"
#include "TestSupport.h"

namespace {

struct FailingFile {
    bool armed = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t goodBytes = 0;  // read as they are; the read at this offset fails
    int error = 0;
};

FailingFile failing;

// Arms the stand-in for the file at `path` while alive.
class FailReadsOf {
public:
    FailReadsOf(const std::string& path, off_t goodBytes, int error) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            ADD_FAILURE() << "stat " << path << ": " << std::strerror(errno);
            return;
        }
        failing.device = st.st_dev;
        failing.inode = st.st_ino;
        failing.goodBytes = goodBytes;
        failing.error = error;
        failing.armed = true;
    }
    ~FailReadsOf() { failing.armed = false; }

    FailReadsOf(const FailReadsOf&) = delete;
    FailReadsOf& operator=(const FailReadsOf&) = delete;
};

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    struct stat st;
    if (failing.armed && ::fstat(fd, &st) == 0 && st.st_dev == failing.device &&
        st.st_ino == failing.inode) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= failing.goodBytes) {
            errno = failing.error;
            return -1;
        }
        size = std::min(size, static_cast<size_t>(failing.goodBytes - at));
    }
    return ::syscall(SYS_read, fd, buffer, size);
}

namespace {

TEST(CfgFileLoad, ReadErrorGivesNoPartialModel) {
    // Good lines, then a header without ']' that parsing stops at: a read that fails before
    // the header's line is whole is reported; once that line is read, the header is.
    std::string bytes = "[Application]\napp.mainjar=x.jar\n[ArgOptions]\n";
    while (bytes.size() < 100 * 1024) {
        bytes += "arguments=" + std::to_string(bytes.size()) + "\n";
    }
    const std::size_t goodEnd = bytes.size();
    bytes += "[JavaOptions\n";
    const struct {
        const char* name;
        off_t goodBytes;
        int error;
    } cases[] = {
        {"the first read fails", 0, EIO},
        {"a read fails in the first chunk", 100, EIO},
        {"a read fails after many chunks", 70000, EIO},
        {"a read fails inside the bad header's line", static_cast<off_t>(goodEnd + 5), EIO},
        {"another error", 9000, ENXIO},
    };
    testsupport::TempDir dir;
    const std::string path = dir / "A.cfg";
    testsupport::writeFile(path, bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FailReadsOf fail(path, c.goodBytes, c.error);
        try {
            CfgFile::load(path);
            ADD_FAILURE() << "no error";
        } catch (const VxErrorBase& e) {
            const std::string message =
                "Failed to read \"" + path + "\" file up to the end: " + std::strerror(c.error);
            EXPECT_EQ(message, e.rawMessage());
            const std::string what = dynamic_cast<const std::runtime_error&>(e).what();
            EXPECT_EQ(0u, what.rfind("CfgFile.cpp(", 0)) << what;
            EXPECT_NE(std::string::npos, what.find(") at load(): " + message)) << what;
        }
    }

    // Unarmed, and armed to fail only after the header's whole line, the same file stops at
    // the header.
    for (const off_t goodBytes : {static_cast<off_t>(-1), static_cast<off_t>(bytes.size())}) {
        SCOPED_TRACE(goodBytes);
        std::unique_ptr<FailReadsOf> fail;
        if (goodBytes >= 0) {
            fail = std::make_unique<FailReadsOf>(path, goodBytes, EIO);
        }
        try {
            CfgFile::load(path);
            ADD_FAILURE() << "no error";
        } catch (const VxErrorBase& e) {
            EXPECT_NE(std::string::npos, std::string(e.rawMessage()).find("Missing ']' character"));
        }
    }
    bytes.resize(goodEnd);
    testsupport::writeFile(path, bytes);
    EXPECT_EQ(1u, CfgFile::load(path).getProperties(SectionName::Application).size());
}

}  // namespace
