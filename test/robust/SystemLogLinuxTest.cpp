// The launcher's error line in the system log: the launcher runs in a mount namespace whose
// /dev/log is a datagram socket of the test, and the test reads what arrives there.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace testsupport;

namespace robust {
namespace {

// The exit code of the namespace helper when the machine does not allow it.
const int kNoNamespace = 77;

// A bound datagram socket standing in for the system log; closed with the test.
class LogSocket {
public:
    // Throws when the socket cannot be made or bound. The path must be shorter than sun_path, so
    // that its terminating NUL fits as well.
    explicit LogSocket(const std::string& path) : path(path) {
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (fd < 0 || path.size() >= sizeof(addr.sun_path)) {
            throw std::runtime_error("cannot make a socket at " + path);
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        // Fails if a file already exists at the path, which is why the destructor unlinks it: the
        // next case binds the same name again.
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
            throw std::runtime_error("bind(" + path + ") failed: " + std::strerror(errno));
        }
    }
    ~LogSocket() {
        ::close(fd);
        ::unlink(path.c_str());
    }

    // Every datagram that has arrived, in order.
    std::vector<std::string> received() {
        // Call this after the launcher has ended. A local datagram is queued by the time its send
        // returns, so nothing is still on the way then.
        std::vector<std::string> out;
        std::vector<char> buffer(65536);
        for (;;) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            // With MSG_DONTWAIT an empty queue gives -1 at once, and that ends the loop. Zero is
            // an empty datagram and is kept as an empty string.
            if (n < 0) {
                return out;
            }
            out.emplace_back(buffer.data(), size_t(n));
        }
    }

    // A copy would close the descriptor and unlink the path a second time.
    LogSocket(const LogSocket&) = delete;
    LogSocket& operator=(const LogSocket&) = delete;

private:
    std::string path;
    int fd;
};

// What syslog(3) sends: "<priority>", a 15-character time stamp and a blank, "tag: message".
// User facility (1) at error priority (3) is 1 * 8 + 3.
std::string recordBody(const std::string& datagram) {
    const std::string priority = "<11>";
    // The priority takes offsets 0 to 3 and the time stamp 4 to 18, so the blank is at 19 and the
    // body starts at 20. The length is tested before offset 19 is read.
    if (datagram.compare(0, priority.size(), priority) != 0 || datagram.size() < 20 ||
        datagram[19] != ' ') {
        // Returned in place of a body, so that the caller's comparison fails and shows the whole
        // datagram.
        return "not an error record of the user facility: " + datagram;
    }
    return datagram.substr(20);
}

class SystemLog : public ::testing::Test {
protected:
    TempDir tmp;
    StandinRuns runs;

    // Starts `exe` in the namespace, /dev/log being `socketPath` ("-": none).
    ProcessResult run(const std::string& socketPath, const std::string& exe, const Launch& launch) {
        // The helper replaces itself with the launcher through execv, so the exit code is the
        // launcher's own, unless the helper gave up before that with 77, or with 127 when it could
        // not run the launcher.
        return runs.run({VX_DEVLOG_NAMESPACE_PATH, socketPath, exe}, launch);
    }
};

TEST_F(SystemLog, FailedLaunchSendsItsErrorLineOnce) {
    // The name holds printf conversions: a line used as a format string anywhere on its way to the
    // log or standard error would not arrive unchanged.
    const std::string missing = tmp / "no runtime %s%n%%";
    struct Case {
        const char* name;
        std::string cfg;
        std::vector<std::pair<std::string, std::string> > env;
        bool throughLink;
        std::string line;  // empty: a launch that succeeds, and nothing is logged
    } cases[] = {
        {"no runtime, the line holds % signs",
         "[Application]\napp.mainclass=Main\napp.runtime=" + missing + "\n",
         {},
         false,
         "Failed to find JVM in \"" + missing + "\" directory."},
        {"traced: the trace stays out of the log",
         "[Application]\napp.mainclass=Main\napp.runtime=" + missing + "\n",
         {{"VORNALIX_DEBUG", "true"}},
         false,
         "Failed to find JVM in \"" + missing + "\" directory."},
        {"the runtime fails, started through a link of another name",
         "[Application]\napp.mainclass=Main\n",
         {{"VX_STANDIN_RESULT", "3"}},
         true,
         "Failed to launch JVM"},
        {"a launch that succeeds", "[Application]\napp.mainclass=Main\n", {}, false, ""},
        {"a launch that succeeds, traced",
         "[Application]\napp.mainclass=Main\n",
         {{"VORNALIX_DEBUG", "true"}},
         false,
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = tmp / ("case" + std::to_string(++n));
        const Bundle b = makeStandinBundle(dir, "MyApp", c.cfg);
        std::string exe = b.exe;
        if (c.throughLink) {
            // The link is called Other, yet the record below must still be tagged MyApp, so the
            // tag may not come from the name the launcher was started by.
            exe = dir + "/Other";
            makeSymlink(b.exe, exe);
        }
        // The socket has to exist before the run, since the helper binds it over /dev/log. It is
        // closed and unlinked at the end of each round, so no record carries over into the next
        // case.
        LogSocket log(tmp / "log.sock");
        Launch launch;
        launch.env = c.env;
        const ProcessResult r = run(tmp / "log.sock", exe, launch);
        // Checked before anything else, because in this case the launcher never ran and its
        // results would mean nothing.
        if (r.exitCode == kNoNamespace) {
            GTEST_SKIP() << "the machine allows no private /dev/log: " << r.err;
        }
        const std::vector<std::string> records = log.received();
        const bool traced = std::find(c.env.begin(), c.env.end(),
                                      std::make_pair(std::string("VORNALIX_DEBUG"),
                                                     std::string("true"))) != c.env.end();
        if (c.line.empty()) {
            EXPECT_EQ(0, r.exitCode) << r.err;
            // The message is evaluated only when the expectation fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(records.empty()) << records.front();
            continue;
        }
        EXPECT_EQ(1, r.exitCode);
        if (traced) {
            // The trace shares standard error with the error line, so the line is searched for
            // between two line feeds, as a whole line with other output before it.
            EXPECT_NE(std::string::npos, r.err.find("\n" + c.line + "\n")) << r.err;
        } else {
            EXPECT_EQ(c.line + "\n", r.err);
        }
        // An ASSERT, because the next line reads the first record. The count of one also shows
        // that a traced run sends none of its trace to the log.
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ("MyApp: " + c.line, recordBody(records[0]));
    }
}

TEST_F(SystemLog, WithoutASystemLogTheFailureLooksAsBefore) {
    const std::string missing = tmp / "no runtime";
    const Bundle b = makeStandinBundle(
        tmp.path(), "MyApp", "[Application]\napp.mainclass=Main\napp.runtime=" + missing + "\n");
    // With "-" the helper leaves /dev empty, so there is no /dev/log to connect to.
    const ProcessResult r = run("-", b.exe, Launch());
    if (r.exitCode == kNoNamespace) {
        GTEST_SKIP() << "the machine allows no private /dev: " << r.err;
    }
    EXPECT_EQ(1, r.exitCode);
    // An exact comparison: the absent log may neither change the error line nor add a complaint of
    // its own.
    EXPECT_EQ("Failed to find JVM in \"" + missing + "\" directory.\n", r.err);
    EXPECT_EQ("", r.out);
}

}  // namespace
}  // namespace robust
