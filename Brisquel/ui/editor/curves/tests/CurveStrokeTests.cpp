/*
 * Checks curve strokes on real analysables with made-up analysis data: prepareChunks fills the
 * chunks' caches, a stroke is applied directly or through ModelCurveIntents, and readCurveEdits
 * shows which frames it reached. The undo manager is read to see that a stroke makes one named
 * step and a rejected one makes none; the last test covers a model that has no undo manager. Frame
 * numbers in the expectations rest on 48000 Hz and a hop of 479 samples, so frame 150 lies about
 * 1.5 s after its chunk's start.
 */
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/ui/editor/curves/CurveStrokes.h>
#include <Brisquel/ui/editor/curves/ModelCurveIntents.h>
#include <Brisquel/ui/editor/spots/tests/SpotTestSupport.h>

using namespace spot_test;
using namespace bq2::editor;

class CurveStrokeTest : public AnalysableFixture
{
protected:
    /** Gives every chunk analysis curves of one value per 10 ms frame, and the given edits. */
    void prepareChunks (const juce::Array<float>& edits, int curveId)
    {
        for (const auto& chunk : analysable->getChunks())
        {
            auto cache = chunk->lockAnalysisCache();
            // Counts frames with the hop the strokes use, 479 samples at 48000 Hz; 10 s would give
            // 1002 of them.
            const auto frames = static_cast<int> (chunk->getTimeRange (true).getLength() * 48000.0 / 479.0);
            cache->rideCurveDb.insertMultiple (0, 0.0f, frames);
            cache->mouthNoiseChangeDb.insertMultiple (0, 0.0f, frames);
            cache->levelChangeDb.insertMultiple (0, 0.0f, frames);
            auto& target = curveId == 0 ? cache->rideUserEditsDb
                         : curveId == 1 ? cache->mouthNoiseStrengthEdits
                         : curveId == 2 ? cache->noiseGainEditsDb
                                        : cache->strengthEdits;
            target = edits;
            // Repeats the last value up to the frame count, so a single value fills the chunk.
            // Empty edits stay empty, which leaves the filling with zeros to applyCurveStroke.
            if (! edits.isEmpty())
                target.insertMultiple (-1, edits.getLast(), frames - edits.size());
        }
    }

    // Asks the current analysable on each call, since some tests replace it.
    std::shared_ptr<AnalysableChunk> firstChunk() { return analysable->getChunks().getFirst(); }

    static std::function<float (double)> constant (float value)
    {
        return [value] (double) { return value; };
    }
};

TEST (CurveTables, namesRangesAndFrameTimes)
{
    EXPECT_EQ (getCurveEditName (0), "Ride User Edits Update");
    EXPECT_EQ (getCurveEditName (2), "Noise & Room Edits Update");
    // Names have no fallback, while curveFromId reads unknown ids as the ride.
    EXPECT_EQ (getCurveEditName (4), "");
    EXPECT_FALSE (getCurveRange (0).bounded);
    EXPECT_EQ (getCurveRange (3).max, 200.0f);
    EXPECT_EQ (curveFromId (7), EditCurve::Ride);
    EXPECT_EQ (curveFromId (-1), EditCurve::Ride);
}

TEST_F (CurveStrokeTest, boundedCurvesStayInRangeAndTheRideDoesNot)
{
    analysable->setParameterValue (bq_params::mouthNoiseStrength, 0.3, ParameterChangeSource::user);
    analysable->setParameterValue (bq_params::noiseReverbGain, -20.0, ParameterChangeSource::user);
    // Drops whatever setting the parameters recorded, so the descriptions read below come from the
    // strokes.
    undo().clearUndoHistory();

    struct Case
    {
        int curve;
        float stored, stroke, expected;
    };
    // Sums past a limit end on it: 60 + 30 = 90 becomes 70, 10 + 30 = 40 becomes 20, and 0 - 50
    // becomes -30.
    const Case cases[] = {
        { 3, 90.0f, 30.0f, 100.0f },   // tone: base 100, top 200
        { 3, -120.0f, 10.0f, -90.0f }, // a stored value out of range is limited first
        { 1, 60.0f, 30.0f, 70.0f },    // mouth noise 0.3 x 100: edits within -30..70
        { 1, 0.0f, -50.0f, -30.0f },
        { 2, 10.0f, 30.0f, 20.0f },    // noise & room at -20 dB: edits within -40..20
        { 0, 10.0f, 12.0f, 22.0f },    // ride: unlimited
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.curve);
        prepareChunks ({ c.stored }, c.curve);
        // Counted from the chunk's start, frame 150 is centred at 150.5 x 479 / 48000 = 1.502 s
        // and frame 10 at 0.105 s, so a span from 1 to 2 s takes in the first and not the second.
        ASSERT_TRUE (applyCurveStroke (*analysable, c.curve, { 1.0, 2.0 }, constant (c.stroke)));
        const auto edits = readCurveEdits (*firstChunk(), c.curve);
        EXPECT_FLOAT_EQ (edits[150], c.expected);
        EXPECT_FLOAT_EQ (edits[10], c.stored) << "outside the span";
        EXPECT_EQ (undo().getUndoDescription(), getCurveEditName (c.curve));
    }
}

TEST_F (CurveStrokeTest, aStrokeChangesOnlyFramesWhoseCentreIsInsideTheSpan)
{
    prepareChunks ({}, 0);
    const auto chunk = firstChunk();
    const auto start = chunk->getTimeRange (true).getStart();
    // The hops are written out as 479 and 440, so a change to the rounding in getCurveFrameTime
    // fails here.
    EXPECT_NEAR (getCurveFrameTime (*chunk, 0, 48000.0) - start, 0.5 * 479.0 / 48000.0, 1.0e-12);
    EXPECT_NEAR (getCurveFrameTime (*chunk, 1, 44100.0) - start, 1.5 * 440.0 / 44100.0, 1.0e-12);

    // The span's end is exclusive: a stroke ending at frame 2's centre leaves frame 2 alone.
    const auto centre2 = getCurveFrameTime (*chunk, 2, 48000.0);
    ASSERT_TRUE (applyCurveStroke (*analysable, 0, { start, centre2 }, constant (-5.0f)));
    const auto edits = readCurveEdits (*chunk, 0);
    // juce::Array gives 0 for an index past its end, so the zeros below would prove nothing
    // without this size check.
    ASSERT_GT (edits.size(), 3);
    EXPECT_EQ (edits[0], -5.0f);
    EXPECT_EQ (edits[1], -5.0f);
    EXPECT_EQ (edits[2], 0.0f);
    EXPECT_EQ (edits[3], 0.0f) << "a chunk without edits is filled with zeros";

    // A span that reaches no centre, or a stroke of 0, changes nothing and records nothing.
    undo().clearUndoHistory();
    // Frame 0 is centred at 239.5 / 48000 = 4.99 ms, so a span of 4 ms stops short of it.
    EXPECT_FALSE (applyCurveStroke (*analysable, 0, { start, start + 0.004 }, constant (-5.0f)));
    EXPECT_FALSE (applyCurveStroke (*analysable, 0, { 0.0, 10.0 }, constant (0.0f)));
    EXPECT_FALSE (applyCurveStroke (*analysable, 0, { 3.0, 3.0 }, constant (1.0f)));
    // An empty function has to be turned down before it is called, as calling one throws.
    EXPECT_FALSE (applyCurveStroke (*analysable, 0, { 0.0, 10.0 }, {}));
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (CurveStrokeTest, aStrokeAcrossChunksIsOneUndoStep)
{
    analysable = make ("long", 70.0); // three chunks with overlaps
    ASSERT_GE (analysable->getChunks().size(), 3);
    prepareChunks ({}, 0);

    ASSERT_TRUE (applyCurveStroke (*analysable, 0, { 0.0, 70.0 }, constant (3.0f)));
    // One action per chunk in a single transaction, so the one undo below has to bring back the
    // whole clip.
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), analysable->getChunks().size());
    // Each chunk takes the stroke once in its own edits, so overlaps must not add up to 6.
    for (const auto& chunk : analysable->getChunks())
        EXPECT_FLOAT_EQ (readCurveEdits (*chunk, 0)[100], 3.0f);

    ASSERT_TRUE (undo().undo());
    // Holds for edits put back to an empty array as well as for zeros, since reading past the end
    // gives 0.
    for (const auto& chunk : analysable->getChunks())
        EXPECT_FLOAT_EQ (readCurveEdits (*chunk, 0)[100], 0.0f);
}

TEST_F (CurveStrokeTest, curveIntentsFindTheClipAndSkipEmptyStrokes)
{
    prepareChunks ({}, 3);
    // Knows the single clip "a"; other ids find nothing.
    ModelCurveIntents intents ([this] (const juce::String& id) { return id == "a" ? analysable : nullptr; });

    intents.drawStroke ("gone", 3, false, { 1.0, 2.0 }, constant (5.0f));
    intents.drawStroke ("a", 3, true, { 1.0, 2.0 }, constant (5.0f));
    EXPECT_FALSE (undo().canUndo());

    intents.drawStroke ("a", 7, false, { 1.0, 2.0 }, constant (5.0f)); // an unknown curve edits the ride
    EXPECT_EQ (undo().getUndoDescription(), "Ride User Edits Update");
    intents.drawStroke ("a", 3, false, { 1.0, 2.0 }, constant (5.0f));
    EXPECT_EQ (undo().getUndoDescription(), "Tone Strength Edits Update");
    // The stroke on the ride before left the tone edits alone, so this frame went from 0 to 5.
    EXPECT_FLOAT_EQ (readCurveEdits (*firstChunk(), 3)[150], 5.0f);

    // With no lookup function at all the call must return quietly instead of throwing.
    ModelCurveIntents withoutLookup ({});
    withoutLookup.drawStroke ("a", 3, false, { 1.0, 2.0 }, constant (5.0f));
}

namespace
{
/** A model root without an undo manager, as some hosts give, that notes what it is told. */
struct RootWithoutUndo : PluginModelObject
{
    RootWithoutUndo() : PluginModelObject (nullptr) {}
    // Null here is what sends applyCurveStroke down its path without undo.
    std::shared_ptr<juce::UndoManager> getUndoManager() override { return nullptr; }
    // Kept in order of arrival, since the test looks at the first one.
    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override { announced.push_back (chunk); }

    std::vector<std::shared_ptr<AnalysableChunk>> announced;
};
} // namespace

TEST_F (CurveStrokeTest, withoutAnUndoManagerEveryChangedChunkIsStoredAndAnnouncedAtOnce)
{
    RootWithoutUndo root;
    analysable = Analysable::create ("direct", &root, home().getChildFile ("none.wav"), nullptr, {});
    // 70 s as a sample count, 3360000, in one channel: long enough for several chunks.
    analysable->setFormat (static_cast<juce::int64> (48000.0 * 70.0), 48000.0, 1);
    analysable->createChunks();
    analysable->initialiseSectionRegions();
    ASSERT_GE (analysable->getChunks().size(), 3);
    ASSERT_EQ (analysable->getUndoManager(), nullptr);

    // The ride and the noise curve go through different chunk setters, so both are tried.
    for (const auto curve : { 0, 2 })
    {
        SCOPED_TRACE (curve);
        prepareChunks ({}, curve);
        // Drops what was announced before the stroke, so the list holds its effect alone.
        root.announced.clear();
        const auto first = analysable->getChunks()[0];
        const auto span = first->getTimeRange (false);
        ASSERT_TRUE (applyCurveStroke (*analysable, curve, { span.getStart() + 1.0, span.getStart() + 2.0 }, constant (6.0f)));
        EXPECT_FLOAT_EQ (readCurveEdits (*first, curve)[150], 6.0f) << "written without an undo step";
        ASSERT_FALSE (root.announced.empty()) << "the chunk is processed again";
        EXPECT_EQ (root.announced.front(), first);
        // Chunks clear of the span must not be announced.
        for (const auto& chunk : root.announced)
            EXPECT_TRUE (chunk->getTimeRange (true).intersects ({ span.getStart() + 1.0, span.getStart() + 2.0 }));
    }
}
