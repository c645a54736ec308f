#pragma once

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

// Waits for a child run of one test case (the test binary started again with a filter, in an
// environment the parent cannot have itself) and checks that the case ran and passed: a skipped
// or missing case is a failure too, or the child's check would prove nothing.
inline void expectChildTestPassed(QProcess& child, int timeoutMs = 120000) {
    ASSERT_TRUE(child.waitForFinished(timeoutMs));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
}
