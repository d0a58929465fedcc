/*
 * Turns font bytes compiled into the binary into JUCE typefaces and keeps them in process-wide
 * slots. A request is first reduced to a valid slot index, either a weight step for Inter or an id
 * for the other faces; then, under the lock, the slot is filled if it is still empty and its
 * pointer is returned. Inter requests by id are passed on to the lookup by weight, so both routes
 * share the same instances.
 */
#include "Typefaces.h"

#include <QvLafFontData.h>

#include <array>
#include <mutex>

namespace qv_laf
{
namespace
{
// A view of one font's bytes. It owns nothing, so it can be copied freely.
struct EmbeddedFace
{
    const char* data;
    int size;
};

// jassert checks in debug builds only. Elsewhere a failed parse returns null, which leaves the
// caller's slot empty, so the next request parses again.
juce::Typeface::Ptr parse (EmbeddedFace face)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size);
    // The bytes are compiled in; failing to parse them is a build fault, not outside input.
    jassert (typeface != nullptr);
    return typeface;
}

// Inter's instances by weight step (100 ... 900), upright and italic.
constexpr int interSteps = 9;
// The order is the index: entry n is weight (n + 1) * 100, so 0 is Thin (100), 3 is Regular (400)
// and 8 is Black (900).
const std::array<EmbeddedFace, interSteps> interUprightFaces { {
    { QvLafFontData::InterThin_otf, QvLafFontData::InterThin_otfSize },
    { QvLafFontData::InterExtraLight_otf, QvLafFontData::InterExtraLight_otfSize },
    { QvLafFontData::InterLight_otf, QvLafFontData::InterLight_otfSize },
    { QvLafFontData::InterRegular_otf, QvLafFontData::InterRegular_otfSize },
    { QvLafFontData::InterMedium_otf, QvLafFontData::InterMedium_otfSize },
    { QvLafFontData::InterSemiBold_otf, QvLafFontData::InterSemiBold_otfSize },
    { QvLafFontData::InterBold_otf, QvLafFontData::InterBold_otfSize },
    { QvLafFontData::InterExtraBold_otf, QvLafFontData::InterExtraBold_otfSize },
    { QvLafFontData::InterBlack_otf, QvLafFontData::InterBlack_otfSize },
} };
// Must keep the same order as the upright list, since one step number indexes either of them.
const std::array<EmbeddedFace, interSteps> interItalicFaces { {
    { QvLafFontData::InterThinItalic_otf, QvLafFontData::InterThinItalic_otfSize },
    { QvLafFontData::InterExtraLightItalic_otf, QvLafFontData::InterExtraLightItalic_otfSize },
    { QvLafFontData::InterLightItalic_otf, QvLafFontData::InterLightItalic_otfSize },
    { QvLafFontData::InterItalic_otf, QvLafFontData::InterItalic_otfSize },
    { QvLafFontData::InterMediumItalic_otf, QvLafFontData::InterMediumItalic_otfSize },
    { QvLafFontData::InterSemiBoldItalic_otf, QvLafFontData::InterSemiBoldItalic_otfSize },
    { QvLafFontData::InterBoldItalic_otf, QvLafFontData::InterBoldItalic_otfSize },
    { QvLafFontData::InterExtraBoldItalic_otf, QvLafFontData::InterExtraBoldItalic_otfSize },
    { QvLafFontData::InterBlackItalic_otf, QvLafFontData::InterBlackItalic_otfSize },
} };

// Finds the bytes for a slot id. The Inter ids and calibriLight have no case here because
// getTypeface redirects them before calling.
EmbeddedFace namedFace (int id)
{
    switch (id)
    {
        case notoSansMedium:        return { QvLafFontData::NotoSansMedium_ttf, QvLafFontData::NotoSansMedium_ttfSize };
        case notoSansBold:          return { QvLafFontData::NotoSansBold_ttf, QvLafFontData::NotoSansBold_ttfSize };
        case notoSansItalic:        return { QvLafFontData::NotoSansItalic_ttf, QvLafFontData::NotoSansItalic_ttfSize };
        case notoSansMediumItalic:  return { QvLafFontData::NotoSansMediumItalic_ttf, QvLafFontData::NotoSansMediumItalic_ttfSize };
        case notoSansBoldItalic:    return { QvLafFontData::NotoSansBoldItalic_ttf, QvLafFontData::NotoSansBoldItalic_ttfSize };
        case calibriRegular:        return { QvLafFontData::CarlitoRegular_ttf, QvLafFontData::CarlitoRegular_ttfSize };
        case calibriBold:           return { QvLafFontData::CarlitoBold_ttf, QvLafFontData::CarlitoBold_ttfSize };
        case calibriBoldItalic:     return { QvLafFontData::CarlitoBoldItalic_ttf, QvLafFontData::CarlitoBoldItalic_ttfSize };
        case notoSansRegular:
        default:                    return { QvLafFontData::NotoSansRegular_ttf, QvLafFontData::NotoSansRegular_ttfSize };
    }
}

// Guards the array index in getTypeface: an id such as 2, -1 or 1000 fails here and is replaced
// before it can reach the slots. A new TypefaceId has to be listed here as well as in namedFace,
// or it is answered with Noto Sans Regular.
bool isNamedId (int id)
{
    switch (id)
    {
        case interUpright: case interItalic:
        case notoSansRegular: case notoSansMedium: case notoSansBold:
        case notoSansItalic: case notoSansMediumItalic: case notoSansBoldItalic:
        case calibriLight: case calibriRegular: case calibriBold: case calibriBoldItalic:
            return true;
        default:
            return false;
    }
}

// Each typeface is parsed once per process. The slots are filled lazily, under one lock,
// since creating a typeface is slow and happens a handful of times per run.
struct TypefaceSlots
{
    std::mutex lock;
    // Indexed directly by TypefaceId, whose highest value is 23, hence 24 entries. Slots of unused
    // ids simply stay null; an id above 23 would need a larger array.
    std::array<juce::Typeface::Ptr, 24> named;
    std::array<juce::Typeface::Ptr, interSteps> upright, italic;

    static TypefaceSlots& get()
    {
        // A function-local static is built on the first call, and the language makes that safe
        // when several threads arrive together.
        static TypefaceSlots slots;
        return slots;
    }
};

// The step must already be within 0 to 8, as it is not checked here. The lock is held through the
// parse, so two threads asking for the same face cannot both create it.
juce::Typeface::Ptr interStep (int step, bool italic)
{
    auto& slots = TypefaceSlots::get();
    const std::scoped_lock guard (slots.lock);
    auto& slot = italic ? slots.italic[(size_t) step] : slots.upright[(size_t) step];
    if (slot == nullptr)
        slot = parse (italic ? interItalicFaces[(size_t) step] : interUprightFaces[(size_t) step]);
    return slot;
}
} // namespace

juce::Typeface::Ptr getInterTypeface (int weight, bool italic)
{
    const int clamped = juce::jlimit (interMinWeight, interMaxWeight, weight);
    // Rounds to the nearest hundred, halves upward, then counts from 0: 449 gives 499 / 100 - 1 =
    // 3 (Regular), and 450 gives 500 / 100 - 1 = 4 (Medium).
    const int step = juce::jlimit (0, interSteps - 1, (clamped + 50) / 100 - 1);
    return interStep (step, italic);
}

juce::Typeface::Ptr getTypeface (int id)
{
    // Handled before the lock below is taken, because getInterTypeface locks the same
    // non-recursive mutex.
    if (id == interUpright || id == interItalic)
        return getInterTypeface (400, id == interItalic);

    // Carlito has no light face: both Calibri ids share its regular one, parsed once.
    const int slotId = ! isNamedId (id) ? (int) notoSansRegular : id == calibriLight ? (int) calibriRegular : id;
    auto& slots = TypefaceSlots::get();
    const std::scoped_lock guard (slots.lock);
    auto& slot = slots.named[(size_t) slotId];
    if (slot == nullptr)
        slot = parse (namedFace (slotId));
    return slot;
}
} // namespace qv_laf
