#pragma once

#include <Brisquel/ui/editor/view/ViewState.h>

#include <memory>

class AudioProcessor;
class LyrAraController;
class ApplicationSettings;

namespace qv_util
{
class GlobalProperties;
class ProductUpdateManager;
class MarketingUpdateManager;
} // namespace qv_util

/** The per-instance bundle that an instance's user interface needs beside the model: its
    processor, the process-wide user settings and global properties, the editor's view state
    and the update and marketing managers. One per processor, shared with its editors, so the
    view state and the managers outlive any editor window. [message thread] */
class InstanceController : public std::enable_shared_from_this<InstanceController>
{
public:
    static constexpr const char* productVersion = "2.0.15";

    [[nodiscard]] static std::shared_ptr<InstanceController> create (AudioProcessor& processor);
    ~InstanceController();

    /** The global properties every living instance of the process shares; made again once
        the last one has gone. [any thread] */
    [[nodiscard]] static std::shared_ptr<qv_util::GlobalProperties> getSharedGlobalProperties();

    /** The product name the web API knows: the name, followed by the major version when it
        is 2 or more ("Brisquel2" for "2.0.15"). */
    [[nodiscard]] static juce::String getWebApiProductName (const juce::String& versionText);

    /** The ARA document controller the processor is bound to; null outside an ARA host.
        Defined with the ARA model (Brisquel/ara), which callers of it link. */
    [[nodiscard]] LyrAraController* getAraController() const;

    AudioProcessor* const processor;
    // Released in reverse order: managers, view state, global properties, settings.
    const std::shared_ptr<ApplicationSettings> settings;
    const std::shared_ptr<qv_util::GlobalProperties> globalProperties;
    /** The one view state of the instance: every editor window of it shows and changes this. */
    bq_ui::ViewState viewState;
    std::shared_ptr<qv_util::ProductUpdateManager> productUpdateManager;
    std::shared_ptr<qv_util::MarketingUpdateManager> marketingManager;

private:
    explicit InstanceController (AudioProcessor& processor);

    JUCE_DECLARE_NON_COPYABLE (InstanceController)
};
