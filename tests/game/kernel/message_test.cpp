// messages.txt held from start-up to shut-down.
#include "tests/game/kernel/kernel_fixture.h"

#include "game/kernel/message.h"
#include "tests/support/noise.h"
#include "tools/writers/text_tables.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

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

// The game reads no message, so a file that is no text would go unseen: it is told naming the
// file and its first byte that no text holds, and kept as it is.
TEST_F(MessageTest, AFileThatIsNoTextIsToldAndKept) {
    const struct {
        const char* name;
        std::string bytes;
        const char* told; // null: nothing told
    } cases[] = {
        {"noise", testing_support::NoiseBytes(4096, 11), "(not text: byte 0x"},
        {"a zero byte inside", std::string("Bienvenue\r\n\0\r\n", 13), "(not text: byte 0x00 at offset 11)"},
        {"text", tools::WriteMessagesText({"Bienvenue", "Au revoir\tfin"}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree->Write("loc/text/fra/messages.txt", c.bytes);
        const std::size_t before = LogText().size();
        KelMessage_MainInit();
        const std::string log = LogText().substr(before);
        const std::string told =
            "KelMessage_MainInit(): loc\\text\\fra\\messages.txt n'est pas un texte de messages ";
        EXPECT_EQ(log.find(told) != std::string::npos, c.told != nullptr) << log;
        if (c.told) {
            EXPECT_NE(log.find(told + c.told), std::string::npos) << log;
        }
        ASSERT_NE(KelMessage_GetBlock(), nullptr);
        EXPECT_EQ(std::memcmp(KelMessage_GetBlock(), c.bytes.data(), c.bytes.size()), 0);
        KelMessage_MainClose();
    }
}

// A messages.txt too large for a text table is refused from its size, before any of it is read
// or a block is asked for: the log names it with its whole size, never a size wrapped below zero
// (2 GiB) nor to its low word (4 GiB and one byte, taken for one byte), and the game goes on.
TEST_F(MessageTest, AFileTooLargeIsToldWithItsWholeSizeAndNothingIsAllocated) {
    const std::filesystem::path path = tree->Root() + "/Datas/loc/text/fra/messages.txt";
    const platform::FileKindBound& bound = platform::BoundOf(platform::FileKind::TextTable);
    for (const std::uint64_t size :
         {bound.maxBytes + 1, std::uint64_t{1} << 31, (std::uint64_t{1} << 32) + 1}) {
        SCOPED_TRACE(size);
        tree->Write("loc/text/fra/messages.txt", "");
        std::filesystem::resize_file(path, size);
        const std::size_t before = LogText().size();
        KelMessage_MainInit();
        const std::string log = LogText().substr(before);
        EXPECT_NE(log.find("KelMessage_MainInit(): fichier messages.txt illisible : "
                           "Datas\\loc\\text\\fra\\messages.txt : too large for a text table: " +
                           std::to_string(size) + " bytes, at most " + std::to_string(bound.maxBytes)),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("octets refusés"), std::string::npos) << log;
        EXPECT_EQ(KelMessage_GetBlock(), nullptr);
        EXPECT_EQ(KelMemory_Count, 0);
        EXPECT_FALSE(KelError_IsBusy());
        KelMessage_MainClose();
    }
}

} // namespace
