// The fixture of the inventory, subject and save tests: a fresh data tree, the kernel's quit
// path turned into an exception, the modules and the fakes reset.
#pragma once

#include "game/kernel/chapter.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/save.h"
#include "game/kernel/sujet.h"
#include "game/puzzles/puzzle.h"
#include "tests/game/kernel/invsave/fake_peers.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "game/ui/ui.h"

#include <algorithm>
#include <string>
#include <vector>

class InvSaveTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        fakes::Reset();
        KelInventaire_Reset();
        KelSujet_ResetAll();
        KelSave_SetGameNumber(1);
    }

    fakes::Peers& peers = fakes::Get();

    // The draws recorded from one bank.
    std::vector<fakes::Draw> DrawsOf(const std::string& p_Bank) const {
        std::vector<fakes::Draw> draws;
        for (const fakes::Draw& draw : peers.draws)
            if (draw.bank == p_Bank) draws.push_back(draw);
        return draws;
    }

    // Adds objects by name, in order.
    void Carry(std::initializer_list<const char*> p_Names) {
        for (const char* name : p_Names)
            KelInventaire_AddObjet(fakes::Id(1, name), fakes::Get().sections[1][fakes::Id(1, name)].param);
    }

    std::vector<std::string> CarriedNames() const {
        std::vector<std::string> names;
        for (const KelInventaire_Entry& entry : KelInventaire_CopyList())
            names.push_back(entry.name.c_str());
        return names;
    }

    int ErrorLines(const std::string& p_Fragment) const {
        return static_cast<int>(
            std::count_if(debug.Lines().begin(), debug.Lines().end(), [&](const std::string& l) {
                return l.find("<<< erreur") != std::string::npos && l.find(p_Fragment) != std::string::npos;
            }));
    }
};
