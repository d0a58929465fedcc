#pragma once

#include <qv_util/qv_util.h>
#include <support/TempHome.h>

namespace qv_ml_test
{
/** A fresh HOME with a process logger in it, so that a test can read what was logged. */
class LoggedTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        qv_test::TempHomeTest::SetUp();
        logger = qv_util::Logger::create ("qv_ml_tests");
    }

    void TearDown() override
    {
        logger.reset();
        qv_test::TempHomeTest::TearDown();
    }

    juce::String logText() const
    {
        qv_util::flushLog();
        return qv_util::readLatestLogFile();
    }

    std::shared_ptr<qv_util::Logger> logger;
};
} // namespace qv_ml_test
