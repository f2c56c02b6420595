// The tower map (main-loop mode 10): the plan of the tower, with both pawns on their squares
// while the player is in tourmagi.wam.
#pragma once

#include <cstdint>

// The board's squares, 39 to 99, where the pawns stand on an 800 x 600 screen (the map's art
// draws them there too), indexed by square minus 39.
inline constexpr std::int32_t KelCarteTour_SquareCount = 61;
inline constexpr std::int32_t KelCarteTour_SquareX[KelCarteTour_SquareCount] = {
    312, 356, 392, 432, 469, 507, 542, 571, 589, 602, 612, 614, 608, 587, 559, 521, 487, 447, 412, 380, 348,
    316, 285, 255, 229, 206, 189, 184, 185, 196, 219, 248, 279, 312, 348, 386, 418, 455, 487, 512, 526, 528,
    509, 477, 442, 407, 373, 342, 309, 285, 272, 269, 288, 316, 349, 385, 425, 445, 436, 393, 350};
inline constexpr std::int32_t KelCarteTour_SquareY[KelCarteTour_SquareCount] = {
    442, 440, 443, 429, 416, 400, 374, 350, 314, 282, 250, 217, 181, 152, 124, 105, 91,  91,  91,  94,  98,
    109, 120, 135, 155, 178, 205, 232, 264, 293, 319, 335, 347, 353, 353, 356, 350, 340, 319, 292, 258, 222,
    186, 167, 156, 153, 153, 161, 175, 196, 223, 252, 280, 291, 295, 293, 277, 248, 214, 205, 232};

void KelCarteTour_MainInit();
void KelCarteTour_MainClose();
void KelCarteTour_Start();
// One frame; false after any click.
bool KelCarteTour_Continue();
void KelCarteTour_Close();
void KelCarteTour_ReloadSprBank();
