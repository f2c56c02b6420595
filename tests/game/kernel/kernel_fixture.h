// A fixture for the kernel's tests: a fresh data tree as working directory, the quit path
// turned into an exception, and every kernel module reset.
#pragma once

#include "game/kernel/config.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/log.h"
#include "game/kernel/memory.h"
#include "game/kernel/interp_commands.h"
#include "framework/pixelformat.h"
#include "framework/cstring.h"
#include "game/kernel/display.h"
#include "game/kernel/main.h"
#include "platform/file.h"
#include "platform/file_testing.h"
#include "platform/message_box_testing.h"
#include "tests/support/data_tree.h"
#include "tests/support/debug_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

// Thrown by the test quit path where the game would end.
struct GameQuit : std::runtime_error {
    GameQuit() : std::runtime_error("game quit") {}
};

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_unique<testing_support::DataTree>();
        KelError_SetQuitFunction([] { throw GameQuit(); });
        KelError_Reset();
        KelDebug_Reset();
        KelMemory_ResetCounters();
        KelConfig_SetDefaults();
        KelConfig_Langue = KelConfig_SousTitre = "fra";
        KelConfig_LangueDir = KelConfig_SousTitreDir = "fra\\";
        KelFile_DiscRoot = "";
        Interp_CurrentWorld = 1;
        platform::SetDiscFolders({}, false);
        platform::ClearRecordedMessageBoxes();
    }

    void TearDown() override {
        KelDebug_LogOn = 0;
        KelError_SetQuitFunction(nullptr);
        KelError_Reset();
        KelDebug_Reset();
        platform::ResetDiscFolders();
        tree.reset();
    }

    // Turns logging on and opens the running log.
    void OpenLog() {
        KelDebug_LogOn = 1;
        KelDebug_OpenLog();
    }

    // The running log's text.
    std::string LogText() const { return tree->Read(std::string("Datas/") + KelDebug_GetLogPath()); }

    std::unique_ptr<testing_support::DataTree> tree;
    testing_support::DebugCapture debug;
};
