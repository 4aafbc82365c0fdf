// Listings of directory trees, to show what a run wrote and that it left the rest unchanged.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// What a listing tells of each path beyond its kind, mode and content: also the modification
// time to the second (of files and directories: a copy that keeps times compares equal), or also
// a file's inode and time (a file put back in its place differs even with the same bytes).
enum class Detail { kContent, kTimes, kIdentity };

// Every path below root (root itself as ""), links not followed: "dir MODE", "link TARGET" or
// "file MODE SIZE HASH", with what `detail` adds.
std::map<std::string, std::string> treeListing(const std::string& root,
                                               Detail detail = Detail::kContent);

// Listings of trees taken now; changes() tells what differs later, so a test shows that a run
// left every input and everything beside OUT as it was.
class Untouched {
public:
    explicit Untouched(std::vector<std::string> roots);
    // One line per path added, removed or changed since construction; empty when none.
    std::string changes() const;

private:
    std::vector<std::string> roots_;
    std::vector<std::map<std::string, std::string> > before_;
};

}  // namespace testsupport
