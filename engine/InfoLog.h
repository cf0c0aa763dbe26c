// The information log as the engine and the chip code see it. The main
// window implements it; tests record the lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dvt {

// The longest line the log keeps. Laying out a line costs the log view far
// more than its length, so a longer text (a file's line echoed, a language
// text, a unit's name) is cut here, with the mark after it.
inline constexpr std::size_t kMaxInfoLineBytes = 4096;
inline constexpr std::string_view kInfoLineCutMark = " [... line cut]";
std::string BoundInfoLine(std::string_view text);

class IInfoLog {
public:
    virtual ~IInfoLog() = default;
    // Appends "> " + local time + " " + text.
    virtual void AddInfo(const std::string& text) = 0;
    // Appends the text unchanged, without a time stamp.
    virtual void AddInfoLine(const std::string& text) = 0;
};

class RecordingInfoLog : public IInfoLog {
public:
    std::vector<std::string> lines;  // stamped lines are kept without their stamp
    std::vector<bool> stamped;
    void AddInfo(const std::string& text) override {
        lines.push_back(text);
        stamped.push_back(true);
    }
    void AddInfoLine(const std::string& text) override {
        lines.push_back(text);
        stamped.push_back(false);
    }
};

}  // namespace dvt
