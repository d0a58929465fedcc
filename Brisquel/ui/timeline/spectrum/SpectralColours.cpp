/*
 * Turns spectrum levels in dB into pixel colours and works out how many dB a fix takes away. The
 * tables are built on the first getColourMap call and then only read. spectralColour picks a
 * palette entry from the level after the fixes and, where enough was removed, mixes teal into it
 * in linear light before going back to sRGB through a table. reductionDb stands apart from the
 * tables: its result is subtracted from a level to get the "after" value that spectralColour
 * takes.
 */
#include "SpectralColours.h"

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
    using Vec3 = std::array<float, 3>;

    float decodeSrgb (float c)
    {
        return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
    }

    float encodeSrgb (float c)
    {
        return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow (c, 1.0f / 2.4f) - 0.055f;
    }

    Vec3 linearOf (juce::uint32 argb)
    {
        const juce::Colour c (argb);
        return { decodeSrgb (c.getFloatRed()), decodeSrgb (c.getFloatGreen()), decodeSrgb (c.getFloatBlue()) };
    }

    Vec3 toOklab (Vec3 rgb)
    {
        const auto [r, g, b] = rgb;
        const auto l = std::cbrt (0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
        const auto m = std::cbrt (0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
        const auto s = std::cbrt (0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
        return { 0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s, 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
                 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s };
    }

    Vec3 fromOklab (Vec3 lab)
    {
        const auto [L, a, b] = lab;
        const auto l = std::pow (L + 0.3963377774f * a + 0.2158037573f * b, 3.0f);
        const auto m = std::pow (L - 0.1055613458f * a - 0.0638541728f * b, 3.0f);
        const auto s = std::pow (L - 0.0894841775f * a - 1.2914855480f * b, 3.0f);
        return { 4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s, -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
                 -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s };
    }

    constexpr juce::uint32 stops[] = { 0xff0b0b0a, 0xff1d1736, 0xff53286b, 0xffa8366e, 0xffe8673c, 0xfff7b84b, 0xffffff69 };

    ColourMap buildColourMap()
    {
        ColourMap map;
        std::array<Vec3, 7> lab {};
        for (size_t k = 0; k < 7; ++k)
            lab[k] = toOklab (linearOf (stops[k]));

        // The 256 entries step evenly in lightness from the first stop to the last. The search
        // finds the first inner stop at least as light as L and otherwise keeps 6, so the stops
        // must be listed from dark to light. k starts at 1, which keeps k - 1 valid.
        for (int i = 0; i < 256; ++i)
        {
            const auto L = lab[0][0] + (float) i * (lab[6][0] - lab[0][0]) / 255.0f;
            size_t k = 6;
            for (size_t s = 1; s <= 5; ++s)
                if (lab[s][0] >= L)
                {
                    k = s;
                    break;
                }
            const auto span = lab[k][0] - lab[k - 1][0];
            const auto t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (L - lab[k - 1][0]) / span) : 0.0f;
            // L goes in directly and only the two colour axes are interpolated, which keeps the
            // lightness steps even whatever the spacing of the stops.
            const Vec3 mixed { L, lab[k - 1][1] + t * (lab[k][1] - lab[k - 1][1]), lab[k - 1][2] + t * (lab[k][2] - lab[k - 1][2]) };
            auto rgb = fromOklab (mixed);
            for (auto& c : rgb)
                c = juce::jlimit (0.0f, 1.0f, c);
            map.linear[(size_t) i] = rgb;
            const auto byte = [] (float c) { return (juce::uint8) std::nearbyint (encodeSrgb (c) * 255.0f); };
            map.palette[(size_t) i] = juce::Colour (byte (rgb[0]), byte (rgb[1]), byte (rgb[2])).getARGB();
        }
        // The end entries are set to the exact stops, because the float round trip through OKLab
        // may land a step beside them.
        map.palette[0] = stops[0];
        map.palette[255] = stops[6];
        map.removed = linearOf (0xff5fd0c0);
        // Entry i holds the sRGB byte of linear value i / 4095, which saves spectralColour three
        // pow calls per blended pixel.
        for (int i = 0; i < 4096; ++i)
            map.toSrgb[(size_t) i] = (juce::uint8) std::lround (255.0f * encodeSrgb ((float) i / 4095.0f));
        return map;
    }
} // namespace

const ColourMap& getColourMap()
{
    static const ColourMap map = buildColourMap();
    return map;
}

juce::uint32 spectralColour (const ColourMap& map, float before, float after, float topDb)
{
    // The scale runs from -30 dB to topDb: with topDb 30, a level of 0 gives 30 / 60 * 255 =
    // 127.5, rounded to entry 128. The 0.001 floor avoids a division by zero when topDb is -30 or
    // lower.
    const auto index = (size_t) std::lround (juce::jlimit (0.0f, 1.0f, (after + 30.0f) / std::max (topDb + 30.0f, 0.001f)) * 255.0f);
    const auto d = before - after;
    if (! (d > 0.7f))
        return map.palette[index];

    // The level of the removed energy, by subtracting powers: before 0 and after -3 leave about
    // half, so about -3 dB was removed. The threshold above keeps the logarithm's argument
    // positive.
    const auto removedDb = 10.0f * std::log10 (1.0f - std::pow (10.0f, -d / 10.0f)) + before;
    auto m = juce::jlimit (0.0f, 1.0f, (removedDb + 30.0f) / std::max (topDb + 20.0f, 0.001f));
    m *= m;
    // The blend grows with the reduction up to 0.8 at 12 dB. The last factor rises from 0 at 0.7
    // dB to 1 at 1.5 dB, so the teal does not jump in at the threshold.
    const auto t = std::min (d / 12.0f, 1.0f) * 0.8f * std::min ((d - 0.7f) / 0.8f, 1.0f);
    juce::uint8 channel[3];
    for (size_t c = 0; c < 3; ++c)
    {
        const auto base = map.linear[index][c];
        const auto v = (m * map.removed[c] + 0.1f * base) * t + base * (1.0f - t);
        channel[c] = map.toSrgb[(size_t) juce::jlimit (0, 4095, (int) std::lround (v * 4095.0f))];
    }
    return juce::Colour (channel[0], channel[1], channel[2]).getARGB();
}

float reductionDb (float a, float b, float keepDb)
{
    if (a <= 0.0f)
        return 0.0f;
    const auto e = b < 0.0f ? 0.0f : std::min (a, b);
    // The noise part a - e is scaled by the keep level and the noise-free part stays whole. With a
    // = 1, b = 0.5 and keep -10 dB, f = 0.05 + 0.5 = 0.55, a reduction of 2.6 dB.
    const auto f = std::pow (10.0f, keepDb / 10.0f) * (a - e) + e;
    // Caps the result at 100 dB and keeps a zero f out of the division below.
    if (f <= 1.0e-10f * a)
        return 100.0f;
    return std::max (10.0f * std::log10 (a / f), 0.0f);
}
} // namespace bq_ui::timeline
