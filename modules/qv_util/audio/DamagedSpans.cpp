/*
 * Keeps a process-wide record of damaged stretches, keyed by file identity, and words it for
 * messages. Readers add spans through noteDamagedSpans, which merges them into the file's entry;
 * describeDamage looks up that entry and converts frames to seconds. One mutex guards the shared
 * list.
 */
#include "DamagedSpans.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace qv_util
{
namespace
{
    struct Noted
    {
        OpenedFile::Identity identity;
        DamagedSpans spans;
        double sampleRate = 0.0;
    };

    constexpr size_t rememberedFiles = 64;

    std::mutex notesLock;
    std::deque<Noted> notes;
} // namespace

void addDamagedSpan (DamagedSpans& spans, juce::Range<juce::int64> span) noexcept
{
    if (span.isEmpty())
        return;
    // Touching counts as well as overlapping: 100 to 200 plus 200 to 250 becomes 100 to 250.
    for (auto& known : spans)
        if (known.intersects (span) || known.getEnd() == span.getStart() || span.getEnd() == known.getStart())
        {
            known = known.getUnionWith (span);
            return;
        }
    // Growing the vector would allocate, so once the capacity is used up a separate span is left
    // out.
    if (spans.size() < spans.capacity())
    {
        spans.push_back (span);
        std::sort (spans.begin(), spans.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
    }
}

void noteDamagedSpans (const OpenedFile::Identity& file, const DamagedSpans& spans, double sampleRate)
{
    if (spans.empty())
        return;

    const std::scoped_lock lock (notesLock);
    auto noted = std::find_if (notes.begin(), notes.end(), [&file] (const Noted& n) { return n.identity == file; });
    if (noted == notes.end())
    {
        // The entry added first goes first, however recently it was updated.
        if (notes.size() == rememberedFiles)
            notes.pop_front();
        notes.push_back ({ file, {}, sampleRate });
        // push_back invalidates deque iterators, so the new entry is looked up again.
        noted = std::prev (notes.end());
        // addDamagedSpan stores nothing in a vector without spare capacity, so this must come
        // before the loop.
        noted->spans.reserve (64);
    }
    for (const auto& span : spans)
        addDamagedSpan (noted->spans, span);
}

juce::String describeDamage (const juce::File& file)
{
    return describeDamage (OpenedFile::open (file));
}

juce::String describeDamage (const OpenedFile& file)
{
    const auto identity = file.getIdentity();
    if (! identity.has_value())
        return {};

    DamagedSpans spans;
    double rate = 0.0;
    {
        // Copies the entry under the lock, so the text is built without holding up other threads.
        const std::scoped_lock lock (notesLock);
        for (const auto& noted : notes)
            if (noted.identity == *identity)
                spans = noted.spans, rate = noted.sampleRate;
    }
    // Written this way round, the test also rejects a NaN rate before the division.
    if (spans.empty() || ! (rate > 0.0))
        return {};

    const auto seconds = [rate] (juce::int64 frames) { return juce::String ((double) frames / rate, 2) + " s"; };
    juce::StringArray named;
    for (size_t i = 0; i < spans.size() && i < 3; ++i)
        named.add (seconds (spans[i].getStart()) + " and " + seconds (spans[i].getEnd()));
    auto text = "is damaged between " + named.joinIntoString (", between ");
    // Five spans give three named ones "and in 2 more places".
    if (spans.size() > 3)
        text << " and in " << juce::String ((int) spans.size() - 3) << " more places";
    return text + " (read as silence)";
}
} // namespace qv_util
