// The mesh renderer's draw routines, not built yet: each logs once that it is not built and
// draws nothing.
#include "render3d/mesh_renderer.h"

#include "framework/debugstream.h"

#include <ostream>

// Each expansion gets its own function-local flag, so each of the twelve routines logs on its
// first call only. The camera and mesh are ignored and nothing reaches the rasteriser, so
// whichever routine Draw selects draws nothing.
#define KELMORA_PENDING_ROUTINE(name)                                                                        \
    void CMeshRenderer::name(CCamera&, const CRenderMesh&) {                                                 \
        static bool logged = false;                                                                          \
        if (!logged) {                                                                                       \
            logged = true;                                                                                   \
            DebugOut << "CMeshRenderer::" #name ": not built yet" << std::endl;                              \
        }                                                                                                    \
    }

// These twelve expansions give every DrawRoutine a body, which Draw's member-pointer table needs
// in order to link.
KELMORA_PENDING_ROUTINE(DrawFaces)
KELMORA_PENDING_ROUTINE(DrawFacesT1)
KELMORA_PENDING_ROUTINE(DrawFacesT2)
KELMORA_PENDING_ROUTINE(DrawFacesC)
KELMORA_PENDING_ROUTINE(DrawFacesCT1)
KELMORA_PENDING_ROUTINE(DrawFacesCT2)
KELMORA_PENDING_ROUTINE(DrawFacesA)
KELMORA_PENDING_ROUTINE(DrawFacesAT1)
KELMORA_PENDING_ROUTINE(DrawFacesAT2)
KELMORA_PENDING_ROUTINE(DrawFacesCA)
KELMORA_PENDING_ROUTINE(DrawFacesCAT1)
KELMORA_PENDING_ROUTINE(DrawFacesCAT2)
