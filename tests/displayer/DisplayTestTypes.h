/*
 * Lets QCOMPARE compare and print DisplayRect values, and registers DisplayRect and DisplayLayout
 * as metatypes so data-driven tests can use them as QFETCH columns.
 */
#pragma once

#include "displayer/DisplayContract.h"

#include <QMetaType>
#include <QTest>

inline bool operator==(const DisplayRect& a, const DisplayRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Found by QCOMPARE through argument-dependent lookup.
inline char* toString(const DisplayRect& rect) {
    // QTest::toString returns a heap copy that QTest releases after printing it.
    return QTest::toString(QStringLiteral("(%1, %2, %3, %4)")
                               .arg(rect.left)
                               .arg(rect.top)
                               .arg(rect.right)
                               .arg(rect.bottom));
}

Q_DECLARE_METATYPE(DisplayRect)
Q_DECLARE_METATYPE(DisplayLayout)
