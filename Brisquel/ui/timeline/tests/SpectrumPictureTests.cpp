#include "SpectrumFixtures.h"

#include <Brisquel/ui/timeline/spectrum/SpectralColours.h>
#include <Brisquel/ui/timeline/spectrum/SpectrumCache.h>
#include <support/TestAudio.h>

#include <condition_variable>
#include <mutex>

using namespace bq_ui;
using namespace bq_ui::timeline;
using namespace bq_ui_timeline_test;

namespace
{
/** Per column, the row of the brightest pixel. */
std::vector<int> brightestRows (const juce::Image& image)
{
    std::vector<int> rows;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        int best = 0;
        for (int y = 1; y < image.getHeight(); ++y)
            if (brightness (image.getPixelAt (x, y)) > brightness (image.getPixelAt (x, best)))
                best = y;
        rows.push_back (best);
    }
    return rows;
}

/** The sweep shows as one line: the brightest row rises (or stays) from column to column,
    and far from it the picture is dark. */
void expectOneRisingLine (const juce::Image& image, int firstColumn, int lastColumn)
{
    const auto rows = brightestRows (image);
    for (int x = firstColumn + 1; x < lastColumn; ++x)
        ASSERT_LE (rows[(size_t) x], rows[(size_t) x - 1] + 1) << "column " << x;
    EXPECT_LT (rows[(size_t) lastColumn - 1], rows[(size_t) firstColumn] - image.getHeight() / 3);

    int bright = 0, total = 0;
    for (int x = firstColumn; x < lastColumn; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (std::abs (y - rows[(size_t) x]) > image.getHeight() / 8)
            {
                ++total;
                bright += brightness (image.getPixelAt (x, y)) > 80.0f ? 1 : 0;
            }
    EXPECT_LT (bright, total / 50) << "light away from the line";
}

void waitForRenders (SpectrumCache& cache)
{
    for (int i = 0; i < 2000 && cache.pendingJobs() > 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_EQ (cache.pendingJobs(), 0);
}

SpectralChange inputOnly()
{
    SpectralChange change;
    change.kind = SpectralChange::inputOnly;
    change.topDb = 39.0f;
    return change;
}
} // namespace

TEST (SpectralColourTest, paletteEndsAndRemovedEnergy)
{
    const auto& map = getColourMap();
    EXPECT_EQ (map.palette[0], 0xff0b0b0au);
    EXPECT_EQ (map.palette[255], 0xffffff69u);
    for (size_t i = 1; i < 256; ++i)
        ASSERT_GE (brightness (juce::Colour (map.palette[i])) + 1.0f, brightness (juce::Colour (map.palette[i - 1]))) << i;

    EXPECT_EQ (spectralColour (map, -25.0f, -25.0f, -30.0f), map.palette[255]);                    // divisor limited to 0.001
    EXPECT_EQ (spectralColour (map, 10.0f, 9.3f, 39.0f), spectralColour (map, 9.3f, 9.3f, 39.0f)); // 0.7 dB: plain
    const juce::Colour teal (spectralColour (map, 30.0f, 0.0f, 39.0f));
    EXPECT_GT (teal.getGreen(), teal.getRed());

    EXPECT_EQ (reductionDb (0.0f, 1.0f, -20.0f), 0.0f);
    EXPECT_EQ (reductionDb (1.0f, 2.0f, -20.0f), 0.0f); // the voice above the input: nothing removed
    EXPECT_EQ (reductionDb (1.0f, 0.5f, 0.0f), 0.0f);
    EXPECT_NEAR (reductionDb (1.0f, 0.0f, -20.0f), 20.0f, 1e-4);
}

TEST (SpectrumPictureTest, aSineSweepIsOneCleanRisingLine)
{
    const double rate = 48000.0;
    auto source = std::make_shared<FixedSource> (rate, sweep (rate, 8.0, 100.0, 12000.0));
    SpectrumStore store (SpectrumStore::defaultBudget);
    const auto whole = blockOver (source, 1);

    // 8 s over 240 columns: 33 ms per column, from the coarse spectrogram
    const auto coarse = renderSpectrumPicture (store, whole, 240, 200, inputOnly());
    ASSERT_TRUE (coarse.isValid());
    EXPECT_EQ (source->audioCalls.load(), 0);
    saveRender (coarse, "spectrum-sweep-coarse.png");
    expectOneRisingLine (coarse, 10, 230);

    // 2.5 ms per column: computed from the samples, sharpened
    auto fast = std::make_shared<FixedSource> (rate, sweep (rate, 1.0, 200.0, 8000.0));
    const auto precise = renderSpectrumPicture (store, blockOver (fast, 2), 400, 200, inputOnly());
    ASSERT_TRUE (precise.isValid());
    EXPECT_EQ (fast->audioCalls.load(), 1);
    saveRender (precise, "spectrum-sweep-precise.png");
    expectOneRisingLine (precise, 10, 390);
}

TEST (SpectrumPictureTest, recordedSpeechCoarseAndPrecise)
{
    const auto wav = juce::File::createTempFile (".wav");
    ASSERT_TRUE (qv_test::audio::speak ("Seven silly swans sang softly, then the quick brown fox jumped over the lazy dog.", wav));
    double rate = 0.0;
    const auto buffer = qv_test::audio::readFile (wav, &rate);
    wav.deleteFile();
    ASSERT_GT (buffer.getNumSamples(), 22050) << "no speech";
    std::vector<float> samples (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());

    auto source = std::make_shared<FixedSource> (rate, samples);
    SpectrumStore store (SpectrumStore::defaultBudget);
    const auto whole = blockOver (source, 1);
    const auto coarse = renderSpectrumPicture (store, whole, 1200, 300, inputOnly());
    ASSERT_TRUE (coarse.isValid());
    saveRender (coarse, "spectrum-speech-coarse.png");

    auto zoomed = whole;
    zoomed.start = 1.0;
    zoomed.end = 2.0;
    const auto precise = renderSpectrumPicture (store, zoomed, 800, 300, inputOnly());
    ASSERT_TRUE (precise.isValid());
    saveRender (precise, "spectrum-speech-precise.png");

    // speech lights the low and middle rows, and nothing lies above the 11 kHz Nyquist limit
    for (const auto* image : { &coarse, &precise })
    {
        float low = 0.0f, top = 0.0f;
        for (int x = 0; x < image->getWidth(); ++x)
        {
            low += brightness (image->getPixelAt (x, image->getHeight() * 3 / 4));
            top += brightness (image->getPixelAt (x, 2));
        }
        EXPECT_GT (low, top * 3.0f);
    }
}

TEST (SpectrumPictureTest, nothingToShowGivesANullPicture)
{
    SpectrumStore store (SpectrumStore::defaultBudget);
    SpectrumBlock empty;
    empty.end = 1.0;
    empty.hop = 0.02;
    EXPECT_FALSE (renderSpectrumPicture (store, empty, 100, 50, inputOnly()).isValid());
    auto source = std::make_shared<FixedSource> (16000.0, sine (16000.0, 1.0, 500.0));
    EXPECT_FALSE (renderSpectrumPicture (store, blockOver (source, 1), 0, 50, inputOnly()).isValid());
    source->failing = true;
    EXPECT_FALSE (renderSpectrumPicture (store, blockOver (source, 2), 20, 50, inputOnly()).isValid());
}

TEST (SpectrumCacheTest, synchronousUntilAskedToRenderInTheBackground)
{
    auto source = std::make_shared<FixedSource> (16000.0, sweep (16000.0, 4.0, 100.0, 6000.0));
    SpectrumCache cache;
    const auto block = blockOver (source, 1);
    const auto& first = cache.get (block, 100, 64, inputOnly());
    EXPECT_TRUE (first.isValid());
    EXPECT_EQ (cache.pendingJobs(), 0);
    EXPECT_EQ (cache.get (block, 100, 64, inputOnly()).getPixelData(), first.getPixelData());
}

TEST (SpectrumCacheTest, backgroundRendersFallBackAndCancel)
{
    auto source = std::make_shared<FixedSource> (16000.0, sweep (16000.0, 4.0, 100.0, 6000.0));
    SpectrumCache cache;
    int repaints = 0;
    cache.renderInBackground ([&repaints] { ++repaints; });
    const auto block = blockOver (source, 1);

    juce::Range<double> covered;
    EXPECT_FALSE (cache.get (block, 100, 64, inputOnly(), &covered).isValid());
    EXPECT_FALSE (cache.get (block, 100, 64, inputOnly()).isValid()); // no second job
    cache.endFrame();
    waitForRenders (cache);
    // the job posts its repaint just after it counts itself done
    for (int i = 0; i < 400 && repaints == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (source->spectrogramCalls.load(), 1);
    EXPECT_GT (repaints, 0);
    EXPECT_TRUE (cache.get (block, 100, 64, inputOnly()).isValid());

    // another width: the held picture of the whole block stands in for a part of it
    auto part = block;
    part.start = 1.0;
    part.end = 2.0;
    const auto& standIn = cache.get (part, 300, 64, inputOnly(), &covered);
    EXPECT_TRUE (standIn.isValid());
    EXPECT_EQ (covered, juce::Range<double> (0.0, 4.0));

    // the input spectrum never stands in for a spectral change picture
    SpectralChange output;
    output.kind = SpectralChange::allFixes;
    EXPECT_FALSE (cache.get (part, 300, 64, output).isValid());

    // not asked for in the next frame: cancelled
    cache.endFrame();
    cache.endFrame();
    waitForRenders (cache);
    cache.get (part, 300, 64, inputOnly());
    cache.endFrame();
    waitForRenders (cache);

    cache.leaveSpectrumViews();
    EXPECT_EQ (cache.getStore().usedBytes(), 0);
}

TEST (SpectrumCacheTest, aBlockThatNeverRendersIsRetriedWithBackOffThenGivenUp)
{
    auto source = std::make_shared<FixedSource> (16000.0, sine (16000.0, 1.0, 500.0));
    source->failing = true;
    SpectrumCache cache;
    juce::uint32 clock = 1000;
    cache.setClock ([&clock] { return clock; });
    int repaintsAsked = 0;
    cache.renderInBackground ([&repaintsAsked] { ++repaintsAsked; });
    const auto block = blockOver (source, 1);

    // A failed render asks for a repaint by itself once its back-off is over, so the view
    // tries again without anything else moving.
    cache.get (block, 50, 32, inputOnly());
    cache.endFrame();
    waitForRenders (cache);
    cache.get (block, 50, 32, inputOnly());
    repaintsAsked = 0;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    EXPECT_GE (repaintsAsked, 1);
    clock += 400;

    int attempts = 0;
    for (int step = 0; step < 200; ++step)
    {
        const auto before = source->spectrogramCalls.load();
        cache.get (block, 50, 32, inputOnly());
        cache.endFrame();
        waitForRenders (cache);
        cache.get (block, 50, 32, inputOnly()); // takes the failed record
        attempts += source->spectrogramCalls.load() > before ? 1 : 0;
        clock += 400;
    }
    EXPECT_EQ (attempts + 1, SpectrumCache::maxFailures);
    EXPECT_TRUE (cache.hasFailed (block, 50, 32, inputOnly()));

    // a recent failure is not retried at once
    auto fresh = blockOver (source, 2);
    cache.get (fresh, 50, 32, inputOnly());
    cache.endFrame();
    waitForRenders (cache);
    const auto calls = source->spectrogramCalls.load();
    cache.get (fresh, 50, 32, inputOnly());
    clock += 100;
    cache.get (fresh, 50, 32, inputOnly());
    EXPECT_EQ (source->spectrogramCalls.load(), calls);
    cache.endFrame();

    // once it renders, the failure count is gone
    source->failing = false;
    clock += 1000;
    cache.get (fresh, 50, 32, inputOnly());
    cache.endFrame();
    waitForRenders (cache);
    EXPECT_TRUE (cache.get (fresh, 50, 32, inputOnly()).isValid());
    EXPECT_FALSE (cache.hasFailed (fresh, 50, 32, inputOnly()));
}

TEST (SpectrumCacheTest, anOldCancelledRecordLeavesTheNewerRenderPending)
{
    // the source holds the render that matters until the test lets it go
    struct GatedSource : FixedSource
    {
        using FixedSource::FixedSource;
        std::shared_ptr<qv_dsp::LowResStft> getLowResStft (int index) override
        {
            entered = true;
            std::unique_lock lock (mutex);
            opened.wait (lock, [this] { return open; });
            return FixedSource::getLowResStft (index);
        }
        void release()
        {
            {
                std::lock_guard lock (mutex);
                open = true;
            }
            opened.notify_all();
        }
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<bool> entered { false };
    };
    auto source = std::make_shared<GatedSource> (16000.0, sine (16000.0, 1.0, 500.0));
    // whatever fails below, the pool thread is never left waiting
    const std::unique_ptr<GatedSource, std::function<void (GatedSource*)>> gate (source.get(), [] (GatedSource* s) { s->release(); });
    SpectrumCache cache;
    cache.renderInBackground ([] {});
    const auto block = blockOver (source, 1); // 50 ms per column: from the coarse spectrogram

    // a blocker on the one pool thread keeps the first job queued until it is cancelled
    std::mutex blockerMutex;
    std::condition_variable released;
    bool go = false;
    getSpectralImageThreadPool()->addJob (
        [&]
        {
            std::unique_lock lock (blockerMutex);
            released.wait (lock, [&] { return go; });
        });

    cache.get (block, 20, 20, inputOnly()); // job 1
    cache.endFrame();
    cache.endFrame();                       // not asked for: job 1 is cancelled
    cache.get (block, 20, 20, inputOnly()); // job 2, a new serial
    {
        std::lock_guard lock (blockerMutex);
        go = true;
    }
    released.notify_all();
    for (int i = 0; i < 500 && ! source->entered; ++i)
        juce::Thread::sleep (2);
    ASSERT_TRUE (source->entered.load()); // job 1 has delivered its record, job 2 is rendering

    cache.get (block, 20, 20, inputOnly()); // takes job 1's record: job 2 stays pending, no job 3
    EXPECT_EQ (cache.pendingJobs(), 1);
    source->release();
    waitForRenders (cache);
    EXPECT_TRUE (cache.get (block, 20, 20, inputOnly()).isValid());
    EXPECT_EQ (source->spectrogramCalls.load(), 1);
}

TEST (SpectrumCacheTest, picturesOverTheBudgetGoOldestFirstButNeverWhileInUse)
{
    // three pictures of 4096 x 2100 (24.6 MiB each) against 48 MiB
    class NeutralSource : public ::SpectrumSource
    {
    public:
        std::shared_ptr<qv_dsp::LowResStft> getLowResStft (int) override { return qv_dsp::LowResStft::createNeutral (200, 320, 16000.0f); }
    };
    auto source = std::make_shared<NeutralSource>();
    std::vector<SpectrumBlock> blocks;
    for (juce::uint64 id = 1; id <= 3; ++id)
    {
        SpectrumBlock block;
        block.end = 3.0;
        block.firstFrameTime = 0.128;
        block.hop = 0.02;
        block.inputId = id;
        block.source = source;
        blocks.push_back (block);
    }
    SpectrumCache cache;
    for (auto& block : blocks)
        cache.get (block, 4096, 2100, inputOnly());
    cache.endFrame();
    EXPECT_EQ (cache.pictureCount(), 3u); // all used in this frame, though over the budget

    cache.get (blocks[1], 4096, 2100, inputOnly());
    cache.get (blocks[2], 4096, 2100, inputOnly());
    cache.endFrame();
    EXPECT_EQ (cache.pictureCount(), 2u);                                // only the unused one went
    EXPECT_GT (cache.pictureBytes(), SpectrumCache::pictureBudgetBytes); // the two in use stay
}
