// The entitlements the launcher is signed with: a well-formed property list of exactly four grants.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PlistCheck.h"
#include "TestSupport.h"

namespace {

TEST(Entitlements, GrantExactlyWhatTheVirtualMachineNeeds) {
    const std::string text = testsupport::readFile(VX_ENTITLEMENTS_PATH);
    const plistcheck::Plist plist = plistcheck::readPlist(text);
    ASSERT_TRUE(plist.ok) << plist.error << "\n" << text;
    const std::map<std::string, std::string> granted = {
        // The virtual machine's compilers write code to memory and run it.
        {"com.apple.security.cs.allow-jit", "true"},
        {"com.apple.security.cs.allow-unsigned-executable-memory", "true"},
        // The runtime's libraries and the application's native ones carry other signatures.
        {"com.apple.security.cs.disable-library-validation", "true"},
        // DYLD_ variables given to the application keep their effect.
        {"com.apple.security.cs.allow-dyld-environment-variables", "true"},
    };
    EXPECT_EQ(granted, plist.entries) << text;
}

}  // namespace
