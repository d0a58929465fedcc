/*
 * Maps an icon row and a size column to PNG bytes, and from there to a decoded image. The whole
 * table is filled on first use: most rows look up compiled-in resources by a name made from the
 * row and the pixel size, while three rows are drawn in code and encoded as PNG, so that readers
 * treat both kinds alike. After that the table is read-only, and the bytes it points to stay in
 * place until the process ends.
 */
#include "IconTable.h"

#include <Brisquel/resources/IconData.h>

#include <array>

namespace qv_laf
{
namespace
{
// Serves both as the answer of getIconSize and as part of the resource names built in fillRow, so
// a changed number also changes which resources are looked up.
constexpr int sizes[numIconSizes] = { 10, 15, 20, 40, 80 };

// The picture names of the rows; nullptr for the three drawn here.
constexpr const char* rowNames[numIcons] = {
    "Dropdown", "Edit", "Help", "Info", "Magnifier", "Locked", "Unlocked", "New", "Next", "Play",
    "Power", "Save", "Settingswheel", "X", "Pause", "TuneVertical", "Autogain", "Transient", "Sustain",
    "FastSignal", "SlowSignal", "Undo", "Redo", "Linked", "Unlinked", "Sync", "Timelimit", "Headphones",
    nullptr, nullptr, nullptr, "Delta", "Eye", "BackToStart", "Record"
};

// The back-to-start picture has names of its own, by column.
constexpr const char* backToStartNames[numIconSizes] = { "BackToStart3_png", "BackToStart2_png", "BackToStart1_png",
                                                         "BackToStart2x_png", "BackToStart_png" };

// The chevrons and the question mark: 20 x 20, grey 999999 on a transparent ground.
juce::MemoryBlock drawSmallPicture (int icon)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xff999999));
        const juce::PathStrokeType stroke (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        juce::Path path;
        if (icon == chevronRightIcon || icon == chevronLeftIcon)
        {
            // The two chevrons mirror each other about x = 10: the right one runs (8, 5), (13,
            // 10), (8, 15), the left one (12, 5), (7, 10), (12, 15).
            const float tip = icon == chevronRightIcon ? 13.0f : 7.0f;
            const float back = icon == chevronRightIcon ? 8.0f : 12.0f;
            path.startNewSubPath (back, 5.0f);
            path.lineTo (tip, 10.0f);
            path.lineTo (back, 15.0f);
            g.strokePath (path, stroke);
        }
        else
        {
            // A question mark cut out of a filled disc.
            path.addEllipse (1.0f, 1.0f, 18.0f, 18.0f);
            juce::Path mark;
            mark.startNewSubPath (7.4f, 7.6f);
            mark.cubicTo (7.4f, 4.4f, 12.8f, 4.4f, 12.8f, 7.6f);
            mark.cubicTo (12.8f, 9.6f, 10.0f, 9.8f, 10.0f, 12.0f);
            juce::Path markOutline;
            // The hook is turned from a stroke into a fillable outline so that the dot can join it
            // in one path. The dot is centred at (10, 14.8), under the hook's end at x = 10.
            stroke.createStrokedPath (markOutline, mark);
            markOutline.addEllipse (8.9f, 13.7f, 2.2f, 2.2f);
            g.fillPath (path);

            // Cut the mark out of the disc: its coverage takes the disc's alpha away.
            juce::Image cut (juce::Image::SingleChannel, 20, 20, true, juce::SoftwareImageType());
            {
                juce::Graphics cg (cut);
                cg.setColour (juce::Colours::white);
                cg.fillPath (markOutline);
            }
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
            const juce::Image::BitmapData mask (cut, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                {
                    const auto colour = pixels.getPixelColour (x, y);
                    // Using the coverage as a fraction keeps the edges smooth: a pixel covered by
                    // a quarter keeps 0.75 of its alpha, and a fully covered one becomes
                    // transparent.
                    const float keep = 1.0f - mask.getPixelColour (x, y).getFloatAlpha();
                    pixels.setPixelColour (x, y, colour.withMultipliedAlpha (keep));
                }
        }
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Cells of the drawn rows point into the blocks in drawn, so those blocks must not change once
// filled, and a copy of this struct would still point into the original. get() therefore hands out
// one const instance.
struct Tables
{
    std::array<std::array<IconBytes, numIconSizes>, numIcons> cells {};
    std::array<juce::MemoryBlock, 3> drawn;

    Tables()
    {
        for (int row = 0; row < numIcons; ++row)
            fillRow (row);
    }

    void fillRow (int row)
    {
        if (rowNames[row] == nullptr)
        {
            // Relies on the three nullptr rows being consecutive and starting at chevronRightIcon:
            // rows 28, 29 and 30 give blocks 0, 1 and 2.
            auto& block = drawn[(size_t) (row - chevronRightIcon)];
            block = drawSmallPicture (row);
            // Column 2 is the 20-pixel one; the other four keep null and 0. The pointer is read
            // after the assignment above, which may move the block's memory.
            cells[(size_t) row][2] = { static_cast<const char*> (block.getData()), (int) block.getSize() };
            return;
        }

        for (int column = 0; column < numIconSizes; ++column)
        {
            // For example, editIcon in column 1 gives "Edit15px_png", while backToStartIcon in
            // column 4 gives "BackToStart_png".
            const juce::String name = row == backToStartIcon
                                          ? juce::String (backToStartNames[column])
                                          : juce::String (rowNames[row]) + juce::String (sizes[column]) + "px_png";
            IconBytes cell;
            cell.data = ::IconData::getNamedResource (name.toRawUTF8(), cell.size);
            // Every named cell is in the generated table; a missing one is a build fault.
            jassert (cell.data != nullptr);
            cells[(size_t) row][(size_t) column] = cell;
        }
    }

    static const Tables& get()
    {
        static const Tables tables;
        return tables;
    }
};

// Both indexes are tested as signed numbers, before the casts to size_t would turn a negative one
// into a huge one.
bool inTable (int icon, int sizeIndex)
{
    return icon >= 0 && icon < numIcons && sizeIndex >= 0 && sizeIndex < numIconSizes;
}
} // namespace

int getIconSize (int sizeIndex)
{
    return sizeIndex >= 0 && sizeIndex < numIconSizes ? sizes[sizeIndex] : 0;
}

IconBytes getIconData (int icon, int sizeIndex)
{
    if (! inTable (icon, sizeIndex))
        return {};
    return Tables::get().cells[(size_t) icon][(size_t) sizeIndex];
}

juce::Image getIcon (int icon, int sizeIndex)
{
    const auto cell = getIconData (icon, sizeIndex);
    if (cell.data == nullptr || cell.size <= 0)
        return {};
    // JUCE's cache identifies an image by the address of its data, which works because every
    // cell's bytes keep their address for the life of the process.
    return juce::ImageCache::getFromMemory (cell.data, cell.size);
}
} // namespace qv_laf
