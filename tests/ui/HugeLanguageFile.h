// A language file whose twelve start-up values (captions, hints, the prompt
// and the texts of the device search and chip choice) are each padded to one
// MB: what a damaged or hostile file may hold.
#pragma once

#include <QByteArray>
#include <QList>

namespace dvt {

inline constexpr int kHugeValueBytes = 1 << 20;

inline QByteArray HugeLanguageFile(const QByteArray& shipped) {
    static const char* const keys[] = {
        "SpdBtnProg.Caption", "SpdBtnProg.Hint",     "ChipSett.Caption", "BitBtnFindDev.Caption",
        "BitBtnFindDev.Hint", "RadioGrpRST.Caption", "RadioGrpRST0.Caption", "cstTitleTipMsg",
        "cstFindDev",         "cstFindDev1",         "cstChipSelected",  "cstLoadObjectFile"};
    QByteArray out;
    out.reserve(shipped.size() + 12 * kHugeValueBytes);
    for (QByteArray line : shipped.split('\n')) {
        for (const char* key : keys) {
            if (line.startsWith(QByteArray(key) + '=')) {
                const bool cr = line.endsWith('\r');
                if (cr) line.chop(1);
                line += ' ' + QByteArray(kHugeValueBytes - int(line.size()) + int(qstrlen(key)), 'W');
                if (cr) line += '\r';
            }
        }
        out += line + '\n';
    }
    out.chop(1);
    return out;
}

}  // namespace dvt
