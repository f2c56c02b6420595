// What tests reset of the scenes and dialogues: each function puts one module's state back to
// where the program starts it, so that a test, or a second start-up in the same process, begins
// as the first did. The game itself never calls them.
#pragma once

// The dialogue tables emptied and their initialised flag cleared.
void CDialogue_ResetTables();
// The clock of the voice line playing.
void CDialogue_ResetVoiceClock();
// The dialogue mode: its dialogue released, the player characters forgotten, the focal lengths.
void KelDial_ResetState();
// The subtitles and voice slots.
void KelDial_ResetVoiceLines();
// The eye texture's name and the once-only report of a skipped weight.
void CMorphMesh_ResetState();
