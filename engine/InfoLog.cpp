/*
 * Bounds one log line: text over 4096 bytes is cut, and the mark comes on top.
 */
#include "InfoLog.h"

#include "TextCut.h"

namespace dvt {

std::string BoundInfoLine(std::string_view text) {
    if (text.size() <= kMaxInfoLineBytes) return std::string(text);
    std::string line(text.substr(0, Utf8CutPoint(text, kMaxInfoLineBytes)));
    line += kInfoLineCutMark;
    return line;
}

}  // namespace dvt
