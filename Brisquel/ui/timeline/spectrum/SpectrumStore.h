#pragma once

#include "PreciseSpectrum.h"
#include <Brisquel/analysis/model/ChunkDisplayData.h>
#include <Brisquel/ui/timeline/model/SpectrumBlock.h>
#include <qv_dsp/stft/LowResStft.h>

#include <map>
#include <mutex>
#include <optional>

namespace bq_ui::timeline
{
/** The coarse spectrograms and prepared precise audio that spectrum render jobs share, under
    one byte budget, least recently used out first. Everything is made outside the lock; two
    jobs that miss the same key both make it and both get the first one stored.
    [any thread] */
class SpectrumStore
{
public:
    static constexpr juce::int64 defaultBudget = 100663296; // 96 MiB

    explicit SpectrumStore (juce::int64 budgetBytes);

    /** The block's own spectrogram when it carries one, else the stored or a new one; null
        when the block has no identity or source for it, or the source gives none. */
    std::shared_ptr<const qv_dsp::LowResStft> getSpectrogram (const SpectrumBlock& block, int index);
    /** Keyed by the audio's identity, or (without one) by the block's spectrogram of that
        index, which the entry then keeps alive so that its address cannot name other data. */
    std::shared_ptr<const precise::Audio> getPreciseAudio (const SpectrumBlock& block, int index);
    /** A copy with spectrogram 0 and, for a comparison 1 or 2, that spectrogram filled. */
    SpectrumBlock withSpectrograms (const SpectrumBlock& block, std::optional<int> comparison);

    void clear();
    juce::int64 usedBytes() const;
    size_t entryCount() const;

    struct Key
    {
        juce::uint64 identity = 0;
        bool byAddress = false; ///< the identity is the address of a pinned spectrogram
        juce::uint8 kind = 0;   ///< 0 coarse spectrogram, 1 precise audio

        bool operator<(const Key& other) const
        {
            return std::tie (identity, byAddress, kind) < std::tie (other.identity, other.byAddress, other.kind);
        }
        bool operator== (const Key& other) const { return ! (*this < other) && ! (other < *this); }
    };

    struct Entry
    {
        std::shared_ptr<const qv_dsp::LowResStft> spectrogram;
        std::shared_ptr<const precise::Audio> audio;
        std::shared_ptr<const qv_dsp::LowResStft> pinned;
        juce::int64 lastUse = 0;
        juce::int64 bytes = 0;
    };

private:
    /** Called with the mutex held; returns the entry now stored under the key. */
    const Entry& insert (const Key& key, Entry entry);
    const Entry* find (const Key& key);

    mutable std::mutex mutex;
    std::map<Key, Entry> entries;
    const juce::int64 budget;
    juce::int64 used = 0;
    juce::int64 useCounter = 0;
};

juce::int64 spectrogramBytes (const qv_dsp::LowResStft& spectrogram);
juce::int64 preciseAudioBytes (const precise::Audio& audio);
} // namespace bq_ui::timeline
