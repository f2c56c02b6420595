// Tagged memory: counters, peak, fatal zero-byte and exhausted-heap paths, the memory report.
#include "game/kernel/kernel_testing.h"
#include "tests/game/kernel/kernel_fixture.h"

#include "platform/heap.h"
#include "platform/heap_testing.h"
#include "tools/writers/text_tables.h"
#include "platform/message_box_testing.h"

namespace {

// Writes the French error texts that the fatal paths below show, and opens the log that every test
// reads back.
class MemoryTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        tree->Write("loc/text/fra/Errors.txt", tools::WriteErrorsText(tools::DefaultErrorTexts()));
        OpenLog();
    }
    void TearDown() override {
        // Clears any injected heap failure, so a test that stopped early leaves no failing
        // allocation for the next one.
        platform::HeapFailNext(0);
        KernelTest::TearDown();
    }
};

TEST_F(MemoryTest, AllocatedAndFreedBlocksLeaveTheCountersAndKeepThePeak) {
    struct Case {
        const char* name;
        void* (*alloc)(std::size_t, const char*);
    };
    // Both allocators go through the same counter checks, and the counters are reset for each
    // case. Traced: blocks of 40 and 100 give Count 2 and Total 140; freeing the 100 leaves Count
    // 1 and Total 40.
    for (const Case& c : {Case{"Alloc", &KelMemory_Alloc}, Case{"AllocZero", &KelMemory_AllocZero}}) {
        SCOPED_TRACE(c.name);
        KelMemory_ResetCounters();
        void* held = c.alloc(40, "held");
        void* block = c.alloc(100, "test");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(KelMemory_Count, 2);
        EXPECT_EQ(KelMemory_Total, 140);
        KelMemory_Free(block, "test");
        EXPECT_EQ(KelMemory_Count, 1);
        EXPECT_EQ(KelMemory_Total, 40);
        // Peak is the highest Total reached, so it stays at 140 after the frees.
        EXPECT_EQ(KelMemory_Peak, 140);
        KelMemory_Free(held, "held");
        EXPECT_EQ(KelMemory_Count, 0);
        EXPECT_EQ(KelMemory_Total, 0);
    }
}

TEST_F(MemoryTest, AllocZeroClearsTheBlockAndAcceptsZeroBytes) {
    platform::HeapFailNext(0);
    auto* bytes = static_cast<unsigned char*>(KelMemory_AllocZero(64, "zero"));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // Unlike Alloc in the next test, a zero-byte AllocZero returns a block and raises no error.
    void* empty = KelMemory_AllocZero(0, "empty");
    EXPECT_NE(empty, nullptr);
    EXPECT_FALSE(KelError_IsBusy());
    KelMemory_Free(empty, "empty");
    KelMemory_Free(bytes, "zero");
}

TEST_F(MemoryTest, ZeroByteAllocIsFatalError9) {
    // The fatal path ends in GameQuit. Its text is logged between "<<< ERREUR: " and " >>>" and
    // shown in exactly one box, with the tag named.
    EXPECT_THROW(KelMemory_Alloc(0, "ZeroTag"), GameQuit);
    const std::string log = LogText();
    const std::string message = "Donnees incoherentes. (bloc de zéro octet demandé pour ZeroTag)";
    EXPECT_NE(log.find("<<< ERREUR: " + message + " >>>"), std::string::npos);
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, message);
}

TEST_F(MemoryTest, ExhaustedHeapIsFatalForAllocAndLoggedForAllocZero) {
    // HeapFailNext(1) makes the next heap request fail. AllocZero then returns null and logs a
    // lowercase "erreur" line naming the tag, without leaving the error state busy.
    platform::HeapFailNext(1);
    EXPECT_EQ(KelMemory_AllocZero(10, "soft"), nullptr);
    EXPECT_FALSE(KelError_IsBusy());
    EXPECT_NE(LogText().find("<<< erreur : Memory Full (soft) >>>"), std::string::npos);

    platform::HeapFailNext(1);
    // The same failure is fatal for Alloc. Its box gives the refused byte count and tag, and Count
    // stays 0 because no block was recorded.
    EXPECT_THROW(KelMemory_Alloc(10, "hard"), GameQuit);
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, "Memoire pleine. (10 octets refusés pour hard)");
    EXPECT_EQ(KelMemory_Count, 0);
}

TEST_F(MemoryTest, FreeingNullIsLoggedAndIgnored) {
    // A null free is logged and returns without touching the counters.
    KelMemory_Free(nullptr, "none");
    EXPECT_EQ(KelMemory_Count, 0);
    EXPECT_NE(LogText().find("<<< erreur : Can't free memory (NULL) >>>"), std::string::npos);
}

TEST_F(MemoryTest, HeapCheckTextsAndLine) {
    const std::pair<int, const char*> cases[] = {
        {-1, "Heap has not been initialized"},
        {-2, "Heap appears to be consistent"},
        {-3, "Initial header information is bad or cannot be found"},
        {-4, "Bad node has been found or heap is damaged"},
        {-5, ""},
        {-6, "Pointer into heap is not valid"},
        {0, ""},
    };
    // Codes -1 to -6 map to the heap check texts, and -2 means consistent. Both -5 and a code
    // outside the list, such as 0, give an empty text.
    for (const auto& [result, text] : cases)
        EXPECT_STREQ(KelMemory_HeapCheckText(result), text) << result;
    KelMemory_CheckHeap();
    // The checked line keeps the spelling "Ckeck" as the code writes it.
    EXPECT_NE(LogText().find("\r\nHeap Ckeck = -2 : Heap appears to be consistent\r\n"), std::string::npos);
}

TEST_F(MemoryTest, MemoryReportListsTheCountersThenTheHeapAndTheStatus) {
    void* block = KelMemory_Alloc(300, "report");
    KelDebug_LogMemory("Exiting Kelmora 3.");
    const std::string log = LogText();
    const char* expected[] = {
        "\r\n\n----- debug_check_all (Exiting Kelmora 3.) ----\r\n",
        "Nombre d'allocations non libérées : 1\r\n",
        "Taille non libérée : 300\r\n",
        "Taille maxi des allocs : 300\r\n",
        "Heap Ckeck = -2 : ",
        "percent of memory in use    ",
        "bytes of physical memory    ",
        "free physical memory bytes  ",
        "bytes of paging file        ",
        "free bytes of paging file   ",
        "user bytes of address space ",
        "free user bytes             ",
    };
    std::size_t at = 0;
    // Each line is searched for from where the previous one was found, so the report must hold
    // them in this order.
    for (const char* line : expected) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    KelMemory_Free(block, "report");
}

TEST_F(MemoryTest, OpeningTheLogRestartsTheBlockCount) {
    void* block = KelMemory_Alloc(8, "before");
    EXPECT_EQ(KelMemory_Count, 1);
    // Opening the log restarts the block count at 0 while the block is still allocated.
    KelDebug_OpenLog();
    EXPECT_EQ(KelMemory_Count, 0);
    KelMemory_Free(block, "before");
}

} // namespace
