/*
 * Chooses a tick step for the current zoom and produces the ruler's ticks, either in clock time or
 * in bars and beats. Both tick builders turn the wanted pixel spacing into seconds, take the first
 * candidate step that is long enough and hand it to ticksEvery. That helper walks whole multiples
 * of the step across the mapping and asks a callback for each tick's time and label.
 */
#include "RulerTicks.h"

#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
    // Must stay in ascending order, since secondsTicks takes the first entry that is large enough.
    constexpr double clockSteps[] = { 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600 };

    juce::String twoDigits (juce::int64 n)
    {
        return juce::String (n).paddedLeft ('0', 2);
    }

    template <typename LabelFor>
    std::vector<RulerTick> ticksEvery (const TimeMapping& mapping, double stepSeconds, LabelFor&& labelFor)
    {
        std::vector<RulerTick> ticks;
        // Rounding down includes the tick at or just before the left edge, so its x can be
        // negative. With start 3.2 and step 1 the first tick is at 3. No tick lies before time 0.
        const auto first = std::max (0.0, std::floor (mapping.start / stepSeconds));
        // The small addition keeps a tick that falls exactly on the end from being lost to
        // rounding in the division.
        const auto last = std::floor (mapping.end / stepSeconds + 1e-9);
        for (auto k = (juce::int64) first; k <= (juce::int64) last; ++k)
        {
            auto [time, label] = labelFor (k);
            ticks.push_back ({ time, (float) mapping.xForTime (time), std::move (label) });
        }
        return ticks;
    }
} // namespace

juce::String timeLabel (double t, double step)
{
    // Rounding to hundredths before splitting lets the carry reach seconds and minutes: 59.999
    // becomes 6000 and reads 01:00.
    const auto c = (juce::int64) std::round (std::max (t, 0.0) * 100.0);
    const auto whole = c / 100;
    const auto hours = whole / 3600;
    juce::String text;
    if (hours >= 1)
        text << juce::String (hours) << ":";
    text << twoDigits ((whole / 60) % 60) << ":" << twoDigits (whole % 60);

    const auto f = (int) (c % 100);
    if (step < 1.0 && f != 0)
    {
        text << juce::String::charToString (bq2::widgets::getDecimalSeparator());
        // One digit is enough when the hundredths end in 0: 2.5 s ends in 5, while 2.05 s with
        // step 0.05 ends in 05.
        if (step >= 0.1 || f % 10 == 0)
            text << juce::String (f / 10);
        else
            text << twoDigits (f);
    }
    return text;
}

std::vector<RulerTick> secondsTicks (const TimeMapping& mapping, double spacing)
{
    if (! mapping.isValid())
        return {};
    const auto wanted = mapping.secondsPerPixel() * spacing;
    double step = 3600.0;
    for (auto candidate : clockSteps)
    {
        if (candidate >= wanted)
        {
            step = candidate;
            break;
        }
    }
    return ticksEvery (mapping, step,
                       [step] (juce::int64 k)
                       {
                           const auto time = (double) k * step;
                           return std::pair { time, timeLabel (time, step) };
                       });
}

juce::int64 barBeatStep (const Meter& meter, double secondsPerPixel, double spacing)
{
    if (! meter.isValid())
        return 1;
    std::vector<juce::int64> candidates { 1 };
    if (meter.denominator > 4 && meter.numerator > 2)
        candidates.push_back (2);
    // After single beats come 1, 2, 4, 8... bars, counted in beats. In 4/4 with 0.5 s per beat and
    // 1.6 s wanted, one beat is too short and 4 beats (2 s) are chosen.
    for (int k = 0; k <= 40; ++k)
        candidates.push_back ((juce::int64) meter.numerator << k);

    const auto wanted = secondsPerPixel * spacing;
    for (auto c : candidates)
        if ((double) c * meter.secondsPerBeat() >= wanted)
            return c;
    return candidates.back();
}

juce::String barBeatLabel (juce::int64 bar, int beat)
{
    if (beat > 1)
        return bq2::text::format (bq2::text::TextId::rulerBarBeat, { { "bar", juce::String (bar) }, { "beat", juce::String (beat) } });
    return juce::String (bar);
}

std::vector<RulerTick> barBeatTicks (const TimeMapping& mapping, const Meter& meter, double spacing)
{
    if (! mapping.isValid() || ! meter.isValid())
        return {};
    const auto beats = barBeatStep (meter, mapping.secondsPerPixel(), spacing);
    const auto beatSeconds = meter.secondsPerBeat();
    return ticksEvery (
        mapping, beatSeconds * (double) beats,
        [&] (juce::int64 k)
        {
            // m counts beats from 0, while labels count from 1: in 4/4, m = 6 is bar 2, beat 3.
            // ticksEvery passes no negative k, so division and remainder need no special case.
            const auto m = k * beats;
            return std::pair { beatSeconds * (double) m, barBeatLabel (m / meter.numerator + 1, (int) (m % meter.numerator) + 1) };
        });
}
} // namespace bq_ui::timeline
