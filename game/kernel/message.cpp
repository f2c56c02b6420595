// messages.txt: loaded whole into tagged memory and kept; the game reads no entry of it.
#include "game/kernel/message.h"

#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/memory.h"

#include <cstring>
#include <string>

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
    std::string bytes;
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    CString problem = KelFile_ReadWhole(path, platform::FileKind::TextTable, bytes, &end);
    if (problem.IsEmpty() && bytes.empty()) problem = KelFile_GetFullPath(path) + " : empty";
    if (!problem.IsEmpty()) {
        if (end == KelFile_ReadEnd::Missing)
            KelError_Log("KelMessage_MainInit(): fichier messages.txt introuvable");
        else
            KelError_Log("KelMessage_MainInit(): fichier messages.txt illisible : %s", problem.c_str());
        return;
    }
    // The game reads no message, so a file of noise would go unseen: it is told, and kept.
    if (const CString fault = KelFile_TextFaultOf(bytes); !fault.IsEmpty())
        KelError_Log("KelMessage_MainInit(): %s n'est pas un texte de messages (%s)", path.c_str(),
                     fault.c_str());
    // Within a text table's bound: four times the size fits the block's count.
    Messages.block = static_cast<char*>(KelMemory_Alloc(bytes.size() * 4, "txt_messages"));
    if (!Messages.block) return;
    Messages.size = static_cast<std::int32_t>(bytes.size());
    std::memcpy(Messages.block, bytes.data(), bytes.size());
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
