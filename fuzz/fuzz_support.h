// What every fuzz program shares: one scratch data tree made the working directory for the
// process, the game's quit path turned into an exception, and a way to put an input where the
// loader looks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Thrown by the quit path where the game would end; each program catches it around one input.
struct GameQuit {};

// Makes the scratch tree (once per process; every function here does) and resets the kernel as a fresh start
// would: settings at their defaults, French texts, no disc folders, logging off, the quit path throwing. In
// fuzz_kernel.cpp, for the programs that link the game's modules.
void ResetKernel();

// The scratch tree's folder (the working directory), without a trailing slash.
std::string ScratchRoot();

// Writes the bytes to Datas/<path> (slashes; folders are made as needed).
void WriteData(std::string_view p_Path, const std::uint8_t* p_Data, std::size_t p_Size);
void WriteData(std::string_view p_Path, std::string_view p_Text);
// Removes Datas/<path> if it exists.
void RemoveData(std::string_view p_Path);

// Runs one step of a loader: the game's quit path (GameQuit) ends it as the game would end.
template <class Step> void Guarded(Step p_Step) {
    try {
        p_Step();
    } catch (const GameQuit&) {
    }
}

} // namespace fuzz
