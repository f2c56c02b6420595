// The tower map (main-loop mode 10): the plan of the tower, with both pawns on their squares
// while the player is in tourmagi.wam.
#pragma once

void KelCarteTour_MainInit();
void KelCarteTour_MainClose();
void KelCarteTour_Start();
// One frame; false after any click.
bool KelCarteTour_Continue();
void KelCarteTour_Close();
void KelCarteTour_ReloadSprBank();
