// The main-loop mode, the single-instance test and the exception report.
#include "game/kernel/main.h"
#include "platform/instance_lock.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "platform/message_box_testing.h"

#include <cstdlib>
#include <stdexcept>

namespace {

using MainTest = KernelTest;

// SetLoop hands back the mode it replaces, so a caller can keep that value and pass it back on
// close to return to where it was. Setting WARP first makes the saved value known.
TEST_F(MainTest, SetLoopReturnsThePreviousModeSoThatACloseRestoresIt) {
    KelMain_SetLoop(KelMain_loop_WARP);
    const std::int32_t saved = KelMain_SetLoop(KelMain_loop_CARTE);
    EXPECT_EQ(saved, KelMain_loop_WARP);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_CARTE);
    EXPECT_EQ(KelMain_SetLoop(saved), KelMain_loop_CARTE);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
}

TEST_F(MainTest, AnInstanceNameHeldByAnotherOwnerIsAlreadyRunning) {
    // The lock directory is pointed into the fixture's tree for this test only, so its locks stay
    // out of any real run's directory; it is unset at the end.
    setenv("KELMORA_LOCK_DIR", tree->Root().c_str(), 1);
    platform::InstanceLock other;
    ASSERT_TRUE(other.Acquire("Kelmora 3"));
    // Only the name held by the other lock reads as running; a different name does not.
    EXPECT_TRUE(KelMain_IsAlreadyRunning("Kelmora 3"));
    EXPECT_FALSE(KelMain_IsAlreadyRunning("Beyond Kelmora 2"));
    other.Release();
    EXPECT_FALSE(KelMain_IsAlreadyRunning("Kelmora 3"));
    // The game keeps its claim: nobody else gets the name now.
    platform::InstanceLock late;
    EXPECT_FALSE(late.Acquire("Kelmora 3"));
    unsetenv("KELMORA_LOCK_DIR");
}

TEST_F(MainTest, AnEscapedExceptionIsLoggedBetweenStarsThenEndsTheGameAsAFatalError) {
    OpenLog();
    std::runtime_error error("Direct Draw (DDERR_SURFACELOST) : CDirectDrawWindow::Flip");
    EXPECT_THROW(KelMain_OnException(error), GameQuit) << "the fatal error's quit path";
    // The expected report is two rows of 118 stars, the message line, two more rows, and then a
    // blank line, with every line ending in CR LF.
    const std::string stars(118, '*');
    const std::string expected =
        "\r\n" + stars + "\r\n" + stars +
        "\r\n*** EXCEPTION : Direct Draw (DDERR_SURFACELOST) : CDirectDrawWindow::Flip\r\n" + stars + "\r\n" +
        stars + "\r\n\r\n";
    const std::string log = LogText();
    // The report is searched for rather than compared, since the log already holds the text
    // written when it opened.
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    // The player is told in the game's error box.
    const auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Direct Draw (DDERR_SURFACELOST) : CDirectDrawWindow::Flip");
    EXPECT_EQ(boxes[0].title, "Kelmora3 - Error");
    EXPECT_EQ(boxes[0].icon, platform::MessageBoxIcon::Error);

    // Met while an error is being reported: logged only, no second box.
    std::runtime_error again("again");
    // This second call is not wrapped in EXPECT_THROW: it returns normally after logging.
    KelMain_OnException(again);
    EXPECT_NE(LogText().find("*** EXCEPTION : again"), std::string::npos);
    EXPECT_EQ(platform::RecordedMessageBoxes().size(), 1u);
}

} // namespace
