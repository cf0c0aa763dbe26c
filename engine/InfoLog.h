// The information log as the engine and the chip code see it. The main
// window implements it; tests record the lines.
#pragma once

#include <string>
#include <vector>

namespace dvt {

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
