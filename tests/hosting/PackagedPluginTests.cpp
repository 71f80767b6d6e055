// The Debian package's copies, unpacked into a folder of their own by the Package
// test (tests/package), which runs these beside the hosting tests pointed at the
// package's bundles. Without PLOVEX_PACKAGE_ROOT they are skipped.

#include "HostedPlugin.h"
#include "gui/ManualOpener.h"

#include <gtest/gtest.h>

#include <cstdlib>

using QLM::ManualOpener;
using QLM::Test::bundleUnderTest;
using QLM::Test::Format;
using QLM::Test::isolateHome;

namespace
{
juce::File packageRoot()
{
    const char* root = std::getenv ("PLOVEX_PACKAGE_ROOT");
    return root != nullptr && *root != 0 ? juce::File (root) : juce::File();
}

struct PackagedPlovex : testing::Test
{
    void SetUp() override
    {
        if (packageRoot() == juce::File())
            GTEST_SKIP() << "PLOVEX_PACKAGE_ROOT names no unpacked package (the Package test sets it)";

        ASSERT_TRUE (isolateHome());
    }
};
} // namespace

TEST_F (PackagedPlovex, TheHostingTestsLoadThePackagesBundles)
{
    // What a host finds in the system's plug-in folders, in the package.
    EXPECT_EQ (bundleUnderTest (Format::vst3), packageRoot().getChildFile ("usr/lib/vst3/Plovex.vst3"));
    EXPECT_EQ (bundleUnderTest (Format::lv2), packageRoot().getChildFile ("usr/lib/lv2/Plovex.lv2"));
}

TEST_F (PackagedPlovex, OpenManualFindsThePackagesCopyUnlessTheUserHasOne)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto packaged = packageRoot().getChildFile ("usr/share/doc/plovex/Plovex.pdf");
    const auto users = home.getChildFile (".local/share/Quillmere/Manuals/Plovex.pdf");
    ASSERT_TRUE (packaged.existsAsFile()) << packaged.getFullPathName();
    ASSERT_FALSE (users.exists()) << "the test's home must start without a manual";

    juce::File opened;
    ManualOpener opener;
    opener.locations = ManualOpener::installedLocations ("Plovex", home, packageRoot());
    opener.openFile = [&] (const juce::File& file) { opened = file; return ManualOpener::Outcome::opened; };
    opener.openAddress = [] (const juce::URL& address) {
        ADD_FAILURE() << "opened " << address.toString (false) << " although the package holds the manual";
        return ManualOpener::Outcome::opened;
    };

    EXPECT_EQ (opener.open ("Plovex"), "");
    EXPECT_EQ (opened, packaged);

    // The user's own copy (scripts/install.sh) comes first.
    ASSERT_TRUE (users.getParentDirectory().createDirectory());
    ASSERT_TRUE (packaged.copyFileTo (users));
    EXPECT_EQ (opener.open ("Plovex"), "");
    EXPECT_EQ (opened, users);
    EXPECT_TRUE (users.deleteFile());
}
