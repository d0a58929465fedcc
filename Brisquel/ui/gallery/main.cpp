// Shows every product widget in one window until it is closed.
#include "GalleryWindow.h"

#include <Brisquel/ui/theme/CustomLookAndFeel.h>

int main (int argc, char**)
{
    if (argc > 1)
    {
        std::fprintf (stderr, "Error: bq_widget_gallery takes no arguments.\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    CustomLookAndFeel::setAsDefault();
    {
        bq2::gallery::GalleryWindow window;
        juce::MessageManager::getInstance()->runDispatchLoop();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}
