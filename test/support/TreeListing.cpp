// Listings of directory trees, read without following links.
#include "TreeListing.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "TestSupport.h"

namespace testsupport {

namespace {
// This is 256 MiB, or 268435456 bytes. A file of exactly this size is still read and hashed; only
// a larger one is listed as unread.
const off_t kLargestHashed = 256 << 20;
}  // namespace

// A recursive walk that starts at the empty relative path and keys each entry by its path below
// root. The map sorts the paths, so the order in which readdir returns names has no effect on a
// comparison.
std::map<std::string, std::string> treeListing(const std::string& root, Detail detail) {
    std::map<std::string, std::string> found;
    std::function<void(const std::string&)> walk = [&](const std::string& rel) {
        const std::string path = rel.empty() ? root : root + "/" + rel;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            // A root that does not exist still gets an entry, so creating it later shows up as a
            // change of "" and not as an empty listing.
            found[rel] = "missing";
            return;
        }
        // The permission bits are written in decimal, so 0755 reads as 493. Only kTimes adds the
        // time here; under kIdentity a directory is told by its mode alone.
        const std::string mode =
            std::to_string(st.st_mode & 07777) +
            (detail == Detail::kTimes ? " @" + std::to_string(st.st_mtime) : std::string());
        if (S_ISLNK(st.st_mode)) {
            char buf[PATH_MAX];
            const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
            // readlink writes no terminating null, so its result gives the length. A failed call
            // returns -1 and leaves the target empty.
            found[rel] = "link " + std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            found[rel] = "dir " + mode;
            // A directory that cannot be opened keeps its own entry but gets none for its
            // contents.
            if (DIR* d = opendir(path.c_str())) {
                while (dirent* e = readdir(d)) {
                    const std::string n = e->d_name;
                    if (n != "." && n != "..") {
                        walk(rel.empty() ? n : rel + "/" + n);
                    }
                }
                closedir(d);
            }
        } else if (S_ISREG(st.st_mode)) {
            // A file larger than any a bundle holds (a sparse one of gigabytes, made to be
            // refused) is told by its size and, with kIdentity, its inode and time.
            const bool huge = st.st_size > kLargestHashed;
            // std::hash need only give equal results within one run of a program, so compare these
            // entries inside one test process and do not store them.
            std::string entry =
                "file " + mode + " " + std::to_string(st.st_size) + " " +
                (huge ? "unread" : std::to_string(std::hash<std::string>()(readFile(path))));
            if (detail == Detail::kIdentity) {
                // A file put in its place has another inode, even with the same bytes and time.
                entry +=
                    " inode " + std::to_string(st.st_ino) + " time " + std::to_string(st.st_mtime);
            }
            found[rel] = entry;
        } else {
            found[rel] = "other " + mode;
        }
    };
    walk("");
    return found;
}

// Index i of before_ belongs to index i of roots_, and changes() relies on that pairing.
Untouched::Untouched(std::vector<std::string> roots) : roots_(std::move(roots)) {
    for (const std::string& root : roots_) {
        before_.push_back(treeListing(root, Detail::kIdentity));
    }
}

std::string Untouched::changes() const {
    std::string out;
    for (size_t i = 0; i < roots_.size(); ++i) {
        const std::map<std::string, std::string> now = treeListing(roots_[i], Detail::kIdentity);
        const std::string at = roots_[i] + "/";
        // The first pass over the old listing finds what was removed or changed. Added paths have
        // no old entry, so they need the second pass.
        for (const auto& b : before_[i]) {
            const auto n = now.find(b.first);
            if (n == now.end()) {
                out += at + b.first + ": removed (was " + b.second + ")\n";
            } else if (n->second != b.second) {
                out += at + b.first + ": " + b.second + " -> " + n->second + "\n";
            }
        }
        for (const auto& n : now) {
            if (before_[i].count(n.first) == 0) {
                out += at + n.first + ": added (" + n.second + ")\n";
            }
        }
    }
    return out;
}

}  // namespace testsupport
