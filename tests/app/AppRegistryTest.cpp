// The application's registry values: which reader creates the key, which writer never does, and
// the OEM suffix on every name but ResetDelay.
#include <gtest/gtest.h>

#include "VirtualMachineFixture.h"
#include "app/AppRegistry.h"

namespace nalo::app::testing {
namespace {

using platform::RegStatus;

// Each test starts from a freshly booted virtual machine built from the default description.
class AppRegistryTest : public VirtualMachineTest {
  protected:
    void SetUp() override {
        VirtualMachineTest::SetUp();
        Boot(sim::VirtualMachineDescription{});
    }
};

// Both writers fail while the key is absent. Afterwards the save-folder read reports KeyMissing,
// the key still cannot be opened, and CheckRights reports it as not found.
TEST_F(AppRegistryTest, WritersThatNeverCreateTheKeyLeaveNoTrace) {
    const AppRegistry registry("Arvo");
    EXPECT_FALSE(registry.WriteRegionalSetting("Non-US"));
    EXPECT_FALSE(registry.WriteCurrentSaveDir("/home/x"));
    std::string folder;
    EXPECT_EQ(registry.ReadCurrentSaveDir(folder), AppRegistry::SaveDirState::KeyMissing);
    EXPECT_EQ(Reg().OpenKey(kAppKey), RegStatus::NotFound);
    EXPECT_EQ(registry.CheckRights(), RegStatus::NotFound);
}

// Each of the three readers creates the key and stores its default under the name with the
// constructor's suffix appended. RegDword returns the value as decimal text, so 0xFFFF appears as
// 65535.
TEST_F(AppRegistryTest, ReadersThatCreateWriteTheirDefaultUnderTheSuffixedName) {
    const AppRegistry registry("Arvo");
    EXPECT_EQ(registry.ReadShowNonBidiDialog(), 1u);
    EXPECT_EQ(RegDword("ShowNonBidiDialogArvo"), "1");
    EXPECT_EQ(registry.ReadEnableActiveHelp(), 0xFFFFu);
    EXPECT_EQ(RegDword("EnableActiveHelpArvo"), "65535");
    EXPECT_EQ(registry.ReadRegionalSetting(), "US");
    EXPECT_EQ(RegString("RegionalSettingsArvo"), "US");
    EXPECT_EQ(registry.CheckRights(), RegStatus::Ok);

    // Values present are read as they stand.
    EXPECT_TRUE(registry.WriteShowNonBidiDialog(0));
    EXPECT_EQ(registry.ReadShowNonBidiDialog(), 0u);
    EXPECT_TRUE(registry.WriteRegionalSetting("Non-US"));
    EXPECT_EQ(registry.ReadRegionalSetting(), "Non-US");
    // The maker's own models use the bare names.
    EXPECT_EQ(AppRegistry("").ReadRegionalSetting(), "US");
    // An empty suffix reads and creates the bare name, which sits beside the suffixed value.
    EXPECT_EQ(RegString("RegionalSettings"), "US");
}

// The key is created by hand so that the save-folder read reaches the value itself. With no value
// present the state is ValueUnreadable and the out parameter is left untouched.
TEST_F(AppRegistryTest, SaveFolderStatesAndResetDelay) {
    const AppRegistry registry;
    ASSERT_EQ(Reg().CreateKey(kAppKey), RegStatus::Ok);
    std::string folder = "unchanged";
    EXPECT_EQ(registry.ReadCurrentSaveDir(folder), AppRegistry::SaveDirState::ValueUnreadable);
    EXPECT_EQ(folder, "unchanged");
    EXPECT_TRUE(registry.StoreSaveDirectory("/home/user/Documents"));
    EXPECT_EQ(registry.ReadCurrentSaveDir(folder), AppRegistry::SaveDirState::Ok);
    EXPECT_EQ(folder, "/home/user/Documents");

    // ResetDelay defaults to 5000. A suffixed registry also reads it under the bare name, as the
    // 1234 written here shows.
    EXPECT_EQ(registry.ReadResetDelay(), 5000u);
    ASSERT_EQ(Reg().WriteDword(kAppKey, "ResetDelay", 1234), RegStatus::Ok);
    EXPECT_EQ(AppRegistry("Arvo").ReadResetDelay(), 1234u);
}

}  // namespace
}  // namespace nalo::app::testing
