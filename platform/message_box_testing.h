// What tests read of the message boxes: each box shown, with its text and title as shown (in
// UTF-8) and its icon, in order.
#pragma once

#include "platform/message_box.h"

namespace platform {

struct RecordedMessageBox {
    std::string text;
    std::string title;
    MessageBoxIcon icon;
};

std::vector<RecordedMessageBox> RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

} // namespace platform
