// Rules for text that comes from the bus or a peer before it is written or shown.
#pragma once

#include <string>

namespace ZELTEXTRULES {
// The text with each byte below 0x20 and 0x7F made '.', so that such text cannot end, forge or
// cut a line of the protocol file or a line of a control.
std::string ReplaceControlCharacters(std::string oc_Text);
}  // namespace ZELTEXTRULES
