// Recording fakes of what the in-game interface calls.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct Draw {
    std::string bank;
    std::int32_t sprite, x, y;
    float opacity;
    bool centred;
};

struct Peers {
    std::vector<std::string> calls; // every peer call in order
    std::vector<Draw> draws;
    std::vector<std::string> errors;
    std::int32_t loop = 3;
    std::int32_t screenWidth = 800, screenHeight = 600;
    // Banks that open, with their sprite counts.
    std::map<std::string, std::int32_t> banks = {{"spr\\Interface.spr", 44}, {"objets", 10}};
    // Objects carried: id to sprite parameter.
    std::map<std::int32_t, std::int32_t> inventory;
    std::string objetEnMainBank = "objets";
    std::int32_t picked = -1; // KelInventaire_Update's answer
    std::int32_t sujet = -1;  // KelSujet_GetClickedSujet's answer
    std::int32_t sujetSeenByPass = 0;
    bool aiming = false;
    std::int32_t variables[8] = {};
};

Peers& Get();
void Reset();
// A scenario variable by name (SUJET, CLICPERSO, OBJETENMAIN).
std::int32_t& Var(const char* p_Name);
// Draws of a bank's sprite, in order.
std::vector<Draw> DrawsOf(const std::string& p_Bank);

} // namespace fake
