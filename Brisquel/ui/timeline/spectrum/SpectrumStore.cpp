/*
 * Serves shared spectrum data in three steps: look up under the lock, make a missing item with the
 * lock released, then store it under the lock. Both getters build a key from the block's identity
 * and go through find and insert, which share the map, the byte total and the use counter. The
 * byte total changes only in insert and clear, so it follows what the map holds.
 */
#include "SpectrumStore.h"

namespace bq_ui::timeline
{
juce::int64 spectrogramBytes (const qv_dsp::LowResStft& spectrogram)
{
    // A negative frame count is charged as 0 bytes; 100 frames are charged as 102400.
    return (juce::int64) std::max (spectrogram.numFrames, 0) * 1024;
}

juce::int64 preciseAudioBytes (const precise::Audio& audio)
{
    return 4 * (juce::int64) (audio.full.size() + audio.quarter.size() + audio.eighth.size());
}

SpectrumStore::SpectrumStore (juce::int64 budgetBytes) : budget (budgetBytes) {}

const SpectrumStore::Entry* SpectrumStore::find (const Key& key)
{
    const auto it = entries.find (key);
    if (it == entries.end())
        return nullptr;
    // Even a lookup writes here, so it needs the mutex like an insertion. A counter gives a strict
    // order of use that a clock could not guarantee.
    it->second.lastUse = ++useCounter;
    return &it->second;
}

std::shared_ptr<const qv_dsp::LowResStft> SpectrumStore::getSpectrogram (const SpectrumBlock& block, int index)
{
    if (index < 0 || index > 2)
        return nullptr;
    // A spectrogram carried by the block is returned without a lock or an entry, so it does not
    // count against the budget.
    if (auto own = block.spectrum (index))
        return own;
    const Key key { block.identity (index), false, 0 };
    if (key.identity == 0 || block.source == nullptr)
        return nullptr;
    {
        std::lock_guard lock (mutex);
        if (const auto* entry = find (key))
            return entry->spectrogram;
    }
    std::shared_ptr<const qv_dsp::LowResStft> made = block.source->getLowResStft (index);
    if (made == nullptr)
        return nullptr;
    Entry entry;
    entry.bytes = spectrogramBytes (*made);
    entry.spectrogram = std::move (made);
    std::lock_guard lock (mutex);
    // The pointer is copied out before the lock is released, so a later eviction cannot take the
    // data from the caller.
    return insert (key, std::move (entry)).spectrogram;
}

std::shared_ptr<const precise::Audio> SpectrumStore::getPreciseAudio (const SpectrumBlock& block, int index)
{
    if (index < 0 || index > 2)
        return nullptr;
    Key key { block.identity (index), false, 1 };
    std::shared_ptr<const qv_dsp::LowResStft> pinned;
    if (key.identity == 0)
    {
        pinned = block.spectrum (index);
        // A null spectrogram gives address 0, which the check below rejects.
        key = { (juce::uint64) reinterpret_cast<std::uintptr_t> (pinned.get()), true, 1 };
    }
    if (key.identity == 0 || block.source == nullptr)
        return nullptr;
    {
        std::lock_guard lock (mutex);
        if (const auto* entry = find (key))
            return entry->audio;
    }
    const auto samples = block.source->getSpectrumAudio (index);
    if (samples == nullptr || samples->samples.empty())
        return nullptr;
    Entry entry;
    entry.audio = precise::makeAudio (*samples);
    entry.bytes = preciseAudioBytes (*entry.audio);
    entry.pinned = std::move (pinned);
    std::lock_guard lock (mutex);
    return insert (key, std::move (entry)).audio;
}

SpectrumBlock SpectrumStore::withSpectrograms (const SpectrumBlock& block, std::optional<int> comparison)
{
    auto copy = block;
    copy.inputSpectrum = getSpectrogram (block, 0);
    if (comparison == 1 || comparison == 2)
        copy.spectrum (*comparison) = getSpectrogram (block, *comparison);
    return copy;
}

const SpectrumStore::Entry& SpectrumStore::insert (const Key& key, Entry entry)
{
    entry.lastUse = ++useCounter;
    // If another job stored this key first, its entry stays and the new one is dropped, so its
    // bytes must not be added.
    auto [it, inserted] = entries.try_emplace (key, std::move (entry));
    if (inserted)
        used += it->second.bytes;

    // With a budget of 100, adding 50 to an old 60 evicts the 60. The requested key is skipped, so
    // one entry larger than the budget still stays and the returned reference is valid.
    while (used > budget && entries.size() > 1)
    {
        auto oldest = entries.end();
        for (auto candidate = entries.begin(); candidate != entries.end(); ++candidate)
            if (! (candidate->first == key) && (oldest == entries.end() || candidate->second.lastUse < oldest->second.lastUse))
                oldest = candidate;
        if (oldest == entries.end())
            break;
        used -= oldest->second.bytes;
        entries.erase (oldest);
    }
    return entries.at (key);
}

void SpectrumStore::clear()
{
    std::lock_guard lock (mutex);
    entries.clear();
    used = 0;
}

juce::int64 SpectrumStore::usedBytes() const
{
    std::lock_guard lock (mutex);
    return used;
}

size_t SpectrumStore::entryCount() const
{
    std::lock_guard lock (mutex);
    return entries.size();
}
} // namespace bq_ui::timeline
