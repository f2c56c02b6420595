// What the game kernel calls of the overlay screens: their closing functions, which restore the
// saved main-loop mode (logged and ignored when the overlay is already closed).
#pragma once

void KelCarteTour_Close();
void KelLicorne_Close();
void KelGBoy_Close();
void KelEcrin_Stop();
void KelCraneBagdad_Stop();
