// What the game's sound service is doing, read from its real sound manager: the plays its trace
// reports (the trace is on while a SoundProbe lives), where each sound plays in 3D, and the
// listener. Header only: a program that includes it links the game's modules.
#pragma once

#include "game/sound/sound.h"
#include "media/sound/soundmanager.h"
#include "platform/dsound.h"
#include "tests/support/debug_capture.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class SoundProbe {
public:
    SoundProbe() { KelSound_SoundManager.SetTrace(true); }
    ~SoundProbe() { KelSound_SoundManager.SetTrace(false); }
    SoundProbe(const SoundProbe&) = delete;
    SoundProbe& operator=(const SoundProbe&) = delete;

    // The names of the sounds started since the capture began (or was cleared), in order, "2d " or
    // "3d " before each.
    static std::vector<std::string> Plays(const DebugCapture& p_Capture) {
        std::vector<std::string> plays;
        for (const std::string& line : p_Capture.Lines()) {
            for (const auto& [prefix, kind] : {std::pair{std::string_view("Playing 3D sound "), "3d "},
                                               std::pair{std::string_view("Playing 2D sound "), "2d "}}) {
                if (line.rfind(prefix, 0) != 0) continue;
                std::string name = line.substr(prefix.size());
                while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                    name.pop_back();
                plays.push_back(kind + name);
            }
        }
        return plays;
    }

    // A vector of the manager's space in the game's: the manager turns the game's vectors into
    // its own space by its coordinate mode.
    static std::array<float, 3> GameSpace(const platform::D3DVECTOR& p_Vector) {
        const float z =
            KelSound_SoundManager.GetCoordinateMode() == SMX_COORDINATES_NEGATE_Z ? -p_Vector.z : p_Vector.z;
        return {p_Vector.x, p_Vector.y, z};
    }

    // The 3D position (game space) of the sound's buffer played last; none when it has no 3D
    // buffer.
    static std::optional<std::array<float, 3>> Position(const std::string& p_Name) {
        std::optional<std::array<float, 3>> found;
        std::uint32_t latest = 0;
        for (std::int32_t i = 0; i < KelSound_SoundManager.GetPoolCount(); ++i) {
            const SMXBuffer* record = KelSound_SoundManager.GetPoolBuffer(i);
            if (!record || !record->buffer || !record->sample || record->sample->name != p_Name) continue;
            if (found && record->startTime < latest) continue;
            platform::DS3DBUFFER params = record->software3D.params;
            if (record->buffer3D) {
                if (record->buffer3D->GetAllParameters(&params) != platform::DS_OK) continue;
            } else if (record->software3D.tag == 0) {
                continue;
            }
            latest = record->startTime;
            found = GameSpace(params.vPosition);
        }
        return found;
    }

    // How many of the sound's buffers are playing.
    static int PlayingBuffers(const std::string& p_Name) {
        int playing = 0;
        for (std::int32_t i = 0; i < KelSound_SoundManager.GetPoolCount(); ++i) {
            const SMXBuffer* record = KelSound_SoundManager.GetPoolBuffer(i);
            if (!record || !record->buffer || !record->sample || record->sample->name != p_Name) continue;
            std::uint32_t status = 0;
            if (record->buffer->GetStatus(&status) == platform::DS_OK &&
                (status & platform::DSBSTATUS_PLAYING))
                ++playing;
        }
        return playing;
    }

    // Where the listener stands and where it looks (game space).
    static std::array<float, 3> Listener() {
        return GameSpace(KelSound_SoundManager.GetListener().params.vPosition);
    }
    static std::array<float, 3> ListenerFront() {
        return GameSpace(KelSound_SoundManager.GetListener().params.vOrientFront);
    }
};

} // namespace testing_support
