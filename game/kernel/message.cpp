// messages.txt: loaded whole into tagged memory and kept; the game reads no entry of it.
#include "game/kernel/message.h"

#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/memory.h"

namespace {

// Lives from KelMessage_MainInit to KelMessage_MainClose.
struct MessageState {
    char* block = nullptr;
    std::int32_t size = 0;
};
MessageState Messages;

} // namespace

void KelMessage_MainInit() {
    const CString path = KelFile_GetTextPath("messages.txt");
    const std::int32_t size = KelFile_GetSizeByName(path);
    if (size == 0) {
        bool missing = false;
        const CString problem = KelFile_LoadProblem(path, &missing);
        if (missing)
            KelError_Log("KelMessage_MainInit(): fichier messages.txt introuvable");
        else
            KelError_Log("KelMessage_MainInit(): fichier messages.txt illisible : %s", problem.c_str());
        return;
    }
    // The game reads no message, so a file of noise would go unseen: it is told, and kept.
    if (const CString fault = KelFile_TextFault(path); !fault.IsEmpty())
        KelError_Log("KelMessage_MainInit(): %s n'est pas un texte de messages (%s)", path.c_str(),
                     fault.c_str());
    // The size is bounded by the 32-bit file size; the product is taken in 64 bits.
    Messages.block = static_cast<char*>(KelMemory_Alloc(static_cast<std::size_t>(size) * 4, "txt_messages"));
    if (!Messages.block) return;
    Messages.size = size;
    KelFile_LoadFile(path, Messages.block, size);
}

void KelMessage_MainClose() {
    if (!Messages.block) return;
    KelMemory_Free(Messages.block, "txt_messages");
    Messages = MessageState();
}

const char* KelMessage_GetBlock() {
    return Messages.block;
}
std::int32_t KelMessage_GetSize() {
    return Messages.size;
}
