// Name tables for the kernel's tests, read by the game's own reader: the sections 0 to 2 a test
// writes, then every name of the interpreter's variables and an empty zone section.
#pragma once

#include "game/kernel/defname.h"
#include "tools/writers/scenario_writer.h"

#include <cstdint>
#include <stdexcept>
#include <string>

class NameTables {
public:
    // p_Names holds sections 0 to 2.
    explicit NameTables(tools::DefNamesWriter p_Names) {
        p_Names.Section(3);
        for (const char* variable : tools::InterpreterVariableNames())
            p_Names.Name(variable);
        p_Names.Section(4);
        m_Text = p_Names.End().Text();
        DefName_Reset();
        if (DefName_Init(m_Text.data(), static_cast<std::int32_t>(m_Text.size())) != 1)
            throw std::runtime_error("the name tables are refused");
    }
    ~NameTables() { DefName_Reset(); }
    NameTables(const NameTables&) = delete;
    NameTables& operator=(const NameTables&) = delete;

private:
    std::string m_Text; // the tables point into it
};
