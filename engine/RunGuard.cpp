#include "RunGuard.h"

namespace dvt {

namespace {

struct HeldText {
    const char* english;
    const char* chinese;
};

constexpr HeldText kHeldTexts[kHeldActionCount] = {
    {"A unit is running: the chip can be chosen once every unit has finished.",
     "编程器正在工作：请等所有编程器完成后再选择芯片。"},
    {"A unit is running: the configuration can be changed once every unit has finished.",
     "编程器正在工作：请等所有编程器完成后再修改配置。"},
    {"A unit is running: the programming steps can be changed once every unit has finished.",
     "编程器正在工作：请等所有编程器完成后再修改编程步骤。"},
    {"A unit is running: a file can be loaded once every unit has finished.",
     "编程器正在工作：请等所有编程器完成后再加载文件。"},
    {"A unit is running: a project can be loaded once every unit has finished.",
     "编程器正在工作：请等所有编程器完成后再加载工程文件。"},
    {"A unit is running: the configuration setting can be shown once every unit has finished.",
     "编程器正在工作：请等所有编程器完成后再显示配置。"},
    {"A unit is running: the devices can be searched once every unit has finished.",
     "编程器正在工作：请等所有编程器完成后再搜索设备。"},
    {"A unit is running: the chip can be read once every unit has finished.",
     "编程器正在工作：请等所有编程器完成后再读取芯片。"},
    {"The units are running with the options they started with: changed options take effect once every unit "
     "has finished.",
     "编程器正在按启动时的选项工作：修改的选项要等所有编程器完成后才能生效。"},
    {"Channel 1 is reading the chip into the buffers: a command can start once it has finished.",
     "通道1正在把芯片内容读入缓冲区：请等它完成后再启动命令。"},
};

}  // namespace

bool AnyChannelBusy(const DvtContext& ctx) {
    for (const TChannel& c : ctx.Channels)
        if (c.Busy) return true;
    return false;
}

const char* HeldActionText(HeldAction a, bool chinese) {
    const HeldText& t = kHeldTexts[std::size_t(a)];
    return chinese ? t.chinese : t.english;
}

void LogHeldAction(const DvtContext& ctx, IInfoLog& log, HeldAction a) {
    log.AddInfo(HeldActionText(a, ctx.LanguageChinese == 1));
}

bool RefusedWhileRunning(const DvtContext& ctx, IInfoLog& log, HeldAction a) {
    if (!AnyChannelBusy(ctx)) return false;
    LogHeldAction(ctx, log, a);
    return true;
}

}  // namespace dvt
