// The interdimension hub: the bubbles that show how far the player has come and the dolphin's
// subjects, by the world the player came from.
#pragma once

// Removes the dolphin's subjects and enables those of the world of origin and the story.
void InitDialDauphin();
