// JP6 writer over the container's own writing operations.
#include "tools/writers/jp6_writer.h"

#include "media/jp6/imagefile.h"

bool Jp6WriteFile(const std::string& p_Path, const std::array<const std::uint8_t*, 6>& p_Faces, int p_Quality,
                  bool p_Grey) {
    CJp6File file;
    file.CheckVersion("v1.00.00");
    file.SetFormat(CJp6File::WriteSize, CJp6File::WriteSize, 24, p_Grey);
    file.SetBgr(true);
    file.SetCompression(100 - p_Quality);
    if (!file.Create(p_Path.c_str())) return false;
    for (const std::uint8_t* face : p_Faces) {
        // The writer reads the buffer only.
        file.SetPixels(const_cast<std::uint8_t*>(face));
        if (!file.WriteFace()) return false;
    }
    return file.CloseWrite();
}
