// Overlay screens not built yet: each logs once that it is not built.
#include "game/pending_once.h"
#include "puzzles/overlays.h"

void KelCarteTour_Close() {
    PENDING_ONCE("KelCarteTour_Close");
}
void KelLicorne_Close() {
    PENDING_ONCE("KelLicorne_Close");
}
void KelGBoy_Close() {
    PENDING_ONCE("KelGBoy_Close");
}
void KelEcrin_Stop() {
    PENDING_ONCE("KelEcrin_Stop");
}
void KelCraneBagdad_Stop() {
    PENDING_ONCE("KelCraneBagdad_Stop");
}
