// The scenario's show, hide, animation, frame and wait commands, acting on the animation
// state and on the view-animation table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class Interp_AnimKeyword {
    HidePerso,
    ShowPerso,
    HideObjet,
    ShowObjet,
    LoadAnim,
    PlayAnimP,
    PlayCutAnimP,
    PlayAnimO,
    PlayCutAnimO,
    ContinueAnim,
    StopAnim,
    GotoFramePerso,
    Unanimate,
    Animate,
    WaitForFlag,
    WaitForFinAnimP,
    WaitForFinAnimO,
    GotoFrameObjet,
    AnimTheFrame,
    AddFramePerso,
    AddFrameObjet,
    SupFramePerso,
    SupFrameObjet,
    WaitForRecalage,
};

// The keyword of an upper-case #VARIABLES# name ("HIDEPERSO", "ANIM_THE_FRAME" ...), if any.
std::optional<Interp_AnimKeyword> Interp_FindAnimKeyword(std::string_view p_Name);

// Runs one command. p_Arg is the text after the command's operator up to the end of its line,
// e.g. "BAG_SOLDAT_BOIS,2)"; whatever follows a CR or LF is ignored. Returns true when the command suspends
// the script (the waits). A name argument counts by its leading name characters; a number is the decimal
// number after the first comma of the line (0 when there is none).
bool Interp_RunAnimCommand(Interp_AnimKeyword p_Keyword, std::string_view p_Arg);
