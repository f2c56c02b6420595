// Scene databases (.db): the record reader over a buffer of exactly the input's size, then the
// scene built from the file as a talking head or a 3D puzzle loads it, posed at a few frames.
#include "fuzz/fuzz_support.h"
#include "game/scene3d/db_scene.h"
#include "media/scene/dbfile.h"

#include "framework/exceptions.h"

#include <cstring>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    {
        auto bytes = std::make_unique<std::uint8_t[]>(p_Size);
        if (p_Size > 0) std::memcpy(bytes.get(), p_Data, p_Size);
        CDbFile file;
        try {
            file.Load(std::span<const std::uint8_t>(bytes.get(), p_Size));
        } catch (const Pelmar::CException&) {
        }
    }
    fuzz::WriteData("mesh/input.db", p_Data, p_Size);
    // An invalid file throws the framework's exception, which the game's frame reports.
    try {
        fuzz::Guarded([] {
            CDbScene scene;
            if (!scene.Load("mesh\\input.db")) return;
            for (std::uint32_t frame : {0u, 1u, 7u, 100000u})
                scene.SetFrame(0, frame);
            scene.FindObject("Camera01");
            scene.GetCamera(0);
        });
    } catch (const Pelmar::CException&) {
    }
    return 0;
}
