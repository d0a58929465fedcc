#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace qv_test
{
/** Points HOME (and so every product folder) and TMPDIR at a fresh temporary folder for its
    lifetime, and puts the previous values back afterwards unless told to leave them. No test
    touches the real user folders or sees other programs' temporary files. */
class ScopedTempHome
{
public:
    enum class AtEnd
    {
        restoreEnvironment,
        leaveEnvironment, // for the whole program's home: threads that run to the exit read it
    };

    explicit ScopedTempHome (AtEnd atEnd = AtEnd::restoreEnvironment);
    ~ScopedTempHome();

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
    AtEnd atEnd;
    juce::String previousHome;
    std::optional<juce::String> previousTemp;
};

/** A GoogleTest fixture with a fresh HOME per test. */
class TempHomeTest : public ::testing::Test
{
protected:
    juce::File home() const { return tempHome->getFolder(); }
    void SetUp() override { tempHome = std::make_unique<ScopedTempHome>(); }
    void TearDown() override { tempHome.reset(); }

private:
    std::unique_ptr<ScopedTempHome> tempHome;
};

/** A fresh temporary folder, deleted with the object. */
class ScopedTempFolder
{
public:
    ScopedTempFolder();
    ~ScopedTempFolder();
    const juce::File& get() const noexcept { return folder; }
    juce::File child (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
} // namespace qv_test
