#include "TextUtilities.h"

#include <cmath>
#include <mutex>
#include <random>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv_util
{
double roundToDecimals (double value, int decimals)
{
    // Nearest integer with halfway cases to even, as juce::roundToInt does, but without
    // its 32-bit wrap-around for large values.
    // Adding 0.0 turns -0 into 0, so that -0.004 writes as "0.00".
    if (decimals <= 0)
        return std::nearbyint (value) + 0.0;

    const auto scale = std::pow (10.0, (double) decimals);
    return std::nearbyint (value * scale) / scale + 0.0;
}

juce::String formatDecimals (double value, int decimals)
{
    decimals = juce::jmax (0, decimals);
    auto text = juce::String (roundToDecimals (value, decimals));
    const bool exponentForm = text.containsAnyOf ("eE");

    int digitsAfterPoint = 0;
    if (! text.containsChar ('.'))
        text << ".";
    else
        digitsAfterPoint = text.length() - text.indexOfChar ('.') - 1;

    while (digitsAfterPoint < decimals)
    {
        text << "0";
        ++digitsAfterPoint;
    }

    // Dropping the point of "1.23457e+06" would write another number.
    if (decimals == 0)
        text = exponentForm ? text.trimCharactersAtEnd (".") : text.removeCharacters (".");

    return text;
}

juce::String boolToString (bool value)
{
    return value ? "true" : "false";
}

juce::String randomLetters (int count)
{
    // One generator for the process, under a lock: names are made from several threads, but
    // seldom. Seeded once from the system rather than by JUCE's random seeding, whose shared
    // state is not safe to touch from several threads.
    static std::mutex mutex;
    static juce::Random random = []
    {
        std::random_device device;
        return juce::Random ((juce::int64) (((juce::uint64) device() << 32) ^ device()));
    }();
    const std::lock_guard guard (mutex);

    std::string letters ((size_t) juce::jmax (0, count), ' ');
    for (auto& letter : letters)
    {
        const bool lowerCase = random.nextBool();
        letter = static_cast<char> ((lowerCase ? 'a' : 'A') + random.nextInt (26));
    }
    return juce::String (letters);
}

juce::int64 millisecondsToDays (juce::int64 milliseconds)
{
    return milliseconds / 86400000;
}

juce::String getCurrentThreadIdText()
{
    return juce::String ((juce::int64) ::syscall (SYS_gettid));
}

juce::String upToFirstDot (const juce::String& text)
{
    return text.upToFirstOccurrenceOf (".", false, false);
}

const juce::String& getAlphabet()
{
    static const juce::String alphabet ("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return alphabet;
}

juce::juce_wchar getAlphabetLetter (int index)
{
    return juce::isPositiveAndBelow (index, getAlphabet().length()) ? getAlphabet()[index] : 0;
}

juce::StringPairArray withPrefixedKeys (const juce::StringPairArray& pairs, const juce::String& prefix,
                                        const juce::String& suffix)
{
    juce::StringPairArray result (true);
    for (int i = 0; i < pairs.size(); ++i)
        result.set (prefix + pairs.getAllKeys()[i] + suffix, pairs.getAllValues()[i]);
    return result;
}
} // namespace qv_util
