/*
 * Builds and releases the bundle an instance's user interface works with. Settings and global
 * properties come from process-wide sources, the update and marketing managers are made on top of
 * them, and the view state gets its starting values last.
 */
#include "InstanceController.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>

#include <qv_util/properties/GlobalProperties.h>
#include <qv_util/web/MarketingUpdateManager.h>
#include <qv_util/web/ProductUpdateManager.h>

#include <juce_events/juce_events.h>

namespace
{
constexpr const char* productName = "Brisquel";
// The voice row opens on the output's spectral change.
constexpr int voiceDetailAtStart = 2;
} // namespace

std::shared_ptr<qv_util::GlobalProperties> InstanceController::getSharedGlobalProperties()
{
    static juce::SpinLock lock;
    static std::weak_ptr<qv_util::GlobalProperties> shared;

    // The lock covers both the look-up and the store, so two threads arriving together cannot each
    // make an object.
    const juce::SpinLock::ScopedLockType guard (lock);
    if (auto existing = shared.lock())
        return existing;

    auto made = std::make_shared<qv_util::GlobalProperties>();
    shared = made;
    return made;
}

juce::String InstanceController::getWebApiProductName (const juce::String& versionText)
{
    // "2.0.15" gives "2" and so 2; an empty text gives 0 and thus the plain name.
    const auto major = versionText.upToFirstOccurrenceOf (".", false, false).getIntValue();
    return major >= 2 ? juce::String (productName) + juce::String (major) : juce::String (productName);
}

std::shared_ptr<InstanceController> InstanceController::create (AudioProcessor& processor)
{
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<InstanceController> (new InstanceController (processor));
}

InstanceController::InstanceController (AudioProcessor& p)
    : processor (&p),
      settings (ApplicationSettings::getInstance()),
      globalProperties (getSharedGlobalProperties())
{
    // Both managers receive raw pointers into the settings or global properties, which must
    // therefore outlive them.
    productUpdateManager = std::make_shared<qv_util::ProductUpdateManager> (&settings->getPropertiesFile(), productVersion,
                                                                            getWebApiProductName (productVersion));
    marketingManager = std::make_shared<qv_util::MarketingUpdateManager> (globalProperties.get());

    viewState.showOutputView (voiceDetailAtStart);
    viewState.setFollowPlayhead (bq_ui::loadFollowPlayhead (settings->getPropertiesFile()));
}

InstanceController::~InstanceController()
{
    // The managers go first, while the objects they point to still exist.
    marketingManager.reset();
    productUpdateManager.reset();
}
