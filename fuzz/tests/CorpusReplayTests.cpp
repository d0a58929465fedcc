// Every kept input (seeds and every input that once crashed a reader) through its reader,
// without sanitizers: each must come back soon, refused or read, with memory bounded by
// what the input holds.
#include <readers/FuzzReaders.h>

#include <qv_util/diagnostics/ProcessMemory.h>

#include <support/TimingFactor.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// Far above what a refusal takes, far below what a hang or a false size costs. A sanitizer
// build stretches both: it runs slower, and its shadow memory grows with what the program uses.
constexpr double maxSecondsPerInput = 20.0;
constexpr double maxGrowthMB = 256.0;

juce::File corpusFolder (const char* reader)
{
    return juce::File (QV_FUZZ_CORPUS_DIR).getChildFile (reader);
}

class CorpusReplay : public ::testing::TestWithParam<const char*>
{
};

TEST_P (CorpusReplay, everyKeptInputIsReadOrRefusedInBoundedTimeAndMemory)
{
    const auto* reader = qv_fuzz::findReader (GetParam());
    ASSERT_NE (reader, nullptr);

    const auto files = corpusFolder (GetParam()).findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (files.isEmpty()) << "no kept inputs for " << GetParam();

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));

        const auto memoryBefore = qv_util::getProcessMemoryUsageMB();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        reader->read (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        EXPECT_LT (seconds, maxSecondsPerInput * qv_test::timingFactor());
        EXPECT_LT (qv_util::getProcessMemoryUsageMB() - memoryBefore, maxGrowthMB * qv_test::timingFactor());
    }
}

std::vector<const char*> readerNames()
{
    std::vector<const char*> names;
    for (const auto& reader : qv_fuzz::getReaders())
        names.push_back (reader.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P (Readers, CorpusReplay, ::testing::ValuesIn (readerNames()),
                          [] (const auto& info) { return std::string (info.param); });

TEST (CorpusReplay, everyReaderHasACorpus)
{
    for (const auto& reader : qv_fuzz::getReaders())
        EXPECT_TRUE (corpusFolder (reader.name).isDirectory()) << reader.name;
}
} // namespace
