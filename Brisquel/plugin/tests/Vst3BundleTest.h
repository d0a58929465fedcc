#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vst3_test
{
/** Finds the one plug-in in the built VST3 bundle (QV_TEST_VST3_BUNDLE) through JUCE's VST3
    hosting and makes `instance` of it with the deriving fixture's createInstance(). */
class Vst3BundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File bundle (QV_TEST_VST3_BUNDLE);
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

        format.findAllTypesForFile (descriptions, bundle.getFullPathName());
        ASSERT_EQ (descriptions.size(), 1);
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
    }

    /** A new instance of the plug-in, set up as the fixture's tests want it. */
    virtual std::unique_ptr<juce::AudioPluginInstance> createInstance() = 0;

    std::unique_ptr<juce::AudioPluginInstance> createPluginInstance (double rate, int blockSize)
    {
        juce::String error;
        auto made = format.createInstanceFromDescription (*descriptions[0], rate, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return made;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace vst3_test
