// messages.txt held from start-up to shut-down.
#include "tests/game/kernel/kernel_fixture.h"

#include "game/kernel/message.h"
#include "tools/writers/text_tables.h"

#include <cstring>

namespace {

class MessageTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
    }
};

TEST_F(MessageTest, MessagesOfTheSubtitleLanguageAreHeldUntilClose) {
    const std::string text = tools::WriteMessagesText({"Bienvenue", "Au revoir"});
    tree->Write("loc/text/fra/messages.txt", text);
    tree->Write("loc/text/eng/messages.txt", "other language");
    KelMessage_MainInit();
    ASSERT_NE(KelMessage_GetBlock(), nullptr);
    EXPECT_EQ(KelMessage_GetSize(), static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(std::memcmp(KelMessage_GetBlock(), text.data(), text.size()), 0);
    EXPECT_EQ(KelMemory_Count, 1);
    EXPECT_EQ(KelMemory_Total, static_cast<std::int32_t>(text.size() * 4));
    KelMessage_MainClose();
    EXPECT_EQ(KelMessage_GetBlock(), nullptr);
    EXPECT_EQ(KelMessage_GetSize(), 0);
    EXPECT_EQ(KelMemory_Count, 0);
    KelMessage_MainClose();
    EXPECT_EQ(KelMemory_Count, 0) << "a second close frees nothing";
}

TEST_F(MessageTest, MissingFileIsLoggedAndTheGameGoesOn) {
    KelMessage_MainInit();
    EXPECT_EQ(KelMessage_GetBlock(), nullptr);
    EXPECT_NE(LogText().find("<<< erreur : KelMessage_MainInit(): fichier messages.txt introuvable >>>"),
              std::string::npos);
    EXPECT_FALSE(KelError_IsBusy());
    KelMessage_MainClose();
    EXPECT_EQ(KelMemory_Count, 0);
}

} // namespace
