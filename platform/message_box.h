// Message boxes. With a display an SDL message box is shown; headless the box answers OK at
// once. Either way its text, title and icon are recorded for tests as shown and written to
// stderr. The box and stderr get UTF-8: what in the text is not UTF-8 (a data text joined to the
// program's own) is read in the data texts' code page (MessageToUtf8).
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class MessageBoxIcon { None, Information, Warning, Error };
enum class MessageBoxResult { Ok };

MessageBoxResult ShowMessageBox(const std::string& text, const std::string& title, MessageBoxIcon icon);

// True when no display is reachable or SDL was asked for its dummy or offscreen driver.
bool IsHeadless();

} // namespace platform
