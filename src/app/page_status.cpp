#include "app/page_status.h"

#include <QCoreApplication>

#include <cmath>

#include "platform/numtext.h"

namespace tracemill {
namespace {

QString General(double value) { return QString::fromStdString(FormatGeneral(value)); }

QString FontStatus(const PageFacts& facts) {
    return QCoreApplication::translate("tracemill::PageStatus", "ﾜｰｸ領域: W%1 H%2")
        .arg(facts.areaWidth)
        .arg(facts.areaHeight);
}

QString OutlineStatus(const PageFacts& facts) {
    return QCoreApplication::translate("tracemill::PageStatus", "抽出線数: %1").arg(facts.txtLines);
}

QString TxtStatus(const PageFacts& facts) {
    QString status =
        QCoreApplication::translate("tracemill::PageStatus", "座標ﾌｧｲﾙ行数: %1").arg(facts.txtLines);
    // Curves by tolerance: how close the chords came, to a millionth of a unit.
    if (facts.toleranceReached)
        status += QCoreApplication::translate("tracemill::PageStatus", " 最大誤差: %1")
                      .arg(General(std::round(*facts.toleranceReached * 1e6) / 1e6));
    return status;
}

QString NcStatus(const PageFacts& facts) {
    // An empty page has no depth to tell, whatever the dialog holds.
    const QString z = facts.ncLines == 0 ? QStringLiteral("0") : QString::fromStdString(facts.zText);
    // One argument call for the texts: a Z text holding "%1" stays as typed.
    return QCoreApplication::translate("tracemill::PageStatus", "ﾌﾟﾛｸﾞﾗﾑ行数: %1 最大座標: X%2 Y%3 Z%4")
        .arg(facts.ncLines)
        .arg(General(facts.maxX), General(facts.maxY), z);
}

QString PathStatus(const PageFacts& facts) { return QString::fromStdString(facts.pathStatus); }

}  // namespace

const std::array<PageStatusRow, 5> kPageStatusRows{{
    {MainPage::Font, FontStatus},
    {MainPage::Outline, OutlineStatus},
    {MainPage::Txt, TxtStatus},
    {MainPage::Nc, NcStatus},
    {MainPage::Path, PathStatus},
}};

QString PageStatus(MainPage page, const PageFacts& facts) {
    for (const PageStatusRow& row : kPageStatusRows)
        if (row.page == page) return row.text(facts);
    return {};
}

}  // namespace tracemill
