#pragma once

#include <QString>

#include <vector>

// Where one text occurs in another, in time linear in both lengths whatever they hold: Qt's own search takes
// time of the product of both lengths for some texts (a "b" and 80,000 "a" in 160,000 "a"). Parts of up to
// kShortPart characters are left to Qt, which is quicker there. Without regard to case, characters compare
// folded one by one, as QString::indexOf compares them.
class ScriptTextSearch {
public:
    ScriptTextSearch(const QString &text, const QString &part, Qt::CaseSensitivity cs);

    // Where the first occurrence at from or after it begins; -1 when there is none.
    qsizetype indexOf(qsizetype from) const;
    // Where the last occurrence at from or before it begins; -1 when there is none.
    qsizetype lastIndexOf(qsizetype from) const;

    static constexpr qsizetype kShortPart = 16;

private:
    char16_t unitAt(qsizetype i) const;
    // Feeds the unit at i to the matcher that has matched matched units; answers how many match now.
    qsizetype advance(qsizetype matched, qsizetype i) const;

    QString m_text;
    QString m_part;   // folded without regard to case
    Qt::CaseSensitivity m_cs;
    std::vector<int> m_borders;   // of each prefix of the part: the length of its longest proper border
};
