// What tests reset and reach of the interface and the menus: each reset puts a module's state
// back to where the program starts it, so that a test, or a second start-up in the same process,
// begins as the first did. The game itself never calls them.
#pragma once

#include <cstdint>
#include <functional>

// Every menu state back to its start value and the pages emptied (the two below included).
void Menu_Reset();
// The page handlers' state back to its start value.
void Menu_ResetPages();
// The disc prompt's state back to its start value.
void Menu_ResetDiscPrompt();
// The in-game interface: every state back to its start value.
void KelInterfaceJeu_Reset();

// The bubble's height in the disc prompt, in screen heights.
double Menu_DiscPromptPosition();
// Called on every pass of the prompt's loop that found no message (a test acts there); none by
// default.
void Menu_SetDiscPromptIdleHook(std::function<void()> p_Hook);

// The centre cursor's range [first, end) and frame.
void KelInterfaceJeu_GetCentre(std::int32_t& p_First, std::int32_t& p_End, std::int32_t& p_Frame);
